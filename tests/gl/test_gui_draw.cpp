// The widget family and the GUI root's drawing bracket, read back from a
// real window.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <guichan/opengl/openglgraphics.hpp>
#include <guichan/focushandler.hpp>
#include <guichan/widgets/container.hpp>

#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "gui/account_style.h"
#include "gui/buttonmodern.h"
#include "gui/checkboxmodern.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/kvbutton.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvbuttonimagetoggle.h"
#include "gui/kvscrollareaimage.h"
#include "gui/kvtexslot.h"
#include "gui/kvtextboximage.h"
#include "gui/kvtextfieldimage.h"
#include "gui/kvuiimage.h"
#include "gui/textfieldmodern.h"
#include "gui/truetypefont.h"
#include "options.h"
#include "sdl.h"
#include "texman.h"
#include "tga_fixture.h"

namespace
{
// The window, the GL viewport, the top container and the pixel readback share this size, so one
// GUI unit is one pixel and probes can be given in widget coordinates.
const int W = 320, H = 160;

// A snapshot of the framebuffer, taken by the constructor. Build it after the drawing it should
// hold: later GL calls do not change it. A row is W * 4 bytes, a multiple of 4, so GL's default
// pack alignment adds no padding between rows.
struct Frame {
    std::vector<unsigned char> px;
    Frame() : px((size_t)W * H * 4)
    {
        glFinish();
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    kvtest::Pixel at(int x, int y) const
    {
        // GL stores the bottom row first while widgets count y from the top, so the row is
        // flipped: at(80, 55) reads row 160 - 1 - 55 = 104, byte (104 * 320 + 80) * 4 = 133440.
        // Nothing checks the range, so x must stay in 0..319 and y in 0..159.
        const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Compares exactly, alpha included and without the tolerance of same(), so both frames must
    // start from the same clear.
    bool operator==(const Frame &o) const { return px == o.px; }
    // Guards the frame comparisons, where two blank frames would also be equal. It looks at the
    // red byte alone, which is enough for white captions but would miss a pure green or blue
    // picture.
    bool anyLit() const
    {
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i] > 40)
                return true;
        return false;
    }
};

bool same(kvtest::Pixel a, kvtest::Pixel b)
{
    // Leaves room for rounding in the colour conversion: 200 matches 202 but not 203.
    return std::abs(a.r - b.r) < 3 && std::abs(a.g - b.g) < 3 && std::abs(a.b - b.b) < 3;
}

// Gives each test a started renderer and an empty GUI. A test adds its own widgets to top, moves
// the mouse with mouse(), takes frames with draw(), and removes the widgets again before they are
// destroyed.
class GuiDraw : public kvtest::WindowSuite<GuiDraw>
{
  public:
    static kvtest::WindowSpec window() { return {"gui test", W, H, false}; }

  protected:
    void SetUp() override
    {
        // Kept before the renderer starts, so TearDown can put back the values from before the
        // test.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        graphics = new gcn::GLGraphics(W, H);
        gui = new gcn::TypedGui();
        gui->setGraphics(graphics);
        gui->setInput(&input);
        top = new gcn::Container();
        top->setDimension(gcn::Rectangle(0, 0, W, H));
        // An opaque container would paint its background over the cleared window, and the probes
        // that expect black around a widget would fail.
        top->setOpaque(false);
        gui->setTop(top);
    }
    void TearDown() override
    {
        // The GUI goes first because it still points to top and graphics. The options come back
        // last, once the renderer that ran with them has stopped.
        delete gui;
        delete top;
        delete graphics;
        dsStopGraphics();
        saved.restore();
    }
    // Clears to black, draws the GUI once and reads it back. It runs no GUI logic, so a widget's
    // hover or pressed state changes through mouse() and not by drawing again.
    Frame draw()
    {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui->draw();
        return Frame();
    }
    // Sends one mouse event through the GUI's real input path. Any type other than motion is
    // filled in as a left button event, because SDL keeps the coordinates of the two kinds in
    // different members of the event union.
    void mouse(Uint32 type, int x, int y)
    {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        input.pushInput(e);
        // Handles the queued event now, so the next draw() already shows its effect.
        gui->logic();
    }
    static int small() { return KV_FONTS->slot[SMALL]; }

