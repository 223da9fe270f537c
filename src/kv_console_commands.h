// Inside the console: the helpers its command families share and the
// handlers the command table names. kv_console.h stays the interface;
// only the console's own files include this one.
#pragma once

#include "options.h"

namespace console
{

// One line into the chat (the listener sees it first).
void chat(const char *text, int type = 4);
bool online();
bool offline();
// A line for the game server; a failed send is a lost connection.
void send_line(const char *line);
bool ends_with(const char *s, const char *ext);
const char *skip_blanks(const char *s);
// Reads up to max words of text (each at most 255 bytes); the rest of
// words is emptied. Returns the number read.
int read_words(const char *text, char (*words)[256], int max);

// kv_console_room.cpp: connection, room and account commands.
void api_rememberme(const char *arg);
void api_forgetme(const char *arg);
void api_spec(const char *arg);
void api_emote(const char *arg);
void api_enter(const char *arg);
void api_pass(const char *arg);
void api_whisper_cmd(const char *arg);
void api_connect(const char *arg);
void api_reconnect(const char *arg);

// kv_console_match.cpp: rules, new game, worlds, replays and openers.
void api_set_cmd(const char *arg);
void api_opener(const char *arg);
void api_run_opener(const char *arg);

// kv_console_world.cpp: exports, the world shader, objects and shots.
void api_shader(const char *arg);
void api_export_world_shader(const char *arg);
void api_povshot(const char *arg);
void api_screenshot(const char *arg);
void api_clearblood(const char *arg);
void api_obj(const char *arg);
void api_obj_joint(const char *arg);
void api_obj_floor(const char *arg);

// kv_console_view.cpp: view, sound, language and options.
void api_resolution(const char *arg);
// The display switches: one command per option row, all alike; the state
// text names the row ("altimeter is on").
void display_switch(const char *arg, int option);
template <int option> void display_switch(const char *arg)
{
    display_switch(arg, option);
}
inline constexpr auto &api_altimeter = display_switch<OPT_ALTIMETER>;
inline constexpr auto &api_speedometer = display_switch<OPT_SPEEDOMETER>;
inline constexpr auto &api_damagemeter = display_switch<OPT_DAMAGEMETER>;
inline constexpr auto &api_scoringmeter = display_switch<OPT_SCORINGMETER>;
inline constexpr auto &api_benchmark = display_switch<OPT_BENCHMARK>;
inline constexpr auto &api_smoothcam = display_switch<OPT_SMOOTHCAM>;
void api_smartcam(const char *arg);
void api_zoomplayer(const char *arg);
void api_set_dof(const char *arg);
void api_frameskip(const char *arg);
void api_music(const char *arg);
void api_language(const char *arg);
void api_invokecrash(const char *arg);

} // namespace console
