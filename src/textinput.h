// State around typed text: the history of committed chat lines (kept in
// history.log), the input-method composition, and the text-entry buffer.
#pragma once

#include <cstdint>

#include "kv_queue.h"
#include "noncopyable.h"

// Typed-line history, newest last; empty at program start.
extern kv_queue history_queue;

void push_history(const char *line);
void peek_history_fifo(char *buf, int size, int n);
void peek_history_lifo(char *buf, int size, int n);
int load_history();
int save_history();

// What an input method is composing, as SDL reports it.
struct texteditevent_t {
    uint32_t timestamp;
    uint32_t window;
    char text[64]; // UTF-8, at most 63 bytes
    int start;     // the cursor inside the composition
    int saved_start;
    int inserted; // owned by the text fields (their caret)
    bool editing;
};

texteditevent_t *texteditevent_get();
void texteditevent_update(uint32_t timestamp, uint32_t window, const char *text, int cursor);
void texteditevent_save_start(int cursor);
void texteditevent_clear();
int texteditevent_length();
void texteditevent_set_edit(bool flag);
bool texteditevent_get_edit();

#define TEXTINPUT_LINE_UNITS 257

// Fixed UTF-16 line buffers made at start-up. Nothing activates them.
class TextInput : private NonCopyable
{
  public:
    explicit TextInput(int count);
    ~TextInput();

    void clear();
    bool isActive() const { return active; }

  private:
    unsigned short **lines;
    int line_count;
    bool active;
};
