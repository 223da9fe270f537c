/*
 * Scrolls a stack of text blocks from below the screen to above its top, then goes on to the main
 * menu. open puts the blocks into the top container and resets the scroll position, and each
 * update moves that position up and derives every block's place from it. Blocks 1 and 3 hold the
 * same text in white and black and overlap to form a shadowed copy. The blocks stay allocated
 * between showings; close only takes them out of the container.
 */
#include "gui/credits.h"

#include "font.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "options.h"

// The credit lines, shown twice: white, with a black copy one pixel above.
static const char *credit_heading = "The Kavoslam developers";
static const char *credit_lines = "Game design and physics\n"
                                  "The Kavoslam developers\n"
                                  "\n"
                                  "Figures, worlds and items\n"
                                  "The Kavoslam artists\n"
                                  "\n"
                                  "Sounds and textures\n"
                                  "Drawn by our own tools\n"
                                  "\n"
                                  "Built with\n"
                                  "SDL, ODE, Lua, Guichan, libcurl and zlib\n"
                                  "\n"
                                  "Thanks to every player\n"
                                  "who fought, recorded and shared";

// The colour belongs to the font object, so the white and the black copy need two fonts of the
// same size. The caller owns the result.
static TrueTypeFont *make_font(int slot, gcn::Color colour)
{
    TrueTypeFont *f = new TrueTypeFont(gui_font_id(slot));
    f->setColor(colour);
    return f;
}

Credits::Credits(gcn::Container *parent_) : KVWindow(parent_), y(0.0)
{
    const gcn::Color black(0, 0, 0, 255);
    small_font = make_font(SMALL, black);
    medium_font = make_font(MEDIUM, black);
    big_font = make_font(BIG, black);
    white_font = make_font(MEDIUM, gcn::Color(255, 255, 255, 255));
    // Matches the order of texts in InitCredits. The two spacer blocks, 2 and 4, share small_font,
    // which is therefore deleted once.
    TrueTypeFont *fonts[5] = {big_font, white_font, small_font, medium_font, small_font};
    for (int n = 0; n < 5; n++) {
        boxes[n] = new gcn::TextBox();
        boxes[n]->setFont(fonts[n]);
        boxes[n]->setEditable(false);
        boxes[n]->setOpaque(false);
        boxes[n]->setEnabled(false);
        boxes[n]->setFocusable(false);
    }
    InitCredits();
}

// The top container may be gone already; a dying widget leaves its
// container by itself.
Credits::~Credits()
{
    // The boxes go before the fonts they point to.
    for (gcn::TextBox *b : boxes)
        delete b;
    delete small_font;
    delete medium_font;
    delete big_font;
    delete white_font;
}

void Credits::InitCredits()
{
    const char *texts[5] = {credit_heading, credit_lines, " ", credit_lines, " "};
    for (int n = 0; n < 5; n++)
        boxes[n]->setText(texts[n]);
}

void Credits::open()
{
    if (visible)
        return;
    visible = true;
    // Starts 190 pixels below the bottom edge: at a height of 600, y is 790. The 50 pixel steps
    // below are only provisional, since update restacks the blocks by their real heights.
    y = options[OPT_HEIGHT].value + 190;
    for (int n = 0; n < 5; n++)
        top->add(boxes[n], options[OPT_WIDTH].value / 2, (int)(y + 50 * n));
    top->addMouseListener(this);
}

void Credits::close()
{
    if (!visible)
        return;
    top->removeMouseListener(this);
    for (gcn::TextBox *b : boxes)
        top->remove(b);
    visible = false;
}

void Credits::update()
{
    // y is a double so that the half pixels add up: 790 becomes 788.5, drawn at 788, then 787.
    y -= 1.5;
    const int w = options[OPT_WIDTH].value;
    boxes[0]->setPosition(w / 2 - boxes[0]->getWidth() / 2, (int)y);
    for (int n = 1; n < 5; n++) {
        gcn::TextBox *prev = boxes[n - 1];
        boxes[n]->setPosition(w / 2 - boxes[n]->getWidth() / 2,
                              prev->getY() + prev->getHeight() + 10);
    }
    // Block 3 is the black copy of block 1, one pixel higher; block 4 keeps
    // its place below where block 3 would have stood.
    boxes[3]->setPosition(w / 2 - boxes[3]->getWidth() / 2, boxes[1]->getY() - 1);
    // Block 4 is the lowest, so once its bottom is 10 pixels above the screen the others have gone
    // too. With a height of 20 that happens at a top of -30. The visible test keeps a closed
    // window from toggling the menu.
    if (visible && boxes[4]->getY() + boxes[4]->getHeight() + 10 <= 0) {
        // Back to play, then the main menu.
        disp_menu_toggle();
        disp_menu_toggle();
    }
}
