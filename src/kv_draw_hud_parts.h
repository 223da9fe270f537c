// The pieces the HUD pass draws: the match clock and the physics meters,
// the centre message and the floating texts, and the cached chat lines.
// The HUD pass itself (draw_hud) calls them in its order.
#pragma once

#include <vector>

#include <guichan/rectangle.hpp>

#include "kv_draw.h"

// ---- Clock and meters (kv_draw_meters.cpp)

// Turn-time rings and the match clock (option "timer", play and chat
// input displays only).
void draw_timex(worldstate_t *ws, game_rules_t *rules);
// Fastest body part of the match and of this frame (option "speedometer").
void draw_speedometer();
// Damage dealt to the body part under the mouse, the last ten frames and
// the whole match (option "damagemeter").
void draw_damagemeter(worldstate_t *ws);
// Impact bars at the top edge against the rules' point threshold (option
// "scoringmeter").
void draw_scoringmeter(worldstate_t *ws);
// The altimeter line: this frame's and the match's greatest height at the
// highest body part's screen position.
void draw_altimeter();

// ---- Centre message and floating texts (kv_draw_messages.cpp)

extern int center_print_fontid;
extern int center_print_color;
extern int center_print_shadow;
extern int center_print_time;
extern int center_print_timeout;
extern int center_print_pause;
// Draws the centre message, or empties it once its time is up (option
// "message").
void draw_center_print(worldstate_t *ws);
// The replay's title line (option "info", replay mode only).
void draw_center_top(worldstate_t *ws);
// What each player typed, floating by its figure (option "emote").
void draw_emote(worldstate_t *ws);
// The name of the figure under the mouse in a network game.
void draw_nametag();

// ---- Chat lines (kv_draw_chat.cpp)

// Rebuilds the chat texture when the chat is dirty.
void draw_chat_to_texture();
// The screen row from which the chat lines stand clear of the given boxes:
// a line a box stands over would show through the box or run out past its
// edge, so it and every line above it are left out. 0 when no box meets a
// line of the last print.
int chat_top_clear_of(const std::vector<gcn::Rectangle> &boxes);
// The same for the windows the GUI shows.
int chat_top_clear_of_windows();
// Prints ring line index at (x, y) on the screen in the current colour.
void draw_chat_message(int index, int x, int y);
