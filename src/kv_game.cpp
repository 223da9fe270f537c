/*
 * Builds and starts matches: a rules record goes in, and a physics world with named, placed,
 * healed and pushed fighters comes out. new_game is the full path; new_game_mod is a shorter one
 * that rebuilds from the default world. Both run the same shared steps in the same order, because
 * grips must go while their bodies exist, placement needs built bodies and start forces must
 * follow placement. The rules exist in several global copies (game_rules, mod_game_rules,
 * newgame_game_rules, cfg_game_rules), and cur_mod holds the last world's name, which helps decide
 * whether standing bodies can be reused.
 */
#include "kv_game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "collide.h"
#include "damage.h"
#include "environment.h"
#include "figure.h"
#include "font.h"
#include "game.h"
#include "ghost.h"
#include "gui/postgame.h"
#include "hair.h"
#include "kv_chat.h"
#include "kv_comicfx.h"
#include "kv_draw.h"
#include "kv_game_camera.h"
#include "kv_math.h"
#include "kv_network.h"
#include "kv_sound.h"
#include "sdl_sound.h"
#include "kv_usagestats.h"
#include "load_mod.h"
#include "lua_wrapper.h"
#include "network.h"
#include "options.h"
#include "player_cache.h"
#include "player_customs.h"
#include "replay_play.h"
#include "protocol.h"
#include "rules.h"
#include "sdl.h"
#include "simloop.h"
#include "stance.h"
#include "string_util.h"
#include "struct.h"
#include "trail_emitter.h"
#include "util.h"
#include "world.h"
#include "world_shader.h"

// World name of the last new game. A replay leaves a single space here, so the next game with a
// world file cannot match it and loads its own.
char cur_mod[256];
int mflag = 0;
int num_history = 4096;
int num_cache = 4198;
int times_replayed = 0;
int prev_motor_param[4][20];
unsigned char no_avatar = 0;

const char *players_names[8] = {"kavo",   "uke",   "nage", "sensei",
                                "zerodo", "ukeko", "nage", "sensei"};
const char *player4_names[13] = {"kuzushi", "tsukuri", "kake",    "randori", "shime",
                                 "seme",    "kiai",    "zanshin", "shisei",  "kumite",
                                 "hikite",  "tsurite", "ashi"};

// Set when the last world file a new game tried failed: the next one
// rebuilds the world even when its rules did not change.
bool load_mod_failed = false;

static const double DEG2RAD = M_PI / 180.0;

// Only rows built in the physics world have bodies and hinges.
static player_t *built_player(int player)
{
    // The row range is tested before the row is read, and a row without a first body gives null as
    // well, so callers need one test.
    if (player < 0 || player >= get_num_built_players())
        return nullptr;
    player_t *p = get_player(player);
    return p && p->body_ids[0] ? p : nullptr;
}

// ---- Small game-state operations

int set_player_name(int player, const char *name)
{
    player_t *p = get_player(player);
    if (!p || !name)
        return 1;
    // An unchanged name also returns 1: the result says whether something was stored, not whether
    // the name is good.
    if (strcmp(p->name, name) == 0)
        return 1;
    // Names come from servers and replays and go back out as words of
    // replay and protocol lines: a tab or a line feed would split them.
    if (has_control_char(name)) {
        fprintf(stderr, "Refused player name with a control character\n");
        return 1;
    }
    n_strncpyz(p->name, name, sizeof p->name);
    char clan[32];
    // The nick is split off again with each name stored here, so the two stay in step; the clan
    // part is dropped.
    split_nick_lower(p->name, sizeof p->nick, clan, p->nick);
    return 0;
}

int player_parse_name(int player, const char *name)
{
    return set_player_name(player, name);
}

// Names the first n rows, at most 8. The result is that of the last row alone, so 1 may just mean
// that this name was already set.
int set_name_heads(int n)
{
    int result = 0;
    for (int i = 0; i < n && i < 8; i++) {
        const char *name;
        if (i == 0) {
            const char *master = get_master_nick();
            name = master && master[0] ? master : players_names[0];
        } else if (i == 3) {
            name = player4_names[rand() % 13];
        } else {
            name = players_names[i];
        }
        result = set_player_name(i, name);
    }
    return result;
}

void set_fight_author(const char *author)
{
    if (author)
        n_strncpyz(get_gamestate()->author, author, sizeof get_gamestate()->author);
}

void set_fight_name(const char *name)
{
    if (name)
        n_strncpyz(get_gamestate()->fight_name, name, sizeof get_gamestate()->fight_name);
}

// Deals the players round the teams: five players in two teams get 0, 1, 0, 1, 0. With fewer than
// two teams the array stays as it was.
void arrangePlayersInTeams(game_rules_t *rules)
{
    if (rules->teams < 2)
        return;
    for (int i = 0; i < rules->numplayers && i < MAX_RULE_PLAYERS; i++)
        rules->team[i] = i % rules->teams;
}

void clear_preset_gamerules()
{
    memset(preset_gamerules, 0, sizeof preset_gamerules);
}

void reset_cur_mod()
{
    cur_mod[0] = 0;
}

