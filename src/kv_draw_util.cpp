/*
 * Draws the menu, about, login and post-game screens and supplies the layout helpers they share.
 * The screen functions place images by hand from the screen size and the dpi scale, entering the
 * 2D or ortho mode a pass needs and leaving it before the next pass begins. Headers and lists
 * paint a shadow first and the text over it, in colours named by four row numbers that
 * colorset_menus and colorset_nomenus move together. For the wrapped box, boxed_text_lines decides
 * the line spans from a measuring callback and draw_boxed_text only prints them.
 */
#include "kv_draw_util.h"

#include <GL/glew.h>

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "drawstuff.h"
#include "font.h"
#include "gui/coregui.h"
#include "gui/credits.h"
#include "kv_bout.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_network.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "unicode.h"
#include "kv_localize.h"

int cur_color_text = 0;
int cur_color_text_bg = 1;
int cur_color_text_sel = 2;
int cur_color_text_disabled = 3;

static float wave = 0.0f;
// Null until the login backdrop is first drawn, and null again after release_menu_textures has
// deleted it.
static Texture2 *login_gradient = nullptr;

static int slot(int s)
{
    return KV_FONTS ? KV_FONTS->slot[s] : s;
}

static float dpi()
{
    return dpiScale;
}

static float screen_w()
{
    return (float)options[OPT_WIDTH].value;
}

static float screen_h()
{
    return (float)options[OPT_HEIGHT].value;
}

static Texture2 *gui_texture(int id)
{
    return id >= 0 && id < RENDER_TEXTURE_LOADED_ROWS ? textures[id].texture : nullptr;
}

// The head of a player in the current small viewport, as the head avatars
// draw it: its shadow under it, its colour reddened by head damage.
static void draw_viewport_head(player_t *p, float *target)
{
    set_color(1);
    // The push and pop keep the shadow's shift, scale and quarter turn from reaching the sphere
    // drawn after it.
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -0.25f);
    glScalef(1.4f, 1.0f, 1.4f);
    glRotatef(270.0f, 1.0f, 0.0f, 0.0f);
    dsDrawImage3d(5, 1.0f, 0.0f, 0.0f, false);
    glPopMatrix();

    float colour[3];
    get_color_default(p->custom.body_colors[0], p->default_color, colour);
    const float damage = p->limb_fade[0];
    if (damage > 0.001f) {
        const float red[3] = {1.0f, 0.0f, 0.0f};
        float mixed[3];
        mix_color(red, colour, damage, mixed);
        memcpy(colour, mixed, sizeof colour);
    }
    dsSetColor(colour[0], colour[1], colour[2]);
    const int s = p->index;
    // Only figures 0 to 3 have texture rows here. For others both maps come from texture row 8 and
    // the mode is 0, as it is while a head texture is not loaded yet.
    Texture2 *head = s >= 0 && s < 4 ? body_textures[s][0] : nullptr;
    Texture2 *bump = s >= 0 && s < 4 ? body_bumpmap_textures[s][0] : nullptr;
    const int mode = head && head->isLoaded() ? 2 : 0;
    const double pos[3] = {target[0], target[1], target[2]};
    const double zero[3] = {0, 0, 0};
    // Identity rotation in ODE's 3 by 4 layout; the fourth number of each row is padding.
    const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    dsDrawSphereDOrtho(pos, zero, zero, R, 1.0f, mode, head ? head : textures[8].texture,
                       bump ? bump : textures[8].texture, 4, nullptr);
}

