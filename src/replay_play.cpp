/*
 * Plays recorded matches, either by running the physics from the loaded history or by showing
 * frames stored beforehand. load_replay_cache checks and loads a file, then presimulate runs the
 * whole match muted through step_game_replaycache, which stores a player and a world frame before
 * each physics step. When that run ends within the cache size, player_cache_state goes to 1 and
 * step_game_cache can show the stored frames at any speed. match_frame, sub_frame, replay_speed
 * and player_cache_state are shared by both paths, and hit_button_replay is the common way back to
 * the start.
 */
#include "replay_play.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "camera_keyframe.h"
#include "collide.h"
#include "damage.h"
#include "dirfiles.h"
#include "drawstuff.h"
#include "game.h"
#include "ghost.h"
#include "gui/postgame.h"
#include "hair.h"
#include "history.h"
#include "kv_chat.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_network.h"
#include "kv_sound.h"
#include "lua_wrapper.h"
#include "options.h"
#include "player_cache.h"
#include "protocol.h"
#include "render.h"
#include "replay_stream.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "struct.h"
#include "trail_emitter.h"
#include "util.h"
#include "world.h"

double replay_speed = 1.0;
double prev_replay_speed = 1.0;
double sub_frame = 0.0;
int currentReplayFolder = 0;
int replay_auto_idx = 0;
int num_replays_custom = 0;

// Memory the caches need before the option may switch them on (MB).
#define CACHE_MIN_RAM 250

double get_replay_speed()
{
    return replay_speed;
}

void set_replay_speed(double speed)
{
    replay_speed = speed;
}

double get_prev_replay_speed()
{
    return prev_replay_speed;
}

void set_prev_replay_speed()
{
    replay_speed = prev_replay_speed;
}

double get_sub_frame()
{
    return sub_frame;
}

// Gives the state that step_game_replaycache sets at the end of a pre-simulation: 1 when the match
// fitted the cache, 0 when it did not.
int is_replay_cache()
{
    return player_cache_state;
}

void set_player_cache_state(int state)
{
    player_cache_state = state;
}

// Compares the size, not the sign, so 0.0005 and -0.0005 both count as paused and a speed that
// rounding left just off zero does not creep.
static bool paused_speed(double speed)
{
    return fabs(speed) < 0.001;
}

// Does nothing while hairs is null, and clips the range at MAX_FIGHTERS, so a count that is too
// large does not run past the array.
static void reset_hair(int first, int count)
{
    if (!hairs)
        return;
    for (int i = first; i < first + count && i < MAX_FIGHTERS; i++)
        hairs[i].reset();
}

// Null when the index lies outside replayFolders, which includes the time before any folder is
// added. folder_files accepts that null, so callers can chain the two.
static rplFolder *current_folder()
{
    if (currentReplayFolder < 0 || currentReplayFolder >= (int)replayFolders.size())
        return nullptr;
    return replayFolders[currentReplayFolder];
}

// Null stands for a missing folder, a list number out of range or an empty slot in dirfiles.
// Callers test for it before they ask for the size.
static kv_vector<char *> *folder_files(const rplFolder *f)
{
    if (!f || f->list < 0 || f->list >= (int)dirfiles.size() || !dirfiles[f->list])
        return nullptr;
    return get_dir_files(f->list);
}

// ---- Cache playback

void step_frame_cache(int step)
{
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();

    // World state and sound belong to the frame being left, so they are applied before match_frame
    // moves.
    load_world_frame(ws->match_frame);
    play_sound_frame(ws->match_frame);
    update_trails();

    ws->match_frame += step;
    // Backward playback loops: from frame 0 a step of -1 gives -1, which becomes the last active
    // frame. sub_frame is zeroed to start exactly on that frame, and the hair is reset because the
    // fighters jump to a distant pose.
    if (ws->match_frame < 0) {
        ws->match_frame = get_last_active_frame();
        sub_frame = 0;
        load_player_frame_rev(ws->match_frame, 0);
        reset_hair(0, 2);
    }

    // For game type 0 the end of the match is read back through load_game_over while the cache is
    // on. Other types check for a winner again on each frame until game_over is set.
    if (gs->game_type == 0) {
        if (player_cache_state)
            load_game_over(ws);
    } else if (!ws->game_over) {
        check_net_winner();
    }
    if (ws->game_over)
        game_end_zoom(ws);

    // The move can land on a frame that holds no active player data; playback then restarts
    // instead of showing it.
    if (!is_active_player_frame(ws->match_frame))
        hit_button_replay(0);
}