const char *fix_config_mod_path(const char *path)
{
    if (!path || !path[0] || path[1] != ':')
        return path;
    const char *found = nullptr;
    for (const char *p = strstr(path, "data/mod/"); p; p = strstr(p + 1, "data/mod/"))
        found = p;
    return found ? found + strlen("data/mod/") : nullptr;
}

int load_script2(const char *path)
{
    DIRodAvoruvo *lw = get_lua_wrapper();
    if (!lw)
        return 1;
    lw->leave_game_callback();
    return lw->parse_file2(path);
}

void pause_game()
{
    get_worldstate()->game_paused = 1;
}

void un_pause_game()
{
    get_worldstate()->game_paused = 0;
}

void net_game_pause()
{
    if (get_gamestate()->replay_mode != 0)
        return;
    if (get_worldstate()->ghost_mode != 0)
        remove_ghost();
    // 2 marks this pause apart from the 1 that pause_game and a new game set.
    get_worldstate()->game_paused = 2;
    hit_button_ghost();
    play_freeze_enter();
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->enter_freeze_callback();
}

void net_game_unpause()
{
    if (get_gamestate()->replay_mode != 0)
        return;
    get_worldstate()->game_paused = 0;
    play_freeze_exit();
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->exit_freeze_callback();
}

void reset_replay_count()
{
    times_replayed = 0;
}

void set_num_history(int n)
{
    num_history = n;
}

void set_num_cache(int n)
{
    num_cache = n;
}

int get_num_history()
{
    return num_history;
}

void reset_hair()
{
    if (!hairs)
        return;
    for (int i = 0; i < 2; i++)
        hairs[i].reset();
}

int get_prev_motor_param(int player, int joint)
{
    if (player < 0 || player >= 4 || joint < 0 || joint >= 20)
        return 0;
    return prev_motor_param[player][joint];
}

// ---- Figures

void relax_player(int player)
{
    player_t *p = built_player(player);
    if (!p)
        return;
    for (int j = 0; j < NUM_JOINTS; j++) {
        // In ODE a hinge motor with a force limit of 0 is off, so the joint swings freely; a
        // velocity of 0 alone would make it brake.
        dJointSetHingeParam(p->hinges[j], dParamVel, 0);
        dJointSetHingeParam(p->hinges[j], dParamFMax, 0);
    }
}

// Bodies and geoms are switched on separately because ODE treats them apart: a moving body whose
// geom is disabled passes through things.
void enable_player(int player)
{
    player_t *p = built_player(player);
    if (!p)
        return;
    for (int b = 0; b < NUM_BODIES; b++) {
        dBodyEnable(p->body_ids[b]);
        dGeomEnable(p->body_geoms[b]);
    }
    for (int j = 0; j < NUM_JOINTS; j++)
        dGeomEnable(p->joint_geoms[j]);
    p->disabled = 0;
}

int load_default_world()
{
    load_world(&default_world);
    return 0;
}

void set_world_defaults(world_t *world)
{
    memcpy(world->color_scheme, default_color_scheme, sizeof world->color_scheme);
    world->ground_friction = 10000;
    world->ground_hardness = 1.0f;
}

// Multiplies the tables of the world record in place, so it must run once per loaded record and
// before load_world builds bodies from them. Values are percentages: a speed of 120 makes each
// joint velocity 1.2 times as high. Zero or less leaves a value alone.
void add_rpg_factor(world_t *world)
{
    int n = get_worldstate()->num_players;
    for (int i = 0; i < n && i < MAX_FIGHTERS; i++) {
        const rpg_t *r = get_rpg_deferred(i);
        if (!r || !world->body_tables[i] || !world->joint_tables[i])
            continue;
        if (r->x > 0 && r->y > 0 && r->z > 0)
            scale_kavo(world->body_tables[i], world->joint_tables[i], r->x / 100.0f, r->y / 100.0f,
                       r->z / 100.0f);
        joint_t *joints = world->joint_tables[i];
        for (int j = 0; j <= NUM_JOINTS; j++) {
            if (r->speed > 0)
                joints[j].velocity *= r->speed / 100.0f;
            if (r->strength > 0)
                joints[j].strength *= r->strength / 100.0f;
            // Endurance replaces the threshold instead of scaling it.
            if (r->endurance > 0)
                joints[j].dm_threshold = r->endurance;
        }
    }
}

// Must follow placement, since use_stance sets the force of every body to zero and would wipe what
// is added here.
void set_newgame_forces()
{
    const game_rules_t *rules = get_gamerules();
    // Rules set by a script's own record may not have passed a reader.
    float g[3] = {0.0f, 0.0f, -9.82f};
    if (gravity_acceptable(rules->gravity))
        memcpy(g, rules->gravity, sizeof g);
    dWorldSetGravity(get_world(), g[0], g[1], g[2]);

    world_t *w = get_kv_world();
    int rows = 2 * get_worldstate()->num_players;
    for (int i = 0; i < rows && i < MAX_PLAYERS; i++) {
        player_t *p = built_player(i);
        if (!p || !w->body_tables[i])
            continue;
        for (int b = 0; b < NUM_BODIES; b++) {
            const float *f = w->body_tables[i][b].force;
            if (f[0] == 0 && f[1] == 0 && f[2] == 0)
                continue;
            // The y force changes sign on even rows: a stored (0, 5, 0) pushes fighter 0 by -5 and
            // fighter 1 by 5, so a pair standing at y = r and y = -r is driven together.
            dBodyAddForce(p->body_ids[b], f[0], (i % 2 == 0) ? -f[1] : f[1], f[2]);
        }
    }

    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        GeomObj *obj = getEnvObj((unsigned char)i);
        if (!obj || (obj->data.flag & ENV_FLAG_STATIC))
            continue;
        // The reset cleared the stored force: the world's force comes back,
        // for the ghost copy too, so that the preview is pushed as the
        // match will be.
        memcpy(obj->data.force, w->env_objects[i].force, sizeof obj->data.force);
        obj->setForce();
        if (GeomObj *ghost = getEnvObjGhost(i))
            memcpy(ghost->data.force, w->env_objects[i].force, sizeof ghost->data.force);
    }
}

