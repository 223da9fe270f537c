// The HUD pass: the 2D overlays drawn over the match every frame, in their
// fixed order, and the choice of the mouse cursor.
#include <cmath>
#include <cstdio>

#include <GL/glew.h>
#include <ode/ode.h>

#include "chat_cache.h"
#include "downloader.h"
#include "drawstuff.h"
#include "events.h"
#include "font.h"
#include "game.h"
#include "ghost.h"
#include "gui/coregui.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_draw_hud_parts.h"
#include "kv_game.h"
#include "kv_network.h"
#include "network.h"
#include "lua_wrapper.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"

// -1 means that no override is set. Any other value wins in hud_cursor_type before the game's own
// choice is looked at, and passing -1 to set_lua_cursor_override hands the choice back.
int lua_cursor_deferred = -1;

static bool opt_on(int id)
{
    return options[id].value != 0;
}

// ---- Players' texts and icons (network games of two)

// x from the screen edge past the player's avatar, icon, clan icon and
// booster, each 32 GUI pixels wide.
static float custom_text_x(const player_t *p)
{
    // Only the step grows with dpiScale; the margin of 8 stays fixed. At dpiScale 2 with an avatar
    // and an icon the result is 64 + 8 = 72, then 72 + 64 = 136.
    const float step = 32.0f * dpiScale;
    float x = 8.0f;
    if (!no_avatar && p->custom.item_value_7)
        x = step + 8.0f;
    if (p->custom.has_icon)
        x += step;
    if (p->custom.has_clan_icon)
        x += step;
    // Both colours must be non-zero, the same test draw_booster uses, so no gap is left for a
    // booster that is not drawn.
    if (p->custom.booster_colors[0] && p->custom.booster_colors[1])
        x += step;
    return x;
}

void draw_custom_text()
{
    // With two players, nothing shows until num_bouts has reached 2.
    const worldstate_t *w = get_worldstate();
    if (w->num_players > 2 || get_gamestate()->num_bouts < w->num_players)
        return;
    set_gamecolor_alpha(cur_color_text, 1.0f);
    const int font = KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
    for (int i = 0; i < MAX_FIGHTERS; i++) {
        const player_t *p = get_player(i);
        if (!p || !p->custom.text[0])
            continue;
        // This is a distance from the player's own edge, not a screen x. The alignment argument
        // below, 0 for player 0 and 1 otherwise, tells the sides apart.
        const float x = custom_text_x(p);
        dsPrintAlign(font, i == 0 ? 0 : 1, x, 116.0f * dpiScale, p->custom.text);
    }
}

// Player 0 at the right edge, player 1 at the left; each flag moves the
// picture 30 GUI pixels outwards.
static void draw_icons(bool clan)
{
    const worldstate_t *w = get_worldstate();
    if (w->num_players > 2)
        return;
    set_color(1);
    const float W = (float)options[OPT_WIDTH].value;
    const float step = 30.0f * dpiScale;
    for (int i = 0; i < w->num_players && i < 2; i++) {
        const player_t *p = get_player(i);
        if (!p || !(clan ? p->custom.has_clan_icon : p->custom.has_icon))
            continue;
        // A picture that is absent or not loaded yet is skipped for this frame; the test runs
        // again on the next one, so it appears once loading is done.
        Texture2 *t = clan ? clan_icon_texture[i] : icon_texture[i];
        if (!t || !t->isLoaded())
            continue;
        float shift = 0.0f;
        if (!no_avatar && p->custom.item_value_7)
            shift += step;
        if (clan && !no_avatar && p->custom.has_icon)
            shift += step;
        const float y = clan ? 30.0f * dpiScale + 85.0f : 115.0f * dpiScale;
        // Player 0 counts leftwards from the right edge and player 1 rightwards from the left. At
        // width 1920, dpiScale 1 and with an avatar, the plain icon lands at 1920 - 30 - 30 = 1860
        // for player 0 and at 5 + 30 = 35 for player 1.
        const float x = i == 0 ? W - step - shift : 5.0f + shift;
        t->draw2d(x, y, 0.2f * dpiScale, 0.2f * dpiScale);
    }
}

