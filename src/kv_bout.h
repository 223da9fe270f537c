// The people of a game-server room and their standing: the rank record
// that the queue rows, the spectator rows and the player statistics carry,
// the room's queue, belts and ranks by Qi, achievement marks and country
// codes.
#pragma once

#include <cstdint>

struct rank_t {
    int32_t net_id; // -1 ends a list
    int32_t qi;
    int32_t value1;
    int32_t value2;
    int32_t rank; // below 1: unranked
    int32_t streak;
    int32_t value3;
    int32_t value4;
    int32_t achievements;
    int32_t value5;
    char name[256];
    char achievement_mark[8];
    float rating;
    char country_code[4];
    int32_t country_index;
    char tag[32];
    int32_t flags;
    char streak_text[33];
    char title[32];
    int32_t ranking;
    int32_t season_wins;
    int32_t season_losses;
    int32_t kc_gained;
    int32_t qi_gained;
    int32_t bpxp_gained;
};

struct bout_t;

// ---- Queue

// A BOUT payload into r (text fields cut to their buffers; the country
// looked up by its first three characters). Returns the scan count.
int parse_bout_str(const char *payload, rank_t *r);
// A SPECINFO payload into r (the country looked up by two characters).
int parse_specinfo_str(const char *payload, rank_t *r);
// One word of at most 32 characters into the streak text.
void parse_matchmake_streak_str(const char *payload, rank_t *r);
// One BOUT row into the list under construction (row 0 starts it, a row
// with net id -1 commits it). Rows outside 0..31 are ignored.
void set_bout(int row, const rank_t *r);
void set_matchmake_streak(int row, const rank_t *r);
// The own queue place from the committed list: -1 in row 0, k - 1 in row
// k, unchanged when not listed.
void update_bout_number();
int get_bout_queue_number();
// Whether the own net id is one of the fighter rows.
bool is_bout_fighter();
// Index of the room's fighter row that is the local client, -1 when none.
int get_bout_player();
// A queue row's caption: "%s BELT, RANK %i" or "%s BELT, UNRANKED".
void make_bout_caption(const rank_t *r, char *out, int size);

// ---- Belts and marks

#define NUM_BELTS 21
// The belt's name for a Qi total; "" below 0.
const char *get_rank_name(int qi);
// The same name, with the belt's colour in rgba; below 0 "White" in
// colour 8.
const char *get_rank_color(int qi, float *rgba);
// Qi still missing to the next belt; 0 at the top and below 0.
int get_levels_to_next_rank(int qi);
// The Qi threshold of belt id (0 for an id outside the table).
int get_belt_level(int id);
// The belt index for a Qi value (20 below 0).
int get_belt_id(int qi);
int get_achievement_id(int mask);
// The mark character of the highest achievement in mask, a blank for none.
void get_achievement_str(int mask, int size, char *out);
// count asterisks for 0..15, "MANY" from 16.
const char *get_streak_line(int count);

// ---- Countries

#define NUM_COUNTRIES 308
// The code's row (comparing `width` characters), -1 when none.
int get_country_index(const char *code, int width);
const char *get_country_code(int index);

// Reads blank-separated words by kinds ('i': an integer as "%i" reads it,
// 's': a word cut to sizes[k] - 1 characters) into dst, stopping at the end
// of the line or the first field that does not read. *rest (when given)
// is the text after the last word read. Returns the fields read.
int scan_fields(const char *text, const char *kinds, void *const *dst, const int *sizes,
                const char **rest);
