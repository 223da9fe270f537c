/*
 * Builds the options window from the setups table: each shown row gets a caption and, by its kind,
 * a field, check box or slider, while radio buttons offer presets and effects in a simpler basic
 * view. open fills the controls through get_setup_value, action and the key handlers apply some
 * changes at once, and commit writes the rest through set_setup_value. Closing without commit puts
 * the sliders' values back. setDisplayMode switches between the two views, and layout places the
 * rows and buttons again whenever captions change size.
 */
#include "gui/setup.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <SDL.h>

#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/mouseevent.hpp>

#include "dirfiles.h"
#include "events.h"
#include "font.h"
#include "gui/coregui.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/kvclicklistbox.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"
#include "replay_play.h"
#include "game.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// Rows 10 to 23 for minimum, low, medium, high and maximum.
const predef_setting_t predef_settings[5][NUM_PREDEF_ROWS] = {
    {{10, 30},
     {11, 0},
     {12, 0},
     {13, 0},
     {14, 0},
     {15, 0},
     {16, 0},
     {17, 0},
     {18, 0},
     {19, 0},
     {20, 0},
     {21, 0},
     {22, 0},
     {23, 0}},
    {{10, 60},
     {11, 0},
     {12, 0},
     {13, 0},
     {14, 0},
     {15, 0},
     {16, 0},
     {17, 0},
     {18, 1},
     {19, 0},
     {20, 0},
     {21, 0},
     {22, 0},
     {23, 1}},
    {{10, 60},
     {11, 1},
     {12, 0},
     {13, 0},
     {14, 0},
     {15, 0},
     {16, 0},
     {17, 0},
     {18, 1},
     {19, 1},
     {20, 0},
     {21, 0},
     {22, 0},
     {23, 1}},
    {{10, 60},
     {11, 1},
     {12, 1},
     {13, 1},
     {14, 1},
     {15, 1},
     {16, 1},
     {17, 0},
     {18, 1},
     {19, 1},
     {20, 1},
     {21, 1},
     {22, 1},
     {23, 1}},
    {{10, 60},
     {11, 1},
     {12, 1},
     {13, 1},
     {14, 1},
     {15, 1},
     {16, 1},
     {17, 1},
     {18, 1},
     {19, 1},
     {20, 1},
     {21, 1},
     {22, 1},
     {23, 1}},
};

// The order is that of the rows of predef_settings: the index of an id here is the preset number
// that commit looks up there.
static const char *preset_ids[5] = {"minimum", "low", "medium", "high", "maximum"};
static const char *preset_captions[5] = {"Minimum", "Low", "Medium", "High", "Maximum"};
// The index is the value stored in setup 32, with 3 for the default. The captions also serve as
// event ids, which match no branch of action, so a click just moves the mark until commit reads
// it.
static const char *effect_captions[4] = {"Always Off", "Only On Replays", "Always On", "Default"};

static const gcn::Color white_base(255, 255, 255, 250);
// The face of a preset diamond is white_base; dark_back draws its outline and the filled mark.
static const gcn::Color dark_back(24, 24, 24, 250);
static const gcn::Color light_fore(255, 255, 255, 250);

// The installed languages (directory list 6) by name, without ".txt".
class LanguageListModel : public gcn::ListModel
{
  public:
    int getNumberOfElements() override
    {
        kv_vector<char *> *files = files_list();
        return files ? files->size() : 0;
    }
    // An index out of range, a missing list or a null entry gives an empty string.
    std::string getElementAt(int i) override
    {
        kv_vector<char *> *files = files_list();
        if (!files || i < 0 || i >= files->size() || !(*files)[i])
            return "";
        std::string name = (*files)[i];
        const size_t dot = name.rfind(".txt");
        // Cuts the ending just where it closes the name: "German.txt" gives "German", while
        // "a.txt.bak" stays whole.
        if (dot != std::string::npos && dot + 4 == name.size())
            name.erase(dot);
        return name;
    }

  private:
    static kv_vector<char *> *files_list()
    {
        // List 6 is asked for only once the table of lists is long enough to have it.
        return dirfiles.size() > 6 ? get_dir_files(6) : nullptr;
    }
};

// A typed language name is taken only when it names one of the installed
// language files: the name becomes part of a path.
static bool known_language(gcn::ListModel *model, const std::string &name)
{
    // The model returns an empty string for a null entry, so an empty name could otherwise match
    // one.
    if (name.empty())
        return false;
    for (int i = 0; i < model->getNumberOfElements(); i++)
        if (model->getElementAt(i) == name)
            return true;
    return false;
}

static void set_language_option(int result)
{
    // changeLanguage returns 0 on success, and the option is then 1; a failed change sets it to 0.
    options[OPT_LANGUAGE].value = result == 0 ? 1 : 0;
}

// The widget library fills every diamond with the background colour and
// marks the chosen one in the foreground colour: with the window's dark
// background and white foreground the chosen preset read as the one empty
// diamond. Here the diamond is the face colour and the chosen one is filled
// with the dark colour, so the choice reads as a filled mark.
class PresetRadio : public gcn::RadioButton
{
  public:
    PresetRadio(const std::string &caption, const std::string &group)
        : gcn::RadioButton(caption, group, false)
    {
    }

