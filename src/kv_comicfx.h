// Comic effects: words and pictures at the points of hits.
#pragma once

// Empties the ring of comic-text effects.
void clear_comicfx();

// A sound of the match was just played: places its comic-text effect at
// the player's most affected limb (when comic effects are on and the word
// exists) and stores it with the replay frame.
void add_comicfx_event_pain(int sound, int player, int frame, float value);
void add_comicfx_event_hit(int sound, int player, int frame, float value);
void add_comicfx_event_impact(int sound, int player, int frame, float value);
void add_comicfx_event_head(int sound, int player, int frame, float value);
void add_comicfx_event_decap(int sound, int frame);
void add_comicfx_event_dismember(int sound, int frame);
// Shows the comic effects stored with a replay frame again.
void push_comicfx_cache(int frame);

// One live comic effect. time is the frame tick it was written at (0 in
// an empty entry); the drawing and the gates use the settings of the
// other player of player.
struct comicfx_t {
    int id; // row of comicfx_all
    float position[3];
    char word[32];
    int time;
    int player;
    int part; // body part 0..20, 21 + joint; -1 in an empty entry
    int frame;
};
enum { COMICFX_RING = 16 };
extern comicfx_t comicfxs[COMICFX_RING];
// The next entry to write.
extern int comicfxs_idx;
// The player whose settings show an effect recorded for player.
int comicfx_other(int player);

// One row of the comic-effect table: the row id equals the id of the match
// sound of the same index.
struct comicfx_row_t {
    int id;
    int group;         // 0..7 words, 8 "gag", 9 "ploorge", 10 word-less sounds
    const char *name;  // the word, or the sound's file name
    int comic;         // 1: a drawn word
    int group_default; // 1: its texture stands for its whole group
};
enum { COMICFX_ROWS = 67, COMICFX_GROUPS = 11 };
extern const comicfx_row_t comicfx_all[COMICFX_ROWS];
