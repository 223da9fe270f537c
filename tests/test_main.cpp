#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ghost.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_malloc.h"
#include "options.h"
#include "palette.h"
#include "player_cache.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "world.h"
#include "ZudiColor.h"

namespace
{

// The physics engine's blocks still allocated, as its allocation hooks
// count them.
int32_t engine_blocks()
{
    return mem_stats[0].allocs - mem_stats[0].frees;
}

// Tests after which the engine kept blocks that it held not before.
std::vector<std::string> kept_blocks;

// Each test starts from the same program state whatever ran before it in
// this process: the shared records a test may change are put back after
// it, and a physics world it left built is torn down.
class RestoreGlobals : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override
    {
        blocks_at_start = engine_blocks();
        for (int i = 0; i < NUM_OPTIONS; i++)
            option_values[i] = options[i].value;
        saved_ws = the_ws;
        saved_gs = gamestate;
        saved_rules = game_rules;
        saved_cfg_rules = cfg_game_rules;
        saved_mod_rules = mod_game_rules;
        saved_newgame_rules = newgame_game_rules;
        saved_multi_rules = game_multi_rules;
        memcpy(saved_presets, preset_gamerules, sizeof saved_presets);
        memcpy(saved_replay_presets, preset_replay_gamerules, sizeof saved_replay_presets);
        memcpy(saved_mod, cur_mod, sizeof saved_mod);
        saved_load_mod_failed = load_mod_failed;
        saved_camera_mode = camera_mode;
        saved_speeds[0] = replay_speed;
        saved_speeds[1] = prev_replay_speed;
        saved_cache_states[0] = player_cache_state;
        saved_cache_states[1] = ghost_cache_state;
        saved_ghost_mode = selected_ghost_mode;
        // The look a world or a world shader set (a whole program run
        // loads both).
        saved_look = zudiColor;
        saved_look_copy = zudiColorCopy;
        memcpy(saved_colors, gamecolors, sizeof saved_colors);
    }
    void OnTestEnd(const testing::TestInfo &test) override
    {
        if (get_world())
            destroy_ode_world();
        // Memory the leak checker cannot see: blocks the engine still
        // reaches, such as a world rebuilt over another one.
        if (int32_t kept = engine_blocks() - blocks_at_start)
            kept_blocks.push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " +
                                  std::to_string(kept));
        for (int i = 0; i < NUM_OPTIONS; i++)
            options[i].value = option_values[i];
        the_ws = saved_ws;
        gamestate = saved_gs;
        game_rules = saved_rules;
        cfg_game_rules = saved_cfg_rules;
        mod_game_rules = saved_mod_rules;
        newgame_game_rules = saved_newgame_rules;
        game_multi_rules = saved_multi_rules;
        memcpy(preset_gamerules, saved_presets, sizeof saved_presets);
        memcpy(preset_replay_gamerules, saved_replay_presets, sizeof saved_replay_presets);
        memcpy(cur_mod, saved_mod, sizeof saved_mod);
        load_mod_failed = saved_load_mod_failed;
        camera_mode = saved_camera_mode;
        replay_speed = saved_speeds[0];
        prev_replay_speed = saved_speeds[1];
        player_cache_state = saved_cache_states[0];
        ghost_cache_state = saved_cache_states[1];
        selected_ghost_mode = saved_ghost_mode;
        zudiColor = saved_look;
        zudiColorCopy = saved_look_copy;
        memcpy(gamecolors, saved_colors, sizeof saved_colors);
    }

    int32_t blocks_at_start = 0;
    int option_values[NUM_OPTIONS];
    worldstate_t saved_ws;
    gamestate_t saved_gs;
    game_rules_t saved_rules, saved_cfg_rules, saved_mod_rules, saved_newgame_rules;
    game_rules_t saved_multi_rules;
    int saved_presets[NUM_RULE_IDS], saved_replay_presets[NUM_RULE_IDS];
    char saved_mod[sizeof cur_mod];
    bool saved_load_mod_failed = false;
    int saved_camera_mode = 0, saved_ghost_mode = 0;
    double saved_speeds[2] = {};
    int saved_cache_states[2] = {};
    ZudiColor saved_look, saved_look_copy;
    color_t saved_colors[NUM_GAMECOLORS];
};

// After the last test: every block the engine allocated was given back.
class EngineBlocks : public testing::Environment
{
    void TearDown() override
    {
        for (const std::string &where : kept_blocks)
            ADD_FAILURE() << "physics engine blocks kept after " << where;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Sounds never need a device in tests.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new RestoreGlobals);
    testing::AddGlobalTestEnvironment(new EngineBlocks);
    return RUN_ALL_TESTS();
}