  protected:
    // Draws the diamond row by row, then its outline, then the mark if selected. The size h comes
    // out even for both even and odd heights: 20 gives 16, and so does 19. With h 16 the half hh
    // is 8.
    void drawBox(gcn::Graphics *graphics) override
    {
        const int h = getHeight() % 2 == 0 ? getHeight() - 4 : getHeight() - 3;
        const int hh = (h + 1) / 2;
        const gcn::Color mark = getBackgroundColor();
        gcn::Color face = getBaseColor();
        graphics->setColor(face);
        // The upper half with the middle row: for hh 8, row 1 is the single pixel at x 8 and row 8
        // runs from 1 to 15. The next loop mirrors rows 1 to 7 into rows 15 to 9.
        for (int i = 1; i <= hh; ++i)
            graphics->drawLine(hh - i + 1, i, hh + i - 1, i);
        for (int i = 1; i < hh; ++i)
            graphics->drawLine(hh - i + 1, h - i, hh + i - 1, h - i);
        graphics->setColor(mark);
        graphics->drawLine(hh, 0, 0, hh);
        graphics->drawLine(hh + 1, 1, h - 1, hh - 1);
        graphics->drawLine(1, hh + 1, hh - 1, h - 1);
        graphics->drawLine(hh, h, h, hh);
        if (!isSelected())
            return;
        // The mark is a smaller diamond inside: for hh 8 it has 5 rows each way, from row 4 down
        // to row 8 and from row 12 up to row 8, where it spans x 4 to 12.
        const int hhh = hh - 3;
        for (int i = 0; i < hhh; ++i)
            graphics->drawLine(hh - i, 4 + i, hh + i, 4 + i);
        for (int i = 0; i < hhh; ++i)
            graphics->drawLine(hh - i, h - 4 - i, hh + i, h - 4 - i);
    }
};

static gcn::RadioButton *make_radio(const char *caption, const char *group, const char *id,
                                    gcn::ActionListener *listener)
{
    gcn::RadioButton *b = new PresetRadio(caption, group);
    b->setActionEventId(id);
    b->addActionListener(listener);
    b->setBaseColor(white_base);
    b->setBackgroundColor(dark_back);
    b->setForegroundColor(light_fore);
    // Comes after the caption is set, as the stacked buttons are placed by each other's height.
    b->adjustSize();
    return b;
}

