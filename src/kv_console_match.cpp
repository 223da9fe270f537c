// The console's match commands: the rules, a new game, worlds, replays,
// openers and the flames put on a player.
#include "kv_console.h"
#include "kv_console_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

#include <sys/stat.h>

#include "beatdown.h"
#include "downloader.h"
#include "game.h"
#include "kv_chat.h"
#include "kv_draw.h"
#include "kv_game.h"
#include "options.h"
#include "replay.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

using namespace console;

// ---- Flame cache command

static const char *const flame_cache_file = "data/flames.dat";
static const char *const loadflame_usage =
    "Usage: /loadflame 0|1 <flameid> <flameid> <flameid> <flameid> <flameid>";
// The choice /loadflame made, applied once the cache is at hand.
static int pending_flame_player = 0;
static int pending_flame_ids[5] = {0, 0, 0, 0, 0};
// Set while a /loadflame waits for the cache download: a cache that
// arrives for another reason must not strip the player's flames.
static bool flames_pending = false;

// Fills flame_cache from the file and sets flame_cache_size, where 0 also stands for "nothing
// loaded" and makes the next /loadflame read the file again. A count of zero or less is a failure:
// the size falls back to 0 and the user is told, so a caller only has to stop.
static bool read_flame_cache()
{
    const int n = load_cache_flame(flame_cache_file, flame_cache, FLAME_CACHE_RECORDS - 1);
    flame_cache_size = n > 0 ? n : 0;
    if (n <= 0) {
        console_print("Unable to load data/flames.dat. Please try again later.", 4);
        return false;
    }
    return true;
}

// Copies the noted choice onto the player, slot by slot. The ids are checked here as well, because
// a choice that had to wait for the download was noted before there was a cache to check it
// against. An id outside 1 .. flame_cache_size - 1 clears its slot.
static void apply_pending_flames()
{
    player_t *p = get_player(pending_flame_player);
    if (!p)
        return;
    for (int k = 0; k < 5; k++) {
        const int id = pending_flame_ids[k];
        if (id >= 1 && id < flame_cache_size)
            p->custom.flame_items[k] = flame_cache[id];
        else
            memset(&p->custom.flame_items[k], 0, sizeof p->custom.flame_items[k]);
    }
}

int api_loadflame(const char *args)
{
    // Ids that are not given stay 0 and so empty their slots: "0 12 7" puts flames 12 and 7 on
    // player 0 and clears the other three. A player other than 0 or 1, or no number at all, gets
    // the usage line.
    int player = -1, ids[5] = {0, 0, 0, 0, 0};
    const int n = args ? sscanf(args, "%i %i %i %i %i %i", &player, &ids[0], &ids[1], &ids[2],
                                &ids[3], &ids[4])
                       : 0;
    if (n < 1 || (player != 0 && player != 1)) {
        console_print(loadflame_usage, 4);
        return 1;
    }
    // The choice is taken before a stale cache is dropped, so the flames
    // asked for now are the ones the finished download applies.
    pending_flame_player = player;
    memcpy(pending_flame_ids, ids, sizeof ids);
    struct stat st;
    // A missing file and one older than 86400 seconds (a day) both lead to a download. Dropping
    // the old file also zeroes flame_cache_size; otherwise the records already in memory would
    // still pass for current ones.
    bool fetch = stat(flame_cache_file, &st) != 0;
    if (!fetch && time(nullptr) - st.st_mtime > 86400) {
        remove(flame_cache_file);
        flame_cache_size = 0;
        fetch = true;
    }
    // The result is 1 because no flames are on yet; api_load_flame_deferred finishes the job. The
    // flag is set before the download starts, so the arrival is sure to find it.
    if (fetch) {
        flames_pending = true;
        console_print("Downloading flames cache.", 4);
        downloader_fetch_flames();
        return 1;
    }
    // Read once: the cache stays loaded for the run.
    if (flame_cache_size == 0 && !read_flame_cache())
        return 1;
    // All five ids are checked before a slot is touched, so one bad id leaves the player's flames
    // as they were. With a flame_cache_size of 500, ids 0 to 499 pass.
    for (int id : ids) {
        // Ids run 1 .. count - 1: the count itself names no record read.
        if (id < 0 || id >= flame_cache_size) {
            console_print(loadflame_usage, 4);
            console_print(va("Flameid ranges from 1 to %i", flame_cache_size - 1), 4);
            return 1;
        }
    }
    apply_pending_flames();
    return 0;
}

