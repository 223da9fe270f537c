// Settings files and the settings rows that fill them.
//
// A settings file holds one setting a line: a key, a blank and the value in
// double quotes. Config keeps one file's keys in the order they were read
// or set. The settings rows (setups) tie each key of the user settings to
// the option it stands for, with the conversion in both directions.
#pragma once

#include "noncopyable.h"

#define CONFIG_FIELD 128 // key and value keep at most 127 characters
#define CONFIG_PATH 256

class Config : private NonCopyable
{
  public:
    Config();
    ~Config();

    // Remembers path (even when it cannot be opened) and sets every key the
    // file holds; keys already stored and absent from the file stay.
    // 0 when read; 1 after "unable to open %s" on standard error.
    int open(const char *path);
    // Changes an existing key's value in place or appends the key. Returns 0.
    int setKey(const char *key, const char *value);
    // 0 with the value in buf (size bytes, terminator included) when the key
    // has a non-empty value; 1 otherwise, buf untouched.
    int getKey(const char *key, char *buf, int size);
    // Writes the header line and every key to path; the remembered path
    // stays. 0 when written; 1 after a message on standard error.
    int saveAs(const char *path);
    // saveAs with the path of the last open.
    int save();

  private:
    struct entry {
        char key[CONFIG_FIELD];
        char value[CONFIG_FIELD];
        entry *next;
    };
    entry *find(const char *key);

    char *path;
    entry *head;
    entry *tail;
};

// One settings row. kind is the control the options window shows:
// 0 special, 1 check box, 2 text or number field, 3 slider 0..128.
struct setup_t {
    int id;
    const char *key;
    const char *label;
    int kind;
    const char *desc;
    const char *desc2;
};

#define NUM_SETUPS 65
#define NUM_GAMERULE_ROWS 27

// Rows 0..64 and an end row {65, nullptr}.
extern const setup_t setups[NUM_SETUPS + 1];
// The configured match rules kept with the settings while the option
// rememberrules is on: rows 0..26 and an end row.
extern const setup_t gamerules[NUM_GAMERULE_ROWS + 1];
// The shop settings file's one row ("newshopitem") and an end row.
extern const setup_t rorazuzu_setups[2];

// The user settings and the shop settings, made at start-up.
extern Config *config;
extern Config *rorazuzu_config;

// Graphics settings changed by the settings rows since the settings were
// loaded; non-zero means the window and graphics must be rebuilt.
extern int req_reloadGrapicsEngine;

// The text of settings row id into buf (size bytes); 0, or 1 with buf
// empty for an id outside the rows.
int get_setup_value(int id, char *buf, int size);
// Applies text to settings row id; ids outside the rows do nothing.
void set_setup_value(int id, const char *text, bool from_file);

// Applies text to game-rule row id of the configured rules
// (cfg_game_rules), without looking at the rule locks; ids outside the rows
// and the row rpg do nothing.
void set_gamerule_value(int id, const char *text, bool from_file);

// Fills the font slots for the highdpi option (rows 10..19 when on, else
// 0..9); with apply also asks for the window to be rebuilt at the current
// width and height. Returns the last slot's row.
int set_highdpi_mode(bool apply);

// Applies the settings held in config to the options and sound categories.
void load_configuration();
// Puts the current settings into config and writes it to path; the result
// of Config::saveAs.
int save_configuration(const char *path);

// The user settings at start-up: custom.cfg in the save-games folder, else
// custom.cfg, else default.cfg in the working folder, into config (made
// when missing). When none opens, default.cfg is written from the current
// values. 0 when one opened, 1 when none did.
int open_user_configuration();
// Writes the settings as file (custom.cfg, temp.cfg) into the save-games
// folder while the option personal is on, falling back to the working
// folder when that fails; into the working folder otherwise.
int save_user_configuration(const char *file);
// The shop settings file, into rorazuzu_config (made when missing); created
// with newshopitem when it cannot be opened. 0 when it opened.
int open_shop_configuration();
// Stores newshopitem and writes the shop settings file.
int save_shop_configuration();