// Builds the controls once; open and close then add and remove the finished window. Row 0 must be
// shown and have a field, since the language list and layout use fields[0] without a test.
Setup::Setup(gcn::Container *top_)
    : KVWindow(top_), preset_changed(false), preset(-1), effects_at_open(3), committed(false),
      advanced(false)
{
    // An empty name stands for the default language, here and in close and action.
    applied_locale[0] = 0;
    // Rows that are not shown keep these nulls, and a shown row fills just the controls of its
    // kind, so the loops over rows test the pointers first.
    for (int r = 0; r < NUM_SETUPS; r++) {
        captions[r] = nullptr;
        fields[r] = nullptr;
        checkboxes[r] = nullptr;
        sliders[r] = nullptr;
        slider_at_open[r] = 0;
    }
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM);
    font->setColor(gcn::Color(0, 0, 0, 255));

    cancel_button = new gcn::Button("Cancel");
    ok_button = new gcn::Button("OK");
    advanced_button = new gcn::Button("Advanced");
    const char *ids[3] = {"cancel", "ok", "advanced"};
    gcn::Button *buttons[3] = {cancel_button, ok_button, advanced_button};
    for (int i = 0; i < 3; i++) {
        buttons[i]->setActionEventId(ids[i]);
        buttons[i]->addActionListener(this);
        buttons[i]->setBaseColor(white_base);
        buttons[i]->setFont(font);
        buttons[i]->adjustSize();
    }
    ok_button->setWidth(cancel_button->getWidth());

    graphics_caption = new gcn::Label("Graphics");
    graphics_caption->setFont(font);
    graphics_caption->adjustSize();

    for (int r = 0; r < NUM_SETUPS; r++)
        if (shown(r))
            create(r);

    language_model = new LanguageListModel();
    language_list = new KVClickListBox();
    language_list->setListModel(language_model);
    // The list drops down 3 pixels in from the field's left edge: 6 pixels
    // narrower than the field, its frame stays inside the window's right
    // edge, where the field ends 4 pixels in.
    const int list_w = fields[0]->getWidth() - 6;
    language_list->setWidth(list_w);
    language_list->setActionEventId("locale");
    language_list->addActionListener(this);
    language_list->addKeyListener(this);
    language_area = new gcn::ScrollArea(language_list, gcn::ScrollArea::SHOW_NEVER,
                                        gcn::ScrollArea::SHOW_ALWAYS);
    language_area->setWidth(list_w);
    language_area->setHeight(150);
    language_area->setFrameSize(1);
    language_area->setBackgroundColor(gcn::Color(255, 255, 255, 255));
    language_area->setBaseColor(gcn::Color(255, 255, 255, 255));
    language_area->setY(10);
    language_area->setActionEventId("language");
    language_area->setId("language");
    language_area->addActionListener(this);
    language_area->addMouseListener(this);

    window = new gcn::Window("Options");
    window->setFont(font);
    window->setTitleBarHeight(30);
    window->setBaseColor(white_base);
    window->setMovable(false);
    window->addMouseListener(this);

    for (int r = 0; r < NUM_SETUPS; r++) {
        if (!shown(r))
            continue;
        // Rows stand 20 apart: row 3 is at 65. Row 37 would land at 745, below the buttons at 575,
        // so it gets a fixed place above them.
        const int y = r == 37 ? 545 : 5 + 20 * r;
        window->add(captions[r], 10, y);
        if (checkboxes[r])
            window->add(checkboxes[r], 250, y + 2);
        if (fields[r])
            window->add(fields[r], 220, y);
        if (sliders[r])
            window->add(sliders[r], 220, y);
    }

    for (int k = 0; k < 5; k++) {
        presets[k] = make_radio(preset_captions[k], "basic", preset_ids[k], this);
        // The first preset goes under the Graphics caption, at 235 if that is 20 high, and each
        // further one right below the one before.
        const int y = k == 0 ? 165 + graphics_caption->getHeight() + 50
                             : presets[k - 1]->getY() + presets[k - 1]->getHeight();
        window->add(presets[k], 5, y);
    }

    scroll_slider = new gcn::Slider(0.0, 1.0);
    scroll_slider->setWidth(20);
    scroll_slider->setHeight(490);
    scroll_slider->setOrientation(gcn::Slider::VERTICAL);
    scroll_slider->addActionListener(this);
    scroll_slider->setActionEventId("scroll");
    scroll_slider->setValue(1.0);
    scroll_slider->setMarkerLength(100);
    scroll_slider->setBaseColor(gcn::Color(255, 255, 255, 255));

    const int ok_w = ok_button->getWidth();
    // The buttons end at x 300 with gaps of 15: for a width of 70, OK starts at 230, Cancel at 145
    // and ends at 215, and Advanced ends at 130. layout moves them again below.
    window->add(cancel_button, 285 - 2 * ok_w, 575);
    window->add(ok_button, 300 - ok_w, 575);
    window->add(advanced_button, 270 - advanced_button->getWidth() - 2 * ok_w, 575);
    // Sized now because centring the two captions needs the window's width; the effects added
    // below call for a second resize.
    window->resizeToContent();
    window->add(graphics_caption, (window->getWidth() - graphics_caption->getWidth()) / 2, 195);
    // Added after the rows, so the open list is drawn over them.
    window->add(language_area, fields[0]->getX() + 3, fields[0]->getY() + fields[0]->getHeight());
    language_area->setVisible(false);

    effects_caption = new gcn::Label("Effects");
    effects_caption->setFont(font);
    effects_caption->adjustSize();
    gcn::RadioButton *last = presets[4];
    window->add(effects_caption, (window->getWidth() - effects_caption->getWidth()) / 2,
                last->getY() + last->getHeight() + 30);
    for (int k = 0; k < 4; k++) {
        effects[k] = make_radio(effect_captions[k], "effects", effect_captions[k], this);
        const int y = k == 0 ? last->getY() + last->getHeight() + effects_caption->getHeight() + 50
                             : effects[k - 1]->getY() + effects[k - 1]->getHeight();
        window->add(effects[k], 5, y);
    }
    window->resizeToContent();
    // The fixed columns at 220 and 250 hold only short captions: a longer
    // one ("Disable Graphics Reloading" in the medium font) ran into its
    // check box. Laid out as a language change lays it out, from the
    // widest caption.
    layout();
    setDisplayMode(false);
}

void Setup::create(int row)
{
    captions[row] = new gcn::Label(setups[row].label);
    captions[row]->setFont(font);
    captions[row]->adjustSize();
    char id[16];
    // The row number as text is the event id, so a slider's action arrives as "3" or "4".
    snprintf(id, sizeof id, "%i", row);
    switch (setups[row].kind) {
    case 0: {
        gcn::TypedTextField *f = new gcn::TypedTextField();
        f->setWidth(80);
        // A field made without text has no height: it would draw nothing
        // and take no clicks.
        f->adjustHeight();
        f->setId(id);
        f->addKeyListener(this);
        gcn::addTextListener(f, this);
        // Just the language field needs clicks: they open the drop-down list.
        if (row == 0)
            f->addMouseListener(this);
        fields[row] = f;
        break;
    }
    case 1:
        checkboxes[row] = new gcn::CheckBox("", false);
        checkboxes[row]->setBackgroundColor(dark_back);
        checkboxes[row]->setForegroundColor(light_fore);
        checkboxes[row]->setActionEventId(id);
        checkboxes[row]->adjustSize();
        break;
    case 2:
        // A plain text field without listeners: its text is read when commit runs.
        fields[row] = new gcn::TypedTextField();
        fields[row]->setWidth(80);
        fields[row]->adjustHeight();
        break;
    case 3:
        sliders[row] = new gcn::Slider(0.0, 128.0);
        sliders[row]->addActionListener(this);
        sliders[row]->setActionEventId(id);
        sliders[row]->setWidth(80);
        sliders[row]->setHeight(15);
        // A starting value until populate sets the stored one.
        sliders[row]->setValue(40.0);
        sliders[row]->setStepLength(1.0);
        sliders[row]->setBaseColor(white_base);
        break;
    default:
        break;
    }
}

