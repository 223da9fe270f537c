/*
 * Lays out the sound settings window and moves its two columns of tick boxes to and from the
 * sound_cats table. Opening copies the table into the boxes and only commit copies the boxes back,
 * so edits left uncommitted are overwritten at the next open. The widgets live from constructor to
 * destructor; open and close just attach and detach the window. Column positions come from widget
 * widths, so they are worked out again after a language change.
 */
#include "gui/sounds.h"

#include "font.h"
#include "gui/coregui.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"

static const gcn::Color base_colour(255, 255, 255, 250);

static gcn::CheckBox *make_box()
{
    gcn::CheckBox *b = new gcn::CheckBox("");
    b->setBackgroundColor(gcn::Color(24, 24, 24, 250));
    b->setForegroundColor(gcn::Color(255, 255, 255, 250));
    b->adjustSize();
    return b;
}

Sounds::Sounds(gcn::Container *top_) : KVDialog(top_, disp_sounds_close)
{
    const float s = dpiScale;
    // Without a font table the slot number itself serves as the font id.
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM);
    font->setColor(gcn::Color(0, 0, 0, 255));

    window = new gcn::Window("Sounds (Ctrl + Y)");
    window->setFont(font);
    window->setBaseColor(base_colour);
    window->setTitleBarHeight((unsigned)(30 * s));
    window->setMovable(false);

    enableLabel = new gcn::Label("Enable");
    defaultLabel = new gcn::Label("Default");
    enableLabel->adjustSize();
    defaultLabel->adjustSize();
    const int h = enableLabel->getHeight();
    const int step = (int)(20 * s);
    for (int k = 0; k < NUM_SOUND_CATS; k++) {
        // A category without a name gets an empty label, since a null pointer cannot become a
        // std::string.
        labels[k] = new gcn::Label(sound_cats[k].name ? sound_cats[k].name : "");
        labels[k]->adjustSize();
        enableBoxes[k] = make_box();
        defaultBoxes[k] = make_box();
        window->add(labels[k], (int)(10 * s), h + k * step);
    }
    for (int k = 0; k < NUM_SOUND_CATS; k++) {
        window->add(enableBoxes[k], (int)(200 * s), (int)(h + 2 * s + k * step));
        window->add(defaultBoxes[k],
                    (int)(enableBoxes[0]->getWidth() + 200 * s + enableLabel->getWidth() / 2.0f),
                    (int)(h + 2 * s + k * step));
    }
    // The y of 0 is final, but x is a placeholder until place_columns runs; the same holds for the
    // two buttons below.
    window->add(enableLabel, 0, 0);
    window->add(defaultLabel, 0, 0);

    okButton = makeButton("OK", "ok", font, base_colour);
    cancelButton = makeButton("Cancel", "cancel", font, base_colour);
    okButton->setWidth(cancelButton->getWidth());
    const int y = (int)(h + 10 * s + NUM_SOUND_CATS * step);
    window->add(cancelButton, 0, y);
    window->add(okButton, 0, y);
    place_columns(s);
}

Sounds::~Sounds()
{
    // A guichan container does not own the widgets added to it, so each is deleted here; the font
    // goes last because widgets still point to it.
    for (int k = 0; k < NUM_SOUND_CATS; k++) {
        delete labels[k];
        delete enableBoxes[k];
        delete defaultBoxes[k];
    }
    delete enableLabel;
    delete defaultLabel;
    delete okButton;
    delete cancelButton;
    delete window;
    delete font;
}

// The headings over their columns and the buttons under the default
// column; offsets scale with the GUI at construction, not after a
// language change.
void Sounds::place_columns(float s)
{
    // With s = 1, a box 12 wide and an "Enable" label 40 wide, this gives 12 + 200 + 20 = 232.
    const int default_x =
        (int)(enableBoxes[0]->getWidth() + 200 * s + enableLabel->getWidth() / 2.0f);
    for (int k = 0; k < NUM_SOUND_CATS; k++)
        defaultBoxes[k]->setX(default_x);
    enableLabel->setX((int)(enableBoxes[0]->getX() + 10 * s - enableLabel->getWidth() / 2.0f));
    defaultLabel->setX((int)(defaultBoxes[0]->getX() + 10 * s - defaultLabel->getWidth() / 2.0f));
    cancelButton->setX((int)(defaultBoxes[0]->getX() - cancelButton->getWidth() - 20 * s));
    okButton->setX(defaultBoxes[0]->getX());
    // The window is fitted last, because its size depends on where the widgets above ended up.
    window->resizeToContent();
}

void Sounds::open()
{
    // An open window is left alone, so ticks not yet committed are not reset from the table.
    if (visible)
        return;
    for (int k = 0; k < NUM_SOUND_CATS; k++) {
        enableBoxes[k]->setSelected(sound_cats[k].enabled != 0);
        defaultBoxes[k]->setSelected(sound_cats[k].keep_default != 0);
    }
    // Centred across the screen: a window 300 wide on a width of 1024 goes to 512 - 150 = 362.
    attach(window, (int)(options[OPT_WIDTH].value * 0.5f - window->getWidth() * 0.5f),
           (int)(10 * dpiScale));
}

void Sounds::close()
{
    if (visible)
        detach(window);
}

void Sounds::commit()
{
    for (int k = 0; k < NUM_SOUND_CATS; k++) {
        sound_cats[k].enabled = enableBoxes[k]->isSelected() ? 1 : 0;
        sound_cats[k].keep_default = defaultBoxes[k]->isSelected() ? 1 : 0;
    }
    disp_sounds_close();
}

void Sounds::localizeText()
{
    okButton->setCaption(getText(26));
    cancelButton->setCaption(getText(25));
    enableLabel->setCaption(getText(204));
    defaultLabel->setCaption(getText(183));
    window->setCaption(getText(147));
    // The new captions change the widths that place_columns reads, so the sizes must be adjusted
    // first.
    okButton->adjustSize();
    cancelButton->adjustSize();
    enableLabel->adjustSize();
    defaultLabel->adjustSize();
    place_columns(1.0f);
}
