/*
 * Keeps the typed-line history, the text an input method is composing, and a set of UTF-16 line
 * buffers. Typed lines and lines read from history.log both enter the queue through push_history,
 * which cuts secret commands down to the command word; save_history writes the queue back out. The
 * composition is a single static record that texteditevent_update fills and texteditevent_clear
 * empties.
 */
#include "textinput.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <SDL.h>

#include "kv_malloc.h"
#include "save_file.h"
#include "string_util.h"
#include "unicode.h"

kv_queue history_queue;

static texteditevent_t texteditevent;

// Commands whose arguments are secrets (the account password, a room
// password). history.log is plain text and the console lists it, so only
// the command word of such a line is kept.
static const char *const secret_commands[] = {"login", "lo", "pass", "pa", "passwd"};

static bool drop_secret(const char *line, char *out, int size)
{
    if (line[0] != '/')
        return false;
    const char *word = line + 1;
    while (*word == ' ' || *word == '\t')
        word++;
    size_t len = 0;
    while (word[len] && word[len] != ' ' && word[len] != '\t')
        len++;
    // The length test makes this a whole-word match, so "/loginx a" is kept as typed. "/ Login a
    // b" becomes "/Login": blanks after the slash go, the typed case stays.
    for (const char *cmd : secret_commands) {
        // Any case: a server may take the word in another case.
        if (strlen(cmd) == len && strncasecmp(word, cmd, len) == 0) {
            snprintf(out, size, "/%.*s", (int)len, word);
            return true;
        }
    }
    return false;
}

void push_history(const char *line)
{
    if (!line || !line[0])
        return;
    char kept[KV_QUEUE_LINE];
    if (drop_secret(line, kept, sizeof kept))
        line = kept;
    history_queue.force_push(line);
}

void peek_history_fifo(char *buf, int size, int n)
{
    history_queue.peek_fifo(buf, size, n);
}

void peek_history_lifo(char *buf, int size, int n)
{
    history_queue.peek_lifo(buf, size, n);
}

int load_history()
{
    FILE *f = fopen("history.log", "r");
    if (!f) {
        fprintf(stderr, "failed to open history.log\n");
        return 1;
    }
    // Pieces of at most 255 bytes: a longer line comes back as several.
    char piece[KV_QUEUE_LINE];
    while (fgets(piece, sizeof piece, f)) {
        // fgets keeps the line feed, which strip removes; a line of blanks becomes empty and is
        // skipped.
        char *line = strip(convertRTL(piece));
        if (line[0])
            push_history(line);
    }
    fclose(f);
    return 0;
}

int save_history()
{
    SaveFile save;
    if (!save.open("history.log"))
        return 1;
    char line[KV_QUEUE_LINE];
    for (int n = 0; n < KV_QUEUE_SLOTS; n++) {
        peek_history_lifo(line, sizeof line, n);
        // An empty line counts as the end of the history; nothing after it is written.
        if (!line[0])
            break;
        fprintf(save.fp(), "%s\n", convertRTL(line));
    }
    // A full disk must not pass for a saved history, nor cost the old one.
    return save.commit() ? 0 : 1;
}

texteditevent_t *texteditevent_get()
{
    return &texteditevent;
}

void texteditevent_update(uint32_t timestamp, uint32_t window, const char *text, int cursor)
{
    texteditevent.timestamp = timestamp;
    texteditevent.window = window;
    // n_strncpyz copies nothing from a null src, which would leave the previous composition
    // standing, so null is turned into an empty string.
    n_strncpyz(texteditevent.text, text ? text : "", sizeof texteditevent.text);
    texteditevent.start = cursor;
}

void texteditevent_save_start(int cursor)
{
    // A composition cursor of 0 counts as unset: start 3 saves 3, start 0 with cursor 7 saves 7.
    texteditevent.saved_start = texteditevent.start != 0 ? texteditevent.start : cursor;
}

void texteditevent_clear()
{
    texteditevent.text[0] = 0;
    texteditevent.start = 0;
    // SDL sends no more text events until text input is started again. saved_start and editing
    // keep their values.
    SDL_StopTextInput();
}

int texteditevent_length()
{
    // Counts UTF-8 bytes, not characters: a single two-byte letter gives 2.
    return (int)strlen(texteditevent.text);
}

void texteditevent_set_edit(bool flag)
{
    texteditevent.editing = flag;
}

bool texteditevent_get_edit()
{
    return texteditevent.editing;
}

#define TEXTINPUT_CATEGORY 21

TextInput::TextInput(int count) : lines(nullptr), line_count(count > 0 ? count : 0), active(false)
{
    if (line_count == 0)
        return;
    lines = new unsigned short *[line_count];
    for (int i = 0; i < line_count; i++) {
        size_t bytes = TEXTINPUT_LINE_UNITS * sizeof(unsigned short);
        lines[i] = (unsigned short *)kv_malloc(bytes, TEXTINPUT_CATEGORY);
        // A row whose allocation failed stays null, so each use has to test it, as clear does.
        if (lines[i])
            memset(lines[i], 0, bytes);
    }
}

TextInput::~TextInput()
{
    for (int i = 0; i < line_count; i++)
        kv_free(lines[i], TEXTINPUT_CATEGORY);
    delete[] lines;
}

void TextInput::clear()
{
    active = false;
    for (int i = 0; i < line_count; i++)
        if (lines[i])
            memset(lines[i], 0, TEXTINPUT_LINE_UNITS * sizeof(unsigned short));
}