// The top container may be gone already; a dying widget leaves its
// container by itself.
Setup::~Setup()
{
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (fields[r])
            gcn::removeTextListener(fields[r], this);
        delete captions[r];
        delete fields[r];
        delete checkboxes[r];
        delete sliders[r];
    }
    for (gcn::RadioButton *b : presets)
        delete b;
    for (gcn::RadioButton *b : effects)
        delete b;
    delete graphics_caption;
    delete effects_caption;
    delete ok_button;
    delete cancel_button;
    delete advanced_button;
    delete scroll_slider;
    // The scroll area goes before the list it shows, and the list before its model, so nothing is
    // left pointing at a deleted object. The window and the font follow last.
    delete language_area;
    delete language_list;
    delete language_model;
    delete window;
    delete font;
}

// Rows 0 to 7 stay visible in both views; the later rows belong to the advanced view, the presets
// and effects to the basic one. commit tells the views apart by whether graphics_caption is
// visible, so that label must keep following adv.
void Setup::setDisplayMode(bool adv)
{
    advanced = adv;
    for (int r = 8; r < NUM_SETUPS; r++) {
        if (captions[r])
            captions[r]->setVisible(adv);
        if (checkboxes[r])
            checkboxes[r]->setVisible(adv);
        if (fields[r])
            fields[r]->setVisible(adv);
        if (sliders[r])
            sliders[r]->setVisible(adv);
    }
    for (gcn::RadioButton *b : presets)
        b->setVisible(!adv);
    for (gcn::RadioButton *b : effects)
        b->setVisible(!adv);
    graphics_caption->setVisible(!adv);
    effects_caption->setVisible(!adv);
    // The button names the view it leads to, not the one on screen.
    advanced_button->setCaption(getText(adv ? 57 : 27));
}

const char *Setup::convertToString(int key)
{
    // Shared by the calls that end below the switch: such a result is overwritten by the next one,
    // so it has to be copied to be kept.
    static char buf[16];
    switch (key) {
    case gcn::Key::TAB:
        return "Tab";
    case gcn::Key::ENTER:
        return "Enter";
    case gcn::Key::SPACE:
        return "Space";
    case gcn::Key::LEFT_ALT:
        return "Left Alt";
    case gcn::Key::RIGHT_ALT:
        return "Right ALT";
    case gcn::Key::LEFT_SHIFT:
        return "Left Shift";
    case gcn::Key::RIGHT_SHIFT:
        return "Right Shift";
    case gcn::Key::LEFT_CONTROL:
        return "Left Ctrl";
    case gcn::Key::RIGHT_CONTROL:
        return "Right Ctrl";
    case gcn::Key::LEFT_META:
        return "Left Meta";
    case gcn::Key::RIGHT_META:
        return "Right Meta";
    case gcn::Key::LEFT_SUPER:
        return "Left Super";
    case gcn::Key::RIGHT_SUPER:
        return "Right Super";
    case gcn::Key::INSERT:
        return "Insert";
    case gcn::Key::HOME:
        return "Home";
    case gcn::Key::PAGE_UP:
        return "Page Up";
    case gcn::Key::DELETE:
        return "Delete";
    case gcn::Key::END:
        return "End";
    case gcn::Key::PAGE_DOWN:
        return "Page Down";
    case gcn::Key::ESCAPE:
        return "Escape";
    case gcn::Key::CAPS_LOCK:
        return "Caps Lock";
    case gcn::Key::BACKSPACE:
        return "Backspace";
    case gcn::Key::PRINT_SCREEN:
        return "Print";
    case gcn::Key::SCROLL_LOCK:
        return "Scroll Lock";
    case gcn::Key::PAUSE:
        return "Pause";
    case gcn::Key::NUM_LOCK:
        return "Num Lock";
    case gcn::Key::ALT_GR:
        return "Alt Graph";
    case gcn::Key::LEFT:
        return "Left";
    case gcn::Key::RIGHT:
        return "Right";
    case gcn::Key::UP:
        return "Up";
    case gcn::Key::DOWN:
        return "Down";
    default:
        break;
    }
    // Function keys are counted from F1: the key four after it gives "F5". Anything else is
    // written as a single character.
    if (key >= gcn::Key::F1 && key <= gcn::Key::F15)
        snprintf(buf, sizeof buf, "F%i", key - gcn::Key::F1 + 1);
    else
        snprintf(buf, sizeof buf, "%c", key);
    return buf;
}