void api_load_flame_deferred()
{
    flame_cache_size = 0; // the cache file is new
    if (!flames_pending)
        return;
    // Cleared before the read, so a file that cannot be read ends the request instead of leaving
    // it to some later arrival.
    flames_pending = false;
    if (read_flame_cache())
        apply_pending_flames();
}

namespace console
{

void api_set_cmd(const char *arg)
{
    api_set(arg, false);
}

void api_opener(const char *arg)
{
    if (!arg || !*skip_blanks(arg)) {
        chat("Usage: /opener 0|1");
        return;
    }
    // atoi gives 0 for text that is not a number, so such text selects player 0.
    int p = atoi(arg);
    if (p < 0 || p > 1) {
        chat("Usage: /opener 0|1");
        return;
    }
    const opener_t &o = get_player(p)->openers;
    if (!o.name[0]) {
        chat("Opener only available after first turn");
        return;
    }
    int wins = o.values[0], losses = o.values[1], draws = o.values[2];
    // The line grows with what is there: only the name while values[3] is zero, the three counts
    // as well when there is no word, and otherwise the text and the word too.
    if (!o.values[3]) {
        chat(va("%s", o.name));
    } else if (!o.word[0]) {
        chat(va("%s win: %i lose: %i draw: %i", o.name, wins, losses, draws));
    } else {
        chat(va("%s (%s by %s) win: %i lose: %i draw: %i", o.name, o.text, o.word, wins, losses,
                draws));
    }
}

void api_run_opener(const char *arg)
{
    char opener[256] = "";
    int player = -1;
    // The number of fields read tells a missing player from a bad one. With one field the selected
    // player is used, or player 0 when selected_player is negative; a given number other than 0 or
    // 1 is an error.
    int n = sscanf(arg, "%255s %i", opener, &player);
    if (n < 1 || !opener[0]) {
        chat("Usage: /runopener opener [0|1]");
        return;
    }
    gamestate_t *gs = get_gamestate();
    if (n < 2)
        player = gs->selected_player >= 0 ? gs->selected_player : 0;
    else if (player < 0 || player > 1) {
        chat("error: invalid playerid");
        return;
    }
    if (!players_accept_input(true, false)) {
        chat("error: command not available now");
        return;
    }
    mussle_run_opener(player, opener);
}

} // namespace console

void api_reset()
{
    // When neither offline() nor online() holds, the command does nothing.
    if (offline())
        hit_button_newgame();
    else if (online())
        send_line("reset\n");
}

// Lists the rules when there is no text, else changes one or shows it. Offline the target is
// cfg_game_rules, otherwise game_rules; online a change is only sent to the server, not made here.
// quiet suppresses just the offline read-back, not the list.
void api_set(const char *text, bool quiet)
{
    game_rules_t *target = offline() ? &cfg_game_rules : &game_rules;
    int form = get_gamestate()->game_type;
    if (!text || !*skip_blanks(text)) {
        set_chat_lines(44);
        for (int i = 0; i < NUM_SETTINGS_LOOKUP && settings[i].name; i++) {
            std::string next = get_game_rule(settings[i].name, form, &newgame_game_rules);
            std::string cur = get_game_rule(settings[i].name, form, target);
            if (next != cur)
                console_print(va("^02%s: %s -> %s", settings[i].name, next.c_str(), cur.c_str()),
                              4);
            else
                console_print(va("%s: %s", settings[i].name, cur.c_str()), 4);
        }
        return;
    }
    char keyword[256] = "", value[256] = "";
    // The value is the rest of the line, blanks included. A keyword alone leaves it empty and
    // changes nothing, so "tf" by itself just shows the rule when offline.
    sscanf(text, "%255s %255[^\n]", keyword, value);
    if (keyword[0] && value[0]) {
        if (online()) {
            send_line(va("set %s %s\n", keyword, value));
        } else {
            // "curtf" reaches the tf in game_rules instead of the one in cfg_game_rules. Keyword
            // and target are switched together, so the read-back below shows the value that was
            // just set.
            if (!strcmp(keyword, "curtf")) {
                n_strncpyz(keyword, "tf", sizeof keyword);
                target = &game_rules;
            }
            set_gr(keyword, value, target);
        }
    }
    if (offline() && !quiet) {
        // Still "curtf" here only when no value was given; after a change the keyword already
        // reads "tf".
        if (!strcmp(keyword, "curtf")) {
            n_strncpyz(keyword, "tf", sizeof keyword);
            target = &game_rules;
        }
        chat(get_game_rule(keyword, form, target));
    }
}