// Free play: the HUD pass, the scripts' viewport pass and, while the HUD
// shows its post-game panel, the panel's backdrop with the player's head.
void draw_post_game()
{
    worldstate_t *ws = get_worldstate();
    const int d = get_game_display();
    const bool world = d >= 0 && d < NUM_DISPLAYS && displays[d].world;
    if (options[OPT_AVATAR].value && world && get_gamestate()->game_type == 1) {
        dsEnterOrtho();
        draw_head_avatar();
        draw_booster();
        dsExitOrtho();
    }
    draw_hud(ws, get_gamerules(), get_net_gameinfo());
    dsEnterOrtho();
    set_color(1);
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->draw_viewport_callback();
    dsExitOrtho();

    if (!coregui || !coregui->isPostGameVisible())
        return;
    const float s = dpi(), w = screen_w(), h = screen_h();
    if (Texture2 *bg = gui_texture(6)) {
        Go2d();
        set_color(1);
        dsDrawScaledImage2d(6, 80.0f * s + (w - bg->width * s) / 2.0f,
                            20.0f * s + (h - bg->height * s) / 2.0f, s);
        Exit2d();
    }
    // A queue place past the player table has no head to show.
    const int who = get_bout_queue_number() + 1;
    player_t *p = get_player(who);
    if (!p)
        return;
    dsEnterOrtho();
    // A square of 128 scaled pixels around the screen's middle: on 1280 x 720 at scale 1 it starts
    // at x 576, and y is 424, the middle plus half the square.
    float xy[2] = {(w - 128.0f * s) / 2.0f, (h + 128.0f * s) / 2.0f};
    float size[2] = {128.0f * s, 128.0f * s};
    float target[3] = {0.0f, 0.0f, 10.0f};
    dsEnterViewport(xy, size, target);
    draw_viewport_head(p, target);
    dsExitOrtho();
}

// ---- The about screen

static const char *about_lines[] = {
    "Kavoslam",
    "Turn-based fighting with physically simulated figures, 2026",
    "Made by the Kavoslam developers",
    nullptr,
};

void draw_about()
{
    draw_header("ABOUT");
    // Advances per draw, not per second, so the swing follows the frame rate. The scale below
    // starts at 1 and ranges from -9 to 11.
    wave += 0.00001f;
    set_color(1);
    dsDrawScaledImage2d(0, 500.0f, 200.0f, 10.0f * sinf(wave) + 1.0f);
    draw_list(about_lines);
    char footer[128];
    snprintf(footer, sizeof footer, "Kavoslam %s (build %s)", KV_VERSION, KV_BUILD);
    draw_footer(footer);
}

// ---- The menu panels

void draw_menu()
{
    const int open = get_game_display();
    // With the new menu, display 16 is left to the scripts: their 2D callback, the cursor, then
    // their viewport callback inside the ortho pass. Without a script wrapper just the cursor is
    // updated.
    if (options[OPT_NEWMENU].value == 1 && open == 16) {
        DIRodAvoruvo *lw = get_lua_wrapper();
        if (lw)
            lw->draw2d_callback();
        update_mouse_cursor();
        dsEnterOrtho();
        set_color(1);
        if (lw)
            lw->draw_viewport_callback();
        dsExitOrtho();
        return;
    }
    const float s = dpi();
    const float t = (float)SDL_GetTicks();
    const float g = screen_w() / 2.0f - 172.0f * s, h = screen_h() / 2.0f - 225.0f * s;
    player_t *p1 = get_player(1);
    const float d = p1 ? p1->limb_fade[0] : 0.0f;
    set_color(1);
    dsDrawScaledImage2d(0, g + 130.0f * s, h + 285.0f * s, s);
    dsDrawScaledImage2d(2, g, h, s);
    // The first term sways picture 1 slowly; the damage to player 1's head adds a second sway at
    // twice the rate, and at d = 0 it is gone.
    const float k = cosf(0.0015f * t) + cosf(0.003f * t) * d;
    dsDrawScaledImage2d(1, g + 10.0f * s + sinf(k) * s, h + 10.0f * s + k * s, s);
    dsDrawScaledImage2d(3, g + (sinf(0.0015f * t) + 105.0f) * s, h + 45.0f * s, s);
    if (open == 16 && options[OPT_NEWSHOPITEM].value) {
        char text[64];
        snprintf(text, sizeof text, "^%02i%s", 9, getText(190));
        dsPrint2DRotateScale(slot(MEDIUM), g + 77.0f * s, h + 280.0f * s, 0.5f, text, -30.0f);
    }
}

