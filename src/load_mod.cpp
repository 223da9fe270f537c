#include "load_mod.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "damage.h"
#include "dirfiles.h"
#include "kv_chat.h"
#include "kv_game.h"
#include "load_mod_local.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "util.h"
#include "world.h"

world_t mod_world;
body_t mod_bodies[MOD_BLOCKS][NUM_BODIES + 1];
joint_t mod_joints[MOD_BLOCKS][NUM_JOINTS + 1];
int mod_version = 0;
char mod_message[256];
bool mod_message_quiet = false;

char consoleMessage[2048];
int consolePos = 0;
bool consoleUpdate = false;

using namespace load_mod_parser;

namespace
{

char prevMessage[2048];
int sameMessage = 0;
char consoleMessage2[2048];
// A world the player named on the command line by a path of their own:
// the path, and the base name the rules carry for it.
char cmdline_path[4096];
char cmdline_base[256];

// Where the repeat count of the last message starts (its newline when it
// has one), so a count is written before the line end, never over text.
int lastLineEnd = 0;

// A world file is text of a few kilobytes (the editor writes at most some
// thousand lines); a larger one is refused before it is read, and one load
// reports at most this many messages.
const int WORLD_MESSAGE_LIMIT = 100;
int load_messages = -1; // messages of the running load; -1 outside a load

// A joint between objects whose file gave it no axis would be a hinge
// about nothing: it is left out with a message.
void drop_axisless_joints()
{
    for (int j = 0; j < MAX_ENV_JOINTS; j++) {
        envJoint_data_t *oj = &mod_world.env_joints[j];
        if (oj->defined && oj->axis[0] == 0 && oj->axis[1] == 0 && oj->axis[2] == 0) {
            log_print("Environment object joint %d has no axis\n", j + 1);
            oj->defined = 0;
        }
    }
}

void reset_objects(bool surface_defaults)
{
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        envObj_data_t *o = &mod_world.env_objects[i];
        memset(o, 0, sizeof(*o));
        o->pos[2] = 0.25;
        o->net_pos[2] = 0.25;
        o->shape = SHAPE_BOX;
        o->sides[0] = o->sides[1] = o->sides[2] = 0.5;
        o->mass = 0.1;
        o->color[1] = 1.0f;
        o->color[3] = 1.0f;
        o->visible = 1;
        o->material = 1;
        o->bounce = 0.1f;
        if (surface_defaults) {
            o->friction = 10000;
            o->hardness = 1.0;
        }
    }
    memset(mod_world.env_joints, 0, sizeof(mod_world.env_joints));
    for (int b = 0; b < MOD_BLOCKS; b++) {
        memcpy(mod_bodies[b], default_bodies, sizeof(mod_bodies[b]));
        memcpy(mod_joints[b], default_joints, sizeof(mod_joints[b]));
        for (int j = 0; j <= NUM_JOINTS; j++)
            mod_joints[b][j].dm_threshold = -1;
    }
    mod_world.use_model = 0;
    mod_world.model_name[0] = 0;
}

// A world file larger than the limit, or not a file, is refused and
// closed.
bool world_file_refused(FILE *f, const char *name)
{
    if (world_file_fits(f))
        return false;
    log_print("World file %s refused: not a file of at most %li bytes\n", name, WORLD_FILE_LIMIT);
    fclose(f);
    return true;
}

// Reads f line by line (a line longer than the buffer arrives in pieces),
// with the limit of messages, then drops the joints left without an axis.
void parse_file(FILE *f, bool editor)
{
    load_messages = 0;
    char buf[2048];
    while (fgets(buf, sizeof buf, f))
        parse_line(buf, editor);
    load_mod_parser::check_sized_rows();
    drop_axisless_joints();
    load_messages = -1;
}

