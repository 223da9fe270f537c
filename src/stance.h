// Stance slots: named snapshots of a figure's pose (position and
// orientation of each of its 21 body parts).
#pragma once

#define MAX_STANCES 32

struct stance_t {
    char name[256]; // empty: a free slot
    double orientation[21][4];
    double position[21][3];
};

extern stance_t stances[MAX_STANCES];
// The highest stance index a fighter can be put into.
extern int num_stances;

// Stores the player's current body poses under name; always 0.
int save_stance(int player, const char *name);
// Every hinge of the player's figure: maximum force 5, velocity 0.
void reset_player_joints(int player);
// Empties all slots (a world build starts with none).
void clear_stances();
