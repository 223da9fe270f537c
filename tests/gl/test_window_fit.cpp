// Every window of the GUI root, opened in turn at 1280 x 720 and at
// 1920 x 1080 in each shipped language, fits: its captions fit their
// widgets, no two of its visible widgets lie over each other, nothing sits
// outside its parent or off the screen. A screenshot of each is kept in
// build/window-shots/ for a person to look through.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <lua.hpp>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/radiobutton.hpp>
#include <guichan/widgets/textbox.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dirfiles.h"
#include "drawstuff.h"
#include "font.h"
#include "gl_fixture.h"
#include "../match_fixture.h"
#include "gui/buycredit.h"
#include "gui/confirmationbox.h"
#include "gui/posttutorial.h"
#include "gui/coregui.h"
#include "gui/gcnx/gui.hpp"
#include "gui/setup.h"
#include "kv_draw.h"
#include "kv_localize.h"
#include "lua_wrapper.h"
#include "options.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "window_fit.h"

namespace
{

// Windows the GUI root shows without a display id of their own.
struct Extra {
    const char *name;
    std::function<void()> open, close;
};

// The window captioned caption anywhere under w, hidden or shown.
gcn::Window *window_under(gcn::Widget *w, const std::string &caption)
{
    auto *c = dynamic_cast<gcn::BasicContainer *>(w);
    if (!c)
        return nullptr;
    for (gcn::Widget *k : kvtest::ChildrenOf::of(c)) {
        if (auto *win = dynamic_cast<gcn::Window *>(k))
            if (win->getCaption() == caption)
                return win;
        if (gcn::Window *found = window_under(k, caption))
            return found;
    }
    return nullptr;
}

std::vector<Extra> extras()
{
    return {
        {"end of match",
         [] {
             coregui->open(34);
             coregui->showPostGame(true, "Player wins by 12345 points");
         },
         [] {
             coregui->showPostGame(false, "");
             coregui->close(34);
         }},
        {"matchmaker",
         [] {
             coregui->open(34);
             coregui->showMatchmaker(true);
         },
         [] {
             coregui->showMatchmaker(false);
             coregui->close(34);
         }},
        {"options advanced",
         [] {
             coregui->open(12);
             coregui->setup->setDisplayMode(true);
         },
         [] { coregui->close(12); }},
        {"options language list",
         [] {
             // As a click on the Language field shows it: every installed
             // language, below the field.
             coregui->open(12);
             refresh_locales_list();
             coregui->setup->getLanguageArea()->setVisible(true);
         },
         [] { coregui->close(12); }},
        {"replays delete",
         [] {
             // As the Delete button shows it with a replay chosen.
             coregui->open(2);
             if (gcn::Window *w = window_under(coregui->getTop(), "Delete Replay?"))
                 w->setVisible(true);
         },
         [] { coregui->close(2); }},
        {"buy credits", [] { coregui->buycredit->open(); }, [] { coregui->buycredit->close(); }},
        {"tutorial end", [] { coregui->posttutorial->open(); },
         [] { coregui->posttutorial->close(); }},
        {"confirmation",
         [] { coregui->showConfirmationBox(0, "", "Do you want to quit the game?", false); },
         [] { coregui->confirmationbox->close(); }},
        {"message box", [] { coregui->openMessageBox("Notice", "The replay was saved.", 1); },
         [] { coregui->close(42); }},
        {"upload replay",
         [] { coregui->showUploadReplay("Upload this replay?", "fight", "", "", "", false); },
         [] { coregui->SetUploadState(0, 0); }},
    };
}

std::vector<std::string> shipped_languages()
{
    std::vector<std::string> out{""}; // the built-in English
    if (DIR *d = opendir("data/language")) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
                out.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    return out;
}

// build/window-shots, beside the resources folder the tests run in.
std::string shots_folder()
{
    std::string res = KV_TEST_RESOURCES;
    return res.substr(0, res.find_last_of('/')) + "/window-shots";
}

class WindowFit
    : public kvtest::WindowSuite<WindowFit, ::testing::TestWithParam<std::pair<int, int>>>
{
  public:
    static kvtest::WindowSpec window() { return {"window fit", 320, 200, false}; }

  protected:
    void SetUp() override
    {
        W = GetParam().first;
        H = GetParam().second;
        saved.keep(
            {OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI, OPT_HUD, OPT_NEWMENU});
        options[OPT_HIGHDPI].value = 0;
        // The classic menu panels are windows; the scripted menu is drawn by
        // its script.
        options[OPT_NEWMENU].value = 0;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        // A running game of the built-in world, as the windows find it: the
        // world editor's close reloads the world the game runs.
        init_world();
        kvtest::start_default_game(2);
        // The screen is larger than the test's X server: draw off screen.
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(2, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  rb[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
        if (dirfiles.empty()) {
            made_lists = true;
            for (int i = 0; i < 9; i++)
                dirfiles.push_back(new DirFiles());
        }
        // The language switch of the main loop works on its one Localize.
        if (!localization)
            localization = own_localization = new Localize();
        host = new DIRodAvoruvo();
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        delete coregui;
        coregui = nullptr;
        delete host;
        if (made_lists) {
            for (DirFiles *d : dirfiles)
                delete d;
            dirfiles.clear();
        }
        defaultLanguage();
        if (own_localization) {
            localization = nullptr;
            delete own_localization;
            own_localization = nullptr;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(2, rb);
        dsStopGraphics();
        destroy_ode_world();
        saved.restore();
    }

    std::set<gcn::Widget *> shown_windows()
    {
        std::set<gcn::Widget *> out;
        for (gcn::Widget *w : kvtest::ChildrenOf::of(coregui->getTop()))
            if (w->isVisible())
                out.insert(w);
        return out;
    }

    void draw()
    {
        glViewport(0, 0, W, H);
        glClearColor(0.42f, 0.55f, 0.72f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        coregui->getGui()->logic();
        coregui->getGui()->draw();
        glFinish();
    }

    void shoot(const std::string &file)
    {
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        SDL_Surface *s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
        for (int y = 0; y < H; y++)
            memcpy((unsigned char *)s->pixels + (size_t)y * s->pitch,
                   &px[(size_t)(H - 1 - y) * W * 4], (size_t)W * 4);
        SDL_SaveBMP(s, file.c_str());
        SDL_FreeSurface(s);
    }

    // Opens each window of the GUI root in turn and hands each window it
    // showed, with its name, to visit; then keeps a screenshot of the
    // screen in folder (none when folder is empty).
    void each_window(const std::string &folder,
                     const std::function<void(const std::string &, gcn::Widget *)> &visit,
                     const std::function<void(const std::string &,
                                              const std::vector<gcn::Widget *> &)> &done = nullptr)
    {
        auto one = [&](const std::string &name, const std::function<void()> &open,
                       const std::function<void()> &close) {
            auto before = shown_windows();
            open();
            // Each game frame fills the HUD's labels from the match; a
            // frame of the chat display does only that.
            if (coregui->isHudVisible())
                coregui->update(27);
            draw();
            opened = false;
            std::string caption;
            std::vector<gcn::Widget *> parts;
            for (gcn::Widget *w : shown_windows()) {
                if (before.count(w))
                    continue;
                opened = true;
                parts.push_back(w);
                std::string cap = kvtest::caption_of(w);
                if (caption.empty())
                    caption = cap;
                visit(name + (cap.empty() ? "" : " (" + cap + ")"), w);
            }
            if (done && parts.size() > 1)
                done(name, parts);
            if (!folder.empty() && opened) {
                std::string file = name + (caption.empty() ? "" : " " + caption);
                for (char &c : file)
                    if (!isalnum((unsigned char)c))
                        c = '-';
                shoot(folder + "/" + file + ".bmp");
            }
            close();
            // As the frame ends: a closed picker leaves the shared window.
            coregui->releaseClosedPickers();
            draw();
        };
        // Every display id the switchboard can name.
        for (int d = 0; d < 64; d++) {
            if (d == 42) // the message box: below, with a message
                continue;
            one(
                "display " + std::to_string(d),
                [d] {
                    coregui->open(d);
                    // The credits stack their blocks on their first frame.
                    if (d == 38)
                        coregui->update(38);
                },
                [d] {
                    // Only a display that showed something has a close.
                    if (d == 27)
                        coregui->closeChat();
                    else if (opened)
                        coregui->close(d);
                });
        }
        for (auto &e : extras())
            one(e.name, e.open, e.close);
    }

    // The fit of every window, each screenshot kept in folder.
    std::string check_all(const std::string &folder)
    {
        kvtest::FitCheck check(kvtest::Box{0, 0, W, H});
        // The credits roll their text up from below the screen.
        check.allow("display 38", "runs off the screen");
        each_window(
            folder, [&](const std::string &name, gcn::Widget *w) { check.window(name, w); },
            [&](const std::string &name, const std::vector<gcn::Widget *> &parts) {
                check.apart(name, parts);
            });
        return check.text();
    }

    // A digest of the pixels of a widget's box on the screen.
    std::vector<unsigned char> pixels_of(gcn::Widget *w)
    {
        int x, y;
        w->getAbsolutePosition(x, y);
        const int bw = std::max(1, std::min(w->getWidth(), W - x)),
                  bh = std::max(1, std::min(w->getHeight(), H - y));
        std::vector<unsigned char> px((size_t)bw * bh * 4);
        glReadPixels(x, H - y - bh, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    static bool opened;
    bool made_lists = false;
    int W = 0, H = 0;
    GLuint fbo = 0, rb[2] = {0, 0};
    DIRodAvoruvo *host = nullptr;
    Localize *own_localization = nullptr;
    kvtest::SavedOptions saved;
};
bool WindowFit::opened = false;

TEST_P(WindowFit, EveryWindowFitsInEveryLanguage)
{
    const std::string base = shots_folder();
    mkdir(base.c_str(), 0755);
    for (const std::string &lang : shipped_languages()) {
        // English as the program starts (its windows as built), every other
        // language as the program switches to it (re-captioned and laid
        // out again).
        if (!lang.empty()) {
            ASSERT_EQ(changeLanguage(lang.c_str()), 0) << lang;
            coregui->localizeText();
        }
        std::string folder = base + "/" + std::to_string(W) + "x" + std::to_string(H) + "-" +
                             (lang.empty() ? "english" : lang);
        // Only this run's screenshots.
        ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
        mkdir(folder.c_str(), 0755);
        const std::string misfits = check_all(folder);
        EXPECT_EQ(misfits, "") << "at " << W << "x" << H << " in "
                               << (lang.empty() ? "English" : lang);
        printf("window screenshots: %s\n", folder.c_str());
    }
}

// The scripted main menu (the default menu) on each of its four pages, in
// each shipped language: the page's buttons all there, every text inside
// its button and the panel, no button over another, the panel on the
// screen. The pages are turned by clicks, as the player turns them; a
// screenshot of each page is kept beside the windows'.
TEST_P(WindowFit, ScriptedMenuPagesFitInEveryLanguage)
{
    saved.keep({OPT_LANGUAGE});
    lua_State *L = host->getLuaState();
    auto lua = [L](const std::string &chunk) {
        const int r = luaL_dostring(L, chunk.c_str());
        std::string err = r ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return err;
    };
    // Every quad and text the menu draws, the texts with their widths; the
    // menu's buttons open nothing here.
    ASSERT_EQ(lua("QUADS, TEXTS = {}, {}\n"
                  "local quad, text = draw_quad, draw_text\n"
                  "function draw_quad(x, y, w, h, ...) QUADS[#QUADS + 1] = {x, y, w, h} "
                  "return quad(x, y, w, h, ...) end\n"
                  "function draw_text(t, x, y, f) TEXTS[#TEXTS + 1] = {t, x, y, "
                  "get_string_length(t, f)} return text(t, x, y, f) end\n"
                  "function open_menu() end function run_tutorial() end "
                  "function close_menu() end\n"),
              "");
    struct Page {
        const char *name;
        int click_row; // the row clicked to reach it from the page before; 0: none
        int buttons;
    };
    const Page pages[] = {
        {"main", 0, 8},        {"setup", 5, 8},      {"utils", 3, 8},
        {"setup again", 8, 8}, {"main again", 8, 8}, {"fight school", 3, 5},
    };
    const std::string base = shots_folder();
    for (const std::string &lang : shipped_languages()) {
        SCOPED_TRACE(lang.empty() ? "English" : lang);
        if (lang.empty()) {
            defaultLanguage();
            options[OPT_LANGUAGE].value = 0;
        } else {
            ASSERT_EQ(changeLanguage(lang.c_str()), 0);
            options[OPT_LANGUAGE].value = 1;
        }
        const std::string folder = base + "/" + std::to_string(W) + "x" + std::to_string(H) +
                                   "-scripted-menu-" + (lang.empty() ? "english" : lang);
        ASSERT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
        ASSERT_EQ(lua("MENU_MAIN_SHOWN = false"), "");
        ASSERT_EQ(host->parse_file2("system/menu_main.lua"), 0);
        for (const Page &p : pages) {
            SCOPED_TRACE(p.name);
            if (p.click_row) {
                const int y = 196 + 46 * (p.click_row - 1);
                EXPECT_EQ(host->mouse_button_event_callback(1, 1, 100, y), 1);
            }
            ASSERT_EQ(lua("QUADS, TEXTS = {}, {}"), "");
            glViewport(0, 0, W, H);
            glClearColor(0.42f, 0.55f, 0.72f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw_hud(get_worldstate(), get_gamerules(), nullptr);
            glFinish();
            std::string file = std::string(p.name);
            for (char &c : file)
                if (!isalnum((unsigned char)c))
                    c = '-';
            shoot(folder + "/" + file + ".bmp");
            ASSERT_EQ(
                lua("local W, H = " + std::to_string(W) + ", " + std::to_string(H) +
                    "\n"
                    "local function inside(t, q) return t[2] >= q[1] and t[2] + t[4] <= q[1] + "
                    "q[3] end\n"
                    "local function on_screen(q) return q[1] >= 0 and q[2] >= 0 and q[1] + q[3] "
                    "<= W and q[2] + q[4] <= H end\n"
                    "local function meet(a, b) return a[1] < b[1] + b[3] and b[1] < a[1] + a[3] "
                    "and a[2] < b[2] + b[4] and b[2] < a[2] + a[4] end\n"
                    "MISFITS = ''\n"
                    "BUTTONS = #QUADS - 1\n"
                    "if #QUADS ~= #TEXTS then MISFITS = 'drew ' .. #TEXTS .. ' texts on ' .. "
                    "#QUADS .. ' quads; ' end\n"
                    "for i, q in ipairs(QUADS) do\n"
                    "  if not on_screen(q) then MISFITS = MISFITS .. 'quad ' .. i .. ' off the "
                    "screen; ' end\n"
                    "  for j = i + 1, #QUADS do if i > 1 and meet(q, QUADS[j]) then\n"
                    "    MISFITS = MISFITS .. 'button ' .. (i - 1) .. ' over ' .. (j - 1) .. "
                    "'; ' end end\n"
                    "end\n"
                    "for i, t in ipairs(TEXTS) do\n"
                    "  local q = QUADS[i]\n"
                    "  if q == nil or not inside(t, q) or not inside(t, QUADS[1]) then\n"
                    "    MISFITS = MISFITS .. t[1] .. ' ' .. t[4] .. ' wide at ' .. t[2] .. '; ' "
                    "end\n"
                    "end\n"),
                "");
            lua_getglobal(L, "MISFITS");
            EXPECT_STREQ(lua_tostring(L, -1), "");
            lua_getglobal(L, "BUTTONS");
            EXPECT_EQ(lua_tointeger(L, -1), p.buttons);
            lua_settop(L, 0);
        }
        // The next run hides the menu.
        ASSERT_EQ(host->parse_file2("system/menu_main.lua"), 0);
        printf("scripted menu screenshots: %s\n", folder.c_str());
    }
    defaultLanguage();
}

// Every visible text field of every window shows what the player types
// into it: focused, it takes a typed-text event and draws the text.
TEST_P(WindowFit, EveryTextFieldShowsWhatIsTyped)
{
    std::string silent;
    int fields = 0;
    each_window("", [&](const std::string &name, gcn::Widget *win) {
        std::vector<gcn::TextField *> found;
        std::function<void(gcn::Widget *)> collect = [&](gcn::Widget *w) {
            if (auto *f = dynamic_cast<gcn::TextField *>(w))
                if (f->isVisible() && f->isEnabled())
                    found.push_back(f);
            if (auto *c = dynamic_cast<gcn::BasicContainer *>(w))
                for (gcn::Widget *k : kvtest::ChildrenOf::of(c))
                    if (k->isVisible())
                        collect(k);
        };
        collect(win);
        for (gcn::TextField *f : found) {
            fields++;
            f->setText("");
            f->requestFocus();
            draw();
            const auto before = pixels_of(f);
            SDL_Event e;
            SDL_zero(e);
            e.type = SDL_TEXTINPUT;
            snprintf(e.text.text, sizeof e.text.text, "%s", "Kq7");
            coregui->pushInput(e);
            draw();
            const std::string id = f->getId().empty() ? "" : " #" + f->getId();
            if (f->getText().find("Kq7") == std::string::npos)
                silent += name + ": field" + id + " took \"" + f->getText() + "\"\n";
            else if (pixels_of(f) == before)
                silent += name + ": field" + id + " drew nothing of its text\n";
            f->setText("");
        }
    });
    EXPECT_GT(fields, 5);
    EXPECT_EQ(silent, "");
}

// Relative luminance of a colour read back, for contrast ratios.
double luminance(const unsigned char *p)
{
    double l[3];
    for (int i = 0; i < 3; i++) {
        const double c = p[i] / 255.0;
        l[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

// The quality presets mark the chosen one: its diamond is filled dark, the
// others' are light inside.
TEST_P(WindowFit, PresetsFillTheChosenDiamond)
{
    coregui->open(12);
    coregui->setup->getPreset(3)->setSelected(true);
    draw();
    for (int k = 0; k < 5; k++) {
        gcn::RadioButton *b = coregui->setup->getPreset(k);
        int x, y;
        b->getAbsolutePosition(x, y);
        const int h = b->getHeight() % 2 == 0 ? b->getHeight() - 4 : b->getHeight() - 3;
        const kvtest::Pixel mid = kvtest::window_pixel(x + (h + 1) / 2, y + h / 2, H);
        if (k == 3)
            EXPECT_LT(mid.r + mid.g + mid.b, 3 * 80) << "chosen preset " << k << " " << mid;
        else
            EXPECT_GT(mid.r + mid.g + mid.b, 3 * 200) << "preset " << k << " " << mid;
    }
    coregui->close(12);
}

// The Login window's two links read on its red panel: their text has at
// least 4.5:1 contrast to the panel.
TEST_P(WindowFit, LoginLinksReadOnThePanel)
{
    coregui->open(28);
    draw();
    int links = 0;
    std::function<void(gcn::Widget *)> visit = [&](gcn::Widget *w) {
        const std::string cap = kvtest::caption_of(w);
        if (cap == "Forgot your password?" || cap == "Don't have an account?") {
            links++;
            int x, y;
            w->getAbsolutePosition(x, y);
            std::vector<unsigned char> px((size_t)w->getWidth() * w->getHeight() * 4);
            glReadPixels(x, H - y - w->getHeight(), w->getWidth(), w->getHeight(), GL_RGBA,
                         GL_UNSIGNED_BYTE, px.data());
            const unsigned char panel[3] = {171, 28, 28};
            double best = 0;
            for (size_t i = 0; i < px.size(); i += 4)
                best = std::max(best, luminance(&px[i]));
            const double ratio = (best + 0.05) / (luminance(panel) + 0.05);
            EXPECT_GE(ratio, 4.5) << cap;
        }
        if (auto *c = dynamic_cast<gcn::BasicContainer *>(w))
            for (gcn::Widget *k : kvtest::ChildrenOf::of(c))
                visit(k);
    };
    visit(coregui->getTop());
    EXPECT_EQ(links, 2);
    coregui->close(28);
}

// The check sees a caption that does not fit: a long one on the Options
// window's OK button, and the report names the window, the widget and the
// caption.
TEST_P(WindowFit, ALongCaptionIsReported)
{
    coregui->setup->getOkButton()->setCaption("OK, keep every one of these settings now");
    const std::string misfits = check_all("");
    EXPECT_NE(misfits.find("display 12 (Options): gcn::Button \"OK, keep every one of these "
                           "settings now\": caption inks"),
              std::string::npos)
        << misfits;
}

// The parts one display adds side by side: two panels over each other are
// reported, panels apart are not, nor a text drawn again as its shadow.
TEST(WindowParts, OnlyPartsLaidOverEachOtherAreReported)
{
    struct Case {
        const char *name;
        int second_x, second_y;
        bool text; // text boxes of one text in place of panels
        bool reported;
    } cases[] = {
        {"panels over each other", 50, 20, false, true},
        {"panels side by side", 100, 0, false, false},
        {"a text and its shadow", 1, -1, true, false},
        {"a text over another copy", 30, 5, true, true},
    };
    for (const Case &c : cases) {
        gcn::Container top;
        top.setSize(400, 300);
        auto part = [&](int x, int y) -> gcn::Widget * {
            if (c.text) {
                auto *t = new gcn::TextBox("Thanks to every player");
                t->setOpaque(false);
                t->setSize(100, 40);
                top.add(t, x, y);
                return t;
            }
            auto *p = new gcn::Container();
            p->setOpaque(true);
            p->setBaseColor(gcn::Color(0, 0, 100, 255));
            p->setSize(100, 40);
            top.add(p, x, y);
            return p;
        };
        std::vector<gcn::Widget *> parts = {part(10, 10), part(10 + c.second_x, 10 + c.second_y)};
        kvtest::FitCheck check(kvtest::Box{0, 0, 400, 300});
        check.apart("display", parts);
        EXPECT_EQ(check.text().find("over") != std::string::npos, c.reported)
            << c.name << ": " << check.text();
        for (gcn::Widget *w : parts)
            delete w;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFit,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(1920, 1080)),
                         [](const auto &info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