// ---- Start placement

int use_stance(int stance, int player, float x, float y, float z)
{
    // A stance index or player from a caller is checked before it is used.
    if (stance < 0 || stance > num_stances || stance >= MAX_STANCES || !stances[stance].name[0])
        return 1;
    player_t *p = built_player(player);
    if (!p)
        return 1;
    reset_player_joints(player);
    const stance_t *s = &stances[stance];
    for (int b = 0; b < NUM_BODIES; b++) {
        dBodyID body = p->body_ids[b];
        // The y is measured from body part 3, so that part lands exactly at y, while x and z are
        // plain offsets. With part 3 at 0.2 in the stance and y = 1, a part at 0.5 ends at 1.3.
        dBodySetPosition(body, s->position[b][0] + x, s->position[b][1] + y - s->position[3][1],
                         s->position[b][2] + z);
        dBodySetQuaternion(body, s->orientation[b]);
        // Speed and gathered forces are cleared, or the last match's motion would carry into this
        // one.
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
    }
    p->stance = stance;
    return 0;
}

// Turns each part's orientation by angle but moves its position by a fixed half turn about the z
// axis, then shifts the figure so that part 0 is back where it was. Positions and orientations
// therefore agree at 180 degrees; with other angles only the orientations follow. Returns 1 for a
// player without bodies.
int rotate_player_classic(int player, float angle)
{
    player_t *p = built_player(player);
    if (!p)
        return 1;
    const dReal *head = dBodyGetPosition(p->body_ids[0]);
    double p0[3] = {head[0], head[1], head[2]};

    dMatrix3 Rz;
    dRFromAxisAndAngle(Rz, 0, 0, 1, angle * DEG2RAD);
    for (int b = 0; b < NUM_BODIES; b++) {
        dBodyID body = p->body_ids[b];
        dMatrix3 R;
        matrix_multiply(Rz, dBodyGetRotation(body), R);
        dBodySetRotation(body, R);
        const dReal *pos = dBodyGetPosition(body);
        dBodySetPosition(body, -pos[0], -pos[1], pos[2]);
    }
    const dReal *moved = dBodyGetPosition(p->body_ids[0]);
    // With part 0 at (1, 2, 1.5) the half turn puts it at (-1, -2, 1.5), so d is (2, 4, 0).
    double d[3] = {p0[0] - moved[0], p0[1] - moved[1], p0[2] - moved[2]};
    for (int b = 0; b < NUM_BODIES; b++) {
        const dReal *pos = dBodyGetPosition(p->body_ids[b]);
        dBodySetPosition(p->body_ids[b], pos[0] + d[0], pos[1] + d[1], pos[2] + d[2]);
    }
    return 0;
}

// Turns every part around part 0 by the same angle, so no shift back is needed afterwards. The
// centre is copied first and stays fixed while the loop rewrites the bodies.
int rotate_player(int player, float angle)
{
    player_t *p = built_player(player);
    if (!p)
        return 1;
    const dReal *head = dBodyGetPosition(p->body_ids[0]);
    double c[3] = {head[0], head[1], head[2]};
    float a = (float)(angle * DEG2RAD);
    for (int b = 0; b < NUM_BODIES; b++)
        bodyRotateZAxisAroundPoint(p->body_ids[b], c, a);
    return 0;
}

// The fixed placement's turn: about z, then y, then x, around body part 0.
static void rotate_player_axes(int player, float rx, float ry, float rz)
{
    player_t *p = built_player(player);
    if (!p)
        return;
    const dReal *c = dBodyGetPosition(p->body_ids[0]);
    float az = (float)(rz * DEG2RAD);
    float ay = (float)(ry * DEG2RAD);
    float ax = (float)(rx * DEG2RAD);
    for (int b = 0; b < NUM_BODIES; b++) {
        bodyRotateZAxisAroundPointFixed(p->body_ids[b], c, az);
        bodyRotateYAxisAroundPointFixed(p->body_ids[b], c, ay);
        bodyRotateXAxisAroundPointFixed(p->body_ids[b], c, ax);
    }
}

// Start of one fighter: an offset added to the stance and turns in degrees. rx and ry stay 0
// except in the fixed placement with per-player rules.
struct start_place_t {
    float x, y, z;
    float rx, ry, rz;
};

