#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <SDL.h>

#include "drawstuff.h"
#include "events.h"
#include "options.h"
#include "sdl.h"
#include "struct.h"

namespace
{

struct Call {
    char kind; // 'c' command, 'm' mouse, 'w' wheel, 'p' pick
    int a, b, c, d;
};
std::vector<Call> calls;

int on_command(int key, int scancode, int mod, int down)
{
    calls.push_back({'c', key, scancode, mod, down});
    return 0;
}
void on_mouse(int type, int button, int x, int y)
{
    calls.push_back({'m', type, button, x, y});
}
void on_wheel(int x, int y)
{
    calls.push_back({'w', x, y, 0, 0});
}
void on_pick(int mod, int state, double *, double *, int x, int y)
{
    calls.push_back({'p', mod, state, x, y});
}

class Events : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        memset(&fns, 0, sizeof fns);
        fns.command = on_command;
        fns.mouse = on_mouse;
        fns.mousewheel = on_wheel;
        fns.pick = on_pick;
        calls.clear();
        mod_state = 0;
        dpiScaleFactor = 1.0f;
        fullscreen = options[OPT_FULLSCREEN].value;
        update_deferred = 0;
    }
    void TearDown() override
    {
        options[OPT_FULLSCREEN].value = fullscreen;
        update_deferred = 0;
        mod_state = 0;
        dpiScaleFactor = 1.0f;
    }
    void key(Uint32 type, SDL_Keycode sym, Uint16 mod)
    {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        handle_event(e, &fns);
    }
    void button(Uint32 type, Uint8 which, int x, int y)
    {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        handle_event(e, &fns);
    }
    dsFunctions fns;
    int fullscreen;
};

TEST_F(Events, KeysReachTheGameWithTheirDirection)
{
    key(SDL_KEYDOWN, SDLK_a, KMOD_NONE);
    key(SDL_KEYUP, SDLK_a, KMOD_LSHIFT);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, (int)SDLK_a);
    EXPECT_EQ(calls[0].d, 1);
    EXPECT_EQ(calls[1].c, (int)KMOD_LSHIFT);
    EXPECT_EQ(calls[1].d, 0);
}

TEST_F(Events, CtrlEnterReleaseSwitchesFullscreenInsteadOfReachingTheGame)
{
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        bool toggles;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_LCTRL, true},
        {SDLK_RETURN, KMOD_RCTRL, true},
        {SDLK_RETURN, KMOD_LCTRL | KMOD_NUM, true},
        {SDLK_KP_ENTER, KMOD_LCTRL | KMOD_NUM, true},
        {SDLK_RETURN, KMOD_LCTRL | KMOD_LSHIFT, false},
        {SDLK_KP_ENTER, KMOD_LCTRL, false},
        {SDLK_RETURN, KMOD_NONE, false},
    };
    for (const Case &c : cases) {
        calls.clear();
        update_deferred = 0;
        int before = options[OPT_FULLSCREEN].value;
        key(SDL_KEYUP, c.sym, c.mod);
        EXPECT_EQ(options[OPT_FULLSCREEN].value != before, c.toggles) << c.sym << " " << c.mod;
        EXPECT_EQ(update_deferred == 1, c.toggles);
        EXPECT_EQ(calls.empty(), c.toggles);
    }
    // The press itself is an ordinary key for the game.
    calls.clear();
    key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL);
    EXPECT_EQ(calls.size(), 1u);
}

// The left button's pick needs the renderer's picking ray: that half runs
// with the window (tests/gl).
TEST_F(Events, RightButtonGrabsTheCameraUntilReleased)
{
    dpiScaleFactor = 2.0f;
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20);
    EXPECT_EQ(mod_state, 1);
    ASSERT_EQ(calls.size(), 1u); // no pick for the right button
    EXPECT_EQ(calls[0].kind, 'm');
    EXPECT_EQ(calls[0].a, 1025);
    EXPECT_EQ(calls[0].b, SDL_BUTTON_RIGHT);
    EXPECT_EQ(calls[0].c, 20); // window points become drawable pixels
    EXPECT_EQ(calls[0].d, 40);
    // A middle release at x 0 keeps the grab; the right release ends it.
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 5);
    EXPECT_EQ(mod_state, 1);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 5);
    EXPECT_EQ(mod_state, 0);
    EXPECT_EQ(calls.back().a, 1026);
    // Any release to the right of x 0 ends it too.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 5);
    EXPECT_EQ(mod_state, 0);
}