    kvtest::SavedOptions saved;
    gcn::SDLInput input;
    // These start as null because gtest calls TearDown even after a fatal failure in SetUp, and
    // deleting null does nothing.
    gcn::GLGraphics *graphics = nullptr;
    gcn::TypedGui *gui = nullptr;
    gcn::Container *top = nullptr;
};

TEST_F(GuiDraw, ButtonModernFillsWithItsStateColour)
{
    gcn::ButtonModern button("");
    button.setBaseColor(gcn::Color(0, 0, 200));
    button.setHoverColor(gcn::Color(0, 200, 0));
    button.setPressedColor(gcn::Color(200, 0, 0));
    // Covers x 50 to 109 and y 40 to 69, so the probes at 49 and 110 are the first pixels outside
    // on either side.
    button.setDimension(gcn::Rectangle(50, 40, 60, 30));
    top->add(&button);
    const kvtest::Pixel blue{0, 0, 200}, green{0, 200, 0}, red{200, 0, 0}, black{0, 0, 0};
    Frame base = draw();
    EXPECT_TRUE(same(base.at(80, 55), blue)) << base.at(80, 55);
    EXPECT_TRUE(same(base.at(49, 55), black)) << base.at(49, 55);
    EXPECT_TRUE(same(base.at(110, 55), black)) << "the fill ends at the width";
    mouse(SDL_MOUSEMOTION, 80, 55);
    Frame hover = draw();
    EXPECT_TRUE(same(hover.at(80, 55), green)) << hover.at(80, 55);
    mouse(SDL_MOUSEBUTTONDOWN, 80, 55);
    Frame pressed = draw();
    EXPECT_TRUE(same(pressed.at(80, 55), red)) << pressed.at(80, 55);
    // The pressed fill holds until the release, even off the button.
    mouse(SDL_MOUSEMOTION, 200, 120);
    EXPECT_TRUE(same(draw().at(80, 55), red));
    mouse(SDL_MOUSEBUTTONUP, 200, 120);
    // The pointer is still at (200, 120), off the button, so the release leads back to the base
    // colour and not to the hover colour.
    EXPECT_TRUE(same(draw().at(80, 55), blue));
    top->remove(&button);
}

TEST_F(GuiDraw, CheckboxModernDrawsOnlyItsSquare)
{
    gcn::CheckboxModern box;
    box.setBaseColor(gcn::Color(255, 255, 255));
    box.setBorderColor(gcn::Color(0, 0, 180));
    // The square takes its side from the height: 20 pixels, x 50 to 69, with the border on both
    // end columns. The other 80 pixels of the width must stay unpainted.
    box.setDimension(gcn::Rectangle(50, 40, 100, 20));
    top->add(&box);
    Frame f = draw();
    EXPECT_TRUE(same(f.at(60, 50), kvtest::Pixel{255, 255, 255})) << f.at(60, 50);
    EXPECT_TRUE(same(f.at(50, 50), kvtest::Pixel{0, 0, 180})) << "the border" << f.at(50, 50);
    EXPECT_TRUE(same(f.at(69, 50), kvtest::Pixel{0, 0, 180})) << f.at(69, 50);
    EXPECT_TRUE(same(f.at(70, 50), kvtest::Pixel{0, 0, 0})) << f.at(70, 50);
    EXPECT_TRUE(same(f.at(120, 50), kvtest::Pixel{0, 0, 0})) << f.at(120, 50);
    top->remove(&box);
}

TEST_F(GuiDraw, CullingAndDepthTestAreOnAfterTheGui)
{
    // Switched off first, so finding culling and the depth test on afterwards proves that drawing
    // the GUI turned them on.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A recognisable matrix to find again after the draw. GL stores matrices by column, so the x
    // and z shifts come back in m[12] and m[14].
    glTranslatef(3, 4, 5);
    draw();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "the rest is put back";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 3);
    EXPECT_FLOAT_EQ(m[14], 5);
}

TEST_F(GuiDraw, KVButtonCentresItsCaptionAtTheSpacing)
{
    TrueTypeFont font(small());
    font.setColor(gcn::Color(255, 255, 255, 255));
    KVButton button;
    button.setFont(&font);
    button.setCaption("Play");
    button.setAlignment(gcn::Graphics::CENTER);
    button.setDimension(gcn::Rectangle(0, 0, 100, 30));
    top->add(&button);
    Frame drawn = draw();
    top->remove(&button);
    ASSERT_TRUE(drawn.anyLit());
    // Half of the free width plus the spacing of 4. A caption 30 pixels wide would start at (100 -
    // 30) / 2 + 4 = 39.
    const int x = (100 - font.getWidth("Play")) / 2 + 4;
    glClear(GL_COLOR_BUFFER_BIT);
    // The expected picture is drawn by hand through guichan's own graphics class, clipped to the
    // button's rectangle. The viewport and clear colour set by draw() still apply.
    gcn::OpenGLGraphics g(W, H);
    g._beginDraw();
    g.pushClipArea(gcn::Rectangle(0, 0, 100, 30));
    font.drawStringf(&g, "Play", (float)x, 4.0f, 1.0f);
    g.popClipArea();
    g._endDraw();
    Frame expected;
    // Every byte has to agree, so a caption one pixel off fails.
    EXPECT_TRUE(drawn == expected) << "caption at x " << x;
}

