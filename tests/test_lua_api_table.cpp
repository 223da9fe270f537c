// The table of script functions the host registers: every name once, and
// every name of the API families.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua_util.h"

namespace
{

// One group of script function names with a label. The grouping has no effect on what is tested:
// the label goes into the failure message, so that a missing name is reported with the area it
// belongs to. The tests below flatten the groups into one set and compare it with what
// register_api_functions sets.
struct Family {
    const char *what;
    std::vector<const char *> names;
};

// The expected script API. A function added to the registration needs its name here, in one family
// alone, and the count of 325 in both tests raised by one; a function taken away needs the
// reverse. The order of names and families is free, since the names are looked up through sets.
const Family families[] = {
    {"The host",
     {
         "set_build_version",
     }},
    {"Hooks and the open-file dialog",
     {
         "set_event_hook",
         "open_file_browser",
     }},
    {"World, rules and match queries",
     {
         "get_world_state",
         "get_game_rules",
         "get_body_info",
         "get_joint_info",
         "get_grip_info",
         "get_body_on_frame_info",
         "get_joint_on_frame_info",
         "get_turn_frame",
         "indicate_joint",
         "get_grip_lock",
     }},
    {"Game flow, menus and dialogs",
     {
         "kvdata",
         "set_score",
         "get_score",
         "set_dq",
         "set_player_relax",
         "get_beginner",
         "run_tutorial",
         "reset_camera",
         "start_rorazuzu_camera",
         "run_frames",
         "echo",
         "run_cmd",
         "start_new_game",
         "freeze_game",
         "unfreeze_game",
         "is_game_frozen",
         "step_game",
         "step_to_end",
         "edit_game",
         "rewind_replay",
         "rewind_replay_to_frame",
         "set_ghost",
         "get_ghost",
         "set_default_rules",
         "open_menu",
         "close_menu",
         "open_dialog_box",
         "usage_event",
     }},
    {"Room, players, options and camera",
     {
         "get_bouts",
         "get_bout_info",
         "get_spectators",
         "get_spectator_info",
         "get_customs",
         "get_player_info",
         "get_rpg_info",
         "get_bet_info",
         "get_ghost_cache",
         "get_window_size",
         "get_maximum_window_size",
         "get_gamerule",
         "set_gamerule",
         "get_option",
         "set_option",
         "load_player",
         "get_matchmaker",
         "get_language",
         "set_language",
         "get_camera_info",
         "set_camera_pos",
         "set_camera_lookat",
         "set_camera_range",
         "set_camera_angle",
         "set_camera_mode",
         "get_camera_keyframes",
         "disable_player_select",
         "enable_camera_movement",
         "disable_camera_movement",
         "enable_mouse_camera_movement",
         "disable_mouse_camera_movement",
         "set_gameover_timelimit",
     }},
    {"Files and replays",
     {
         "read_file",
         "read_replay",
         "rename_replay",
         "delete_replay",
         "move_replay",
         "add_replay_subfolder",
         "remove_replay_subfolder",
         "rename_replay_subfolder",
         "sopen_replay",
         "open_replay",
         "play_next_replay",
         "play_prev_replay",
         "delete_shader",
         "delete_mod",
     }},
    {"Online services, downloads and notifications",
     {
         "open_upload_replay",
         "upload_event_replay",
         "report_player",
         "upload_item_texture",
         "upload_texture_image",
         "discord_accept_join",
         "discord_reject_join",
         "set_discord_rpc",
         "get_downloads",
         "download_clan_logo",
         "download_clan",
         "download_rorazuzu",
         "download_mod",
         "download_quest",
         "download_head",
         "download_replay",
         "download_replay_result",
         "download_replay_comments",
         "download_inventory",
         "download_ranking_toplist",
         "download_ranking_trends",
         "download_fetch_bounties",
         "download_global_quests",
         "get_qi_reset_info",
         "clear_download",
         "update_kc_balance",
         "download_server_file",
         "download_server_info",
         "download_market_info",
         "fetch_ranking_toplist",
         "fetch_ranking_trends",
         "get_player_userinfo",
         "get_latest_version",
         "battlepass_claim_reward",
         "claim_reward",
         "claim_quest",
         "claim_quest_global",
         "award_achievement",
         "get_notifications",
         "get_notifications_count",
         "get_notifications_pmtext",
         "delete_notification",
         "check_steam_color",
         "check_steam_global_achievements",
         "get_master",
         "get_files",
         "get_folders",
         "is_folder",
     }},
    {"Configuration files, shop and purchases",
     {
         "open_config",
         "get_config_string",
         "set_config_string",
         "save_config",
         "save_custom_config",
         "buy_kc",
         "buy_st",
         "market_call",
         "get_purchase_done",
         "get_payment_mode",
         "set_payment_mode",
         "get_network_task",
         "get_network_response",
         "get_network_error",
         "is_steam",
         "is_steam_logon",
         "get_tutorial_level",
         "set_tutorial_level",
         "get_stat_i",
         "get_stat_f",
         "get_dpiawareness",
         "convert_rtl",
         "localize_rtl",
         "hide_chat_button",
         "reset_server",
         "export_mod",
     }},
    {"Bodies, joints and grips",
     {
         "set_body_pos",
         "set_body_sides",
         "set_body_rotation",
         "set_body_rotation_m",
         "get_body_screen_pos",
         "get_body_linear_vel",
         "get_body_angular_vel",
         "set_body_force",
         "set_body_torque",
         "get_head_info",
         "set_joint_state",
         "set_joint_radius",
         "get_joint_radius",
         "set_joint_pos",
         "get_joint_pos",
         "get_joint_pos2",
         "get_joint_screen_pos",
         "dismember_joint",
         "fracture_joint",
         "get_joint_dismember",
         "get_joint_fracture",
         "set_grip_info",
         "set_rpg",
         "select_player",
         "end_tutorial",
         "open_upmenu",
         "init_mod_world",
         "get_screen_pos",
         "screenshot",
         "set_fov",
     }},
    {"Environment objects, blood, chat and replay speed",
     {
         "get_obj_pos",
         "set_obj_pos",
         "get_obj_sides",
         "set_obj_sides",
         "get_obj_rot",
         "set_obj_rot",
         "set_obj_force",
         "set_obj_color",
         "get_obj_linear_vel",
         "get_obj_angular_vel",
         "get_obj_flag",
         "set_obj_flag",
         "get_obj_vis",
         "set_obj_vis",
         "get_obj_bounce",
         "set_obj_bounce",
         "get_obj_mass",
         "set_obj_mass",
         "get_num_blood_particles",
         "get_active_bloods",
         "get_blood_age",
         "get_blood_radius",
         "get_blood_pos",
         "get_blood_vel",
         "get_total_chat_lines",
         "get_cur_chat_lines",
         "get_compact_chat_lines",
         "get_full_mode_chat_lines",
         "get_chat_type",
         "draw_chat_message",
         "chat_input_activate",
         "chat_input_deactivate",
         "chat_input_is_active",
         "chat_input_clear",
         "get_replay_speed",
         "set_replay_speed",
         "get_replay_cache",
     }},
    {"Drawing",
     {
         "draw_quad",
         "draw_line",
         "draw_disk",
         "draw_text",
         "draw_right_text",
         "draw_centered_text",
         "draw_text_angle_scale",
         "draw_boxed_text",
         "get_string_length",
         "draw_chat_messages",
         "draw_chat_input",
         "draw_sphere",
         "draw_sphere_m",
         "draw_box",
         "draw_box_m",
         "draw_capsule",
         "draw_capsule_m",
         "draw_obj",
         "draw_obj_m",
         "draw_line_3d",
         "draw_triangle",
         "draw_disk_3d",
         "draw_text_3d",
         "draw_kavo",
         "set_color",
         "set_draw_effect",
         "set_viewport",
         "load_texture",
         "unload_texture",
         "load_obj",
         "unload_obj",
     }},
    {"Appearance",
     {
         "get_color_info",
         "set_blood_color",
         "set_torso_color",
         "set_ghost_color",
         "set_ground_impact_color",
         "set_timex_color",
         "set_hair_color",
         "set_body_color",
         "set_joint_color",
         "set_joint_relax_color",
         "set_joint_force_color",
         "set_joint_replay_color",
         "set_selected_joint_force_color",
         "set_selected_joint_relax_color",
         "get_joint_color",
         "set_gradient_color",
         "set_gradient_primary_color",
         "set_gradient_secondary_color",
         "set_rorazuzu",
         "set_decal",
         "set_body_effect",
         "draw_ground_impact",
         "clear_ground_impact",
         "set_trail_color",
         "set_separate_trail_color",
         "set_separate_trail_color_2",
         "add_trail_particle",
         "uninit_rorazuzu",
         "set_hair_settings",
         "reset_hair",
         "get_flame_playback",
         "set_flame_playback",
         "get_flame_setting",
         "set_flame_setting",
         "set_flame_texture",
         "set_body_texture",
         "open_post_tutorial_menu",
         "close_post_tutorial_menu",
         "set_post_tutorial_alpha",
     }},
    {"Input, sound, graphics options and links",
     {
         "get_shift_key_state",
         "get_right_alt_key_state",
         "get_keyboard_shift",
         "get_keyboard_ctrl",
         "get_keyboard_alt",
         "get_keyboard_gui",
         "get_keyboard_numlock",
         "get_keyboard_capslock",
         "get_keyboard_scrolllock",
         "enable_menu_keyboard",
         "disable_menu_keyboard",
         "set_mouse_cursor",
         "disable_sound",
         "enable_sound",
         "set_volume",
         "get_volume",
         "play_sound",
         "set_sound_category",
         "get_sound_category",
         "enable_depth_of_field",
         "disable_depth_of_field",
         "enable_blur",
         "disable_blur",
         "reload_graphics",
         "set_graphics_option",
         "get_errno",
         "open_url",
     }},
};

// Where record_global puts the names. Lua takes a plain function pointer for a C function, which
// can't carry a reference to the caller's vector, so the target is passed through this variable.
// It is set just while registered_names runs, and record_global must not be called outside that
// time, as it uses the pointer unchecked.
std::vector<std::string> *recorded = nullptr;

// __newindex of the globals: records the name and keeps the globals
// table empty, so that a second registration of a name is seen too.
int record_global(lua_State *L)
{
    // Lua calls __newindex with the table, the key and the value, so the key is argument 2. The
    // text is copied into a std::string, which matters because the names are used after the state
    // and its strings are gone.
    recorded->push_back(luaL_checkstring(L, 2));
    // Nothing is stored with a raw set. Lua turns to __newindex just for a key the table lacks, so
    // a stored name would slip past this function the second time.
    return 0;
}

// Globals the host sets for its own start-up script (the hook dispatcher
// tells the host which hook set runs); they are no part of the script API.
const std::set<std::string> host_internals = {"hook_set_running"};

// Every global the registration sets, in its order, less the host's own.
std::vector<std::string> registered_names()
{
    std::vector<std::string> names;
    // Has to point at the vector before the metatable is in use, since the first recorded global
    // writes through it.
    recorded = &names;
    // A bare state, with no standard libraries opened, so that print, string and the like don't
    // get among the recorded names.
    lua_State *L = luaL_newstate();
    lua_newtable(L);
    lua_pushcfunction(L, record_global);
    // The function is on top of the stack and the new table just below it, hence index -2. The
    // call pops the function and leaves the table for lua_setmetatable.
    lua_setfield(L, -2, "__newindex");
    // Puts the metatable on the globals table itself, which Lua 5.1 reaches through this
    // pseudo-index. From here on, an ordinary assignment of a new global ends in record_global.
    lua_setmetatable(L, LUA_GLOBALSINDEX);
    // Runs after the metatable is in place; a global set before that would be stored directly and
    // go unrecorded.
    register_api_functions(L);
    lua_close(L);
    // The vector is a local of this function, so the pointer is taken back before it goes out of
    // scope.
    recorded = nullptr;
    std::vector<std::string> api;
    // Leaves out the host's own names but keeps order and repeats. A name registered twice is
    // still there twice, which both tests count on.
    for (const std::string &n : names)
        if (!host_internals.count(n))
            api.push_back(n);
    return api;
}

} // namespace

