#include "kv_comicfx.h"

// The effects arrive with the item effects; until then the ring is empty
// and no sound places a word.
void clear_comicfx() {}

void add_comicfx_event_pain(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_hit(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_impact(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_head(int sound, int player, int frame, float value)
{
    (void)sound;
    (void)player;
    (void)frame;
    (void)value;
}

void add_comicfx_event_decap(int sound, int frame)
{
    (void)sound;
    (void)frame;
}

void add_comicfx_event_dismember(int sound, int frame)
{
    (void)sound;
    (void)frame;
}

void push_comicfx_cache(int frame)
{
    (void)frame;
}

const comicfx_row_t comicfx_all[COMICFX_ROWS] = {
    {0, 0, "hup", 1, 1},
    {1, 0, "eh-ha", 1, 0},
    {2, 0, "blergh", 1, 0},
    {3, 0, "argh", 1, 0},
    {4, 1, "ah-hut", 1, 1},
    {5, 1, "booarh", 1, 0},
    {6, 1, "howl", 1, 0},
    {7, 1, "er-ogrh", 1, 0},
    {8, 2, "therk", 1, 1},
    {9, 3, "bersh", 1, 1},
    {10, 4, "durge", 1, 1},
    {11, 2, "thomp", 1, 0},
    {12, 2, "thwack", 1, 0},
    {13, 3, "dook", 1, 0},
    {14, 4, "bam", 1, 0},
    {15, 5, "dud", 1, 1},
    {16, 6, "turt", 1, 1},
    {17, 6, "thud", 1, 0},
    {18, 6, "froosh", 1, 1},
    {19, 6, "flap", 1, 0},
    {20, 6, "thoom", 1, 0},
    {21, 6, "fhoom", 1, 0},
    {22, 7, "sploorge", 1, 1},
    {23, 7, "quelch", 1, 0},
    {24, 7, "bewl", 1, 0},
    {25, 7, "chew", 1, 0},
    {26, 7, "chomp", 1, 0},
    {27, 10, "body_swoosh_hand.wav", 0, 0},
    {28, 10, "body_swoosh_feet.wav", 0, 0},
    {29, 10, "body_swoosh.wav", 0, 0},
    {30, 10, "footstep.wav", 0, 0},
    {31, 10, "menu_click.wav", 0, 0},
    {32, 10, "select_player.wav", 0, 0},
    {33, 10, "joint_hold.wav", 0, 0},
    {34, 10, "joint_over.wav", 0, 0},
    {35, 10, "joint_change.wav", 0, 0},
    {36, 10, "fight_alert.wav", 0, 0},
    {37, 10, "win.wav", 0, 0},
    {38, 10, "dq.wav", 0, 0},
    {39, 10, "draw.wav", 0, 0},
    {40, 10, "splash0.wav", 0, 0},
    {41, 10, "splash1.wav", 0, 0},
    {42, 10, "splash2.wav", 0, 0},
    {43, 10, "splash3.wav", 0, 0},
    {44, 10, "splash4.wav", 0, 0},
    {45, 10, "splash5.wav", 0, 0},
    {46, 10, "splash6.wav", 0, 0},
    {47, 10, "splash7.wav", 0, 0},
    {48, 10, "splash8.wav", 0, 0},
    {49, 10, "slowdown.wav", 0, 0},
    {50, 10, "grading.wav", 0, 0},
    {51, 10, "ready.wav", 0, 0},
    {52, 10, "kiai.wav", 0, 0},
    {53, 10, "shout.wav", 0, 0},
    {54, 10, "freeze_enter.wav", 0, 0},
    {55, 10, "freeze_exit.wav", 0, 0},
    {56, 10, "grip.wav", 0, 0},
    {57, 8, "gag", 1, 1},
    {58, 10, "trigger.wav", 0, 0},
    {59, 10, "trigger1.wav", 0, 0},
    {60, 10, "trigger2.wav", 0, 0},
    {61, 10, "trigger3.wav", 0, 0},
    {62, 10, "trigger4.wav", 0, 0},
    {63, 10, "trigger5.wav", 0, 0},
    {64, 10, "trigger6.wav", 0, 0},
    {65, 10, "trigger7.wav", 0, 0},
    {66, 9, "ploorge", 1, 1},
};