void step_game_cache()
{
    worldstate_t *ws = get_worldstate();
    // Without frames to show there is no cache playback.
    if (!player_cache) {
        player_cache_state = 0;
        return;
    }
    // The state is cleared before the restart because hit_button_replay would otherwise begin at
    // the last frame when the speed is negative.
    if (options[OPT_REPLAYSPEED].value == 0) {
        player_cache_state = 0;
        hit_button_replay(0);
        return;
    }
    double speed = replay_speed;
    // While paused the same frame is loaded again at the same sub_frame, and match_frame does not
    // move.
    if (paused_speed(speed)) {
        if (ws->match_frame != 0)
            load_player_frame_pause(ws->match_frame, sub_frame);
        return;
    }
    // Rounds away from zero, so a moving replay has a step of at least one frame: 0.25 gives 1,
    // 1.5 gives 2, -1.5 gives -2. The end test below uses this whole step, even in slow motion.
    int step = speed > 0 ? (int)ceil(speed) : (int)floor(speed);
    // One move per displayed frame.
    if (ws->match_frame + step < get_last_active_frame() || speed < 0) {
        if (speed > 0 && speed < 1) {
            load_player_frame_fwd(ws->match_frame, sub_frame);
            sub_frame += speed;
            // At speed 0.25 a frame is shown at 0, 0.25, 0.5, 0.75 and 1; the next sum, 1.25,
            // moves on one frame and keeps 0.25. Carrying the remainder keeps the motion even.
            if (sub_frame > 1) {
                sub_frame -= 1;
                step_frame_cache(1);
            }
        } else if (speed < 0 && speed > -1) {
            load_player_frame_rev(ws->match_frame, sub_frame);
            sub_frame += speed;
            // Position 0 of a frame is the same moment as position 1 of the frame before it, so
            // going below 0 steps back and continues from 1. If that step wraps past frame 0,
            // step_frame_cache sets sub_frame to 0 again.
            if (sub_frame < 0) {
                sub_frame = 1;
                step_frame_cache(-1);
            }
        } else {
            if (speed >= 1)
                load_player_frame_fwd(ws->match_frame, sub_frame);
            else
                load_player_frame_rev(ws->match_frame, sub_frame);
            step_frame_cache(step);
        }
        return;
    }
    // Reached only going forward, when the next step would meet or pass the last active frame.
    // Mode 2 goes on to the next replay of the folder; other modes repeat this one.
    if (get_gamestate()->replay_mode == 2) {
        hit_button_next_replay();
    } else {
        hit_button_replay(0);
    }
}

// ---- Restarting

static void advance_camera_recording()
{
    bool held = options[OPT_FOCUSCAM].value == 4;
    if (camera_cache_mode == 1) {
        camera_cache_mode = 2;
        push_chat_message("recording has started", 4);
    } else if (camera_cache_mode == 2) {
        held ? no_interpolate_camera_keyframes() : interpolate_camera_keyframes();
        camera_cache_mode = 3;
        camera_mode = 0;
        push_chat_message("recording is complete", 4);
    } else if (have_camera_keyframes()) {
        held ? no_interpolate_camera_keyframes() : interpolate_camera_keyframes();
        // Only the change from 0 resets camera_mode and shows the message, so further restarts in
        // mode 3 leave the camera mode alone.
        if (camera_cache_mode == 0) {
            camera_mode = 0;
            push_chat_message("viewing with keyframes", 4);
        }
        camera_cache_mode = 3;
    } else {
        camera_cache_mode = 0;
    }
}

void hit_button_replay(int keep_placement)
{
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();
    if (gs->game_type != 1) {
        if (DIRodAvoruvo *lw = get_lua_wrapper())
            lw->leave_game_callback();
    }
    // At -1 the match is not rewound and the camera state stays as it is, although the Lua
    // callback above has already run.
    if (ws->gameover_timelimit == -1)
        return;

    ruler.best_value = 0;
    speedrec.best_value = 0;
    gs->selected_player = -1;
    remove_ghost();
    rewind_match(keep_placement);

    // Backward cache playback starts from the end. This must follow rewind_match, whose frame it
    // replaces.
    if (player_cache_state && replay_speed < 0) {
        ws->match_frame = get_last_active_frame();
        sub_frame = 0;
    }
    advance_camera_recording();

    // Only 0 is raised to 1. Mode 2 survives a restart, and step_game_cache relies on it to move
    // on to the next replay.
    if (gs->replay_mode == 0)
        gs->replay_mode = 1;
    load_event_full_by_index(0, 0);
    reset_hair(0, 2);
    un_pause_game();
}