// Start offsets and rotations of every fighter (steps common to both
// placements). Returns true when the per-player values of the rules are used.
static bool start_places(bool fixed, start_place_t *place, int n)
{
    game_rules_t *rules = get_gamerules();
    // Clears MAX_FIGHTERS entries whatever n is, so place must be a full-size array. The steps
    // below set only some fields and rely on the zeros.
    memset(place, 0, sizeof(start_place_t) * MAX_FIGHTERS);

    if (rules->engageplayerset == 1) {
        for (int i = 0; i < n; i++) {
            place[i].x = rules->engageplayerpos[i][0];
            place[i].y = rules->engageplayerpos[i][1];
            place[i].z = rules->engageplayerpos[i][2];
            place[i].rz = (float)rules->engageplayerrot[i][2];
            if (fixed) {
                place[i].rx = (float)rules->engageplayerrot[i][0];
                place[i].ry = (float)rules->engageplayerrot[i][1];
                place[i].z -= 0.01f;
            }
        }
        return true;
    }

    // These corrections are written into the global rules, so later readers see the adjusted
    // distance, not the one given.
    if (rules->engagedistance == 0)
        rules->engagedistance = 100;
    if (rules->engagespace < 0)
        rules->engagespace = 0;

    if (n >= 3 && get_worldstate()->num_teams <= 1) {
        if (!fixed) {
            if (rules->engagedistance < 320)
                rules->engagedistance = 320;
        } else if (abs(rules->engagedistance) < 80 * n) {
            // At least 80 per fighter, with the sign kept: -100 with four fighters becomes -320.
            rules->engagedistance = rules->engagedistance < 0 ? -80 * n : 80 * n;
        }
    }

    // The distance is the full gap in hundredths and r is half of it: 100 puts two fighters at 0.5
    // and -0.5.
    float r = rules->engagedistance / 200.0f;
    if (n == 2) {
        place[0].y = r;
        place[0].rz = 0;
        place[1].y = -r;
        place[1].rz = 180;
    } else if (n >= 1) {
        // Whole degrees: seven fighters stand 51 apart, which leaves 54 between the last and the
        // first.
        int step = 360 / n;
        for (int i = 0; i < n; i++) {
            int a = i * step;
            place[i].x = (float)(-r * sin(a * DEG2RAD));
            place[i].y = (float)(r * cos(a * DEG2RAD));
            place[i].rz = (float)a;
        }
    }

    // Any extra rotation goes to the first two fighters only. It also makes classic_pair fail, so
    // such a duel is turned by the general code.
    if (rules->engagerotation != 0) {
        for (int i = 0; i < 2 && i < n; i++)
            place[i].rz += rules->engagerotation;
    }

    float z = rules->engageheight / 100.0f - 0.01f;
    for (int i = 0; i < n; i++)
        place[i].z = z;
    return false;
}

// The exact float tests hold because start_places assigns 0 and 180 as constants for a duel.
static bool classic_pair(const start_place_t *place, int n)
{
    return n == 2 && place[0].rz == 0 && place[1].rz == 180;
}

// Placement for replay versions up to 11. Its distances and choice of turn must stay as they are,
// or recorded moves would play out from other start positions.
void position_players_by_dist()
{
    int n = get_num_fighters();
    start_place_t place[MAX_FIGHTERS];
    bool per_player = start_places(false, place, n);
    bool classic = per_player || classic_pair(place, n);
    for (int i = 0; i < n; i++) {
        // Stance before turn: use_stance overwrites positions and orientations.
        use_stance(get_player(i)->stance, i, place[i].x, place[i].y, place[i].z);
        if (place[i].rz == 0)
            continue;
        if (classic)
            rotate_player_classic(i, place[i].rz);
        else
            rotate_player(i, place[i].rz);
    }
}

// Placement for versions above 11. A plain duel still goes through the classic half turn;
// everything else with a turn uses the three axes around part 0.
void position_players_by_distFixed()
{
    int n = get_num_fighters();
    start_place_t place[MAX_FIGHTERS];
    bool per_player = start_places(true, place, n);
    bool classic = !per_player && classic_pair(place, n);
    for (int i = 0; i < n; i++) {
        use_stance(get_player(i)->stance, i, place[i].x, place[i].y, place[i].z);
        if (place[i].rx == 0 && place[i].ry == 0 && place[i].rz == 0)
            continue;
        if (classic)
            rotate_player_classic(i, place[i].rz);
        else
            rotate_player_axes(i, place[i].rx, place[i].ry, place[i].rz);
    }
}

void position_players()
{
    if (get_gamestate()->replay_version > 11)
        position_players_by_distFixed();
    else
        position_players_by_dist();
}

// ---- Welcome text