int load(const char *name, bool is_path, bool editor)
{
    char n[256];
    n_strncpyz(n, name ? name : "", sizeof n);

    init_game_rules(!editor && get_gamestate()->game_type == 1, &mod_game_rules);
    n_strncpyz(mod_game_rules.mod, n, sizeof mod_game_rules.mod);

    mod_world.custom_surface = 0;
    reset_objects(true);
    load_mod_parser::reset();
    set_world_defaults(&mod_world);

    FILE *f = nullptr;
    if (cmdline_path[0] && strcmp(n, cmdline_base) == 0)
        f = fopen(cmdline_path, "r");
    // A name from a server, a replay or a rule becomes a path under
    // data/mod/: one that could leave that folder is never opened. A path
    // is what the player typed on the command line.
    if (f) {
    } else if (is_path && n[0]) {
        f = fopen(kvdata(n, 0), "r");
    } else if (path_is_safe(n, false)) {
        f = fopen(kvdata(va("data/mod/%s", n), 0), "r");
    }
    if (!f && path_is_safe(n, false)) {
        find_mod(n);
        f = fopen(kvdata(va("data/mod/%s", n), 0), "r");
    }
    if (!f) {
        log_print("Unable to open mod data/mod/%s\n", n);
        return 1;
    }

    if (world_file_refused(f, n))
        return 1;
    changed_version = 0;
    changed_player_obj = 0;
    set_replay_version(13);
    parse_file(f, editor);
    if (!changed_version && changed_player_obj)
        set_replay_version(10);
    fclose(f);
    return 0;
}

// Whether entry names a world file equal to base.
bool world_entry_is(const char *entry, const char *base)
{
    return strstr(entry, ".kvm") && strcmp(entry, base) == 0;
}

} // namespace

const long WORLD_FILE_LIMIT = 2 * 1024 * 1024;

bool world_file_fits(FILE *f)
{
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= WORLD_FILE_LIMIT;
}

void log_print(const char *fmt, ...)
{
    if (get_gamestate()->game_type == 1)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(consoleMessage2, sizeof consoleMessage2, fmt, ap);
    va_end(ap);

    if (strcmp(consoleMessage2, prevMessage) != 0) {
        // A hostile file of a million bad lines would write a line each.
        if (load_messages >= 0 && load_messages++ >= WORLD_MESSAGE_LIMIT) {
            if (load_messages == WORLD_MESSAGE_LIMIT + 1) {
                const char *more = "Too many messages: the rest of this world's are left out\n";
                fputs(more, stderr);
                push_chat_message(more, 4);
            }
            return;
        }
        fputs(consoleMessage2, stderr);
        char chat[2048];
        n_strncpyz(chat, consoleMessage2, sizeof chat);
        push_chat_message(strip(chat), 4);
        int len = (int)strlen(consoleMessage2);
        if (consolePos + len + 1 > (int)sizeof consoleMessage) {
            consolePos = 0;
            consoleMessage[0] = 0;
        }
        memcpy(consoleMessage + consolePos, consoleMessage2, len + 1);
        lastLineEnd = consolePos + len;
        if (len > 0 && consoleMessage2[len - 1] == '\n')
            lastLineEnd--;
        consolePos += len;
        n_strncpyz(prevMessage, consoleMessage2, sizeof prevMessage);
        sameMessage = 0;
    } else {
        sameMessage++;
        // The count goes before the line end and replaces the last count.
        char tail[32];
        bool newline = consolePos > lastLineEnd;
        snprintf(tail, sizeof tail, " x%i%s", sameMessage + 1, newline ? "\n" : "");
        int tlen = (int)strlen(tail);
        if (lastLineEnd + tlen + 1 <= (int)sizeof consoleMessage) {
            memcpy(consoleMessage + lastLineEnd, tail, tlen + 1);
            consolePos = lastLineEnd + tlen;
        }
    }
    consoleUpdate = true;
    fflush(stderr);
}

void log_clear()
{
    consoleMessage[0] = 0;
    consolePos = 0;
    lastLineEnd = 0;
    prevMessage[0] = 0;
    sameMessage = 0;
    consoleUpdate = true;
}