TEST_F(Events, WheelAndTouch)
{
    SDL_Event e;
    memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -3;
    handle_event(e, &fns);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 'w');
    EXPECT_EQ(calls[0].b, -3);

    calls.clear();
    memset(&e, 0, sizeof e);
    e.type = SDL_FINGERDOWN;
    handle_event(e, &fns);
    EXPECT_EQ(mod_state, 1);
    handle_event(e, &fns);
    EXPECT_EQ(mod_state, 0);
    // Two fingers: the turn is committed instead of a click. In a running
    // offline match the commit changes nothing; from the start-up state it
    // would start a whole new game in a world this test never builds.
    gamestate_t *gs = get_gamestate();
    worldstate_t *ws = get_worldstate();
    const int saved[4] = {gs->replay_mode, ws->ghost_mode, ws->game_paused, ws->game_over};
    gs->replay_mode = ws->ghost_mode = ws->game_paused = ws->game_over = 0;
    e.type = SDL_FINGERUP;
    handle_event(e, &fns);
    EXPECT_TRUE(calls.empty());
    gs->replay_mode = saved[0];
    ws->ghost_mode = saved[1];
    ws->game_paused = saved[2];
    ws->game_over = saved[3];
    // One finger left: a button-up click where the finger is. SDL gives
    // 0..1 of the window; the click is in the window's pixels, as a mouse
    // button's would be.
    const int saved_w = options[OPT_WIDTH].value, saved_h = options[OPT_HEIGHT].value;
    options[OPT_WIDTH].value = 800;
    options[OPT_HEIGHT].value = 600;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    handle_event(e, &fns);
    options[OPT_WIDTH].value = saved_w;
    options[OPT_HEIGHT].value = saved_h;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 1026);
    EXPECT_EQ(calls[0].b, 1);
    EXPECT_EQ(calls[0].c, 200);
    EXPECT_EQ(calls[0].d, 300);
    // More releases than presses never count below zero.
    handle_event(e, &fns);
    e.type = SDL_FINGERDOWN;
    handle_event(e, &fns);
    EXPECT_EQ(mod_state, 1);
    // The finger goes up again: the count lives on after the test.
    e.type = SDL_FINGERUP;
    handle_event(e, &fns);
}

TEST(Motion, SwitchesClearTheHeldKey)
{
    do_motion = 1;
    wasd_key = 5;
    dsDisableMotion();
    EXPECT_EQ(do_motion, 0);
    EXPECT_EQ(wasd_key, 0);
    wasd_key = 3;
    dsDisableMotion(); // already off: nothing changes
    EXPECT_EQ(wasd_key, 3);
    dsEnableMotion();
    EXPECT_EQ(do_motion, 1);
    EXPECT_EQ(wasd_key, 0);
}

TEST(Cursors, ImagesBecomeBitPlanes)
{
    unsigned char data[128], mask[128];
    int hx = -1, hy = -1;
    cursor_bits(arrow_cursor_image, data, mask, &hx, &hy);
    EXPECT_EQ(hx, 0);
    EXPECT_EQ(hy, 0);
    EXPECT_EQ(data[0], 0x80); // "X"
    EXPECT_EQ(mask[0], 0x80);
    EXPECT_EQ(data[4 * 4], 0xD8); // "XX.XX": white inside, black edge
    EXPECT_EQ(mask[4 * 4], 0xF8);
    EXPECT_EQ(data[12 * 4], 0xC0); // "XX........XXX" spans two bytes
    EXPECT_EQ(data[12 * 4 + 1], 0x38);
    EXPECT_EQ(mask[12 * 4 + 1], 0xF8);
    for (int i = 19 * 4; i < 128; i++)
        EXPECT_EQ(mask[i], 0) << i;

    cursor_bits(hand_cursor_image, data, mask, &hx, &hy);
    EXPECT_EQ(data[2 * 4], 0x40); // ".X."
    EXPECT_EQ(mask[2 * 4], 0xE0);
    EXPECT_EQ(data[0], 0x00);
    EXPECT_EQ(mask[0], 0x80);
}

TEST(ChatKey, OptionAndSwitch)
{
    int saved = options[OPT_CHATTOGGLE].value;
    EXPECT_EQ(get_chat_toggle_key(), 96);
    set_chat_toggle_key(113);
    EXPECT_EQ(options[OPT_CHATTOGGLE].value, 113);
    options[OPT_CHATTOGGLE].value = saved;
    set_chatkey_enable(false);
    EXPECT_EQ(chatkey_enabled, 0);
    set_chatkey_enable(true);
    EXPECT_EQ(chatkey_enabled, 1);
}

} // namespace