void set_welcome_message()
{
    worldstate_t *w = get_worldstate();
    int n = get_num_fighters();
    char line[3][256] = {"", "", ""};

    if (n == 2) {
        n_strncpyz(line[0], get_bout(0)->name, sizeof line[0]);
        n_strncpyz(line[1], "vs", sizeof line[1]);
        n_strncpyz(line[2], get_bout(1)->name, sizeof line[2]);
    } else {
        bool teams = w->num_teams >= 2;
        int order[MAX_FIGHTERS];
        // In a team match team_order puts team mates side by side, which the separator test of
        // neighbours relies on.
        for (int i = 0; i < n; i++)
            order[i] = teams ? w->team_order[i] : i;
        // Separator after name k: " & " within a team, else " vs. ".
        auto separator = [&](int k) -> const char * {
            if (k >= n - 1)
                return "";
            if (teams && get_player(order[k])->team == get_player(order[k + 1])->team)
                return " & ";
            return " vs. ";
        };
        int total = 0;
        for (int k = 0; k < n; k++)
            total += (int)strlen(get_bout(order[k])->name) + (int)strlen(separator(k));
        int half = total / 2;

        auto append = [](char *dst, const char *text) {
            // The copy gets the room left, terminator included: 250 characters in use leave 6
            // bytes. A full line drops further text.
            size_t len = strlen(dst);
            if (len < 255)
                n_strncpyz(dst + len, text, (int)(256 - len));
        };
        int running = 0;
        int cur = 0; // line the previous item went into (0 or 1)
        for (int k = 0; k < n; k++) {
            const char *name = get_bout(order[k])->name;
            const char *sep = separator(k);
            if (k == 0) {
                append(line[0], name);
                running += (int)strlen(name);
                append(line[0], sep);
                running += (int)strlen(sep);
                continue;
            }
            // Once the text passes half of its total, everything goes to the second line and never
            // back. Four names of 4 letters without teams total 31, half 15: after the second name
            // and its separator 18 are used, so two names stand on each line.
            int name_line = (cur == 1 || running > half) ? 1 : cur;
            append(line[name_line], name);
            running += (int)strlen(name);
            int sep_line = (name_line == 1 || running > half) ? 1 : name_line;
            append(line[sep_line], sep);
            running += (int)strlen(sep);
            cur = sep_line;
        }
    }
    center_print(w, KV_FONTS ? KV_FONTS->slot[MEDIUM] : MEDIUM, cur_color_text, 5, line[0], line[1],
                 line[2], 0, 0);
    get_gamestate()->welcome_shown = 1;
}

// ---- New game

static bool builtin_world(const char *mod)
{
    static const char *names[] = {"", "0", "classic", "default", "classic.kvm", "default.kvm"};
    for (const char *name : names) {
        if (strcmp(mod, name) == 0)
            return true;
    }
    return false;
}

static void save_names(char saved[][256], int n)
{
    for (int i = 0; i < n; i++)
        n_strncpyz(saved[i], get_player(i)->name, 256);
}

static void restore_names(char saved[][256], int n)
{
    for (int i = 0; i < n && i < MAX_FIGHTERS; i++)
        set_player_name(i, saved[i]);
}

// The RPG build of the built-in world: each fighter's own figure file,
// scaled by its RPG values.
static void load_rpg_world(char saved[][256], int n)
{
    restore_names(saved, n);
    init_mod_world_environment();
    bool any_loaded = false;
    for (int i = 0; i < n && i < MAX_FIGHTERS; i++) {
        const char *name = get_player(i)->name;
        // A player name from a server names a folder under custom/.
        if (!path_is_safe(name, true)) {
            fprintf(stderr, "Refused player name for custom/: %s\n", name);
            continue;
        }
        if (load_custom_mod(i, name) == 0)
            any_loaded = true;
    }
    world_t *world = get_mod_world();
    if (!any_loaded)
        set_world_defaults(world);
    add_rpg_factor(world);
    load_world(world);
    for (int i = 0; i < n && i < MAX_FIGHTERS; i++) {
        const rpg_t *r = get_rpg_deferred(i);
        if (r)
            get_player(i)->rpg = *r;
    }
}

static void load_rules_world(int game_type, int from_line, game_rules_t *rules, int old,
                             bool differs)
{
    worldstate_t *w = get_worldstate();
    // Same world file as last time and no server match: the record already read is used again, so
    // the bodies stay, and a changed player count only builds them anew from it without reading
    // the file.
    if (strcmp(rules->mod, cur_mod) == 0 && game_type != 1) {
        if (old != w->num_players) {
            destroy_ode_world();
            load_world(get_mod_world());
        }
    } else {
        destroy_ode_world();
        if (mflag)
            clear_preset_gamerules();
        // Starts as failed, so a refused name takes the same way out as a file that does not load.
        int failed = 1;
        // A world name becomes a path under data/mod/: a refused one is
        // reported and never opened.
        if (path_is_safe(rules->mod, false))
            failed = file_load_mod(rules->mod, mflag != 0);
        else
            fprintf(stderr, "Refused world name: %s\n", rules->mod);
        if (failed == 0) {
            load_world(get_mod_world());
            load_mod_failed = false;
        } else {
            load_world(&default_world);
            if (differs)
                push_chat_message(va("Unable to load mod %s", rules->mod), 4);
            load_mod_failed = true;
            // Offline the rules then name the world that really stands, and new_rules_and_world
            // copies that to cur_mod. A server match keeps the name it was given.
            if (game_type != 1)
                n_strncpyz(rules->mod, "classic", sizeof rules->mod);
        }
    }
    // Offline with from_line 0 the rules held in mod_game_rules win; otherwise the caller's rules
    // stand, apart from the two presets below.
    if (game_type != 1 && from_line == 0) {
        game_rules = mod_game_rules;
        cfg_game_rules = mod_game_rules;
    }
    if (preset_gamerules[RULE_GRAVITY])
        memcpy(game_rules.gravity, mod_game_rules.gravity, sizeof game_rules.gravity);
    if (preset_gamerules[RULE_DQFLAG])
        game_rules.dqflag = mod_game_rules.dqflag;
    // Last, so that the values just copied are bounded too.
    bound_physics_rules(&game_rules);
}

