/*
 * Settings travel through here in two steps: Config turns a text file into a linked list of key
 * and value strings and back, and the row functions turn those strings into options and match
 * rules and back. At start-up open_user_configuration fills config, after which load_configuration
 * applies it row by row; save_configuration gathers the live values into config again and writes
 * the file. The row number ties it together, being the index into the tables and the case label in
 * the switches, so a row that moves must move in each of them. The shop settings use the same
 * class with a list of their own.
 */
#include "config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "font.h"
#include "kv_localize.h"
#include "kv_game.h"
#include "kv_malloc.h"
#include "kv_particle.h"
#include "options.h"
#include "platform.h"
#include "rules.h"
#include "save_file.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "util.h"
#include "world_shader.h"

// The tag given to kv_malloc for the path and the entries; the matching kv_free calls pass the
// same one.
#define MEM_CONFIG 13

// ---- Config

Config::Config() : path((char *)kv_malloc(CONFIG_PATH, MEM_CONFIG)), head(nullptr), tail(nullptr)
{
    // The allocation may have failed, so path can stay null for the object's whole life; open and
    // save test it before use.
    if (path)
        path[0] = 0;
}

// Config owns its entries and its path buffer, and pointers into them end here.
Config::~Config()
{
    kv_free(path, MEM_CONFIG);
    for (entry *e = head; e;) {
        // The link is read before the entry that holds it is freed.
        entry *next = e->next;
        kv_free(e, MEM_CONFIG);
        e = next;
    }
}

// Walks the list comparing case-sensitively. An entry holds at most 127 characters of its key, so
// callers must pass a key already cut to that length, or a longer one would never match.
Config::entry *Config::find(const char *key)
{
    for (entry *e = head; e; e = e->next)
        if (strcmp(e->key, key) == 0)
            return e;
    return nullptr;
}

// A null key is ignored and a null value is stored as an empty one, which getKey then reports as
// missing. The result is 0 even when no entry could be allocated, so it cannot be used to detect
// failure.
int Config::setKey(const char *key, const char *value)
{
    if (!key)
        return 0;
    if (!value)
        value = "";
    // The key is cut to the stored length before the search. Two keys that share their first 127
    // characters therefore meet in one entry instead of adding a duplicate at each call.
    char k[CONFIG_FIELD];
    n_strncpyz(k, key, sizeof k);
    entry *e = find(k);
    if (!e) {
        e = (entry *)kv_malloc(sizeof(entry), MEM_CONFIG);
        if (!e)
            return 0;
        memcpy(e->key, k, sizeof k);
        e->next = nullptr;
        // New entries go to the tail, so saveAs writes keys in the order they first appeared. On
        // an empty list tail is null and the entry becomes the head as well.
        if (tail)
            tail->next = e;
        else
            head = e;
        tail = e;
    }
    n_strncpyz(e->value, value, sizeof e->value);
    return 0;
}

// An entry with an empty value counts as missing, so load_configuration leaves an option alone
// when its key has no value. With a null buf or a size below 1 the call merely tests for the key.
int Config::getKey(const char *key, char *buf, int size)
{
    if (!key)
        return 1;
    char k[CONFIG_FIELD];
    n_strncpyz(k, key, sizeof k);
    entry *e = find(k);
    if (!e || !e->value[0])
        return 1;
    if (buf && size > 0)
        n_strncpyz(buf, e->value, size);
    return 0;
}

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads one setting a line and hands each to setKey, so a key that appears twice keeps its last
// value. For a line such as width "1280" the key is width, and clean receives the rest with the
// quotes and line end still on it.
int Config::open(const char *file)
{
    if (!file)
        file = "";
    // The name is stored before the file is tried, so a later save has a target even when the file
    // does not exist yet.
    if (path)
        n_strncpyz(path, file, CONFIG_PATH);
    FILE *f = fopen(file, "r");
    if (!f) {
        fprintf(stderr, "unable to open %s\n", file);
        return 1;
    }
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        // The comment sign counts in the first column alone; after a blank it would be read as the
        // start of a key.
        if (line[0] == '#')
            continue;
        char *p = line;
        while (is_blank(*p))
            p++;
        char *key = p;
        while (*p && !is_blank(*p) && *p != '\r' && *p != '\n')
            p++;
        // No characters were taken for the key, which is the case for an empty line or one of
        // blanks.
        if (p == key)
            continue;
        char *value = p;
        // The character after the key is overwritten to end the key string, and the value starts
        // behind it. When the line stops right after the key without a line end, value stays on
        // the terminator and is empty; stepping on would read past the string.
        if (*p) {
            *p = 0;
            value = p + 1;
            while (is_blank(*value))
                value++;
        }
        setKey(key, clean(value));
    }
    fclose(f);
    return 0;
}