// Turns a guichan key into the SDL code that is stored. Meta and Super keys of the same side share
// one SDL code, so the way back cannot tell them apart.
int Setup::convertToSDL(int key)
{
    switch (key) {
    case gcn::Key::TAB:
        return SDLK_TAB;
    case gcn::Key::ENTER:
        return SDLK_RETURN;
    case gcn::Key::SPACE:
        return SDLK_SPACE;
    case gcn::Key::LEFT_ALT:
        return SDLK_LALT;
    case gcn::Key::RIGHT_ALT:
        return SDLK_RALT;
    case gcn::Key::LEFT_SHIFT:
        return SDLK_LSHIFT;
    case gcn::Key::RIGHT_SHIFT:
        return SDLK_RSHIFT;
    case gcn::Key::LEFT_CONTROL:
        return SDLK_LCTRL;
    case gcn::Key::RIGHT_CONTROL:
        return SDLK_RCTRL;
    case gcn::Key::LEFT_META:
        return SDLK_LGUI;
    case gcn::Key::RIGHT_META:
        return SDLK_RGUI;
    case gcn::Key::LEFT_SUPER:
        return SDLK_LGUI;
    case gcn::Key::RIGHT_SUPER:
        return SDLK_RGUI;
    case gcn::Key::INSERT:
        return SDLK_INSERT;
    case gcn::Key::HOME:
        return SDLK_HOME;
    case gcn::Key::PAGE_UP:
        return SDLK_PAGEUP;
    case gcn::Key::DELETE:
        return SDLK_DELETE;
    case gcn::Key::END:
        return SDLK_END;
    case gcn::Key::PAGE_DOWN:
        return SDLK_PAGEDOWN;
    case gcn::Key::ESCAPE:
        return SDLK_ESCAPE;
    case gcn::Key::CAPS_LOCK:
        return SDLK_CAPSLOCK;
    case gcn::Key::BACKSPACE:
        return SDLK_BACKSPACE;
    case gcn::Key::PRINT_SCREEN:
        return SDLK_PRINTSCREEN;
    case gcn::Key::SCROLL_LOCK:
        return SDLK_SCROLLLOCK;
    case gcn::Key::PAUSE:
        return SDLK_PAUSE;
    case gcn::Key::NUM_LOCK:
        return SDLK_NUMLOCKCLEAR;
    case gcn::Key::ALT_GR:
        return SDLK_MODE;
    case gcn::Key::LEFT:
        return SDLK_LEFT;
    case gcn::Key::RIGHT:
        return SDLK_RIGHT;
    case gcn::Key::UP:
        return SDLK_UP;
    case gcn::Key::DOWN:
        return SDLK_DOWN;
    default:
        break;
    }
    // F13 to F15 land on Print Screen, Scroll Lock and Pause.
    if (key >= gcn::Key::F1 && key <= gcn::Key::F15)
        return SDLK_F1 + (key - gcn::Key::F1);
    // A plain character goes through unchanged: 't' is 116, which is also SDL's code for that key.
    return key;
}

// The name of a stored SDL key code: the key table's name of the key that
// stores it, the character of a printable code, else SDL's own name (the
// codes of special keys lie far above one byte).
static std::string stored_key_name(int code)
{
    // Tab, Enter and Space have character codes outside the run of special keys searched next, so
    // they are tried by themselves.
    for (int key : {(int)gcn::Key::TAB, (int)gcn::Key::ENTER, (int)gcn::Key::SPACE})
        if (Setup::convertToSDL(key) == code)
            return Setup::convertToString(key);
    // The first match wins: SDL's left GUI code is named "Left Meta", as that key comes before
    // "Left Super".
    for (int key = gcn::Key::LEFT_ALT; key <= gcn::Key::DOWN; key++)
        if (Setup::convertToSDL(key) == code)
            return Setup::convertToString(key);
    // Codes 33 to 126 are their own character, so 116 gives "t"; Space was found above.
    if (code > 32 && code < 127)
        return std::string(1, (char)code);
    const char *name = SDL_GetKeyName(code);
    // SDL gives an empty name for a code it does not know, and the field is then left empty.
    return name && *name ? name : "";
}