static void new_rules_and_world(int game_type, int from_replay, game_rules_t *rules, int from_line,
                                int old, bool differs)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    int n = get_num_fighters();

    char saved[MAX_FIGHTERS][256];
    save_names(saved, n);

    // The caller's rules go into all three copies first; the steps below may then change
    // game_rules, while newgame_game_rules is not written again here.
    game_rules = *rules;
    background_new_game();
    mod_game_rules = *rules;
    newgame_game_rules = *rules;

    if (builtin_world(rules->mod)) {
        // A replay of the built-in world keeps the world standing when it
        // would be built the same: reading replay after replay (a folder,
        // the attract mode) then costs what the file holds.
        const bool keep = from_replay && rules->rpg == 0 && world_built_from(&default_world);
        if (!keep)
            destroy_ode_world();
        // Outside a replay the match plays by version 13, which later selects the fixed placement.
        if (gs->replay_mode == 0)
            gs->replay_version = 13;
        // A built-in name other than the last one sets the rules up again through init_game_rules;
        // with the same name the caller's values stay. After a replay cur_mod is a space, so the
        // setup runs.
        if (strcmp(rules->mod, cur_mod) != 0) {
            if (game_type == 1) {
                init_game_rules(1, &game_rules);
            } else {
                init_game_rules(0, &game_rules);
                game_rules.engageplayerpostext[0] = 0;
                game_rules.engageplayerrottext[0] = 0;
                game_rules.engageplayerset = 0;
            }
        }
        if (keep)
            paint_rows(w->num_players);
        else if (rules->rpg == 0)
            load_world(&default_world);
        else
            load_rpg_world(saved, n);
        *rules = game_rules;
        if (game_type != 1 && from_line == 0)
            cfg_game_rules = game_rules;
    } else {
        load_rules_world(game_type, from_line, rules, old, differs);
    }

    if (rules->matchframes > num_history) {
        push_chat_message(va("Warning: Match frames more than configured maximum ( %i > %i )",
                             rules->matchframes, num_history),
                          4);
        fprintf(stderr, "Match frames more than maximum match frames ( %i > %i )\n",
                rules->matchframes, num_history);
    }

    n_strncpyz(cur_mod, rules->mod, sizeof cur_mod);
    if (from_replay)
        n_strncpyz(cur_mod, " ", sizeof cur_mod);

    restore_names(saved, n);

    if (rules->teams >= 2) {
        for (int i = 0; i < rules->numplayers && i < MAX_FIGHTERS; i++) {
            int team = rules->team[i];
            int color =
                (team >= 0 && team < MAX_PLAYERS) ? players_colors[team] : get_player(i)->color;
            get_player(i)->team = team;
            get_player(i)->color = color;
            // The ghost row of fighter i lies num_players further on and takes the same team and
            // colour.
            if (player_t *ghost = get_player(i + w->num_players)) {
                ghost->team = team;
                ghost->color = color;
            }
        }
    }
}

// Online: the fighter this client plays, -1 while spectating.
static void settle_own_player()
{
    gamestate_t *gs = get_gamestate();
    int n = get_num_fighters();
    for (int i = 0; i < n; i++) {
        if (get_bout(i)->net_id == 0) {
            gs->own_player = -1;
            return;
        }
    }
    gs->own_player = -1;
    for (int i = 0; i < n; i++) {
        if (get_bout(i)->net_id == gs->net_id) {
            gs->own_player = i;
            select_player(i);
        }
    }
}

static void reset_opener_stats(player_t *p)
{
    p->openers.name[0] = 0;
    p->openers.values[0] = -1;
}

// Server match: names from the room's queue, who plays, the stepping
// state. Returns whether the start sound is allowed.
static bool start_server_match()
{
    gamestate_t *gs = get_gamestate();
    int n = get_num_fighters();
    // One seat with net_id 0 makes the match incomplete. Filled seats still get their names, but
    // the ids, the welcome text, the ghost toggle and the start sound are left out.
    bool complete = true;
    for (int i = 0; i < n; i++) {
        if (get_bout(i)->net_id == 0)
            complete = false;
    }
    if (gs->replay_mode == 0) {
        for (int i = 0; i < n; i++) {
            bout_t *bout = get_bout(i);
            if (!complete && bout->net_id == 0)
                continue;
            set_player_name(i, bout->name);
            if (!complete)
                continue;
            get_player(i)->net_id = bout->net_id;
            if (bout->net_id == gs->net_id && options[OPT_BEGINNER].value && bout->rank.qi >= 19)
                options[OPT_BEGINNER].value = 0;
        }
        if (complete)
            set_welcome_message();
    }
    memset(get_net_gameinfo(), 0, sizeof(net_gameinfo_t));
    if (gs->own_player != -1) {
        select_player(gs->own_player);
        set_usage_event("mpnewgame");
        if (get_gamerules()->stepframes)
            gs->freeze_state = 1;
    } else {
        if (get_gamerules()->stepframes)
            gs->freeze_state = 2;
        if (gs->server_newgames > 0)
            set_usage_event("mpnewgamespec");
    }
    if (complete)
        ghost_toggle();
    return complete;
}