// Writes through a SaveFile, whose commit decides the result. The header starts with the comment
// sign, so open skips it when the file is read back.
int Config::saveAs(const char *file)
{
    SaveFile save;
    if (!save.open(file))
        return 1;
    FILE *f = save.fp();
    fprintf(f, "#Automatically generated from Setup. Don't edit\n");
    for (entry *e = head; e; e = e->next)
        fprintf(f, "%s \"%s\"\n", e->key, e->value);
    // A full disk must not pass for a saved file: the callers fall back to
    // another folder on failure, and the old file stays as it was.
    return save.commit() ? 0 : 1;
}

int Config::save()
{
    return saveAs(path ? path : "");
}

// ---- Settings rows

// clang-format off
const setup_t setups[NUM_SETUPS + 1] = {
    {0, "language", "Language", 0, "", ""},
    {1, "mousebuttons", "Mouse Buttons", 2, "", ""},
    {2, "backgroundclick", "Background Click", 1, "", ""},
    {3, "volume", "Effects Volume", 3, "", ""},
    {4, "musicvolume", "Music Volume", 3, "", ""},
    {5, "chattoggle", "Chat Toggle", 0, "", ""},
    {6, "chatfocus", "Chat Focus", 1, "", ""},
    {7, "fullscreen", "Fullscreen", 1, "", ""},
    {8, "autosave_rpl", "Autosave replays", 1, "", ""},
    {9, "rememberrules", "Remember Game Rules", 1, "", ""},
    {10, "framerate", "Lower Frame Rate Cap", 1, "", ""},
    {11, "shaders", "Shaders", 1, "", ""},
    {12, "fluid", "    Fluid Blood", 1, "", ""},
    {13, "reflection", "    Reflections", 1, "", ""},
    {14, "softshadow", "    Soft Shadows", 1, "", ""},
    {15, "ambientocclusion", "    Ambient Occlusion", 1, "", ""},
    {16, "bumpmapping", "    Bump-mapping", 1, "", ""},
    {17, "raytracing", "    Ray Tracing", 1, "", ""},
    {18, "particles", "Particles", 1, "", ""},
    {19, "trails", "Trails", 1, "", ""},
    {20, "hair", "Hair", 1, "", ""},
    {21, "hairquality", "Shader Hair", 1, "", ""},
    {22, "obj", "Obj Model", 1, "", ""},
    {23, "bodytextures", "Body Textures", 1, "", ""},
    {24, "noreload", "Disable Graphics Reloading", 1, "", ""},
    {25, "width", "Window Width ", 2, "", ""},
    {26, "height", "Window Height", 2, "", ""},
    {27, "fixedframerate", "V-Sync", 1, "", ""},
    {28, "replaycache", "Cached Replay", 1, "", ""},
    {29, "chatcache", "Chat Cache Method", 2, "", ""},
    {30, "filesort", "File Sort Method", 2, "", ""},
    {31, "worldshader", "World Shader", 2, "", ""},
    {32, "effects", "Special Effects", 2, "", ""},
    {33, "matchmakerx", "Matchmaker Menu X", 2, "", ""},
    {34, "matchmakery", "Matchmaker Menu Y", 2, "", ""},
    {35, "matchmakerhidden", "Hide Matchmaker Menu", 1, "", ""},
    {36, "clanuipopup", "Hide Clan UI", 2, "", ""},
    {37, "newmenu", "Modern Menu", 1, "", ""},
    {38, "memsize", "Maximum Match Frames", 2, "", ""},
    {39, "highdpi", "High DPI Display", 1, "", ""},
    {40, "keyboardlayout", "Keyboard Layout", 2, "", ""},
    {41, "customworldshader", "Custom World Shader", 0, "", ""},
    {42, "autoupdate", "Auto Update", 2, "", ""},
    {43, "personal", "Use Personal Folders", 1, "", ""},
    {44, "tooltip", "Tooltip", 1, "", ""},
    {45, "movememory", "Move Memory", 1, "", ""},
    {46, "chatcensor", "All Age Chat", 1, "", ""},
    {47, "objshadow", "Obj Shadow in Shader", 2, "", ""},
    {48, "showbroadcast", "Show Broadcast Message", 2, "", ""},
    {49, "beginner", "Beginner", 2, "", ""},
    {50, "uilight", "UI Light Mode", 1, "", ""},
    {51, "menudebug", "Menu Debug Mode", 1, "", ""},
    {52, "jointflash", "Joint Flash on State Change", 1, "", ""},
    {53, "blood", "Blood", 2, "", ""},
    {54, "grnewgame", "Gamerules New Game", 1, "", ""},
    {55, "replayhudtoggle", "Advanced Replay Hud Toggle", 0, "", ""},
    {56, "borderless", "Borderless Fullscreen Mode", 1, "", ""},
    {57, "playertext", "Use custom color for player messages in chat", 1, "", ""},
    {58, "dpiawareness", "Ignore Windows DPI scaling settings", 1, "", ""},
    {59, "itemeffects", "Display item effects in game", 1, "", ""},
    {60, "usagestats", "Report usage statistics to Kavoslam servers", 1, "", ""},
    {61, "shopnews", "Latest read shop news id", 2, "", ""},
    {62, "guidpi", "GUI dpi modifier", 1, "", ""},
    {63, "jointobjopacity", "Partless Joint Obj Opacity", 2, "", ""},
    {64, "systemcursor", "Display system cursor instead of Kavoslam one", 1, "", ""},
    {65, nullptr, nullptr, 0, nullptr, nullptr},
};