void Setup::populate()
{
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (!shown(r))
            continue;
        char value[256];
        // A value that cannot be read leaves its control as it was.
        if (get_setup_value(setups[r].id, value, sizeof value) != 0)
            continue;
        switch (setups[r].kind) {
        case 0:
            // The stored value is a key code in decimal, shown by name. For row 0 open replaces
            // the text with the language name afterwards.
            fields[r]->setText(stored_key_name(atoi(value)));
            break;
        case 1:
            // Every box from its value at every opening: a tick left from
            // a cancelled visit would otherwise be saved by the next OK.
            if (r == 10)
                checkboxes[r]->setSelected(strcmp(value, "30") == 0);
            else
                checkboxes[r]->setSelected(strcmp(value, "0") != 0);
            break;
        case 2:
            fields[r]->setText(value);
            break;
        case 3:
            sliders[r]->setValue(atof(value));
            // Read back from the slider, which keeps values inside 0 to 128: a stored 200 is
            // remembered as 128. close returns to this number.
            slider_at_open[r] = (int)sliders[r]->getValue();
            break;
        default:
            break;
        }
    }
    char value[256];
    int e = get_setup_value(32, value, sizeof value) == 0 ? atoi(value) : 3;
    // Held to the four buttons' range: -1 becomes 0 and 7 becomes 3. An unreadable value counts as
    // 3, the default.
    effects_at_open = e < 0 ? 0 : (e > 3 ? 3 : e);
    for (int k = 0; k < 4; k++)
        effects[k]->setSelected(k == effects_at_open);
}

void Setup::hide_languages()
{
    language_area->setVisible(false);
    // The next opening then starts at the top of the list.
    language_area->setVerticalScrollAmount(0);
}

// Does nothing while the window is already shown. Values are read again at each opening, so
// changes left in the controls by a cancelled visit do not carry over.
void Setup::open()
{
    if (visible)
        return;
    populate();
    const int sw = options[OPT_WIDTH].value, sh = options[OPT_HEIGHT].value;
    top->add(window, (int)(sw * 0.5 - window->getWidth() * 0.5), 10);
    visible = true;
    preset_changed = false;
    // No preset is chosen at first, and commit leaves the rows' values alone unless one is picked.
    preset = -1;
    for (gcn::RadioButton *b : presets)
        b->setSelected(false);
    setDisplayMode(false);
    top->add(scroll_slider, (int)(sw * 0.5 + window->getWidth() * 0.5), 40);
    // The side slider is needed just when the window does not fit: a window 620 high on a screen
    // of 600 shows it, 550 high.
    const bool tall = window->getHeight() >= sh;
    scroll_slider->setVisible(tall);
    if (tall)
        scroll_slider->setHeight(sh - 50);
    const char *locale = getCurrentLocale();
    // Must come after populate, which fills row 0 as if its value were a key code.
    fields[0]->setText(locale && *locale ? locale : "English");
    n_strncpyz(applied_locale, locale ? locale : "", sizeof applied_locale);
    committed = false;
    hide_languages();
}

void Setup::close()
{
    if (!visible)
        return;
    if (!applied_locale[0])
        defaultLanguage();
    // Slider moves are written as they happen, so leaving without OK has to write the values from
    // the opening back.
    if (!committed)
        for (int r = 0; r < NUM_SETUPS; r++)
            if (sliders[r]) {
                sliders[r]->setValue(slider_at_open[r]);
                char v[16];
                snprintf(v, sizeof v, "%i", slider_at_open[r]);
                set_setup_value(setups[r].id, v, false);
            }
    committed = false;
    visible = false;
    preset_changed = false;
    hide_languages();
    top->remove(window);
    top->remove(scroll_slider);
}

// Names that are not installed are ignored. keyReleased calls this after each key in the language
// field, so "Germa" changes nothing and "German" takes effect once complete.
void Setup::apply_language(const std::string &name)
{
    if (!known_language(language_model, name))
        return;
    set_language_option(changeLanguage(name.c_str()));
    // The name is taken from the current locale, not from the argument, so a failed change is not
    // recorded as applied.
    const char *locale = getCurrentLocale();
    n_strncpyz(applied_locale, locale ? locale : "", sizeof applied_locale);
}

void Setup::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    if (run_action(id, {{"ok", [this] { commit(); }}, {"cancel", [this] {
                                                           // With no applied locale, cancelling returns to the
                                                           // default language and clears the option; otherwise
                                                           // the applied language is loaded again.
                                                           if (!applied_locale[0]) {
                                                               defaultLanguage();
                                                               options[OPT_LANGUAGE].value = 0;
                                                           } else {
                                                               set_language_option(
                                                                   changeLanguage(applied_locale));
                                                           }
                                                           disp_setup_close();
                                                       }}}))
        return;
    if (id == "advanced") {
        switch_view();
    } else if (id == "3" || id == "4") {
        // The two sliders take effect while being dragged. The row number serves as the setup id
        // here.
        const int row = id == "3" ? 3 : 4;
        char v[16];
        snprintf(v, sizeof v, "%i", (int)sliders[row]->getValue());
        set_setup_value(row, v, false);
    } else if (id == "scroll") {
        const int sw = options[OPT_WIDTH].value, sh = options[OPT_HEIGHT].value;
        window->setPosition(
            (int)(sw * 0.5 - window->getWidth() * 0.5),
            (int)(10 - (window->getHeight() - sh + 10) * (1.0 - scroll_slider->getValue())));
    } else if (id == "locale") {
        const int sel = language_list->getSelected();
        // Without a selected row there is nothing to apply.
        if (sel >= 0) {
            const std::string name = language_model->getElementAt(sel);
            fields[0]->setText(name);
            apply_language(name);
        }
    } else {
        for (int k = 0; k < 5; k++)
            if (id == preset_ids[k]) {
                preset_changed = preset != k;
                preset = k;
                // Sets each of the five marks, so exactly the chosen one is on.
                for (int j = 0; j < 5; j++)
                    presets[j]->setSelected(j == k);
            }
    }
    // An action from another control closes the drop-down list.
    if (event.getSource() != language_area)
        hide_languages();
}