// Compares the registration with the families in both directions. Names without a repeat, every
// listed name registered and every registered name listed together mean that the two sets are
// equal. A failure names the function concerned, and the checks are EXPECTs, so one run reports
// all the differences.
TEST(ScriptApiTable, EachNameOnceAndEveryFamilyComplete)
{
    const std::vector<std::string> names = registered_names();
    std::set<std::string> seen;
    // insert reports in second whether the name was new, so a repeat is caught at its second
    // appearance, and the set built on the way serves the lookups below.
    for (const std::string &n : names)
        EXPECT_TRUE(seen.insert(n).second) << n << " is registered twice";

    std::set<std::string> known;
    for (const Family &f : families)
        for (const char *n : f.names) {
            // The same test for the table above: a name put into two families would otherwise make
            // the total look right while another name is missing.
            EXPECT_TRUE(known.insert(n).second) << n << " is listed twice";
            // The lookup goes from the table to the registration, and the label tells which area
            // lost the function.
            EXPECT_EQ(seen.count(n), 1u) << f.what << ": " << n << " is not registered";
        }
    // A fixed number catches what the comparison can't: a name dropped from both the registration
    // and the families leaves the two sets equal, but gives 324 here.
    EXPECT_EQ(known.size(), 325u);
    // The other direction: a function that is registered but was not added to a family fails here
    // by name.
    for (const std::string &n : names)
        EXPECT_EQ(known.count(n), 1u) << n << " is registered but belongs to no family";
}

// Checks the size of the registration itself, where the test above counts the families. Each test
// records the names afresh in a Lua state of its own, so neither needs the other to have run.
TEST(ScriptApiTable, AllFamiliesRegistered)
{
    const std::vector<std::string> names = registered_names();
    // Taken from the vector, before the set below merges repeats: 325 different names with one of
    // them registered twice would give 326.
    EXPECT_EQ(names.size(), 325u);
    // The set is just for the lookups; order and repeats no longer matter at this point.
    const std::set<std::string> seen(names.begin(), names.end());
    for (const Family &f : families)
        for (const char *n : f.names)
            EXPECT_EQ(seen.count(n), 1u) << f.what << ": " << n << " is not registered";
}