// The option each row stands for; -1 where the row has none.
static const int setup_option[NUM_SETUPS] = {
    OPT_LANGUAGE, OPT_MOUSEBUTTONS, OPT_BACKGROUNDCLICK, OPT_SOUNDVOLUME, OPT_MUSICVOLUME,
    OPT_CHATTOGGLE, OPT_CHATFOCUS, OPT_FULLSCREEN, OPT_AUTOSAVE, OPT_REMEMBERRULES,
    OPT_FRAMERATE, OPT_SHADERS, OPT_FLUID, OPT_REFLECTION, OPT_SOFTSHADOW,
    OPT_AMBIENTOCCLUSION, OPT_BUMPMAPPING, OPT_RAYTRACING, OPT_PARTICLES, OPT_TRAILS,
    OPT_HAIR, OPT_HAIRQUALITY, OPT_OBJ, OPT_BODYTEXTURES, OPT_NORELOAD,
    OPT_WIDTH, OPT_HEIGHT, OPT_FIXEDFRAMERATE, OPT_REPLAYCACHE, OPT_CHATCACHE,
    OPT_FILESORT, OPT_WORLDSHADER, OPT_EFFECTS, OPT_MATCHMAKERX, OPT_MATCHMAKERY,
    OPT_MATCHMAKERHIDDEN, OPT_CLANUIPOPUP, OPT_NEWMENU, OPT_MEMSIZE, OPT_HIGHDPI,
    OPT_KEYBOARDLAYOUT, -1, OPT_AUTOUPDATE, OPT_PERSONAL, OPT_TOOLTIP,
    OPT_MOVEMEMORY, OPT_CHATCENSOR, OPT_OBJSHADOW, OPT_SHOWBROADCAST, OPT_BEGINNER,
    OPT_UILIGHT, OPT_MENUDEBUG, OPT_JOINTFLASH, OPT_BLOOD, OPT_GRNEWGAME,
    OPT_REPLAYHUDTOGGLE, OPT_BORDERLESS, OPT_PLAYERTEXT, OPT_DPIAWARENESS, OPT_ITEMEFFECTS,
    OPT_USAGESTATS, OPT_NEWSHOPITEM, -1, OPT_JOINTOBJOPACITY, OPT_SYSTEMCURSOR,
};