void api_load_mod(const char *name)
{
    // Offline the folder is kept, but the server gets only the part after the last slash:
    // "classic/judo" is stored as "classic/judo.kvm" and sent as "judo.kvm".
    char n[256];
    if (strstr(name, ".kvm"))
        n_strncpyz(n, name, sizeof n);
    else
        snprintf(n, sizeof n, "%s.kvm", name);
    // A world name becomes a path under data/mod/.
    if (!path_is_safe(n, false)) {
        chat(va("Unable to load mod %s", n));
        return;
    }
    if (offline()) {
        n_strncpyz(cfg_game_rules.mod, n, sizeof cfg_game_rules.mod);
        clear_preset_gamerules();
        hit_button_newgame();
    } else if (online()) {
        const char *slash = strrchr(n, '/');
        send_line(va("set mod %s\n", slash ? slash + 1 : n));
    }
}

void api_load_replay(const char *name)
{
    if (!path_is_safe(name, false)) {
        chat(va("Unable to open replay/%s", name));
        return;
    }
    // The cache loader puts "replay/" in front itself.
    load_replay_cache(name, options[OPT_REPLAYCACHE].value == 2,
                      strchr(name, '/') != nullptr, false);
}

// A name typed with its extension keeps it as typed and gets no second one.
static int replay_stem_length(const char *name)
{
    // The extension counts in any letter case: "fight.RPL" gives 5. A bare ".rpl" gives 4, since
    // nothing would be left of the name without it.
    const int len = (int)strlen(name);
    return len > 4 && strcasecmp(name + len - 4, ".rpl") == 0 ? len - 4 : len;
}

void my_replay_path(const char *name, char *path, int size)
{
    const int stem = replay_stem_length(name);
    if (stem < (int)strlen(name))
        snprintf(path, (size_t)size, "replay/my replays/%s", name);
    else
        snprintf(path, (size_t)size, "replay/my replays/%s.rpl", name);
}

void api_save_replay(const char *name)
{
    char path[512];
    if (!path_is_safe(name, false)) {
        chat("unable to save replay");
        return;
    }
    my_replay_path(name, path, sizeof path);
    mkdir_ifneeded(path);
    gamestate_t *gs = get_gamestate();
    if (!strstr(name, "--localreplaytempfile"))
        snprintf(gs->fight_name, sizeof gs->fight_name, "%.*s", replay_stem_length(name), name);
    bool room_names = false;
    // With replay_mode and game_type both 0, the names go into the state before it is saved: the
    // account's nick for the author and player 0, players_names for the others. With another game
    // type room_names is passed as true instead, and any other replay_mode leaves the names as
    // they are.
    if (gs->replay_mode == 0) {
        if (gs->game_type == 0) {
            n_strncpyz(gs->author, get_master_nick(), sizeof gs->author);
            n_strncpyz(get_player(0)->name, get_master_nick(), sizeof get_player(0)->name);
            for (int i = 1; i < get_worldstate()->num_players && i < MAX_FIGHTERS; i++)
                n_strncpyz(get_player(i)->name, players_names[i], sizeof get_player(i)->name);
        } else {
            room_names = true;
        }
    }
    if (save_replay(path, room_names) == 0)
        chat(va("saved %s", path));
    else
        chat("unable to save replay");
}