void draw_icon()
{
    draw_icons(false);
}

void draw_clan_icon()
{
    draw_icons(true);
}

// ---- Head avatars and boosters: tiny 3D views in the top corners

static bool loaded(Texture2 *t)
{
    return t && t->isLoaded();
}

// ODE fills a dMatrix3 of twelve dReals, three rows of four. Copying them one by one gives the
// drawing calls doubles whichever precision dReal has.
static void euler_rotation(double a, double b, double c, double R[12])
{
    dMatrix3 m;
    dRFromEulerAngles(m, a, b, c);
    for (int i = 0; i < 12; i++)
        R[i] = m[i];
}

// Draws each player's head as a textured ball in a small viewport of its own, over a flat
// backdrop. The sway is worked out from frame_tick alone, so no state is kept between frames.
void draw_head_avatar()
{
    if (no_avatar)
        return;
    const worldstate_t *w = get_worldstate();
    const float W = (float)options[OPT_WIDTH].value;
    const float side = 32.0f * dpiScale;
    // Even players sit at the right edge and odd ones at the left; players 2 and 3 use the second
    // pair of rows.
    float xy[4][2] = {{W - side, side}, {0, side}, {W - side, 80}, {0, 80}};
    if (w->num_players <= 2) {
        // With at most two players the row is moved to leave room above it: at dpiScale 1 it is 32
        // + 110 = 142, at 1.5 it is 48 * 1.5 + 110 = 182.
        xy[0][1] = side * dpiScale + 110.0f;
        xy[1][1] = side * dpiScale + 110.0f;
    }
    // Only entries 2 and 3 change, so the end of a game moves nothing when two players are shown.
    if (get_net_gameinfo()->game_over) {
        xy[2][1] = 64;
        xy[3][1] = 64;
    }
    const double t = (double)get_gamestate()->frame_tick;
    // Angles in radians. The first two swing by at most 0.13 and 0.05; the nested sine of the
    // third peaks at sin(1) * 0.75 * 0.54, about 0.34. Different speeds keep the three from moving
    // in step.
    const double a = sin(0.0003 * t) * 0.13;
    const double b = cos(0.0002 * t) * 0.05;
    const double c = sin(sin(t * 0.0001 * M_PI)) * 0.75 * 0.54;
    float size[2] = {side, side};
    for (int i = 0; i < w->num_players && i < MAX_FIGHTERS; i++) {
        player_t *p = get_player(i);
        if (!p || !p->custom.item_value_7)
            continue;
        float target[3] = {0, 0, i < 2 ? 10.0f : 0.0f};
        dsSetColorAlpha(1, 1, 1, 0);
        dsEnterViewport(xy[i], size, target);

        // The matrix is pushed so that the backdrop's placement does not carry over to the head.
        // OpenGL applies the calls to the image in reverse: first the turn, then the scale, then
        // the move to just below the target.
        glPushMatrix();
        glTranslatef(target[0], target[1], target[2] - 0.25f);
        glScalef(1.4f, 1.0f, 1.4f);
        glRotatef(270.0f, 1, 0, 0);
        dsDrawImage3d(5, 1.0f, 0, 0, false);
        glPopMatrix();

        float rgb[3];
        // Part 0 is asked for here and its textures are used below, so the ball takes that part's
        // colour, damage included.
        get_player_body_color_damage(get_worldstate(), p, 0, rgb);
        dsSetColor(rgb[0], rgb[1], rgb[2]);
        const double pos[3] = {target[0], target[1], target[2]};
        const double zero[3] = {0, 0, 0};
        double R[12];
        // The left-hand players get two of the angles negated, which makes the heads on both sides
        // sway as mirror images.
        const bool odd = i == 1 || i == 3;
        euler_rotation(a, odd ? -b : b, odd ? -c : c, R);
        Texture2 *head = body_textures[i][0];
        // The texture mode drops to 0 while the head picture is not loaded, leaving the body
        // colour set above.
        dsDrawSphereDOrtho(pos, zero, zero, R, 1.0f, loaded(head) ? 2 : 0, head,
                           body_bumpmap_textures[i][0], 3, nullptr);
    }
}