TEST_F(GuiDraw, KVButtonImageCaptionWithoutTextures)
{
    TrueTypeFont font(small());
    font.setColor(gcn::Color(255, 255, 255, 255));
    KVButtonImage button;
    button.setFont(&font);
    button.setCaption("Go");
    button.setDimension(gcn::Rectangle(0, 0, 101, 30));
    top->add(&button);
    Frame drawn = draw();
    top->remove(&button);
    ASSERT_TRUE(drawn.anyLit());
    // Each division rounds down by itself: with a caption 30 pixels wide this gives 50 - 15 - 2 =
    // 33. The odd button width makes the rounding count.
    const int x = 101 / 2 - font.getWidth("Go") / 2 - 4 / 2;
    const int y = (30 - font.getHeight()) / 2;
    glClear(GL_COLOR_BUFFER_BIT);
    gcn::OpenGLGraphics g(W, H);
    g._beginDraw();
    g.pushClipArea(gcn::Rectangle(0, 0, 101, 30));
    font.drawString(&g, "Go", x, y);
    g.popClipArea();
    g._endDraw();
    Frame expected;
    EXPECT_TRUE(drawn == expected) << "caption at " << x << ", " << y;
}

// The textured widgets with a real texture manager. Each tile of the frames
// is a file of its own colour in a scratch folder that stands in for the
// game folder while the widgets load.
class GuiTextures : public GuiDraw
{
  protected:
    void SetUp() override
    {
        GuiDraw::SetUp();
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array,
        // and dir is copied from it afterwards.
        char tmpl[] = "/tmp/kvguitexXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(system(("mkdir -p " + dir + "/data/textures/multiplayer").c_str()), 0);
        for (const Tile &t : tiles)
            kvtest::write_solid_tga(dir + "/data/textures/multiplayer/" + t.name + ".tga", 8, 8,
                                    t.colour.r, t.colour.g, t.colour.b, 255);
        kvtest::write_solid_tga(dir + "/blue.tga", 8, 8, 0, 0, 255, 255);
        kvtest::write_solid_tga(dir + "/green.tga", 8, 8, 0, 255, 0, 255);
        // Remembered before the folder changes, because TearDown needs the way back. From the
        // chdir on, relative names such as "blue.tga" resolve inside the scratch folder.
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        saved_texman = texman;
        // A new manager starts with no slots taken, which is why the tests can expect the first
        // file they load in slot 0.
        texman = new TexMan();
    }
    void TearDown() override
    {
        // The manager goes while the renderer is still running; the base TearDown stops it at the
        // end. The process also leaves the scratch folder before that is deleted.
        delete texman;
        texman = saved_texman;
        EXPECT_EQ(chdir(home), 0);
        EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
        GuiDraw::TearDown();
    }
    static kvtest::Pixel tile(const char *name)
    {
        for (const Tile &t : tiles)
            if (strcmp(t.name, name) == 0)
                return t.colour;
        // An unknown name gives black, the same as the cleared background, so a probe's tile name
        // must match the table exactly.
        return {0, 0, 0};
    }
    // Adds up the holders of all slots, so a texture loaded by two widgets counts twice.
    int holders() const
    {
        int n = 0;
        for (int h : texman->holders)
            n += h;
        return n;
    }

    struct Tile {
        const char *name;
        kvtest::Pixel colour;
    };
    static const Tile tiles[9];
    std::string dir;
    char home[4096] = {0};
    TexMan *saved_texman = nullptr;
};

// The colours differ by far more than same() tolerates and none is black, so a probe can tell each
// tile from the others and from an unpainted pixel.
const GuiTextures::Tile GuiTextures::tiles[9] = {
    {"textbg", {200, 0, 0}},       {"textmidleft", {0, 200, 0}}, {"textmidright", {0, 0, 200}},
    {"textmidbot", {200, 200, 0}}, {"textbotleft", {0, 200, 200}}, {"textbotright", {200, 0, 200}},
    {"bartop", {90, 90, 90}},      {"barbot", {150, 150, 150}},  {"barmid", {250, 250, 250}},
};