// ---- Folders

void hit_button_next_replay()
{
    // Folder 0 is counted by num_replays and added folders by num_replays_custom. With 3 files,
    // index 2 becomes 3 and wraps to 0.
    int count = currentReplayFolder > 0 ? num_replays_custom : num_replays;
    replay_auto_idx++;
    if (replay_auto_idx >= count)
        replay_auto_idx = 0;
    load_replay_idx(replay_auto_idx);
    init_camera(get_worldstate(), 0);
}

void load_replay_idx(int index)
{
    rplFolder *folder = current_folder();
    kv_vector<char *> *files = folder_files(folder);
    if (!files || files->size() == 0) {
        fprintf(stderr, "replay folder is empty\n");
        hit_button_newgame();
        return;
    }
    // The index is checked against the list it names.
    if (index < 0 || index >= files->size())
        index = 0;
    char name[512];
    snprintf(name, sizeof name, "%s%s", folder->name, (*files)[index]);
    // The file name comes from the current folder, so name_has_folder is false: the folder search
    // is skipped and mode 2 is kept.
    load_replay_cache(name, options[OPT_REPLAYCACHE].value == 2, false, false);
}

rplFolder *add_replay_directory(const char *folder)
{
    if (!folder)
        return nullptr;
    rplFolder *f = new rplFolder();
    // The list number is the size of dirfiles before the push, which is the slot the new list
    // gets. Nothing may be added to dirfiles between these two steps. Duplicates are not checked
    // here; load_replay_cache searches the known folders first.
    f->list = (int)dirfiles.size();
    n_strncpyz(f->name, folder, sizeof f->name);
    replayFolders.push_back(f);
    DirFiles *list = new DirFiles();
    dirfiles.push_back(list);
    list->loadDir("replay", "rpl", false, folder, 0);
    return f;
}

static int find_in_list(const rplFolder *folder, const char *file)
{
    kv_vector<char *> *files = folder_files(folder);
    for (int i = 0; files && i < files->size(); i++)
        if (strcmp((*files)[i], file) == 0)
            return i;
    return -1;
}

// ---- Loading

// A file is a replay that can be loaded when it opens and holds a match
// (a NEWGAME line); anything else would replay the previous match.
static bool replay_holds_match(const char *path)
{
    FILE *f = fopen(kvdata(path, 0), "rb");
    if (!f)
        return false;
    ReplayStream in(f);
    char head[16];
    bool found = false;
    for (;;) {
        int len;
        bool cut;
        // Only the first 15 characters of a line are kept, enough to tell the headers apart, so
        // cut needs no test. The terminator is added below because line() does not write one.
        ReplayStream::End end = in.line(head, (int)sizeof head, &len, &cut);
        if (end == ReplayStream::END_OF_FILE)
            break;
        head[len] = 0;
        if (strncmp(head, "NEWGAME", 7) == 0 && (head[7] == ' ' || head[7] == '\t')) {
            found = true;
            break;
        }
        // The binary block behind a "P_" header is skipped whole.
        if (end == ReplayStream::NUL && strncmp(head, "P_", 2) == 0) {
            // The first word is the block's length in words, itself included: a count of 10 leaves
            // 9 words, or 36 bytes, to skip. Read as text, those bytes could pass for line ends or
            // a NEWGAME line.
            int count;
            if (!in.word(&count))
                break;
            if (count > 1 && !in.skip(4L * ((long)count - 1)))
                break;
        }
    }
    fclose(f);
    return found;
}

// The path of a replay name; false when the name is refused.
static bool replay_path(const char *name, char *path, size_t size)
{
    // With rflag set the name is used as the whole path, without the "replay/" prefix or the check
    // below.
    if (rflag) {
        n_strncpyz(path, name, (int)size);
        return true;
    }
    // A name from a window, a script or a folder list stays inside replay/.
    if (!path_is_safe(name, false))
        return false;
    snprintf(path, size, "replay/%s", name);
    return true;
}