// Draws the booster capsule of each of the two players in its own viewport, placed past whatever
// that player has nearer the edge. Both booster colours must be non-zero.
void draw_booster()
{
    const worldstate_t *w = get_worldstate();
    if (w->num_players > 2)
        return;
    const float W = (float)options[OPT_WIDTH].value;
    const float side = 32.0f * dpiScale;
    // At dpiScale 1 this gives 110 + 32 + 0 = 142, level with the avatars of a two-player game.
    const float y = 110.0f * dpiScale + side + 32.0f * (dpiScale - 1.0f);
    float size[2] = {side, side};
    // A swing of 0.1 radian either way, repeating about every 6283 ticks.
    const double s = 0.1 * sin((double)get_gamestate()->frame_tick / 1000.0);
    dsSetColor(1, 1, 1);
    for (int i = 0; i < w->num_players && i < 2; i++) {
        player_t *p = get_player(i);
        if (!p || !p->custom.booster_colors[0] || !p->custom.booster_colors[1])
            continue;
        float shift = 0;
        // The same order of slots as in custom_text_x: avatar, icon, clan icon, then the booster.
        // A change to one needs the same change in the other, or text and booster overlap.
        if (!no_avatar && p->custom.item_value_7)
            shift += side;
        if (p->custom.has_icon)
            shift += side;
        if (p->custom.has_clan_icon)
            shift += side;
        float xy[2] = {i == 0 ? W - side - shift : shift, y};
        float target[3] = {0, 0, 1};
        dsEnterViewport(xy, size, target);
        const double pos[3] = {0, 0, 1};
        const double zero[3] = {0, 0, 0};
        double R[12];
        // About a quarter turn, with the sway added for player 0 and taken away for player 1, so
        // the two move in mirror image.
        euler_rotation(0, i == 0 ? 1.57 + s : 1.57 - s, 0, R);
        Texture2 *second = textures[8].texture;
        dsDrawCappedCylinderDOrtho(pos, zero, zero, R, 1.0f, 0.5f, 2, booster_texture[i], second,
                                   nullptr);
    }
}

// ---- Debug read-out