void Setup::keyPressed(gcn::KeyEvent &event)
{
    gcn::Widget *src = event.getSource();
    const int key = event.getKey().getValue();
    // In the chat key field the pressed key itself is the value, so its name replaces the text.
    // Escape is left out and cannot become the chat key.
    if (src == fields[5] && key != gcn::Key::ESCAPE) {
        fields[5]->setText(convertToString(key));
        set_chat_toggle_key(convertToSDL(key));
    }
}

void Setup::keyReleased(gcn::KeyEvent &event)
{
    gcn::Widget *src = event.getSource();
    const int key = event.getKey().getValue();
    if (src == fields[5]) {
        if (key != gcn::Key::ESCAPE) {
            // Set again at the release, so the field ends up with the key's name whatever it did
            // with the press itself.
            fields[5]->setText(convertToString(key));
            set_chat_toggle_key(convertToSDL(key));
        }
    } else if (src == fields[0]) {
        apply_language(fields[0]->getText());
    } else {
        hide_languages();
    }
}

void Setup::mouseReleased(gcn::MouseEvent &event)
{
    gcn::Widget *src = event.getSource();
    if (src == fields[0] && fields[0]->isEnabled()) {
        // The folder is read again before the list drops down, so newly added languages appear.
        refresh_locales_list();
        language_area->setVisible(true);
    } else if (src != language_area) {
        hide_languages();
    }
}

void Setup::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    // While the language list is open the wheel must not move the window under it.
    if (scroll_slider->isVisible() && !language_area->isVisible())
        scroll_slider->mouseWheelMovedUp(event);
}

void Setup::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    if (scroll_slider->isVisible() && !language_area->isVisible())
        scroll_slider->mouseWheelMovedDown(event);
}

void Setup::commit()
{
    // Set before the display closes, because close would otherwise put the old slider values back.
    committed = true;
    const bool basic = graphics_caption->isVisible();
    // Setup 32 is 2 while the rows are written; each of the two branches after the loop gives it
    // its final value.
    set_setup_value(32, "2", false);
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (!shown(r))
            continue;
        const int id = setups[r].id;
        char current[256];
        if (get_setup_value(id, current, sizeof current) != 0)
            continue;
        char v[32];
        switch (setups[r].kind) {
        case 2:
            // The text is compared first, so an unchanged value is not written again.
            if (fields[r]->getText() != current)
                set_setup_value(id, fields[r]->getText().c_str(), false);
            break;
        case 1:
            if (r == 10) {
                set_setup_value(id, checkboxes[r]->isSelected() ? "30" : "60", false);
            } else {
                const int on = checkboxes[r]->isSelected() ? 1 : 0;
                if (on != atoi(current))
                    set_setup_value(id, on ? "1" : "0", false);
            }
            break;
        case 3: {
            const int value = (int)sliders[r]->getValue();
            if (value != atoi(current)) {
                snprintf(v, sizeof v, "%i", value);
                set_setup_value(id, v, false);
            }
            break;
        }
        case 0:
            if (r == 5 && fields[r]->getText() != current) {
                // The field shows a key's name while the stored value is a code, so the number
                // comes from the chat key set by the key handlers, not from the text.
                snprintf(v, sizeof v, "%i", get_chat_toggle_key());
                set_setup_value(5, v, false);
            }
            break;
        default:
            break;
        }
        // Comes after the row's own control so that the preset wins: with "minimum", row 10 may
        // first get 60 from its box and then gets 30. In the advanced view presets are ignored.
        if (basic && preset >= 0)
            for (const predef_setting_t &p : predef_settings[preset])
                if (p.id == id) {
                    snprintf(v, sizeof v, "%i", p.value);
                    set_setup_value(id, v, false);
                }
    }
    if (basic) {
        // Just the first three buttons are looked at; with none of them selected the value stays
        // 3, the default.
        int e = 3;
        for (int k = 0; k < 3; k++)
            if (effects[k]->isSelected()) {
                e = k;
                break;
            }
        char v[8];
        snprintf(v, sizeof v, "%i", e);
        set_setup_value(32, v, false);
    } else {
        char v[8];
        // The advanced view has no effects buttons, so the value found at opening is put back over
        // the 2 written above.
        snprintf(v, sizeof v, "%i", effects_at_open);
        set_setup_value(32, v, false);
        set_option_modified(true);
    }
    // A new preset during a replay switches the player cache off and rewinds, so the replay starts
    // again under the new settings.
    if (preset_changed && get_gamestate()->replay_mode != 0) {
        // Has to come first, as it asks for the cache state that the next call clears.
        if (get_player_cache_state() && get_worldstate()->game_paused)
            set_prev_replay_speed();
        set_player_cache_state(0);
        hit_button_rewind();
    }
    disp_setup_close();
}