void find_mod(char *name)
{
    const char *slash = strrchr(name, '/');
    char base[256];
    n_strncpyz(base, slash ? slash + 1 : name, sizeof base);
    // The listings exist once start-up made them.
    if (dirfiles.size() <= 2)
        return;

    refresh_mods_list("", -1);
    // Copy the top-level listing: each subfolder look-up re-reads list 2.
    kv_vector<char *> *top = get_dir_files(2);
    int count = top ? top->size() : 0;
    char(*entries)[DIRFILES_NAME_SIZE] = new char[count > 0 ? count : 1][DIRFILES_NAME_SIZE];
    for (int i = 0; i < count; i++)
        n_strncpyz(entries[i], (*top)[i], DIRFILES_NAME_SIZE);

    for (int i = 0; i < count; i++) {
        const char *e = entries[i];
        if (strstr(e, ".kvm")) {
            if (strcmp(e, base) == 0)
                break;
            continue;
        }
        if (strcmp(e, "..") == 0 || strcmp(e, ".") == 0)
            continue;
        refresh_mods_list(e, -1);
        kv_vector<char *> *sub = get_dir_files(2);
        int m = sub ? sub->size() : 0;
        for (int k = 0; k < m; k++) {
            if (world_entry_is((*sub)[k], base)) {
                char found[256];
                snprintf(found, sizeof found, "%s/%s", e, (*sub)[k]);
                n_strncpyz(name, found, 256);
                refresh_mods_list("", -1);
                delete[] entries;
                return;
            }
        }
    }
    refresh_mods_list("", -1);
    delete[] entries;
}

void set_command_line_world(const char *path)
{
    n_strncpyz(cmdline_path, path ? path : "", sizeof cmdline_path);
    const char *slash = strrchr(cmdline_path, '/');
    n_strncpyz(cmdline_base, slash ? slash + 1 : cmdline_path, sizeof cmdline_base);
}

bool world_file_found(const char *name)
{
    if (!name || !path_is_safe(name, false))
        return false;
    if (cmdline_path[0] && strcmp(name, cmdline_base) == 0)
        return true;
    if (file_exists(kvdata(va("data/mod/%s", name), 0)))
        return true;
    char n[256];
    n_strncpyz(n, name, sizeof n);
    find_mod(n);
    return strcmp(n, name) != 0;
}

int file_load_mod(const char *name, bool is_path)
{
    return load(name, is_path, false);
}

int file_load_modmaker(const char *name)
{
    return load(name, false, true);
}

world_t *get_mod_world()
{
    if (all_players_same) {
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[0];
            mod_world.joint_tables[s] = mod_joints[0];
        }
    } else {
        int n = get_worldstate()->num_players;
        if (n < 1 || n > MOD_BLOCKS)
            n = n < 1 ? 1 : MOD_BLOCKS;
        for (int s = 0; s < MAX_PLAYERS; s++) {
            mod_world.body_tables[s] = mod_bodies[s == 0 ? 0 : s % n];
            mod_world.joint_tables[s] = mod_joints[s == 0 ? 0 : s % n];
        }
    }
    mod_world.version = mod_version;
    n_strncpyz(mod_world.message, mod_message, sizeof mod_world.message);
    return &mod_world;
}

void init_mod_world_environment()
{
    reset_objects(false);
}

int load_custom_mod(int player, const char *name)
{
    load_mod_parser::start_player_file((player >= 0 && player < MOD_BLOCKS) ? player : 0);
    // The player's name becomes the folder of custom/<name>/.
    if (!path_is_safe(name, true)) {
        fprintf(stderr, "Refused player folder \"%s\"\n", name ? name : "");
        return 1;
    }
    FILE *f = fopen(kvdata(va("custom/%s/rpg.kvm", name), 0), "r");
    if (!f) {
        printf("Unable to open mod custom/%s/rpg.kvm\n", name);
        return 1;
    }
    if (world_file_refused(f, name))
        return 1;
    parse_file(f, false);
    fclose(f);
    return 0;
}