void draw_debug(worldstate_t *ws)
{
    if (!opt_on(OPT_DEBUG))
        return;
    set_color_alpha(7, 1.0f);
    char line[512];
    for (int i = 0; i < 4; i++) {
        const player_t *p = get_player(i);
        if (!p)
            continue;
        snprintf(line, sizeof line, "player %i realtime_mussle_frame %i enabled %i", i,
                 p->realtime_mussle_frame, ws->rt_ghost && i < ws->num_players ? 1 : 0);
        // The four players take the rows 400, 380, 360 and 340, and the general lines go on below
        // from 320.
        dsPrintASCII(10, 400.0f - 20.0f * i, line, 0);
    }
    snprintf(line, sizeof line, "frame %i rt_ghost %i rt_ghost_dirty %i", ws->match_frame,
             ws->rt_ghost, ws->rt_ghost_dirty);
    dsPrintASCII(10, 320, line, 0);
    snprintf(line, sizeof line, "ghost_cache_state %i", ghost_cache_state);
    dsPrintASCII(10, 300, line, 0);

    const gamestate_t *gs = get_gamestate();
    // The lines from here on describe the selected joint, so they need a player, a joint index in
    // range and a live hinge. Without a selection the read-out ends with the general lines.
    player_t *p = get_player(gs->selected_player);
    const int j = gs->selected_joint;
    if (!p || j < 0 || j >= NUM_JOINTS || !p->hinges[j])
        return;
    dJointID h = p->hinges[j];
    const world_t *world = get_kv_world();
    // The player's joint table may be null; strength and axis then print as zeros, and the body
    // below falls back to 0.
    const joint_t *jd = world->joint_tables[gs->selected_player]
                            ? &world->joint_tables[gs->selected_player][j]
                            : nullptr;
    // The body shown is the joint's body2. A value outside the table becomes 0, so the lookups
    // that follow stay within their arrays.
    int b = jd ? jd->body2 : 0;
    if (b < 0 || b >= NUM_BODIES)
        b = 0;
    dBodyID body = p->body_ids[b];
    const body_t *bd = world->body_tables[gs->selected_player]
                           ? &world->body_tables[gs->selected_player][b]
                           : nullptr;
    const char *body_name = bd && bd->name ? bd->name : "";
    const dJointFeedback &fb = p->feedback[j];

    dsPrintASCII(10, 280, "DEBUG: '/opt debug 0' to exit", 0);
    snprintf(line, sizeof line, "tot fmx%.2f vl%.2f jf%.2f %.2f %.2f<t%.2f rpg(e=%i sp=%i st=%i)\n",
             dJointGetHingeParam(h, dParamFMax), dJointGetHingeParam(h, dParamVel), fb.f1[0],
             fb.f1[1], fb.f1[2], jd ? jd->strength : 0.0f, p->rpg.endurance, p->rpg.speed,
             p->rpg.strength);
    dsPrintASCII(10, 260, line, 0);
    snprintf(line, sizeof line, "axis %.2f %.2f %.2f", jd ? jd->axis[0] : 0.0f,
             jd ? jd->axis[1] : 0.0f, jd ? jd->axis[2] : 0.0f);
    dsPrintASCII(10, 240, line, 0);
    snprintf(line, sizeof line, "hinge angle %f rate %f", dJointGetHingeAngle(h),
             dJointGetHingeAngleRate(h));
    dsPrintASCII(10, 220, line, 0);
    snprintf(line, sizeof line, "vel %.2f fmax %.2f\n", dJointGetHingeParam(h, dParamVel),
             dJointGetHingeParam(h, dParamFMax));
    dsPrintASCII(10, 200, line, 0);
    snprintf(line, sizeof line, "Lo %.2f Hi %.2f\n", dJointGetHingeParam(h, dParamLoStop),
             dJointGetHingeParam(h, dParamHiStop));
    dsPrintASCII(10, 180, line, 0);
    snprintf(line, sizeof line, "jfb F %.1f %.1f %.1f T %.1f %.1f %.1f", fb.f1[0], fb.f1[1],
             fb.f1[2], fb.t1[0], fb.t1[1], fb.t1[2]);
    dsPrintASCII(10, 160, line, 0);
    // The hinge lines above need no body, but ODE's body queries below do, so the read-out stops
    // here when there is none.
    if (!body)
        return;
    const dReal *lv = dBodyGetLinearVel(body);
    const dReal *av = dBodyGetAngularVel(body);
    snprintf(line, sizeof line, "%s lvel %.3f %.3f %.3f avel %.3f %.3f %.3f", body_name, lv[0],
             lv[1], lv[2], av[0], av[1], av[2]);
    dsPrintASCII(10, 140, line, 0);
    const dReal *pos = dBodyGetPosition(body);
    snprintf(line, sizeof line, "%s pos %.2f %.2f %2f", body_name, pos[0], pos[1], pos[2]);
    dsPrintASCII(10, 120, line, 0);
    dMass m;
    dBodyGetMass(body, &m);
    snprintf(line, sizeof line, "%s mass %f", body_name, m.mass);
    dsPrintASCII(10, 100, line, 0);
}

// ---- Lost connection

void draw_network(worldstate_t *)
{
    // Shown only in a live network game whose connection is gone, never over a replay.
    const gamestate_t *gs = get_gamestate();
    if (gs->game_type != 1 || gs->replay_mode != 0 || net_is_connected())
        return;
    set_gamecolor_alpha(cur_color_text, 0.7f);
    // A null or empty reason falls back to the fixed text; the pointer is tested before its first
    // character.
    const char *msg = get_disconnect_message();
    draw_centered_text(std::string(msg && msg[0] ? msg : "Not Connected"), 300,
                       KV_FONTS ? KV_FONTS->slot[MEDIUM] : MEDIUM);
}