static bool presimulate(bool verified)
{
    worldstate_t *ws = get_worldstate();
    // Leaving the pause first means that the speed saved below is the one from before the pause,
    // which is restored after the run.
    if (ws->game_paused) {
        un_pause_game();
        set_prev_replay_speed();
    }
    double speed = replay_speed;
    int volume = options[OPT_SOUNDVOLUME].value;
    // Forward speed is forced so that both restarts in this function begin at frame 0, even if the
    // user was playing backwards. The speed is put back only after the second restart.
    replay_speed = 1.0;
    dsSetVolume(0);
    hit_button_replay(0);
    init_camera(ws, 0);
    // A history shorter than the match rules ask for is not pre-simulated. The replay stays loaded
    // and rewound, with volume and speed restored.
    if (get_gamerules()->matchframes > get_num_history()) {
        dsSetVolume(volume);
        replay_speed = speed;
        return false;
    }
    reset_hair(0, MAX_FIGHTERS);
    // The match ends by its rules within the history; the bound only
    // guards a match that would never end.
    int limit = get_num_history() + num_cache + 200;
    for (int n = 0;; n++) {
        int r = step_game_replaycache(verified);
        if (r == -1) {
            dsSetVolume(volume);
            replay_speed = speed;
            hit_button_newgame();
            return false;
        }
        if (r == 0)
            break;
        presim_frame_effects(ws);
        if (n >= limit) {
            fprintf(stderr, "replay pre-simulation stopped after %i frames\n", n);
            break;
        }
    }
    hit_button_replay(0);
    dsSetVolume(volume);
    replay_speed = speed;
    // True means that the run was carried out, not that the cache is on: a match too long for the
    // cache also ends here, with player_cache_state at 0.
    return true;
}

bool load_replay_cache(const char *name, int use_cache, bool name_has_folder, bool verified)
{
    gamestate_t *gs = get_gamestate();
    char path[512];
    // A replay that cannot be read keeps the current match: nothing is
    // changed and the caller learns of the failure.
    if (!name || !replay_path(name, path, sizeof path) || !replay_holds_match(path)) {
        fprintf(stderr, "Unable to load replay %s\n", name ? name : "");
        push_chat_message(va("Unable to load replay %s", name ? name : ""), 4);
        return false;
    }

    char folder[128] = "", file[128] = "";
    bool listed = false;
    if (name_has_folder) {
        const char *slash = strrchr(name, '/');
        if (slash) {
            // The folder part keeps its slash to match the form of rplFolder names: "a/b/c.rpl"
            // splits into "a/b/" and "c.rpl".
            snprintf(folder, sizeof folder, "%.*s", (int)(slash - name + 1), name);
            n_strncpyz(file, slash + 1, sizeof file);
        } else {
            n_strncpyz(file, name, sizeof file);
        }
        if (rplFolder *cur = current_folder()) {
            kv_vector<char *> *files = folder_files(cur);
            for (int i = 0; files && i < files->size(); i++) {
                char entry[512];
                snprintf(entry, sizeof entry, "%s%s", cur->name, (*files)[i]);
                // A replay already in the current folder only moves replay_auto_idx; listed then
                // prevents the folder search after loading.
                if (strcmp(entry, name) == 0) {
                    replay_auto_idx = i;
                    listed = true;
                    break;
                }
            }
        }
    }

    gs->num_bouts = 0;
    if (network && network->disconnect() == 0)
        push_chat_message("disconnected", 4);

    if (file_load_history_full(path) != 0) {
        fprintf(stderr, "Unable to load replay %s\n", name);
        push_chat_message(va("Unable to load replay %s", name), 4);
        return false;
    }

    // Done after the load succeeds, so a failed load does not switch folders. A folder not yet
    // known is added, and its file count is stored for hit_button_next_replay.
    if (name_has_folder && !listed && folder[0]) {
        int pos = -1;
        for (int i = 0; i < (int)replayFolders.size(); i++)
            if (replayFolders[i] && strcmp(replayFolders[i]->name, folder) == 0)
                pos = i;
        if (pos < 0) {
            add_replay_directory(folder);
            pos = (int)replayFolders.size() - 1;
        }
        currentReplayFolder = pos;
        int idx = find_in_list(replayFolders[pos], file);
        replay_auto_idx = idx < 0 ? 0 : idx;
        kv_vector<char *> *files = folder_files(replayFolders[pos]);
        num_replays_custom = files ? files->size() : 0;
    }

    // The replay is loaded and playing here too; false only says that it was not pre-simulated.
    if (use_cache == 0 || options[OPT_REPLAYCACHE].value == 0) {
        hit_button_replay(0);
        init_camera(get_worldstate(), 0);
        return false;
    }
    // Read before presimulate, whose restarts can turn mode 0 into 1. A mode of 2 is left in place
    // only for replays picked from the folder list; a replay named with its folder ends up in mode
    // 1.
    int mode = gs->replay_mode;
    if (!presimulate(verified))
        return false;
    if (!(mode == 2 && !name_has_folder))
        gs->replay_mode = 1;
    return true;
}

