#include "replay.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "camera_keyframe.h"
#include "dirfiles.h"
#include "environment.h"
#include "kv_game.h"
#include "kv_rpg.h"
#include "options.h"
#include "protocol.h"
#include "rules.h"
#include "save_file.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"
#include "world_shader.h"

std::vector<rplFolder *> replayFolders;

namespace
{

const char REPLAY_FOLDER[] = "replay/";
const char AUTOSAVE_FOLDER[] = "replay/autosave/";

// Appends to a text of size bytes; what does not fit is cut.
void append(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void append(char *buf, size_t size, const char *fmt, ...)
{
    size_t len = strlen(buf);
    if (len + 1 >= size)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf + len, size - len, fmt, ap);
    va_end(ap);
}

// A text written into a replay line loses its control characters: a line
// feed in a fight, player or emote name would start a protocol line of its
// own when the file is read.
void line_text(char *dst, size_t size, const char *src)
{
    size_t k = 0;
    for (size_t i = 0; src && src[i] && k + 1 < size; i++) {
        const unsigned char c = (unsigned char)src[i];
        if (c < 0x20 || c == 0x7f)
            continue;
        dst[k++] = (char)c;
    }
    dst[k] = 0;
}

// A name from outside becomes part of a file name: everything but letters,
// digits, "_" and "-" becomes "_", so it cannot leave its folder.
void file_name_part(char *dst, size_t size, const char *src)
{
    size_t k = 0;
    for (size_t i = 0; src && src[i] && k + 1 < size; i++) {
        const char c = src[i];
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        dst[k++] = keep ? c : '_';
    }
    dst[k] = 0;
}

const char *player_name(int i, bool room_names)
{
    return room_names ? get_bout(i)->name : get_player(i)->name;
}

// The moving environment objects a record holds, at most 16.
int recorded_env_objects()
{
    int k = 0;
    for (int i = 0; i < MAX_ENV_OBJECTS && k < HISTORY_ENV_OBJECTS; i++) {
        if (envObj[i] && envObj[i]->body)
            k++;
    }
    return k;
}

void write_header(FILE *f, bool room_names)
{
    worldstate_t *w = get_worldstate();
    gamestate_t *gs = get_gamestate();
    const int n = get_num_fighters();
    char buf[2048];
    char text[256];
    // A replay being shown is saved with the header its file gave: the
    // match shown starts from frame 0 (no scores, no winner yet) and plays
    // by rules a new game derived from the file's.
    const bool loaded = gs->replay_mode != 0;
    int read_type = 0;
    const game_rules_t *read_rules = loaded ? replay_read_rules(&read_type) : nullptr;

    fputs("#!/usr/bin/kavoslam\n", f);
    fprintf(f, "#made with kavoslam-%s\n", KV_VERSION);

    buf[0] = 0;
    for (int i = 0; i < n; i++)
        append(buf, sizeof buf, i == 0 ? "#SCORE %i" : " %i", int_of(get_player(i)->score));
    if (n == 0)
        append(buf, sizeof buf, "#SCORE");
    fprintf(f, "%s\n", loaded && replay_read_score_line()[0] ? replay_read_score_line() : buf);

    buf[0] = 0;
    append(buf, sizeof buf, "#WIN %i", w->end_type);
    for (int i = 0; i < n; i++) {
        if (w->winners[i] == -1)
            continue;
        line_text(text, sizeof text, player_name(i, room_names));
        append(buf, sizeof buf, " %s", text);
    }
    fprintf(f, "%s\n", loaded && replay_read_win_line()[0] ? replay_read_win_line() : buf);

    fprintf(f, "VERSION %i\n", gs->replay_version);
    line_text(text, sizeof text, gs->fight_name);
    fprintf(f, "FIGHTNAME 0; %s\n", text);
    for (int i = 0; i < n; i++) {
        line_text(text, sizeof text, player_name(i, room_names));
        fprintf(f, "BOUT %i; %s\n", i, text);
    }
    line_text(text, sizeof text, gs->author);
    fprintf(f, "AUTHOR 0; %s\n", text);

    const game_rules_t *r = read_rules ? read_rules : &game_rules;
    if (r->rpg != 0) {
        for (int i = 0; i < n; i++)
            fputs(get_rpg_str(i, &get_player(i)->rpg), f);
    }
    if (r->engageplayerset == 1) {
        for (int i = 0; i < n; i++)
            fprintf(f, "ENGAGE %i; %f %f %f %i %i %i\n", i, r->engageplayerpos[i][0],
                    r->engageplayerpos[i][1], r->engageplayerpos[i][2], r->engageplayerrot[i][0],
                    r->engageplayerrot[i][1], r->engageplayerrot[i][2]);
    }
    if (r->teams >= 2) {
        int count = r->numplayers < 0 ? 0 : r->numplayers;
        if (count > MAX_RULE_PLAYERS)
            count = MAX_RULE_PLAYERS;
        buf[0] = 0;
        append(buf, sizeof buf, "TEAMS %i;", r->numplayers);
        for (int i = 0; i < count; i++)
            append(buf, sizeof buf, i == 0 ? "%i" : " %i", r->team[i]);
        fprintf(f, "%s\n", buf);
    }
    fputs(get_newgame_str(read_rules ? read_type : gs->game_type, r), f);
    const char *shader = get_world_shader_filename();
    if (options[OPT_WORLDSHADER].value && shader && shader[0]) {
        line_text(text, sizeof text, shader);
        fprintf(f, "WORLD_SHADER 0;%s\n", text);
    }
}

void write_vectors(FILE *f, const char *keyword, int p, const double (*v)[3], const char *fmt)
{
    fprintf(f, "%s %i;", keyword, p);
    for (int b = 0; b < NUM_BODIES; b++)
        fprintf(f, fmt, v[b][0], v[b][1], v[b][2]);
    fputc('\n', f);
}

void write_joint_list(FILE *f, const char *keyword, int p, const int32_t *marks, int mark)
{
    fprintf(f, "%s %i;", keyword, p);
    for (int j = 0; j < NUM_JOINTS; j++) {
        if (marks[j] == mark)
            fprintf(f, " %i", j);
    }
    fputc('\n', f);
}

void write_player(FILE *f, const history_event *r, int p)
{
    bool any = false;
    for (int j = 0; j < NUM_JOINTS; j++)
        any = any || r->joint_state[p][j] != 0;
    if (any) {
        fprintf(f, "JOINT %i;", p);
        for (int j = 0; j < NUM_JOINTS; j++) {
            if (r->joint_state[p][j] != 0)
                fprintf(f, " %i %i", j, r->joint_state[p][j]);
        }
        fputc('\n', f);
    }
    if (r->grip_left[p] != 0 || r->grip_right[p] != 0)
        fprintf(f, "GRIP %i; %i %i\n", p, r->grip_left[p], r->grip_right[p]);

    const int mask = r->event_mask[p];
    if (mask & HISTORY_POS)
        write_vectors(f, "POS", p, r->body_pos[p], " %.8f %.8f %.8f");
    if (mask & HISTORY_QUAT) {
        fprintf(f, "QAT %i;", p);
        for (int b = 0; b < NUM_BODIES; b++)
            fprintf(f, " %f %f %f %f", r->body_quat[p][b][0], r->body_quat[p][b][1],
                    r->body_quat[p][b][2], r->body_quat[p][b][3]);
        fputc('\n', f);
    }
    if (mask & HISTORY_LINVEL)
        write_vectors(f, "LINVEL", p, r->body_linvel[p], " %f %f %f");
    if (mask & HISTORY_ANGVEL)
        write_vectors(f, "ANGVEL", p, r->body_angvel[p], " %f %f %f");
    if (mask & HISTORY_CRUSH)
        write_joint_list(f, "CRUSH", p, r->joint_break[p], 1);
    if (mask & HISTORY_FRACT)
        write_joint_list(f, "FRACT", p, r->joint_break[p], 2);
    if (mask & HISTORY_EMOTE) {
        char text[80];
        char raw[sizeof r->emote_text[p]];
        n_strncpyz(raw, r->emote_text[p], sizeof raw);
        line_text(text, sizeof text, raw);
        fprintf(f, "EMOTE %i;%s\n", p, text);
    }
}

// One environment line of up to 2047 characters and its newline.
void write_env_line(FILE *f, const char *head, const double *values, int stride, int per_object,
                    int objects)
{
    char buf[2048];
    n_strncpyz(buf, head, sizeof buf);
    for (int k = 0; k < objects; k++) {
        for (int c = 0; c < per_object; c++)
            append(buf, sizeof buf, " %.8f", values[k * stride + c]);
    }
    fprintf(f, "%s\n", buf);
}

void write_frames(FILE *f)
{
    worldstate_t *w = get_worldstate();
    const int n = get_num_fighters();
    const int env_objects = recorded_env_objects();
    // Every record in use is written, a history filled to its capacity
    // too.
    int frames = w->history_frames;
    if (frames > get_num_history())
        frames = get_num_history();
    for (int i = 0; i < frames; i++) {
        const history_event *r = get_history(i);
        if (!r)
            break;
        bool any = false;
        for (int p = 0; p < n; p++)
            any = any || r->change_count[p] != 0;
        if (any) {
            char buf[256];
            snprintf(buf, sizeof buf, "FRAME %i;", r->frame);
            for (int p = 0; p < n; p++)
                append(buf, sizeof buf, " %i", int_of(r->injury[p]));
            for (int p = 0; p < n; p++)
                append(buf, sizeof buf, " %i", int_of(r->score[p]));
            fprintf(f, "%s\n", buf);
            for (int p = 0; p < n; p++) {
                if (r->change_count[p] != 0 && !get_player(p)->ghost_row)
                    write_player(f, r, p);
            }
        }
        if (r->env_stored == 1 && env_objects > 0) {
            write_env_line(f, "EPOS 0;", &r->env_pos[0][0], 3, 3, env_objects);
            write_env_line(f, "EQAT 0;", &r->env_quat[0][0], 4, 4, env_objects);
            write_env_line(f, "EANGVEL 0;", &r->env_angvel[0][0], 3, 3, env_objects);
            write_env_line(f, "ELINVEL 0;", &r->env_linvel[0][0], 3, 3, env_objects);
        }
    }
}

// Target first, then eye: the order in which the reader stores them.
void write_camera(FILE *f)
{
    if (camera_keyframes[1].frame == 0)
        return;
    for (int i = 0; i < NUM_CAMERA_KEYFRAMES; i++) {
        const camera_keyframe_t *k = &camera_keyframes[i];
        if (i > 0 && k->frame == 0)
            break;
        fprintf(f, "CAM %i; %.2f %.2f %.2f %.2f %.2f %.2f\n", k->frame, k->target[0], k->target[1],
                k->target[2], k->eye[0], k->eye[1], k->eye[2]);
    }
}

// A name given to save a replay becomes a path: it must stay inside the
// replay folder.
bool replay_path_allowed(const char *path)
{
    return path && strncmp(path, REPLAY_FOLDER, sizeof REPLAY_FOLDER - 1) == 0 &&
           path_is_safe(path, false);
}

} // namespace