// A game rule's row: its key is its label, with no kind and no texts.
#define RULE_ROW(id, key) {id, key, key, 0, "", ""}

// The id of a row is its index here and its case in set_gamerule_row, and its key is also the name
// passed to get_game_rule when saving. Loading applies rows in this order, so flags comes before
// the rows that change single flag bits.
const setup_t gamerules[NUM_GAMERULE_ROWS + 1] = {
    RULE_ROW(0, "mod"),
    RULE_ROW(1, "matchframes"),
    RULE_ROW(2, "turnframes"),
    RULE_ROW(3, "flags"),
    RULE_ROW(4, "grip"),
    RULE_ROW(5, "dismemberment"),
    RULE_ROW(6, "fracture"),
    RULE_ROW(7, "disqualification"),
    RULE_ROW(8, "dqtimeout"),
    RULE_ROW(9, "dqflag"),
    RULE_ROW(10, "dismemberthreshold"),
    RULE_ROW(11, "fracturethreshold"),
    RULE_ROW(12, "pointthreshold"),
    RULE_ROW(13, "winpoint"),
    RULE_ROW(14, "dojotype"),
    RULE_ROW(15, "dojosize"),
    RULE_ROW(16, "engagedistance"),
    RULE_ROW(17, "engageheight"),
    RULE_ROW(18, "engagerotation"),
    RULE_ROW(19, "engagespace"),
    RULE_ROW(20, "engageplayerpos"),
    RULE_ROW(21, "engageplayerrot"),
    RULE_ROW(22, "damage"),
    RULE_ROW(23, "gravity"),
    RULE_ROW(24, "sumo"),
    RULE_ROW(25, "rpg"),
    RULE_ROW(26, "maxcontacts"),
    {27, nullptr, nullptr, 0, nullptr, nullptr},
};

#undef RULE_ROW

const setup_t rorazuzu_setups[2] = {
    {0, "newshopitem", "Rorazuzu has new item", 2, "", ""},
    {1, nullptr, nullptr, 0, nullptr, nullptr},
};
// clang-format on

Config *config = nullptr;
Config *rorazuzu_config = nullptr;
// Counts requests instead of holding a flag; a caller tests it for non-zero.
int req_reloadGrapicsEngine = 0;

static const char *SHOP_SETTINGS = "data/script/rorazuzu/rorazuzu.cfg";

// The counterpart of set_setup_value, used by save_configuration to collect the text of each row.
// Most rows print their option as a number; the cases below are those whose text comes from
// elsewhere or is adjusted first.
int get_setup_value(int id, char *buf, int size)
{
    if (!buf || size < 1)
        return 1;
    // A negative id would index before the table.
    if (id < 0 || id >= NUM_SETUPS) {
        buf[0] = 0;
        return 1;
    }
    // Rows marked -1 have no option to read, so value starts at 0 and their own cases supply the
    // result.
    int value = setup_option[id] >= 0 ? options[setup_option[id]].value : 0;
    switch (id) {
    case 0:
        snprintf(buf, size, "%s", localization ? localization->getFilename() : "");
        return 0;
    case 3:
        // The stored volume, not the effective one: while sound is still off
        // the effective volume reads 0, which would then be saved for good.
        value = options[OPT_SOUNDVOLUME].value;
        break;
    case 4:
        value = get_music_volume();
        break;
    case 10:
        // Values other than 75 and 60 read as 30, the same rule the setter applies: 50 gives 30.
        value = value == 75 ? 75 : value == 60 ? 60 : 30;
        break;
    case 25:
    case 26:
        // With highdpi on, the row shows half the stored size: 2560 reads as 1280.
        if (options[OPT_HIGHDPI].value)
            value /= 2;
        break;
    case 33:
        // While the menu is hidden, x reads as 0 and y as 100 whatever the options hold, and a
        // save made then writes those two numbers.
        if (options[OPT_MATCHMAKERHIDDEN].value)
            value = 0;
        break;
    case 34:
        if (options[OPT_MATCHMAKERHIDDEN].value)
            value = 100;
        break;
    case 41:
        snprintf(buf, size, "%s", get_custom_world_shader_filename());
        return 0;
    case 62:
        // This row mirrors the highdpi option and is output only; the setter ignores it.
        value = options[OPT_HIGHDPI].value;
        break;
    default:
        break;
    }
    snprintf(buf, size, "%i", value);
    return 0;
}

