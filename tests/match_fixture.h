// Set-ups shared by the suites that build the physics world or start a
// match in it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "beatdown.h"
#include "dirfiles.h"
#include "kv_game.h"
#include "options.h"
#include "player_cache.h"
#include "replay.h"
#include "replay_play.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace kvtest
{

// The built-in world as start-up builds it, with a short history, torn
// down after each test.
class BuiltInWorldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_history = get_num_history();
        set_num_history(8);
        gamestate.replay_version = 13;
        init_world();
    }
    void TearDown() override
    {
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
    }

    int saved_history = 0;
};

// A new game of the built-in world for the given number of players under
// the default local rules.
inline void start_default_game(int players)
{
    game_rules_t rules;
    memset(&rules, 0, sizeof rules);
    init_game_rules(0, &rules);
    rules.numplayers = players;
    new_game(0, 0, &rules, 0);
}

// What the per-frame step does with the match each displayed frame.
inline void displayed_frame()
{
    check_unfreeze();
    check_freeze();
    if (ws->ghost_mode == 0)
        step_game(0);
}

// Commits the turn and runs it through the per-frame step until the next
// freeze or the end of the match.
inline void run_turn()
{
    hit_button_step(0);
    for (int i = 0; i < 100 && ws->turn_frame != 0 && !ws->game_over; i++)
        displayed_frame();
}

// Every fighter body's position.
inline std::vector<double> body_positions()
{
    std::vector<double> out;
    for (int p = 0; p < ws->num_players; p++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            const dReal *v = dBodyGetPosition(get_player(p)->body_ids[b]);
            out.insert(out.end(), v, v + 3);
        }
    }
    return out;
}

// Every fighter body's position, orientation and velocities.
inline std::vector<double> body_state()
{
    std::vector<double> out;
    for (int p = 0; p < ws->num_players; p++) {
        for (int b = 0; b < NUM_BODIES; b++) {
            dBodyID body = get_player(p)->body_ids[b];
            const dReal *v[4] = {dBodyGetPosition(body), dBodyGetQuaternion(body),
                                 dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
            for (int k = 0; k < 4; k++)
                out.insert(out.end(), v[k], v[k] + (k == 1 ? 4 : 3));
        }
    }
    return out;
}

// The floor plane of the match space.
inline dGeomID ground_geom()
{
    dSpaceID space = get_space();
    for (int i = 0; i < dSpaceGetNumGeoms(space); i++) {
        dGeomID g = dSpaceGetGeom(space, i);
        const ent *e = (const ent *)dGeomGetData(g);
        if (e && e->kind == ENT_GROUND)
            return g;
    }
    return nullptr;
}

// No rules left from an earlier test, and the default local rules in
// *rules. cur_mod names the built-in world as after an earlier match in
// it, so that a new game keeps the rules it is given.
inline void fresh_local_rules(game_rules_t *rules)
{
    memset(&game_rules, 0, sizeof game_rules);
    memset(preset_gamerules, 0, sizeof preset_gamerules);
    strcpy(cur_mod, "classic");
    memset(rules, 0, sizeof *rules);
    init_game_rules(0, rules);
}

// The built-in world with the replay caches on, and the directory lists
// and the main replay folder as start-up makes them. set_sizes() comes
// before the world is built, build() builds it; tear_down() puts all of
// it back.
class CachedReplayWorld
{
  public:
    void set_sizes(int history, int cache)
    {
        saved_history_ = get_num_history();
        saved_cache_ = num_cache;
        saved_option_ = options[OPT_REPLAYCACHE].value;
        set_num_history(history);
        set_num_cache(cache);
        options[OPT_REPLAYCACHE].value = 1;
    }
    void build()
    {
        init_world();
        init_player_cache();
        init_world_cache();
        added_lists_ = 0;
        while (dirfiles.size() < 9) {
            dirfiles.push_back(new DirFiles());
            added_lists_++;
        }
        saved_folders_ = replayFolders;
        replayFolders.clear();
        main_folder_.list = 8;
        main_folder_.name[0] = 0;
        replayFolders.push_back(&main_folder_);
        currentReplayFolder = 0;
    }
    void tear_down()
    {
        replayFolders = saved_folders_;
        for (int i = 0; i < added_lists_; i++) {
            delete dirfiles.back();
            dirfiles.pop_back();
        }
        delete_player_cache();
        delete_world_cache();
        player_cache_state = 0;
        destroy_ode_world();
        set_num_history(saved_history_);
        set_num_cache(saved_cache_);
        options[OPT_REPLAYCACHE].value = saved_option_;
    }

  private:
    int saved_history_ = 0, saved_cache_ = 0, saved_option_ = 0;
    int added_lists_ = 0;
    std::vector<rplFolder *> saved_folders_;
    rplFolder main_folder_;
};

} // namespace kvtest