// ---- Login and register backdrop, credits logo

void draw_login_register_menu()
{
    const float s = dpi(), w = screen_w(), h = screen_h();
    float ky = 1.0f, kx = 1.0f;
    if (1024.0f * s > h)
        ky = h / 1024.0f / s;
    if (2046.0f * s > w)
        kx = w / 2046.0f / s;
    // The larger of the two: on a 1280 x 720 screen the splash is scaled by
    // 720 / 1024 and stands on the whole height (the smaller would leave it
    // 80 pixels short of the top).
    const float k = kx > ky ? kx : ky;
    if (!login_gradient) {
        const float top[3] = {0.4f, 0.514f, 0.69f};
        const float bottom[3] = {0.843f, 0.929f, 0.992f};
        login_gradient = new Texture2();
        login_gradient->generateGradient(top, bottom, 0, 0);
    }
    set_color(1);
    login_gradient->draw2d(0.0f, 0.0f, w / 128.0f, h / 128.0f);
    // The top edge is set so that the scaled image ends at the screen's bottom; what is wider than
    // the screen runs off to the right.
    dsDrawScaledImage2d(7, 0.0f, h - 1024.0f * s * k, k * s);
}

void release_menu_textures()
{
    delete login_gradient;
    login_gradient = nullptr;
}

void draw_credits()
{
    if (!coregui || !coregui->credits)
        return;
    set_color(1);
    dsDrawScaledImage2d(1, screen_w() / 2.0f - 40.0f, (float)coregui->credits->GetY() - 100.0f,
                        0.5f);
}

// ---- Layout helpers

void draw_header(const char *text)
{
    const int big = slot(BIG);
    const float x = get_centerx(big, text);
    // Shadow first, two pixels right and down, so the title covers it.
    set_gamecolor_alpha(cur_color_text_sel, 0.6f);
    dsPrint2D(big, x + 2.0f, 32.0f, 0.0f, text);
    set_gamecolor(cur_color_text);
    dsPrint2D(big, x, 30.0f, 0.0f, text);
}

void draw_footer(const char *text)
{
    set_gamecolor(cur_color_text);
    const float y = screen_h() - 30.0f;
    if (is_duvozeda_safe(text)) {
        draw_centered_text(std::string(text), y, slot(MEDIUM));
        return;
    }
    static unsigned short wide[4097];
    utf82unicode(wide, text, (int)strlen(text), 4097);
    int font = slot(MEDIUM);
    switch (getLocaleFontType()) {
    case 3:
        font = slot(8);
        break;
    case 2:
        font = slot(6);
        break;
    case 1:
        font = slot(4);
        break;
    default:
        break;
    }
    draw_centered_text(wide, y, font);
}

void draw_list(const char **lines)
{
    if (!lines)
        return;
    const int medium = slot(MEDIUM);
    set_gamecolor(cur_color_text_bg);
    // All shadows go down before any text, so no shadow can cover a neighbouring line. Line k
    // stands at 150 + 40k: the third is at 230, its shadow at 232.
    for (int k = 0; lines[k]; k++)
        draw_centered_text(std::string(lines[k]), 152.0f + 40.0f * k, medium);
    set_gamecolor(cur_color_text);
    for (int k = 0; lines[k]; k++)
        draw_centered_text(std::string(lines[k]), 150.0f + 40.0f * k, medium);
}

// ---- Word-wrapped box

static bool is_blank(unsigned short u)
{
    // Tabs and line feeds count as parts of a word.
    return u == ' ';
}

