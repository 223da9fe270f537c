// The console's view, sound, language and option commands, and quit.
#include "kv_console.h"
#include "kv_console_commands.h"
#include "kv_console_online.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dirfiles.h"
#include "font.h"
#include "gui/truetypefont.h"
#include "kv_draw.h"
#include "kv_localize.h"
#include "music.h"
#include "options.h"
#include "render.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

using namespace console;

namespace console
{

// Takes "width height" and only records the wish: the size goes into w_deferred and h_deferred and
// update_deferred is raised, so nothing is resized inside the command itself.
void api_resolution(const char *arg)
{
    // In fullscreen the command ends without a message and leaves a size recorded earlier
    // untouched.
    if (options[OPT_FULLSCREEN].value)
        return;
    int w = 0, h = 0;
    // Both numbers must be read, so "1024" alone is refused with the same message as a small size.
    // The limits are inclusive: "768 480" passes, "1024 479" does not.
    if (sscanf(arg, "%i %i", &w, &h) < 2 || w < 768 || h < 480) {
        chat("Resolution is too small");
        return;
    }
    printf("api_resolution %dx%d\n", w, h);
    fflush(stdout);
    // These three belong together: raising the flag without both sizes would announce a stale
    // pair.
    w_deferred = w;
    h_deferred = h;
    update_deferred = 1;
}

// With no argument the state is reported and nothing changes. Otherwise the number is stored as
// typed, not folded to 0 or 1; a later report calls every non-zero value "on", so a stored 2 reads
// as on.
void display_switch(const char *arg, int option)
{
    if (!arg) {
        chat(va("%s is %s", options[option].name, options[option].value ? "on" : "off"));
        return;
    }
    options[option].value = atoi(arg);
}

// Unlike display_switch, a missing argument here switches the option off instead of reporting it.
// The message is chosen from the stored value, so it follows what was really set.
void api_smartcam(const char *arg)
{
    options[OPT_SMARTCAM].value = arg ? atoi(arg) : 0;
    chat(options[OPT_SMARTCAM].value ? "smart camera toggled on." : "smart camera toggled off.");
}

// Moves the selection to another player; a missing argument means player 0.
void api_zoomplayer(const char *arg)
{
    int p = arg ? atoi(arg) : 0;
    // Player numbers start at 0, so with two players "2" is refused. The refusal is silent and
    // keeps the old selection.
    if (p < 0 || p >= get_worldstate()->num_players)
        return;
    gamestate_t *gs = get_gamestate();
    gs->selected_player = p;
    // The body index was chosen on the player selected before, so it starts again at 0 for the new
    // one.
    gs->selected_body = 0;
}

// Support is tested before the argument is read, so where the effect is not supported even a plain
// question about its state gets the failure message. Otherwise only the listed words change the
// option; any other text, or none, prints the usage and the current state.
void api_set_dof(const char *arg)
{
    if (!dof_supported()) {
        chat("Failed to enable depth of field");
        return;
    }
    // A missing argument becomes an empty text, which strcmp can take and which ends in the usage
    // branch.
    const char *a = arg ? arg : "";
    if (!strcmp(a, "on") || !strcmp(a, "enable") || !strcmp(a, "1")) {
        options[OPT_DEPTHOFFIELD].value = 1;
        chat("Depth of field toggled on");
    } else if (!strcmp(a, "off") || !strcmp(a, "disable") || !strcmp(a, "0")) {
        options[OPT_DEPTHOFFIELD].value = 0;
        chat("Depth of field toggled off");
    } else {
        chat("/depthoffield <on|off>");
        chat(options[OPT_DEPTHOFFIELD].value ? "Depth of field: on" : "Depth of field: off");
    }
}

void api_frameskip(const char *) {}

// Compares whole words, with case, and does no prefix matching: "pau" is neither "pause" nor "pa".
// That lets "st" mean stop and "sta" mean start whatever the order of the branches. A null
// short_form leaves the full word as the one match.
bool word_is(const char *w, const char *full, const char *short_form)
{
    return !strcmp(w, full) || (short_form && !strcmp(w, short_form));
}

// Asks for the track name at the moment of the call, so callers change the track first and call
// this afterwards.
void playing()
{
    chat(va("Playing: %s", get_track_name()));
}

// The first word picks the branch and the second is its operand. Branches test w[1][0] instead of
// a word count, so they rely on read_words leaving unused words empty.
void api_music(const char *arg)
{
    if (!arg) {
        chat("Usage: /music help - show music options");
        return;
    }
    char w[8][256];
    read_words(arg, w, 8);
    const char *c = w[0];
    if (word_is(c, "pause", "pa")) {
        pause_music();
        chat("Music paused");
    } else if (word_is(c, "resume", "re")) {
        resume_music();
        chat("Music resumed");
    } else if (word_is(c, "next", "ne")) {
        play_next_track();
        playing();
    } else if (word_is(c, "prev", "pr")) {
        play_prev_track();
        playing();
    } else if (word_is(c, "stop", "st")) {
        chat("Music stopped");
        stop_music();
    } else if (word_is(c, "start", "sta")) {
        play_next_track();
        // "play" without a name fails this test, matches no later branch and ends at the usage
        // line.
        playing();
    } else if (word_is(c, "play", "pl") && w[1][0]) {
        int r;
        // A name holding ".ogg" is one track and must pass the path check; any other is taken as a
        // user name. So "custom/kavo/track1.ogg" goes to play_track and "kavo" to play_user.
        if (strstr(w[1], ".ogg"))
            r = path_is_safe(w[1], false) ? play_track(w[1]) : 3;
        else
            r = play_user(w[1]);
        // Both players answer with the same codes: 0 is playing, 1 no custom tracks, 2 sounds
        // disabled. Any other value, including the 3 set above for a refused path, gives the
        // general error.
        if (r == 0) {
            playing();
        } else if (r == 1) {
            chat(va("%s doesn't have any custom tracks", w[1]));
            chat(va("/download %s - to download his music files", w[1]));
        } else if (r == 2) {
            chat("Unable to play music, sounds are disabled");
        } else {
            chat("Error loading music");
        }
    } else if (!strcmp(c, "playtrack")) {
        // "playtrack" and "playuser" start music as "play" does but write nothing to the chat,
        // whatever the result.
        if (path_is_safe(w[1], false))
            play_track(w[1]);
    } else if (!strcmp(c, "playuser")) {
        play_user(w[1]);
    } else if (word_is(c, "volume", "v")) {
        // Without a number the volume is only shown. The line below reads it back from the music
        // code, so it reports the volume in force and not the typed text.
        if (w[1][0])
            set_music_volume(atoi(w[1]));
        chat(va("Volume: %i", get_music_volume()));
    } else if (word_is(c, "queue", "q")) {
        chat("=== Music queued ===");
        chat(va("Playing from %s", get_music_username()));
        int n = get_num_tracks();
        if (n < 1)
            chat("empty");
        // The current track is marked '*' and the others '#': with track 1 current out of three,
        // the marks run #, *, #.
        for (int i = 0; i < n; i++)
            chat(va("^10%c^08%i %s", i == get_current_track() ? '*' : '#', i, get_track_queue(i)));
    } else if (word_is(c, "list", "l")) {
        if (!w[1][0])
            chat("Usage: /music list username");
        else
            api_dir_list(va("%s ogg", w[1]));
    } else if (!strcmp(c, "normal")) {
        // The mode numbers do not follow the order of these branches: normal is 0, random 1 and
        // repeat 2.
        set_playlist_type(0);
        chat("Playlist: normal");
    } else if (!strcmp(c, "repeat")) {
        set_playlist_type(2);
        chat("Playlist: repeat");
    } else if (!strcmp(c, "random")) {
        set_playlist_type(1);
        chat("Playlist: random");
    } else if (!strcmp(c, "status")) {
        chat(va("Playing: %s [%i/%i] [%i/%i] %s", get_track_name(), get_music_volume(),
                get_max_volume(), get_current_track(), get_num_tracks(), get_playlist_type()));
    } else if (word_is(c, "help", "h")) {
        static const char *lines[] = {
            "/music status - info about current playlist/track",
            "/music queue - list tracks in queue",
            "/music list username - list custom/username tracks",
            "/music normal|repeat|random - control what track is played next",
            "/music play custom/kavo/track1.ogg - play a specific track",
            "/music play kavo - play all tracks from custom/kavo",
            "/music volume [0-128] - set music volume",
            "/music start|stop|pause|resume|next|prev",
        };
        for (const char *l : lines)
            chat(l);
    } else {
        chat("Usage: /music help - show music commands");
    }
}

// Picks the font slot that belongs to the locale's font type: type 1 gives slot 4, type 2 slot 6,
// type 3 slot 8, and any other type, or no localization, slot 2. Without KV_FONTS the slot number
// itself is returned.
int width_font_id()
{
    int slot = 2;
    int type = localization ? localization->getFontType() : 0;
    if (type == 3)
        slot = 8;
    else if (type == 2)
        slot = 6;
    else if (type == 1)
        slot = 4;
    return KV_FONTS ? KV_FONTS->slot[slot] : slot;
}

// OPT_LANGUAGE is kept in step with the outcome: 1 after a language file was opened, 0 after a
// failure or "default". The localization object may be absent, so each branch tests it before use.
void api_language(const char *arg)
{
    char w[8][256];
    int n = read_words(arg, w, 8);
    const char *c = w[0];
    if (n < 1) {
        chat("Usage: /language help - show commands");
    } else if (!strcmp(c, "help")) {
        chat("/language use <language>");
        chat("/language default - use english");
        chat("/language check - show missing localization");
        chat("/language list - show available language");
        chat("/language info - show localization info");
        chat("/language length - show width of texts");
    } else if (!strcmp(c, "use") && w[1][0]) {
        // The language name becomes one file of data/language/.
        int failed = 1;
        // failed starts at 1, so a missing localization object or a refused name takes the same
        // path as a file that does not open.
        if (localization && path_is_safe(w[1], true)) {
            // The reset comes first, so the new file is read over the default texts and not over
            // those of the previous language.
            localization->defaultLocale();
            failed = localization->open(va("data/language/%s.txt", w[1]));
        }
        if (failed) {
            chat("Language file not found");
            options[OPT_LANGUAGE].value = 0;
        } else {
            chat(va("Language file: %s", localization->getFilename()));
            options[OPT_LANGUAGE].value = 1;
        }
    } else if (!strcmp(c, "default")) {
        if (localization)
            localization->defaultLocale();
        chat("Language set to default");
        options[OPT_LANGUAGE].value = 0;
    } else if (!strcmp(c, "check")) {
        // With no file name the default texts are in use, and the comparison below would list
        // every entry.
        if (!localization || !localization->getFilename()[0]) {
            chat("Current language is English");
            return;
        }
        int listed = 0;
        for (int i = 0; i < LOCALIZE_TEXTS; i++) {
            // An entry counts as missing when its text equals the default at the same index, so a
            // translation that is spelled like the English is listed too.
            if (localize[i].text == default_local[i].text) {
                chat(va("%s %s", localize[i].key.c_str(), localize[i].text.c_str()));
                listed++;
            }
        }
        if (!listed)
            chat("All text localized");
    } else if (!strcmp(c, "list")) {
        refresh_locales_list();
        kv_vector<char *> *files = get_dir_files(6);
        if (!files || files->size() == 0) {
            chat("No language files available");
            return;
        }
        chat("Available language files:");
        for (int i = 0; i < files->size(); i++)
            chat((*files)[i]);
    } else if (!strcmp(c, "info")) {
        if (localization && localization->getFilename()[0])
            chat(va("Language file: %s", localization->getFilename()));
        else
            chat("Language: English");
        int type = localization ? localization->getFontType() : 0;
        chat(type == 3   ? "Font: chinese.ttf"
             : type == 2 ? "Font: kanji.ttf"
             : type == 1 ? "Font: locale.ttf"
                         : "Font: kavoslam.ttf");
    } else if (!strcmp(c, "width")) {
        // Both columns are measured with this one font, the one for the current locale, so a
        // difference in width comes from the texts alone.
        TrueTypeFont font(width_font_id());
        // A known key prints its own row, any other text is measured as typed, and no text prints
        // every row.
        if (w[1][0] && localization && localization->getLocalize(w[1])) {
            const localize_t *row = localization->getLocalize(w[1]);
            chat("Key DefaultWidth LocaleWidth");
            chat(va("%s %i %i", row->key.c_str(), font.getWidth(default_local[row->id].text),
                    font.getWidth(row->text)));
        } else if (w[1][0]) {
            // The text is taken from the raw argument behind the first word, because the split
            // words would lose its blanks: "width Hello  world" measures "Hello  world" with both
            // blanks.
            const char *rest = skip_blanks(skip_blanks(arg) + strlen(w[0]));
            chat(va("Width %i: %s", font.getWidth(rest), rest));
        } else {
            chat("Key DefaultWidth LocaleWidth");
            for (int i = 0; i < LOCALIZE_TEXTS; i++)
                chat(va("%s %i %i", localize[i].key.c_str(), font.getWidth(default_local[i].text),
                        font.getWidth(localize[i].text)));
        }
    } else {
        chat("Usage: /language help - show commands");
    }
}

// A crash on request is no feature a player, a script or a server needs.
void api_invokecrash(const char *) {}

} // namespace console

// The count from sscanf picks the action: a name and a number set the option, a name alone shows
// it, and empty text does neither. "name abc" counts as a name alone, since abc is no number.
void api_option(const char *text)
{
    char name[256] = "";
    int value = 0;
    int n = sscanf(text ? text : "", "%255s %i", name, &value);
    if (n >= 2) {
        // A result other than 1 or 2 gives no message here.
        int r = set_kv_option(name, value);
        if (r == 1)
            chat("Invalid option");
        else if (r == 2)
            chat("This option must be set from the option menu");
        return;
    }
    if (n == 1) {
        for (int i = 0; i < NUM_OPTIONS; i++) {
            // Table entries may have no name; the null test must come before strcmp.
            if (options[i].name && !strcmp(options[i].name, name)) {
                chat(va("%s %i", name, options[i].value));
                return;
            }
        }
        chat("Invalid option");
    }
}

// Only clears the run flag and returns. Nothing is shut down here, so the caller carries on after
// this command.
void api_quit()
{
    run = 0;
}