// ---- Steps new_game and new_game_mod share, in their order

// The caches of the last match start empty.
static void clear_match_caches()
{
    ghost_cache_state = 0;
    player_cache_state = 0;
    clear_player_cache();
    clear_world_cache();
    clear_sound_cache();
    clear_comicfx();
    drop_held_turn_input();
}

// Grips and contacts of the last match.
static void release_grips_and_contacts()
{
    // Counts built rows, not fighters, so ghosts let go as well.
    for (int i = 0; i < get_num_built_players(); i++)
        remove_player_locks(i);
    // Emptied before any rebuild, while the world the contact joints belong to still exists.
    if (get_contactgroup())
        dJointGroupEmpty(get_contactgroup());
}

// The match's end, turn and freeze state and the HUD meters.
static void reset_match_progress(worldstate_t *w, gamestate_t *gs)
{
    w->game_over = 0;
    // -1 means that no end has been reached; 0 would be a real frame.
    w->end_frame = -1;
    w->state_mask = 0;
    w->match_turn = 0;
    gs->freeze_state = 0;
    if (gs->replay_mode == 0)
        gs->welcome_shown = 0;
    w->freeze_frame = 0;
    memset(&ruler, 0, sizeof ruler);
    memset(&speedrec, 0, sizeof speedrec);
    memset(damagerec, 0, sizeof damagerec);
    if (options[OPT_BENCHMARK].value)
        w->start_time = (int)time(nullptr);
}

// The environment, who plays, the scene's leftovers and the selection.
static void reset_scene(worldstate_t *w, gamestate_t *gs, int game_type)
{
    reset_environment();
    w->turn_frame = 0;
    w->net_end_type = 0;
    set_button_replay_timeout(0);
    if (game_type != 0)
        settle_own_player();
    clear_center_print();
    clear_ground_impacts();
    for (int i = 0; i < get_num_fighters(); i++) {
        get_player(i)->emote[0] = 0;
        get_player(i)->emote_active = 0;
    }
    reset_trails();
    gs->selected_player = -1;
    // A speed set for the last replay (backwards, fast) must not carry over,
    // nor the one a pause keeps: a replay opened while paused resumes it.
    set_replay_speed(1.0);
    prev_replay_speed = 1.0;
}

// A new match of that type starts at frame 0, without the real-time
// ghost; the step lock is held until the match is set up.
static void begin_match(worldstate_t *w, gamestate_t *gs, int game_type)
{
    gs->game_type = game_type;
    w->match_frame = 0;
    w->rt_ghost = 0;
    // unlock_step at the end of new_game and new_game_mod releases this. A return added between
    // them would leave stepping locked.
    lock_step();
}

// The fighters placed, healed, relaxed, switched on and given their start
// forces.
static void place_and_heal_fighters(gamestate_t *gs)
{
    if (gs->replay_version <= 11)
        position_players_by_dist();
    else
        position_players_by_distFixed();

    heal_players();
    memset(damages, 0, sizeof damages);
    int n = get_num_fighters();
    for (int i = 0; i < n; i++)
        relax_player(i);
    for (int i = 0; i < n; i++)
        enable_player(i);
    set_newgame_forces();
}