// Greedy wrapping into spans of text, nothing copied. Blanks at a break belong to no line, and
// text left when max_lines is full is dropped. Take aa bb cc at 10 per unit in a box of 60: aa bb
// measures 50, adding cc makes 80, so the spans are (0, 5) and (6, 2).
std::vector<std::pair<int, int>>
boxed_text_lines(const unsigned short *text, int n, int width, int max_lines,
                 const std::function<int(const unsigned short *, int)> &measure)
{
    std::vector<std::pair<int, int>> lines;
    if (!text || n <= 0 || max_lines <= 0)
        return lines;
    const unsigned short W[1] = {'W'};
    auto fits = [&](int from, int count) { return measure(text + from, count) <= width; };
    // Text that fits is one line. So is all text when a single W fills the box, since no useful
    // wrapping is possible there.
    if (fits(0, n) || measure(W, 1) >= width) {
        lines.push_back({0, n});
        return lines;
    }
    int start = 0;
    while (start < n && !fits(start, n - start) && (int)lines.size() < max_lines) {
        // Whole words while the line stays narrower than the box.
        int end = -1, next = -1, i = start;
        while (i < n) {
            int we = i;
            while (we < n && !is_blank(text[we]))
                we++;
            // Stricter than fits: a line that would measure exactly the box width loses its last
            // word, while a remainder of that width passes whole.
            if (measure(text + start, we - start) >= width) {
                next = i;
                break;
            }
            end = we;
            while (we < n && is_blank(text[we]))
                we++;
            i = we;
        }
        if (end < 0) {
            // The first word alone is too wide: a long one breaks inside
            // once more than 20 of its characters are on the line; a short
            // one (no blank to break at) takes the line by itself.
            int we = start;
            while (we < n && !is_blank(text[we]))
                we++;
            int cut = we;
            // A word of 30 units, 10 wide each, in a box of 150 is cut after 21 units, the first
            // count above 20 that is too wide.
            for (int c = start; c < we; c++)
                if (c - start + 1 > 20 && measure(text + start, c - start + 1) > width) {
                    cut = c + 1;
                    break;
                }
            end = cut;
            next = cut;
        }
        lines.push_back({start, end - start});
        while (next < n && is_blank(text[next]))
            next++;
        start = next;
    }
    if (start < n && fits(start, n - start) && (int)lines.size() < max_lines)
        lines.push_back({start, n - start});
    return lines;
}

void draw_boxed_text(unsigned short *text, int font, int x, int y, int width, int height,
                     int line_height)
{
    if (!text || line_height <= 0)
        return;
    unsigned short copy[256];
    int n = 0;
    // 255 units and a zero fill the buffers; longer text is cut here.
    while (n < 255 && text[n])
        n++;
    memcpy(copy, text, n * sizeof *copy);
    copy[n] = 0;
    // Whole lines only: a height of 100 with lines of 30 gives 3, and less than one line prints
    // nothing.
    const int max_lines = height / line_height;
    unsigned short part[256];
    auto measure = [&](const unsigned short *from, int count) {
        // The font call wants a terminated string, so each span is copied into part. The loop
        // below reuses part, which works because all lines are measured by then.
        memcpy(part, from, count * sizeof *part);
        part[count] = 0;
        return dsGetPrintLength(font, part);
    };
    const auto lines = boxed_text_lines(copy, n, width, max_lines, measure);
    for (size_t k = 0; k < lines.size(); k++) {
        memcpy(part, copy + lines[k].first, lines[k].second * sizeof *part);
        part[lines[k].second] = 0;
        dsPrint2D(font, (float)x, (float)(y + (int)k * line_height), 0.0f, part);
    }
}

// ---- Text-colour sets

// The four text colours are rows first .. first + 3 of the colour table;
// the background is the row after the first.
static void colorset(int first)
{
    cur_color_text = first;
    cur_color_text_bg = first + 1;
    cur_color_text_sel = first + 2;
    cur_color_text_disabled = first + 3;
    if (render)
        dsSetBackgroundColor(gamecolors[first + 1].rgba);
}

void colorset_menus()
{
    colorset(4);
}

void colorset_nomenus()
{
    colorset(0);
}

int multi_game_is_on()
{
    return get_gamestate()->game_type == 1 && net_is_connected() ? 1 : 0;
}