static int clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The five effect options; changing one through a setter marks the frame.
static void set_effect_option(int opt, int value)
{
    options[opt].value = value;
    // Row 32 asks is_option_modified before it overwrites these options, so a choice made for one
    // effect is marked here.
    set_option_modified(true);
}

// Converts the text once and picks the rule for the row: some clamp, some reject, some store the
// number as it is. Text that is not a number converts to 0. Rows that affect the window or
// graphics also raise req_reloadGrapicsEngine.
void set_setup_value(int id, const char *text, bool from_file)
{
    (void)from_file;
    if (id < 0 || id >= NUM_SETUPS)
        return;
    if (!text)
        text = "";
    const int n = atoi(text);
    // The switch form of the number: "1" gives 1, while "0", "2" and "yes" give 0.
    const int b = n == 1 ? 1 : 0;
    const int opt = setup_option[id];
    switch (id) {
    case 0:
        if (!text[0])
            return;
        // The settings file may name only a file of the language folder.
        if (!language_file_allowed(text)) {
            fprintf(stderr, "Refused language file %s\n", text);
            return;
        }
        // The window and the GUI do not exist yet when the settings load:
        // only the text table changes.
        if (localization) {
            // defaultLocale runs before the file is opened, and the option becomes 1 only when
            // that open succeeds.
            localization->defaultLocale();
            options[OPT_LANGUAGE].value = localization->open(text) == 0 ? 1 : 0;
        } else {
            options[OPT_LANGUAGE].value = 0;
        }
        return;
    case 3:
        dsSetVolume(n);
        return;
    case 4:
        set_music_volume(n);
        return;
    case 2:
        options[opt].value = clamp(n, 0, 1);
        return;
    case 28:
    case 30:
    case 47:
    case 53:
        options[opt].value = clamp(n, 0, 2);
        return;
    case 7:
        options[opt].value = n;
        // Counted even when the value is unchanged, unlike the shader detail rows below.
        req_reloadGrapicsEngine++;
        return;
    case 10:
        options[opt].value = n == 75 ? 75 : n == 60 ? 60 : 30;
        return;
    case 11:
        if (options[opt].value != b)
            options[opt].value ^= 1;
        req_reloadGrapicsEngine++;
        return;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 23:
        // The flip happens only when the stored value differs, so setting a detail to what it
        // already is asks for no rebuild.
        if (options[opt].value != b) {
            options[opt].value ^= 1;
            req_reloadGrapicsEngine++;
        }
        return;
    case 24:
        if (options[opt].value != b)
            options[opt].value ^= 1;
        return;
    case 18:
        set_effect_option(opt, b);
        // The particle system is switched along with the option, on each call and not just on a
        // change.
        if (b == 1)
            particle_enable();
        else
            particle_disable();
        return;
    case 19:
    case 20:
    case 22:
    case 31:
        set_effect_option(opt, b);
        return;
    case 25:
        // A size out of range is dropped, not clamped: "100" or unreadable text keeps the old
        // width and asks for no rebuild. The height row works the same way with its own limits.
        if (n >= 320 && n <= 7680) {
            options[opt].value = n;
            req_reloadGrapicsEngine++;
        }
        return;
    case 26:
        if (n >= 240 && n <= 4320) {
            options[opt].value = n;
            req_reloadGrapicsEngine++;
        }
        return;
    case 32: {
        // Anything below 1 becomes 0 and anything above 2 becomes 3, so -4 gives 0 and 7 gives 3.
        // Level 3 leaves the five effect options as they are; 0 turns them off, 1 and 2 turn them
        // on.
        int e = n < 1 ? 0 : n > 2 ? 3 : n;
        options[opt].value = e;
        if (e < 3 && !is_option_modified()) {
            int on = e == 0 ? 0 : 1;
            // Written directly and not through set_effect_option, so that applying a level is not
            // itself marked as a change to a single effect.
            options[OPT_PARTICLES].value = on;
            options[OPT_TRAILS].value = on;
            options[OPT_HAIR].value = on;
            options[OPT_OBJ].value = on;
            options[OPT_WORLDSHADER].value = on;
        }
        return;
    }
    case 38:
        options[opt].value = bound_memsize(n);
        return;
    case 39:
        options[opt].value = b;
        req_reloadGrapicsEngine++;
        return;
    case 41:
        set_custom_world_shader_filename(text);
        return;
    case 29:
    case 56:
    case 58:
    case 62:
        // These rows accept their key from a settings file but change nothing.
        return;
    // Plain numbers.
    case 1:
    case 5:
    case 33:
    case 34:
    case 36:
    case 40:
    case 48:
    case 55:
    case 57:
    case 59:
    case 60:
    case 61:
    case 63:
    case 64:
        options[opt].value = n;
        return;
    // Switches: exactly 1 is on.
    default:
        // A row added to the table without a case of its own lands here, where a number such as 2
        // would be stored as 0.
        options[opt].value = b;
        return;
    }
}

