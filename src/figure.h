// The built-in figure (21 body parts joined by 20 hinges), the fixed name
// tables of parts and joints with their localised screen names, and the
// proportional scaling of a figure for the RPG rules.
#pragma once

#include "struct.h"

// The built-in description: 21 body rows and 20 joint rows, each table
// closed by an end row. Never written.
extern const body_t bodies[NUM_BODIES + 1];
extern const joint_t joints[NUM_JOINTS + 1];

// Upper-case names: 0..21 ("BODYPARTS" for 21), else "NONE".
const char *get_body_name(int i);
// Lower-case names: 0..21, else "none".
const char *get_body_name_lower(int i);
// Upper-case names: 0..20 ("JOINTS" for 20), else "NONE".
const char *get_joint_name(int i);
// Lower-case names: 0..20, else "NONE".
const char *get_joint_name_lower(int i);
// Localised joint name for 0..19, else "XXX".
const char *get_joint_screen_name(int j);
// Localised name of joint state 1..4 of joint j, else "???".
const char *get_state_screen_name(int state, int j);

// Fills the 21 body rows and 20 joint rows (no end rows) with the
// built-in figure scaled: a widths, b depth, c heights and arm lengths.
// The scaled figure is centred on y = 0.
void scale_kavo(body_t *bodies_out, joint_t *joints_out, float a, float b, float c);