int save_replay(const char *path, bool room_names)
{
    if (!replay_path_allowed(path)) {
        fprintf(stderr, "Refused replay path %s\n", path ? path : "(null)");
        return 1;
    }
    SaveFile save;
    if (!save.open(kvdata(path, 1)))
        return 1;
    write_header(save.fp(), room_names);
    write_frames(save.fp());
    write_camera(save.fp());
    // A full disk must not pass for a saved replay, nor cost the old one.
    return save.commit() ? 0 : 1;
}

// A fighter's name in an automatic file name. A fighter without a name (an
// offline /savereplay without a login leaves player 0 so) goes by the
// default name of the slot: the match is saved all the same.
static const char *autosave_name(int i)
{
    const char *name = get_player(i)->name;
    return name[0] ? name : players_names[i];
}

void hit_button_save_auto(bool with_time)
{
    const int n = get_num_fighters();
    mkdir_ifneeded(AUTOSAVE_FOLDER);

    char path[256] = "";
    char name[256];
    file_name_part(name, sizeof name, autosave_name(0));
    if (with_time) {
        char stamp[64];
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        append(path, sizeof path, "%s%s-%s", AUTOSAVE_FOLDER, stamp, name);
    } else {
        append(path, sizeof path, "%s%s", AUTOSAVE_FOLDER, name);
    }
    for (int i = 1; i < n; i++) {
        file_name_part(name, sizeof name, autosave_name(i));
        append(path, sizeof path, "_vs_%s", name);
    }
    if (n >= 3) {
        append(path, sizeof path, "-%.0f", get_player(0)->score);
        for (int i = 1; i < n; i++)
            append(path, sizeof path, "_%.0f", get_player(i)->score);
    } else {
        // Two fighters: each one's points are the other's injury.
        append(path, sizeof path, "-%.0f", get_player(1)->injury);
        if (n == 2)
            append(path, sizeof path, "_%.0f", get_player(0)->injury);
    }
    const size_t len = strlen(path);
    if (len < 252)
        append(path, sizeof path, ".rpl");
    else
        memcpy(path + 251, ".rpl", 5);

    // The names were mapped above; nothing may lead out of the folder.
    if (strchr(path + sizeof AUTOSAVE_FOLDER - 1, '/')) {
        set_feedback(va("Failed to save replay to %s error %i", path, 1));
        return;
    }
    set_fight_name("vs");
    if (save_replay(path, false) == 0)
        set_feedback(va("> %s", path));
    else
        set_feedback(va("Failed to save replay to %s error %i", path, 1));
}