// The slots are numbered upwards from the first row. Without a font table no slot is filled, but
// the returned row is the same.
int set_highdpi_mode(bool apply)
{
    int first = options[OPT_HIGHDPI].value ? 10 : 0;
    if (KV_FONTS)
        for (int i = 0; i < KV_FONT_SLOTS; i++)
            KV_FONTS->slot[i] = first + i;
    if (apply)
        dsResolutionDeferred(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
    return first + KV_FONT_SLOTS - 1;
}

// ---- Game-rule rows

static void set_rule_flag(int bit, bool on)
{
    if (on)
        cfg_game_rules.flags |= bit;
    else
        cfg_game_rules.flags &= ~bit;
}

// How many comma-separated numbers text holds (a closing comma starts none).
static int count_numbers(const char *text)
{
    if (!*text)
        return 0;
    // Counts the commas that have something after them: "1,2,3" and "1,2,3," both give 3, and
    // "1,,2" also gives 3 because an empty place counts.
    int n = 1;
    for (const char *c = text; *c; c++)
        if (*c == ',' && c[1])
            n++;
    return n;
}

static void set_gamerule_row(int id, const char *text);

void set_gamerule_value(int id, const char *text, bool from_file)
{
    (void)from_file;
    set_gamerule_row(id, text);
    // The switch in set_gamerule_row returns from each case, so the bounds are applied here, where
    // no case can skip them. They cover the whole rule set after every single change.
    bound_physics_rules(&cfg_game_rules);
}

// Writes one row into cfg_game_rules without the final bounds; callers should go through
// set_gamerule_value.
static void set_gamerule_row(int id, const char *text)
{
    if (id < 0 || id >= NUM_GAMERULE_ROWS)
        return;
    if (!text)
        text = "";
    game_rules_t *r = &cfg_game_rules;
    int n = atoi(text);
    switch (id) {
    case 0:
        // The name becomes a path under data/mod/ and one word of the
        // NEWGAME line when the rules start a game.
        if (world_name_acceptable(text))
            n_strncpyz(r->mod, text, sizeof r->mod);
        return;
    case 1:
        r->matchframes = n;
        return;
    case 2: {
        int count = 0;
        const char *p = text;
        // Takes one number per comma: "10,20," stores 10 and 20, then stops at the end of the
        // text. Numbers beyond MAX_TURNFRAMES are dropped.
        while (*p && count < MAX_TURNFRAMES) {
            // Read wide and bounded: a huge number must not wrap into range.
            long v = strtol(p, nullptr, 10);
            v = v > 1000 ? 1000 : v < 0 ? 0 : v;
            r->turnframes[count++] = clamp_rule_value(RULE_TURNFRAMES, (int)v);
            p = strchr(p, ',');
            if (!p)
                break;
            p++;
        }
        // Empty text stores nothing, and the old count stays.
        if (count > 0)
            r->numturnframes = count;
        return;
    }
    case 3:
        // Replaces the whole flag word, including the bits of the four rows that follow. On
        // loading those rows come later, so their keys override single bits of this number.
        r->flags = n;
        return;
    case 4:
        // The bit has the opposite sense of the row: "1" clears it and any other text sets it,
        // while the next three rows set their bit on "1".
        set_rule_flag(RULE_FLAG_NOGRIP, n != 1);
        return;
    case 5:
        set_rule_flag(RULE_FLAG_DISMEMBER, n == 1);
        return;
    case 6:
        set_rule_flag(RULE_FLAG_FRACTURE, n == 1);
        return;
    case 7:
        set_rule_flag(RULE_FLAG_DQ, n == 1);
        return;
    case 8:
        r->dqtimeout = n;
        return;
    case 9:
        r->dqflag = n;
        return;
    case 10:
        r->dismemberthreshold = n;
        return;
    case 11:
        r->fracturethreshold = n;
        return;
    case 12:
        r->pointthreshold = n;
        return;
    case 13:
        r->winpoint = n;
        return;
    case 14:
        r->dojotype = n;
        return;
    case 15:
        r->dojosize = n;
        return;
    case 16:
        r->engagedistance = n;
        return;
    case 17:
        r->engageheight = n;
        return;
    case 18:
        r->engagerotation = n;
        return;
    case 19:
        r->engagespace = n;
        return;
    // The positions count only as one whole triple per player and nothing
    // more; the rotations keep the flag the positions gave.
    case 20:
        parse_engage_pos(text, r);
        // Two players need exactly 6 numbers; 5 or 7 clear the flag. With no player count there is
        // nothing to compare and the flag stays as parsed.
        if (r->numplayers >= 1 && count_numbers(text) != r->numplayers * 3)
            r->engageplayerset = 0;
        return;
    case 21:
        parse_engage_rot(text, r);
        // The flag is shared with the positions, so a wrong number of rotations turns those off
        // too.
        if (r->numplayers >= 1 && count_numbers(text) != r->numplayers * 3)
            r->engageplayerset = 0;
        return;
    case 22:
        r->damage = n;
        return;
    case 23:
        parse_gravity(text, r->gravity);
        return;
    case 24:
        r->sumo = clamp_rule_value(RULE_SUMO, n);
        return;
    case 26:
        r->maxcontacts = clamp_rule_value(RULE_MAXCONTACTS, n);
        return;
    default:
        // The rpg row ends here.
        return;
    }
}

// Each sound category has two keys, its name and its name with this suffix; loading and saving
// must build them alike.
static const char *DEFAULT_SUFFIX = "_default";

// Sets flag from a sound-category key whose value is exactly "0" or "1".
static void read_flag(const char *key, int *flag)
{
    char value[CONFIG_FIELD];
    if (config->getKey(key, value, sizeof value) != 0)
        return;
    if (strcmp(value, "0") == 0)
        *flag = 0;
    else if (strcmp(value, "1") == 0)
        *flag = 1;
}

// The order matters. Rules go back to their defaults first, so keys absent from the file leave no
// old values. The settings rows come before the rules because one of them decides whether the
// rules are read at all, and a world named in mod_file comes last to win over the remembered one.
void load_configuration()
{
    if (!config)
        return;
    init_game_rules(0, &cfg_game_rules);
    init_game_rules(0, &mod_game_rules);
    char value[CONFIG_FIELD];
    // Rows apply in table order, so the single effect rows 18, 19, 20, 22 and 31 are set before
    // the effects level in row 32 looks at the modified mark.
    for (int id = 0; id < NUM_SETUPS; id++)
        if (config->getKey(setups[id].key, value, sizeof value) == 0)
            set_setup_value(id, value, false);
    // The rows above raised the count while loading; cleared here, it reflects later changes
    // alone.
    req_reloadGrapicsEngine = 0;
    if (options[OPT_REMEMBERRULES].value) {
        // Remembered rules hold against later changes by keyword; the last
        // row (maxcontacts) is rule 27 and stays free.
        for (int id = 0; id < NUM_GAMERULE_ROWS; id++)
            preset_gamerules[id] = 1;
        for (int id = 0; id < NUM_GAMERULE_ROWS; id++)
            if (config->getKey(gamerules[id].key, value, sizeof value) == 0)
                set_gamerule_value(id, value, false);
    }
    // It goes through the same name check as a remembered world, so an unacceptable name leaves
    // the mod as it was.
    if (mod_file[0])
        set_gamerule_value(0, mod_file, false);
    for (int i = 0; i < NUM_SOUND_CATS; i++) {
        read_flag(sound_cats[i].name, &sound_cats[i].enabled);
        read_flag(va("%s%s", sound_cats[i].name, DEFAULT_SUFFIX), &sound_cats[i].keep_default);
    }
}

// Updates config in place and then writes it, so keys in the file that belong to no table survive
// the round trip. The path remembered by config does not change.
int save_configuration(const char *path)
{
    if (!config) {
        fprintf(stderr, "Unable to open %s\n", path ? path : "");
        return 1;
    }
    // A row's text may fill this buffer, but setKey keeps its first 127 characters.
    char value[CONFIG_PATH];
    for (int id = 0; id < NUM_SETUPS; id++)
        if (get_setup_value(id, value, sizeof value) == 0)
            config->setKey(setups[id].key, value);
    // With the option off, rule keys read earlier are left in config and written back unchanged.
    if (options[OPT_REMEMBERRULES].value) {
        const char *mod = fix_config_mod_path(get_game_rule("mod", 0, &cfg_game_rules));
        // Without a world to name, no rule of this save is written.
        if (mod && *mod) {
            // The adjusted world path is stored before the loop calls get_game_rule again, so it
            // need not outlive those calls. The loop starts at row 1 to keep it from being
            // replaced by the plain rule text.
            config->setKey(gamerules[0].key, mod);
            for (int id = 1; id < NUM_GAMERULE_ROWS; id++)
                config->setKey(gamerules[id].key, get_game_rule(gamerules[id].key, 0, &cfg_game_rules));
        }
    }
    for (int i = 0; i < NUM_SOUND_CATS; i++) {
        config->setKey(sound_cats[i].name, va("%i", sound_cats[i].enabled));
        // Two va results are in use at once here, so va must not return the same buffer for both.
        config->setKey(va("%s%s", sound_cats[i].name, DEFAULT_SUFFIX),
                       va("%i", sound_cats[i].keep_default));
    }
    return config->saveAs(path);
}

// ---- Which files

// The save-games folder with a trailing "/".
static std::string personal_folder()
{
    std::string folder = platform_savegames_folder() + "/";
    // Backslashes from a Windows folder name become forward slashes, so the file names appended
    // later give one uniform path.
    for (char &c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

// Fills config but applies nothing; load_configuration does that afterwards.
int open_user_configuration()
{
    if (!config)
        config = new Config();
    std::string personal = personal_folder() + "custom.cfg";
    // The tests stop at the first file that opens. A failed open returns before reading, so it
    // adds no keys, but it does change the remembered path, which ends as the last name tried.
    if (config->open(personal.c_str()) == 0 || config->open("custom.cfg") == 0 ||
        config->open("default.cfg") == 0)
        return 0;
    // Saving also puts the current values into config, so it is filled even though no file was
    // read.
    save_configuration("default.cfg");
    return 1;
}

int save_user_configuration(const char *file)
{
    if (!file)
        return 1;
    if (options[OPT_PERSONAL].value) {
        std::string folder = personal_folder();
        // The folder must exist before the save is tried; if the save fails anyway, control falls
        // through to the working folder.
        mkdir_ifneeded(folder.c_str());
        if (save_configuration((folder + file).c_str()) == 0)
            return 0;
    }
    return save_configuration(file);
}

// A value read from the file stays in rorazuzu_config; the option is not changed here.
int open_shop_configuration()
{
    if (!rorazuzu_config)
        rorazuzu_config = new Config();
    if (rorazuzu_config->open(SHOP_SETTINGS) == 0)
        return 0;
    rorazuzu_config->setKey(rorazuzu_setups[0].key, va("%i", options[OPT_NEWSHOPITEM].value));
    // Runs before saveAs, which needs the folder to be there.
    mkdir_ifneeded(SHOP_SETTINGS);
    rorazuzu_config->saveAs(SHOP_SETTINGS);
    return 1;
}

// Needs an earlier open_shop_configuration, which makes the object and leaves the path that save
// writes to; without the object the result is 1.
int save_shop_configuration()
{
    if (!rorazuzu_config)
        return 1;
    rorazuzu_config->setKey(rorazuzu_setups[0].key, va("%i", options[OPT_NEWSHOPITEM].value));
    return rorazuzu_config->save();
}