TEST_F(GuiTextures, ButtonImageBodyInSlotZeroAndBorderStrips)
{
    {
        KVButtonImage button("blue.tga");
        ASSERT_EQ(texman->load_texture("blue.tga"), 0) << "the first file takes slot 0";
        // Loading the file again returned the button's own slot and added a holder. This gives
        // that one back, leaving the button as the only holder.
        texman->unload_texture(0);
        EXPECT_TRUE(button.isTextureLoaded()) << "slot 0 holds the button's texture";
        button.loadBorderTexture("green.tga");
        button.setDimension(gcn::Rectangle(100, 50, 200, 40));
        top->add(&button);
        Frame f = draw();
        top->remove(&button);
        const kvtest::Pixel blue{0, 0, 255}, green{0, 255, 0}, black{0, 0, 0};
        // The button covers x 100 to 299 and y 50 to 89. The border strips are 3 pixels wide, 100
        // to 102 and 297 to 299, and run the full height. The body fills the columns between them,
        // with no strip along the top or bottom.
        struct Probe {
            int x, y;
            kvtest::Pixel want;
        } probes[] = {
            {99, 70, black},  {100, 50, green}, {102, 89, green}, {103, 70, blue},
            {296, 70, blue},  {297, 50, green}, {299, 89, green}, {300, 70, black},
            {200, 49, black}, {200, 50, blue},  {200, 89, blue},  {200, 90, black},
        };
        for (const Probe &p : probes)
            EXPECT_TRUE(same(f.at(p.x, p.y), p.want)) << p.x << ", " << p.y << ": " << f.at(p.x, p.y);

        // Loading again lets go of the old slot: nothing is held twice.
        button.loadTexture("blue.tga");
        EXPECT_EQ(texman->holders[0], 1);
        // One holder for the body and one for the border. Had the reload kept its old hold, slot 0
        // would count 2 and the total would be 3.
        EXPECT_EQ(holders(), 2);
    }
    // Checked after the inner block, when the button's destructor has run.
    EXPECT_EQ(holders(), 0) << "the button let go of every slot it loaded, once each";
    EXPECT_EQ(texman->get_texture(0), nullptr);
}

TEST_F(GuiTextures, SharedSlotsOutliveOneHolder)
{
    // Made with new so that it can be deleted while the image, which shares its blue texture, is
    // still alive.
    KVButtonImageToggle *first = new KVButtonImageToggle("blue.tga", "green.tga");
    KVUiImage image("blue.tga");
    EXPECT_EQ(texman->holders[0], 2);
    delete first;
    EXPECT_EQ(texman->holders[0], 1);
    image.setDimension(gcn::Rectangle(0, 0, 40, 40));
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The image is drawn without the GUI, so the test sets up the viewport, the clear and the
    // drawing bracket itself. At (10, 10) the image covers pixels 10 to 49 each way.
    graphics->_beginDraw();
    image.draw(10, 10);
    graphics->_endDraw();
    Frame f;
    EXPECT_TRUE(same(f.at(30, 30), {0, 0, 255})) << f.at(30, 30);
    // A widget that loaded nothing unloads nothing.
    int none = KV_NO_SLOT;
    kv_unload_slot(none);
    EXPECT_EQ(texman->holders[0], 1);
    EXPECT_EQ(none, KV_NO_SLOT);
}