// Starts a match or opens a replay from rules, and may write to them: a rebuilt built-in world
// returns its final rules there, and a failed load offline changes the name to classic. The world
// is rebuilt only when something differs, so passing &game_rules itself restarts in the standing
// world, server matches, RPG and an earlier failed load aside. An open network connection is
// closed when the type is not 1 and from_replay is 0.
void new_game(int game_type, int from_replay, game_rules_t *rules, int from_line)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();

    // 1-3: the match state and every cache start empty.
    begin_match(w, gs, game_type);
    set_disconnect_message("");
    clear_match_caches();

    // 4: teams of the players still in the world.
    w->num_teams = rules->teams;
    // The count before this match, held to 0 .. MAX_FIGHTERS: until the world is rebuilt the rows
    // are the old ones.
    int old = w->num_players;
    int old_fighters = old < 0 ? 0 : (old > MAX_FIGHTERS ? MAX_FIGHTERS : old);
    for (int i = 0; i < old_fighters; i++) {
        player_t *p = get_player(i);
        reset_opener_stats(p);
        p->team = rules->team[i];
        w->winners[i] = -1;
        w->losers[i] = -1;
    }
    if (w->num_teams >= 2) {
        // Collects the fighters team by team: teams 1, 0, 1, 0 give the order 1, 3, 0, 2.
        int k = 0;
        for (int t = 0; t < w->num_teams; t++) {
            for (int i = 0; i < old_fighters && k < MAX_FIGHTERS; i++) {
                if (get_player(i)->team == t)
                    w->team_order[k++] = i;
            }
        }
        for (int k2 = 0; k2 < k; k2++) {
            w->winners[w->team_order[k2]] = -1;
            w->losers[w->team_order[k2]] = -1;
        }
    }

    // 5: grips, contacts and blood of the last match.
    release_grips_and_contacts();
    wipe_blood();

    // 6: the match itself.
    w->num_players = rules->numplayers;
    reset_match_progress(w, gs);

    // 7: rules and world, when anything may have changed.
    bool differs = memcmp(rules, &game_rules, sizeof(game_rules_t)) != 0;
    // The comparison is byte by byte, so stray bytes behind a text's end count as a change too and
    // cost a rebuild. A server match and RPG values rebuild even with equal rules.
    if (differs || load_mod_failed || rules->rpg != 0 || game_type == 1)
        new_rules_and_world(game_type, from_replay, rules, from_line, old, differs);

    // 8-10
    reset_scene(w, gs, game_type);
    gs->selected_object = -1;
    gs->selected_env_joint = -1;
    w->game_paused = 1;

    // 11-12: placement; healed, relaxed and switched on.
    place_and_heal_fighters(gs);

    // 13: a match, not a replay.
    int n = get_num_fighters();
    if (!from_replay) {
        clear_history(0);
        // Cleared only now: the steps above test replay_mode and still see the value left from
        // before.
        gs->replay_mode = 0;
        w->history_frames = 0;
        w->replay_index = 0;
        w->match_frame = 0;
        gs->author[0] = 0;
        gs->fight_name[0] = 0;
        for (int i = 0; i < n; i++)
            memset(&get_player(i)->openers, 0, sizeof(opener_t));
        reset_camera_from_cache();
        if (camera_mode == 0 || camera_mode == 7) {
            if (gs->own_player == 1) {
                init_camera(w, -45);
                game_alert_effect();
            } else {
                init_camera(w, 45);
            }
        }
    }

    // 14-16
    set_ghost_type(0);
    if (w->ghost_mode != 0)
        remove_ghost();
    bool start_sound = true;
    // In milliseconds: a reactiontime of 20 ends the turn 20000 after the present tick. Taken from
    // game_rules, since the rebuild may have changed them.
    gs->turn_timeout = game_rules.reactiontime * 1000 + gs->frame_tick;
    if (game_type != 1) {
        w->ghost_mode = 1;
        if (!from_replay) {
            select_player(0);
            if (net_is_connected())
                net_close();
            set_usage_event("spnewgame");
        }
    } else if (!from_replay) {
        start_sound = start_server_match();
    }

    // 17-19
    newgame_customs(game_type, from_replay);
    save_player_joint_stat(0);
    if (gs->replay_mode == 0) {
        // The presets applied to this match only; a replay leaves them for the next one.
        clear_preset_gamerules();
        if (game_type == 1 && start_sound)
            play_kiai_sounds();
    }
    // Scripts are told while the step lock is still held, with the match fully set up.
    if (DIRodAvoruvo *lw = get_lua_wrapper())
        lw->match_begin_callback();
    unlock_step();
}

// Shorter than new_game: it reads no world file but builds default_world, and leaves out teams,
// blood, history, camera, customs and the script callback. An open connection is closed for every
// game type. Rules equal to game_rules keep the standing world, except with RPG values or type 1.
void new_game_mod(int game_type, int from_replay, game_rules_t *rules, int from_line)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();

    begin_match(w, gs, game_type);
    clear_match_caches();

    release_grips_and_contacts();

    w->num_players = rules->numplayers;
    for (int i = 0; i < get_num_fighters(); i++) {
        w->winners[i] = -1;
        w->losers[i] = -1;
    }
    reset_match_progress(w, gs);

    bool differs = memcmp(rules, &game_rules, sizeof(game_rules_t)) != 0;
    if (differs || rules->rpg != 0 || game_type == 1) {
        int n = get_num_fighters();
        char saved[MAX_FIGHTERS][256];
        save_names(saved, n);
        game_rules = *rules;
        mod_game_rules = *rules;
        newgame_game_rules = *rules;
        destroy_ode_world();
        if (strcmp(rules->mod, cur_mod) != 0)
            init_game_rules(0, &game_rules);
        load_world(&default_world);
        *rules = game_rules;
        if (game_type != 1 && from_line == 0)
            cfg_game_rules = game_rules;
        n_strncpyz(cur_mod, rules->mod, sizeof cur_mod);
        if (from_replay)
            n_strncpyz(cur_mod, " ", sizeof cur_mod);
        restore_names(saved, n);
    }

    reset_scene(w, gs, game_type);
    w->game_paused = 1;

    place_and_heal_fighters(gs);

    set_ghost_type(0);
    if (w->ghost_mode != 0)
        remove_ghost();
    if (game_type != 1)
        w->ghost_mode = 1;
    gs->turn_timeout = game_rules.reactiontime * 1000 + gs->frame_tick;
    if (net_is_connected())
        net_close();
    reload_env_models();
    if (gs->replay_mode == 0)
        clear_preset_gamerules();
    unlock_step();
}

// Returns 0 with the named world standing, or 1 with default_world in its place; the old world is
// gone in either case, even when the name is refused. Only the world changes here: fighters are
// not placed and no match is started.
int load_mod(const char *name)
{
    destroy_ode_world();
    if (mflag)
        clear_preset_gamerules();
    // The editor's world name becomes a path under data/mod/.
    if (!name || !path_is_safe(name, false)) {
        fprintf(stderr, "Refused world name: %s\n", name ? name : "(null)");
        load_world(&default_world);
        return 1;
    }
    if (file_load_mod(name, mflag != 0) != 0) {
        load_world(&default_world);
        return 1;
    }
    load_world(get_mod_world());
    return 0;
}
