// The chat text cache as the player sees it: chat lines printed into the
// 1024 x 1024 surface at their rows, in the colour of their message type,
// with the colour and character codes read, redrawn only when the chat is
// dirty, and the surface's quad landing on the lower part of the screen.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "chat_cache.h"
#include "chat_cache_fbo.h"
#include "font.h"
#include "font_ttf.h"
#include "gl_fixture.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_draw_hud_parts.h"
#include "lua_wrapper.h"
#include "menu.h"
#include "options.h"
#include "palette.h"
#include "test_util.h"

namespace
{

const int W = 640, H = 480;
// Screen row of surface row 0.
const int TOP = H - 512;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator<(const Rgb &o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

std::ostream &operator<<(std::ostream &os, Rgb c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb bytes(const float *c)
{
    auto b = [](float v) { return v >= 1.0f ? 255 : v <= 0.0f ? 0 : (int)(v * 255.0f); };
    return {b(c[0]), b(c[1]), b(c[2])};
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// A copy of the surface's pixels (bytes R, G, B, A).
struct Surface {
    std::vector<Uint32> px;
    Surface()
    {
        SDL_LockSurface(chat_surface);
        for (int y = 0; y < 1024; y++) {
            const Uint32 *row = (const Uint32 *)((const Uint8 *)chat_surface->pixels +
                                                 (size_t)y * chat_surface->pitch);
            px.insert(px.end(), row, row + 1024);
        }
        SDL_UnlockSurface(chat_surface);
    }
    Uint32 at(int x, int y) const { return px[(size_t)y * 1024 + x]; }
    static bool inked(Uint32 p) { return (p >> 24) != 0; }
    static Rgb rgb(Uint32 p)
    {
        return {(int)(p & 0xFF), (int)(p >> 8 & 0xFF), (int)(p >> 16 & 0xFF)};
    }
    // Inked pixels of surface rows y0..y1.
    Box ink(int y0 = 0, int y1 = 1023) const
    {
        Box b;
        for (int y = std::max(0, y0); y <= std::min(1023, y1); y++)
            for (int x = 0; x < 1024; x++)
                if (inked(at(x, y))) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    std::vector<Rgb> colours(int y0 = 0, int y1 = 1023) const
    {
        std::vector<Rgb> out;
        for (int y = std::max(0, y0); y <= std::min(1023, y1); y++)
            for (int x = 0; x < 1024; x++)
                if (inked(at(x, y))) {
                    Rgb c = rgb(at(x, y));
                    if (std::find(out.begin(), out.end(), c) == out.end())
                        out.push_back(c);
                }
        return out;
    }
    bool operator==(const Surface &o) const { return px == o.px; }
};

std::vector<unsigned short> units(const std::u16string &s)
{
    std::vector<unsigned short> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

class ChatCacheTest : public kvtest::WindowSuite<ChatCacheTest>
{
  public:
    static kvtest::WindowSpec window() { return {"chat cache test", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI, OPT_CHAT,
                    OPT_CHATCACHE});
        saved_dpi = dpiScale;
        dpiScale = 1.0f;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        ASSERT_NE(chat_surface, nullptr);
        ASSERT_NE(chat_texture, 0u);
        options[OPT_CHAT].value = 1;
        // The chat keeps lines only once the scripting host exists.
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        kvtest::write_file(dir.file("data/script/startup.lua"), "");
        {
            kvtest::ChangeDir cd(dir.path());
            host = new DIRodAvoruvo();
        }
        chat_tab = 0;
        init_chat();
        set_chat_lines(5);
    }
    void TearDown() override
    {
        delete host;
        dsStopGraphics();
        dpiScale = saved_dpi;
        saved.restore();
    }

    // The surface row of visible chat row i.
    static int row_of(int i) { return get_chat_menu()->getListPos(i) - TOP; }
    static Box row_ink(const Surface &s, int i) { return s.ink(row_of(i), row_of(i) + 17); }

    // One line printed alone into a cleared surface at screen (8, 300),
    // starting in drawing colour id.
    static Surface printed(const std::u16string &text, int id = 3, float x = 8)
    {
        font_clear_chat_surface();
        set_color(id);
        std::vector<unsigned short> u = units(text);
        print_ttf_cache(0, x, 300, u.data());
        return Surface();
    }

    // The chat texture drawn as the HUD draws it, over a white window (or
    // one cleared to grey level `clear`).
    static std::vector<unsigned char> screen(float clear = 1.0f)
    {
        glViewport(0, 0, W, H);
        glClearColor(clear, clear, clear, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Go2d();
        font_draw_chat_surface();
        Exit2d();
        glFinish();
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static Rgb screen_at(const std::vector<unsigned char> &px, int x, int y)
    {
        const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
        return {p[0], p[1], p[2]};
    }

    kvtest::SavedOptions saved;
    kvtest::TempDir dir;
    DIRodAvoruvo *host = nullptr;
    float saved_dpi = 1.0f;
};

TEST_F(ChatCacheTest, EmptyChatLeavesTheSurfaceTransparentAndTheScreenUntouched)
{
    ASSERT_TRUE(chat_is_dirty);
    draw_chat_to_texture();
    EXPECT_FALSE(chat_is_dirty);
    EXPECT_TRUE(Surface().ink().empty());
    std::vector<unsigned char> px = screen();
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7)
            ASSERT_EQ(screen_at(px, x, y), (Rgb{255, 255, 255})) << x << "," << y;
}

TEST_F(ChatCacheTest, EachLineLandsInItsRowInTheColourOfItsType)
{
    // Message type, and the text colour row the store gives it.
    const struct {
        int type;
        int row;
    } cases[] = {{0, 8}, {4, 12}, {8, 14}, {16, 15}, {1, 10}};
    for (const auto &c : cases)
        push_chat_message(0, "Hello World", c.type, 1);
    ASSERT_EQ(get_chat_menu()->visible, 5);
    draw_chat_to_texture();
    Surface s;
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(cases[i].type);
        Box b = row_ink(s, i);
        ASSERT_FALSE(b.empty());
        // The text starts at x 8 and inside its 18-pixel row.
        EXPECT_GE(b.x0, 8);
        EXPECT_LE(b.x0, 11);
        EXPECT_GT(b.x1, b.x0 + 40);
        std::vector<Rgb> cols = s.colours(row_of(i), row_of(i) + 17);
        ASSERT_EQ(cols.size(), 1u);
        EXPECT_EQ(cols[0], bytes(gamecolors[cases[i].row].rgba));
    }
    // Nothing outside the five rows.
    EXPECT_TRUE(s.ink(0, row_of(0) - 1).empty());
    EXPECT_TRUE(s.ink(row_of(4) + 18, 1023).empty());

    // On the screen: the in-game line (type 4, msg_ingame) shows dark red
    // pixels in its screen row, none above the chat.
    std::vector<unsigned char> px = screen();
    const int top = get_chat_menu()->getListPos(1);
    int red = 0;
    for (int y = top; y < top + 18; y++)
        for (int x = 0; x < 200; x++) {
            Rgb c = screen_at(px, x, y);
            red += c.r > 120 && c.g < 90 && c.b < 90;
        }
    EXPECT_GT(red, 10);
    for (int y = 0; y < get_chat_menu()->getListPos(0) - 2; y += 3)
        for (int x = 0; x < W; x += 3)
            ASSERT_EQ(screen_at(px, x, y), (Rgb{255, 255, 255})) << x << "," << y;
}

TEST_F(ChatCacheTest, ManyPushesRenderOnceAndOnlyADirtyChatRedraws)
{
    draw_chat_to_texture();
    for (int i = 0; i < 50; i++)
        push_chat_message(0, ("line " + std::to_string(i)).c_str(), 0, 1);
    // Pushing only marks the chat: the surface is unchanged until drawn.
    EXPECT_TRUE(chat_is_dirty);
    EXPECT_TRUE(Surface().ink().empty());
    draw_chat_to_texture();
    EXPECT_FALSE(chat_is_dirty);
    Surface after;
    EXPECT_FALSE(row_ink(after, 4).empty());

    // A clean chat is not printed again: a mark left in the surface stays.
    Uint32 *p = (Uint32 *)chat_surface->pixels;
    p[0] = 0xFF0000FF;
    draw_chat_to_texture();
    EXPECT_EQ(((Uint32 *)chat_surface->pixels)[0], 0xFF0000FFu);

    // Scrolling marks it; the redraw clears the mark and shows other lines.
    get_chat_menu()->menu_key_up(0);
    ASSERT_TRUE(chat_is_dirty);
    draw_chat_to_texture();
    EXPECT_EQ(((Uint32 *)chat_surface->pixels)[0] >> 24, 0u);
    EXPECT_FALSE(Surface() == after);
}

TEST_F(ChatCacheTest, ColourCodesChangeTheInkAndAreNotDrawn)
{
    // The text colour rows follow the world's shader: give row 8 a colour
    // of its own, so that ^85 is told apart from palette colour 85.
    const color_t keep = gamecolors[8];
    const float teal[4] = {0.0f, 0.5f, 0.5f, 0.0f};
    std::copy(teal, teal + 4, gamecolors[8].rgba);
    const Rgb red = bytes(colors[3].rgba);
    struct Case {
        std::u16string text;
        Rgb ink;
    } cases[] = {
        {u"^07Text", bytes(colors[7].rgba)},
        {u"^85Text", bytes(gamecolors[8].rgba)},
        {u"%150Text", red},
        {u"%016Text", bytes(colors[16].rgba)},
        {u"^7xText", red},
    };
    for (const Case &c : cases) {
        Surface s = printed(c.text);
        std::vector<Rgb> cols = s.colours();
        EXPECT_EQ(cols.size(), 1u) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(cols.empty() ? (Rgb{-1, -1, -1}) : cols[0], c.ink)
            << std::string(c.text.begin(), c.text.end());
    }
    gamecolors[8] = keep;
    // The codes take no room; a broken code prints as text.
    Surface plain = printed(u"Text");
    EXPECT_TRUE(printed(u"%150Text") == plain);
    EXPECT_EQ(printed(u"^07Text").ink().x0, plain.ink().x0);
    EXPECT_GT(printed(u"^7xText").ink().x1, plain.ink().x1 + 10);
    // A code at the end of the line ends it.
    EXPECT_TRUE(printed(u"Text^07") == plain);
    // The glyph row is y - (height - 512).
    Box b = plain.ink();
    EXPECT_GE(b.y0, 300 - TOP);
    EXPECT_LT(b.y1, 300 - TOP + 18);
}

TEST_F(ChatCacheTest, CharacterCodesAndByteOrderMarks)
{
    Surface a = printed(u"A");
    EXPECT_TRUE(printed(u"!065") == a);
    // Every re-render decodes it again: the stored line is not changed.
    std::vector<unsigned short> line = units(u"!065");
    for (int i = 0; i < 2; i++) {
        font_clear_chat_surface();
        set_color(3);
        print_ttf_cache(0, 8, 300, line.data());
        EXPECT_TRUE(Surface() == a);
    }
    EXPECT_EQ(line[0], '!');
    // Three digits are needed: "!06" at the end is text.
    EXPECT_GT(printed(u"ab!06").ink().x1, printed(u"ab").ink().x1 + 8);
    // A byte-order mark draws nothing and does not move the pen.
    EXPECT_TRUE(printed(u"a\uFEFFb") == printed(u"ab"));
    EXPECT_TRUE(printed(u"\uFEFF") == printed(u""));
    EXPECT_TRUE(printed(u"").ink().empty());
}

TEST_F(ChatCacheTest, KanaComesFromTheKanaSlotAndMovesThePenByItsWidth)
{
    const int kana = KV_FONTS->slot[5];
    glyph_t *g = get_glyph(kana, 0x3042);
    if (!g->surface)
        GTEST_SKIP() << "no kana glyph in slot 5";
    unsigned short one[2] = {0x3042, 0};
    const int width = (int)get_message_length(kana, one);
    Surface mixed = printed(u"\u3042b");
    Surface k = printed(u"\u3042");
    Surface b = printed(u"b", 3, 8 + width);
    for (size_t i = 0; i < mixed.px.size(); i++) {
        Uint32 want = Surface::inked(b.px[i]) ? b.px[i] : k.px[i];
        if (Surface::inked(mixed.px[i]) || Surface::inked(want)) {
            ASSERT_EQ(mixed.px[i], want) << "pixel " << i % 1024 << "," << i / 1024;
        }
    }
    // The kana glyph is the slot-5 font's, not the SMALL font's.
    EXPECT_NE(ttf_fonts[kana].file, ttf_fonts[KV_FONTS->slot[SMALL]].file);
    EXPECT_EQ(k.ink().x1 - k.ink().x0 + 1 <= (int)g->width, true);
}

TEST_F(ChatCacheTest, VisibleWindowWrapsAtTheRingEndAndKeepsBlankRows)
{
    chat_tab_t &t = chat_tabs[0];
    for (int i = 0; i < CHAT_LINES; i++) {
        std::vector<unsigned short> u = units(u"line");
        std::copy(u.begin(), u.end(), chats[0][i].text);
        chats[0][i].color = 8;
    }
    chats[0][1023].text[0] = 0;
    chats[0][0].color = 12;
    t.off = 1020;
    t.total = CHAT_LINES;
    t.last = 1019;
    KvMenu *m = get_chat_menu();
    m->count = CHAT_LINES;
    m->visible = 5;
    m->scroll = 2; // rings lines 1022, 1023, 0, 1, 2
    m->setListPos(8, 300, 18);
    chat_is_dirty = 1;
    draw_chat_to_texture();
    Surface s;
    EXPECT_FALSE(row_ink(s, 0).empty());
    EXPECT_TRUE(row_ink(s, 1).empty());
    EXPECT_FALSE(row_ink(s, 3).empty());
    EXPECT_FALSE(row_ink(s, 4).empty());
    std::vector<Rgb> wrapped = s.colours(row_of(2), row_of(2) + 17);
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0], bytes(gamecolors[12].rgba));
    // Rows after the blank one keep their own positions.
    EXPECT_EQ(row_ink(s, 3).y0 - row_ink(s, 0).y0, 3 * 18);
}

TEST_F(ChatCacheTest, ChatOptionOffStillClearsAndUploads)
{
    push_chat_message(0, "Hello", 4, 1);
    draw_chat_to_texture();
    ASSERT_FALSE(Surface().ink().empty());
    options[OPT_CHAT].value = 0;
    push_chat_message(0, "Again", 4, 1);
    draw_chat_to_texture();
    EXPECT_FALSE(chat_is_dirty);
    EXPECT_TRUE(Surface().ink().empty());
    std::vector<unsigned char> px = screen();
    const int top = get_chat_menu()->getListPos(0);
    for (int y = top; y < top + 40; y++)
        for (int x = 0; x < 200; x++)
            ASSERT_EQ(screen_at(px, x, y), (Rgb{255, 255, 255})) << x << "," << y;
}

TEST_F(ChatCacheTest, ReloadAndResizeRedrawAtOnce)
{
    for (void (*layout)() : {reload_chat, resize_chat}) {
        font_clear_chat_surface();
        push_chat_message(0, "Hello", 0, 1);
        ASSERT_TRUE(chat_is_dirty);
        layout();
        EXPECT_FALSE(chat_is_dirty);
        EXPECT_FALSE(Surface().ink().empty());
    }
}

// A rebuilt renderer (a new window or context) makes a new texture with no
// image: the chat is drawn into it before the HUD shows it, never a white
// square over the screen.
TEST_F(ChatCacheTest, RebuiltRendererUploadsTheChatBeforeItIsShown)
{
    push_chat_message(0, "Hello", 0, 1);
    draw_chat_to_texture();
    ASSERT_FALSE(chat_is_dirty);
    dsStopGraphics();
    ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
    EXPECT_TRUE(chat_is_dirty);
    draw_chat_to_texture();
    const std::vector<unsigned char> px = screen(0.0f);
    // Away from the text the screen stays as it was cleared.
    for (int y = 0; y < H; y += 7)
        for (int x = 300; x < W; x += 7)
            ASSERT_EQ(screen_at(px, x, y), (Rgb{0, 0, 0})) << x << "," << y;
}

TEST_F(ChatCacheTest, ScriptLinePrintsOnTheScreenAndBadIndicesDoNothing)
{
    push_chat_message(0, "Hello World", 0, 1);
    const int slot = chat_tabs[0].last;
    glViewport(0, 0, W, H);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Go2d();
    set_color(3);
    draw_chat_message(slot, 50, 100);
    draw_chat_message(-1, 50, 200);
    draw_chat_message(CHAT_LINES, 50, 200);
    Exit2d();
    glFinish();
    std::vector<unsigned char> px((size_t)W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int red = 0, other = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            Rgb c = screen_at(px, x, y);
            if (c == Rgb{255, 255, 255})
                continue;
            if (y < 95 || y > 125 || x < 48)
                other++;
            else if (c.r > 120 && c.g < 90 && c.b < 90)
                red++;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

} // namespace

namespace
{

TEST_F(ChatCacheTest, RendererMakesAndFreesBothTargets)
{
    ASSERT_NE(fboId, 0u);
    ASSERT_NE(rboId, 0u);
    ASSERT_NE(fullscreen_texture, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, fboId);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, fullscreen_texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(chat_surface->w, 1024);
    EXPECT_EQ(chat_surface->format->Rmask, 0x000000FFu);
    EXPECT_EQ(chat_surface->format->Amask, 0xFF000000u);

    dsStopGraphics();
    EXPECT_EQ(chat_surface, nullptr);
    EXPECT_EQ(chat_texture, 0u);
    EXPECT_EQ(fboId, 0u);
    EXPECT_EQ(rboId, 0u);
    EXPECT_EQ(fullscreen_texture, 0u);
    // A rebuilt renderer has its caches again, and the chat redraws into
    // the new surface.
    ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
    ASSERT_NE(chat_surface, nullptr);
    push_chat_message(0, "Hello", 0, 1);
    reload_chat();
    EXPECT_FALSE(Surface().ink().empty());
}

} // namespace