// ---- Pre-simulation

void presim_frame_effects(worldstate_t *ws)
{
    fade_out_limb_damage(ws);
    if (hairs)
        for (int i = 0; i < MAX_FIGHTERS; i++)
            hairs[i].step(false);
    if (render)
        dsClearStainVertex();
}

int step_game_replaycache(bool verified)
{
    worldstate_t *ws = get_worldstate();
    int n = get_num_fighters();

    int r = verified ? load_event_full_secure_by_index(ws->match_frame, ws->replay_index)
                     : load_event_full_by_index(ws->match_frame, ws->replay_index);
    // The index moves on only when the load returns 0; otherwise the same event is tried again on
    // the next frame.
    if (r == 0)
        ws->replay_index++;
    if (verified && r == 2)
        return -1;

    set_frame_thrust(ws->match_frame);
    handle_player_events();
    // Both saves come after the frame's events and before match_frame++ and the physics, so slot n
    // holds the state at the start of frame n.
    save_player_frame(ws->match_frame);
    save_world_frame(ws->match_frame);

    fade_ground_impacts(ws->match_frame);
    ws->match_frame++;
    world_damping();
    step_world(ws);

    if (!player_cache_state && ws->turn_frame != 0) {
        ws->turn_frame--;
        if (ws->turn_frame == 0)
            hit_button_pause(0);
    }

    for (int i = 0; i < n; i++)
        bleed_joints(i);

    if (ws->game_over) {
        // saved_frame stays at the last frame where game_over was still clear, so 100 more frames
        // are stored after the end. If that frame is 500, the run stops at 601, and the cache is
        // used only if 601 is below num_cache.
        if (ws->saved_frame != 0 && ws->match_frame > ws->saved_frame + 100) {
            if (ws->match_frame < num_cache) {
                player_cache_state = 1;
            } else {
                player_cache_state = 0;
                fprintf(stderr, "replay cache disabled because timex >= cache size\n");
            }
            ws->saved_frame = 0;
            return 0;
        }
    } else {
        if (check_winner() && ws->gameover_timelimit != -1) {
            for (int i = 0; i < n; i++)
                if (ws->losers[i] != -1)
                    relax_player(i);
        }
        ws->saved_frame = ws->match_frame;
    }

    save_record(ws->match_frame);
    // The frame was raised above, so a running match returns at least 1 and does not collide with
    // the 0 that means the end.
    return ws->match_frame;
}

// ---- The option

void start_replay_caches()
{
    init_sound_cache();
    init_player_cache();
    init_world_cache();
    clear_sound_cache();
    clear_player_cache();
    clear_world_cache();
}

void setup_replaycache(int new_value)
{
    // The old value is read from the options, so this must be called before new_value is stored
    // there; otherwise both tests fail. A change from 1 to 2 leaves the caches as they are.
    int old = options[OPT_REPLAYCACHE].value;
    if (old == 0 && new_value >= 1 && SDL_GetSystemRAM() >= CACHE_MIN_RAM) {
        delete_sound_cache();
        delete_player_cache();
        delete_world_cache();
        start_replay_caches();
    } else if (old > 0 && new_value == 0) {
        delete_sound_cache();
        delete_player_cache();
        delete_world_cache();
        player_cache_state = 0;
        fprintf(stderr, "replay cache disabled because value = 0 and opt replaycache > 0\n");
    }
    // A replay in progress starts over, since the caches behind it may just have been emptied or
    // deleted.
    if (get_gamestate()->replay_mode != 0 && get_worldstate()->match_frame > 0)
        hit_button_replay(0);
}