TEST_F(GuiTextures, FramedTextWidgetsDrawTheirTiles)
{
    struct Probe {
        int x, y;
        const char *tile;
    };
    {
        // 200 x 100 at (20, 10): 32-pixel edges, the bottom row 32 high.
        KVTextBoxImage box("");
        box.setOpaque(true);
        box.setDimension(gcn::Rectangle(20, 10, 200, 100));
        top->add(&box);
        Frame f = draw();
        top->remove(&box);
        // The box spans x 20 to 219 and y 10 to 109. Its left edge ends at x 51, its right edge
        // starts at 188 and its bottom row starts at 110 - 32 = 78. Probes such as (51, 77) and
        // (52, 78) sit on either side of those seams.
        const Probe probes[] = {
            {25, 40, "textmidleft"}, {51, 77, "textmidleft"}, {120, 40, "textbg"},
            {52, 12, "textbg"},      {210, 40, "textmidright"}, {188, 77, "textmidright"},
            {120, 100, "textmidbot"}, {25, 100, "textbotleft"}, {210, 100, "textbotright"},
            {52, 78, "textmidbot"},
        };
        for (const Probe &p : probes)
            EXPECT_TRUE(same(f.at(p.x, p.y), tile(p.tile)))
                << "text box " << p.tile << " at " << p.x << ", " << p.y << ": " << f.at(p.x, p.y);
        EXPECT_TRUE(same(f.at(120, 115), {0, 0, 0}));
    }
    {
        // The scroll area's sides reach 4 pixels lower: the bottom row starts
        // at 72 + 4 below the top.
        KVScrollAreaImage area;
        area.setDimension(gcn::Rectangle(20, 10, 200, 100));
        top->add(&area);
        Frame f = draw();
        top->remove(&area);
        // Here the sides end at y 81 and the bottom row runs from 10 + 68 + 4 = 82 to 113, which
        // is 4 pixels below the area's own last row at 109.
        const Probe probes[] = {
            {25, 40, "textmidleft"}, {51, 81, "textmidleft"}, {120, 40, "textbg"},
            {210, 81, "textmidright"}, {120, 82, "textmidbot"}, {120, 113, "textmidbot"},
            {25, 90, "textbotleft"}, {219, 113, "textbotright"},
        };
        for (const Probe &p : probes)
            EXPECT_TRUE(same(f.at(p.x, p.y), tile(p.tile)))
                << "scroll area " << p.tile << " at " << p.x << ", " << p.y << ": "
                << f.at(p.x, p.y);
        EXPECT_TRUE(same(f.at(120, 115), {0, 0, 0}));
    }
    // Both widgets are gone by now and hold nothing, so the field's texture below can take slot 0.
    EXPECT_EQ(holders(), 0);

    // A field whose texture sits in slot 0 draws it over its whole size.
    std::string text;
    // The field is destroyed when the test body ends, before TearDown deletes the texture manager,
    // so it can still let go of its slot.
    KVTextfieldImage field(text, "blue.tga");
    EXPECT_EQ(texman->holders[0], 1);
    field.setDimension(gcn::Rectangle(20, 120, 200, 30));
    top->add(&field);
    Frame f = draw();
    top->remove(&field);
    for (int x : {20, 120, 219})
        for (int y : {120, 149})
            EXPECT_TRUE(same(f.at(x, y), {0, 0, 255})) << "field at " << x << ", " << y;
    EXPECT_TRUE(same(f.at(120, 151), {0, 0, 0}));
}
} // namespace

// The account windows' fields: padded, framed and scaled as the Login and
// Register windows build them. Whatever is in the field (the legend, the
// typed text, the mask) must show inside its own band.
TEST_F(GuiDraw, AccountFieldsShowTheirLegendTextAndMask)
{
    TrueTypeFont field_font;
    field_font.setColor(account_style::text);
    // The helper gets top and places the field in it, so there is no add here; the test removes
    // and deletes the field at the end. The field's band is y 40 to 79.
    gcn::TextFieldModern *field = account_style::field(top, &field_font, 10, 40, 300, 40);
    field->setLegend("Username");
    // Text pixels are white or half-white over the red base; the frame,
    // base and focused colours all have green under 70.
    auto lit = [&](const Frame &f, int y0, int y1) {
        int n = 0;
        // Counts pixels with green above 100 in the field's columns, x 10 to 309, from row y0 up
        // to but not including y1.
        for (int y = y0; y < y1; y++)
            for (int x = 10; x < 310; x++)
                n += f.at(x, y).g > 100;
        return n;
    };
    struct Case {
        const char *what;
        const char *text;
        bool hidden, focused;
    } cases[] = {
        {"legend", "", false, false},
        {"legend while focused", "", false, true},
        {"typed text", "kavo", false, true},
        {"shown password", "secret1", false, false},
        {"masked password", "secret1", true, true},
    };
    // The cases share one field, so each sets the text, caret, mask and focus again; otherwise the
    // focus of one case would carry over into the next.
    for (const Case &k : cases) {
        field->setText(k.text);
        field->setCaretPosition((unsigned)strlen(k.text));
        field->setHidden(k.hidden);
        if (k.focused)
            field->requestFocus();
        else
            field->_getFocusHandler()->focusNone();
        Frame f = draw();
        // Rows 41 to 78 leave out the first and last row of the field, where the frame runs.
        EXPECT_GT(lit(f, 41, 79), 20) << k.what;
        // Counts cannot be negative, so a sum of 0 means that both the rows above and the rows
        // below are empty.
        EXPECT_EQ(lit(f, 0, 40) + lit(f, 80, H), 0) << k.what << ": nothing outside the field";
    }
    // Typed text replaces the legend: the drawing changes with the text.
    field->setHidden(false);
    field->setText("");
    Frame legend = draw();
    field->setText("Wq");
    EXPECT_FALSE(draw() == legend);
    top->remove(field);
    delete field;
}