void Setup::localizeText()
{
    // Remembered because setDisplayMode overwrites advanced; the last steps return to this view.
    const bool was_advanced = advanced;
    setDisplayMode(false);
    const int font_id = gui_font_id(locale_font_slot(2));
    // The old font goes once no widget holds it any more.
    TrueTypeFont *old = nullptr;
    // A new font is made just when the language needs another font id; otherwise the present one
    // stays and old remains null.
    if (font->getFontId() != font_id) {
        old = font;
        font = new TrueTypeFont(font_id);
        font->setColor(gcn::Color(0, 0, 0, 255));
        window->setFont(font);
    }
    advanced_button->setCaption(getText(was_advanced ? 57 : 27));
    cancel_button->setCaption(getText(25));
    ok_button->setCaption(getText(26));
    int widest = 0;
    for (gcn::Button *b : {advanced_button, cancel_button, ok_button}) {
        b->setFont(font);
        b->adjustSize();
        if (b->getWidth() > widest)
            widest = b->getWidth();
    }
    // The advanced button turns between its two captions: it is as wide as
    // the wider one, whichever it shows now.
    advanced_button->setCaption(getText(was_advanced ? 27 : 57));
    advanced_button->adjustSize();
    widest = std::max(widest, advanced_button->getWidth());
    advanced_button->setCaption(getText(was_advanced ? 57 : 27));
    // The three buttons share one width: captions of 80, 60 and 50 with a second advanced caption
    // of 95 make each 95 wide.
    for (gcn::Button *b : {advanced_button, cancel_button, ok_button})
        b->setWidth(widest);
    graphics_caption->setFont(font);
    graphics_caption->setCaption(getText(28));
    graphics_caption->adjustSize();
    effects_caption->setFont(font);
    effects_caption->setCaption(getText(179));
    effects_caption->adjustSize();
    for (int k = 0; k < 4; k++) {
        effects[k]->setCaption(getText(180 + k));
        effects[k]->adjustSize();
    }
    for (int k = 0; k < 5; k++) {
        presets[k]->setCaption(getText(58 + k));
        presets[k]->adjustSize();
    }
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (!captions[r])
            continue;
        captions[r]->setFont(font);
        // Row captions are texts 29 and up, so row 5 shows text 34. Row 37 has a text of its own,
        // 210, in place of 66.
        captions[r]->setCaption(getText(r == 37 ? 210 : r + 29));
        captions[r]->adjustSize();
    }
    window->setCaption(getText(8));
    // Runs once the new captions have their sizes, since it measures them.
    layout();
    setDisplayMode(was_advanced);
    delete old;
}

// The buttons under the rows and the controls right of the widest caption.
void Setup::layout()
{
    int R = 0;
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (!captions[r])
            continue;
        const int right = captions[r]->getX() + captions[r]->getWidth();
        if (right > R)
            R = right;
    }
    // With the widest caption ending at 180 and a field 80 wide, W is 280. Three buttons of 80
    // leave a gap of 40, so Cancel goes to 100 and OK to 200, with 20 on either side of Cancel.
    const int W = R + fields[0]->getWidth() + 20;
    const int gap =
        W - (advanced_button->getWidth() + cancel_button->getWidth() + ok_button->getWidth());
    advanced_button->setPosition(0, 575);
    // Too little room, as with three buttons of 95 where the gap is -5: they stand in a row 10
    // apart, at 0, 105 and 210, and the window grows to hold them.
    if (gap < 20) {
        cancel_button->setPosition(advanced_button->getWidth() + 10, 575);
        ok_button->setPosition(cancel_button->getX() + cancel_button->getWidth() + 10, 575);
    } else {
        ok_button->setPosition(W - ok_button->getWidth(), 575);
        cancel_button->setPosition(advanced_button->getWidth() + gap / 2, 575);
    }
    // The controls are moved to the left edge first, so their old places on the right do not keep
    // the window from shrinking.
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (fields[r])
            fields[r]->setX(0);
        if (sliders[r])
            sliders[r]->setX(0);
        if (checkboxes[r])
            checkboxes[r]->setX(0);
    }
    language_area->setX(0);
    window->resizeToContent();
    const int ww = window->getWidth();
    for (int r = 0; r < NUM_SETUPS; r++) {
        if (fields[r])
            fields[r]->setX(ww - fields[r]->getWidth() - 4);
        if (sliders[r])
            sliders[r]->setX(ww - sliders[r]->getWidth() - 4);
        if (checkboxes[r])
            checkboxes[r]->setX(ww - fields[0]->getWidth() / 2 - 4 - checkboxes[r]->getWidth() / 2);
    }
    // The width may have changed, so the window is centred again; its height on the screen is left
    // alone.
    window->setX((int)(options[OPT_WIDTH].value * 0.5 - ww * 0.5));
    language_area->setX(fields[0]->getX() + 3);
}