// ---- The pass

void draw_hud(worldstate_t *ws, game_rules_t *rules, net_gameinfo_t *)
{
    const int display = get_game_display();
    const gamestate_t *gs = get_gamestate();
    // Go2d and Exit2d enclose the whole pass. A return added between them would skip Exit2d as
    // well as the cursor update.
    Go2d();

    if (opt_on(OPT_AVATAR) && (display == 0 || display == 27 || display == 39) &&
        gs->game_type == 1) {
        draw_custom_text();
        draw_icon();
        draw_clan_icon();
    }

    if (opt_on(OPT_HUD)) {
        draw_debug(ws);
        draw_timex(ws, rules);
        draw_network(ws);
        if (opt_on(OPT_TEXT)) {
            draw_center_top(ws);
            draw_center_print(ws);
        }
        // Chat starts at the first row that stands clear of the open windows, so this value is
        // asked for on every frame.
        if (opt_on(OPT_CHAT))
            font_draw_chat_surface_from(chat_top_clear_of_windows());
        if (opt_on(OPT_ALTIMETER))
            draw_altimeter();
        draw_speedometer();
        draw_damagemeter(ws);
        draw_scoringmeter(ws);
        const float H = (float)options[OPT_HEIGHT].value;
        const int small = KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL;
        // Type 0 shows no name, and the upper bound keeps the index inside the ghosts table.
        if (opt_on(OPT_EQUIPMENT) && ws->ghost_type > 0 && ws->ghost_type < NUM_GHOST_TYPES) {
            set_gamecolor_alpha(cur_color_text, 0.6f);
            dsRightPrint(small, 10, H - 25, 0, ghosts[ws->ghost_type].name);
        }
        const int downloads = downloader_get_queue_size();
        if (opt_on(OPT_DL) && downloads > 0) {
            char text[32];
            snprintf(text, sizeof text, "%i DL", downloads);
            set_gamecolor_alpha(cur_color_text, 0.6f);
            dsRightPrint(small, 8.0f * dpiScale, H - 25.0f * dpiScale, 0, text);
        }
        draw_emote(ws);
        draw_nametag();
    }

    // The scripts draw whether or not the HUD is on.
    DIRodAvoruvo *lw = get_lua_wrapper();
    // Scripts are called only when the wrapper exists and the hook's value is not -2. They run
    // after the HUD's own parts and so draw over them.
    if (lw && hooks[HOOK_DRAW2D] != -2)
        lw->draw2d_callback();

    // The cursor is chosen after the script callback, so an override set during that callback
    // already counts in this frame.
    update_mouse_cursor();
    Exit2d();
}

// ---- Mouse cursor

void set_lua_cursor_override(int type)
{
    lua_cursor_deferred = type;
}

// Picks the cursor by priority: a script override, then a URL under the mouse, then the match or
// the GUI. The last two are worked out first and the URL test overwrites them.
int hud_cursor_type()
{
    if (lua_cursor_deferred != -1)
        return lua_cursor_deferred;
    int type;
    const gamestate_t *gs = get_gamestate();
    // On display 0, while players accept input, the cursor follows what is under the mouse: 1
    // needs either mouse_on_player 1 with a selected joint, or mouse_on_player 2 with rule flag 4
    // clear. Otherwise it is 0.
    if (get_game_display() == 0 && players_accept_input(true, false)) {
        if (mouse_on_player == 1 && gs->selected_joint >= 0)
            type = 1;
        else if (mouse_on_player == 2 && !(get_gamerules()->flags & 4))
            type = 1;
        else
            type = 0;
    } else {
        // On other displays, or while input is not accepted, the shared cursor_type is used.
        type = cursor_type;
    }
    if (opt_on(OPT_CHAT) && is_mouse_over_url())
        type = 1;
    return type;
}

void update_mouse_cursor()
{
    dsSetCursor(hud_cursor_type());
}
