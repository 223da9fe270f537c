/*
 * Fills the global injury, impact, pain and dismember tables by hand, posts word events and checks
 * which slot of comicfxs receives which word, player, part and position. An event picks a part
 * from its table, may be refused by options, player settings or a recent word, and is otherwise
 * written at comicfxs_idx. Parts below 21 are bodies and parts from 21 on are joints. The tables
 * and slots outlive a test, so the fixture clears them before and after each one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kv_comicfx.h"
#include "kv_custom.h"
#include "match_fixture.h"
#include "options.h"
#include "player_cache.h"
#include "struct.h"

namespace
{

// Row ids of the table used below.
enum { HUP = 0, AH_HUT = 4, THERK = 8, BERSH = 9, THOMP = 11, THWACK = 12, SPLOORGE = 22 };

class ComicFx : public kvtest::BuiltInWorldTest
{
  protected:
    void SetUp() override
    {
        kvtest::BuiltInWorldTest::SetUp();
        // Must come before the two assignments below, or restore would write the test's own values
        // back.
        saved.keep({OPT_COMICFX, OPT_REPLAYCACHE});
        options[OPT_COMICFX].value = 1;
        options[OPT_REPLAYCACHE].value = 0;
        kvtest::start_default_game(2);
        for (int p = 0; p < 4; p++) {
            // Zeroing leaves custom_texture off, so words are drawn as text unless a test says
            // otherwise. It also switches the words off, hence the loop that enables them.
            memset(&get_player(p)->custom, 0, sizeof(custom_t));
            for (custom_comicfx_t &c : get_player(p)->custom.comicfx)
                c.enabled = 1;
        }
        clear_events();
        clear_comicfx();
    }
    void TearDown() override
    {
        clear_events();
        clear_comicfx();
        saved.restore();
        kvtest::BuiltInWorldTest::TearDown();
    }
    static void clear_events()
    {
        memset(comicfx_limb_injury, 0, sizeof comicfx_limb_injury);
        memset(comicfx_limb_impact, 0, sizeof comicfx_limb_impact);
        memset(comicfx_limb_pain, 0, sizeof comicfx_limb_pain);
        memset(comicfx_dismember, 0, sizeof comicfx_dismember);
    }
    // Counts slots in use; a part of -1 marks a free one.
    static int used()
    {
        int n = 0;
        for (const comicfx_t &e : comicfxs)
            n += e.part != -1;
        return n;
    }
    // Holds two options, the size of its arrays: keep must be given exactly two ids, because
    // restore writes both entries back.
    struct Saved {
        int values[2][2];
        int ids[2];
        void keep(std::initializer_list<int> list)
        {
            int i = 0;
            for (int id : list) {
                ids[i] = id;
                values[i][0] = options[id].value;
                i++;
            }
        }
        void restore()
        {
            for (int i = 0; i < 2; i++)
                options[ids[i]].value = values[i][0];
        }
    } saved;
};

TEST_F(ComicFx, AHitGoesToTheMostInjuredPartAndNeverToAnUnhurtOne)
{
    add_comicfx_event_hit(THWACK, 1, 10, 0);
    EXPECT_EQ(used(), 0) << "no part is hurt";

    comicfx_limb_injury[1][5] = 3;
    // This is part 25 with the same injury as part 5. The search goes for the largest value and
    // settles a tie by the lower index, so part 5 gets the word.
    comicfx_limb_injury[1][21 + 4] = 3; // a joint, equal: the lower index wins
    comicfx_limb_injury[1][7] = 2;
    add_comicfx_event_hit(THWACK, 1, 10, 0);
    ASSERT_EQ(used(), 1);
    const comicfx_t &e = comicfxs[0];
    EXPECT_EQ(e.id, THWACK);
    EXPECT_STREQ(e.word, "thwack");
    EXPECT_EQ(e.player, 1);
    EXPECT_EQ(e.part, 5);
    EXPECT_EQ(e.frame, 10);
    // A part below 21 takes its position from the body of the same index.
    const dReal *at = dBodyGetPosition(get_player(1)->body_ids[5]);
    EXPECT_FLOAT_EQ(e.position[2], (float)at[2]);
    EXPECT_EQ(comicfxs_idx, 1);

    // Impacts read a table of their own, so part 25 wins here even though part 5 is the most
    // injured.
    comicfx_limb_impact[1][21 + 4] = 1;
    add_comicfx_event_impact(SPLOORGE, 1, 20, 0);
    ASSERT_EQ(used(), 2);
    EXPECT_EQ(comicfxs[1].part, 25);
    // Joint parts are offset by 21: part 25 uses joint geom 25 - 21 = 4.
    const dReal *j = dGeomGetPosition(get_player(1)->joint_geoms[4]);
    EXPECT_FLOAT_EQ(comicfxs[1].position[0], (float)j[0]);
}

// The word setting that counts for a hit is that of the opponent, not of the hurt player. The same
// hit on player 0 is therefore tried twice, with the settings of players 0 and 1 exchanged.
TEST_F(ComicFx, TheOwnerIsTheOtherPlayerAndPlayersTwoAndThreeFollowPlayerZero)
{
    comicfx_limb_injury[0][5] = 1;
    get_player(1)->custom.comicfx[THWACK].enabled = 0;
    add_comicfx_event_hit(THWACK, 0, 10, 0);
    EXPECT_EQ(used(), 0) << "player 1 has the word off";
    get_player(0)->custom.comicfx[THWACK].enabled = 0;
    get_player(1)->custom.comicfx[THWACK].enabled = 1;
    add_comicfx_event_hit(THWACK, 0, 10, 0);
    EXPECT_EQ(used(), 1);
    EXPECT_EQ(comicfx_other(0), 1);
    EXPECT_EQ(comicfx_other(1), 0);
    EXPECT_EQ(comicfx_other(3), 0);
}

// The hold applies to the same part and the same word group while the frames differ by at most 3:
// after frame 10, frame 13 is held and 14 passes.
TEST_F(ComicFx, RepeatsOnOnePartWithinThreeFramesAreHeldBack)
{
    comicfx_limb_injury[1][5] = 1;
    add_comicfx_event_hit(THWACK, 1, 10, 0);
    add_comicfx_event_hit(THOMP, 1, 13, 0); // group 2 again, 3 frames on
    EXPECT_EQ(used(), 1);
    add_comicfx_event_hit(BERSH, 1, 13, 0); // group 3
    EXPECT_EQ(used(), 2) << "a word of another group shows too";
    // The word at frame 13 is of another group and does not restart the hold, so the distance is
    // counted from frame 10.
    add_comicfx_event_hit(THOMP, 1, 14, 0);
    EXPECT_EQ(used(), 3) << "four frames after the last one of its group";

    // The owner draws the new word as text while the shown one is textured.
    clear_comicfx();
    // Player 0 owns the words for hits on player 1. With one word textured and the next one plain
    // text, the hold crosses groups, so the second word is refused one frame later.
    get_player(0)->custom.comicfx[THWACK].custom_texture = 1;
    add_comicfx_event_hit(THWACK, 1, 30, 0);
    add_comicfx_event_hit(BERSH, 1, 31, 0);
    EXPECT_EQ(used(), 1);

    // The next part down the list takes a blocked part's place.
    clear_comicfx();
    // Part 5 is still the most injured at 1, but the word just placed there blocks it. The search
    // goes on to the next largest value, 0.5 at part 9.
    comicfx_limb_injury[1][9] = 0.5f;
    add_comicfx_event_hit(THWACK, 1, 40, 0);
    add_comicfx_event_hit(THOMP, 1, 40, 0);
    ASSERT_EQ(used(), 2);
    EXPECT_EQ(comicfxs[1].part, 9);
}

TEST_F(ComicFx, TheSeventeenthWordOverwritesTheFirst)
{
    // Steps of four frames keep each word clear of the three-frame hold, as they all land on part
    // 0. The 17th comes at frame 16 * 4 = 64, goes into slot 0 and leaves the cursor at 1.
    for (int i = 0; i < 17; i++)
        add_comicfx_event_head(THERK, 0, i * 4, 0);
    EXPECT_EQ(used(), 16);
    EXPECT_EQ(comicfxs[0].frame, 64);
    EXPECT_EQ(comicfxs[1].frame, 4);
    EXPECT_EQ(comicfxs_idx, 1);
    EXPECT_EQ(comicfxs[0].part, 0);
}

TEST_F(ComicFx, PainWordsGoToTheOtherPlayerOverTheHead)
{
    add_comicfx_event_pain(HUP, 1, 10, 0);
    EXPECT_EQ(used(), 0) << "no pain yet";
    // Pain in any part is enough, even a joint; the word still goes over the head.
    comicfx_limb_pain[1][30] = 2;
    get_player(1)->custom.comicfx[HUP].enabled = 0;
    add_comicfx_event_pain(HUP, 1, 10, 0);
    EXPECT_EQ(used(), 0) << "the hurt player's own setting";
    get_player(1)->custom.comicfx[HUP].enabled = 1;
    add_comicfx_event_pain(HUP, 1, 10, 0);
    ASSERT_EQ(used(), 1);
    // The slot names the opponent as its player while the position comes from the hurt player's
    // head, so the two must not be taken for the same person.
    EXPECT_EQ(comicfxs[0].player, 0);
    EXPECT_EQ(comicfxs[0].part, 0);
    const dReal *head = dBodyGetPosition(get_player(1)->body_ids[0]);
    EXPECT_FLOAT_EQ(comicfxs[0].position[1], (float)head[1]);
    // Player 0's pain is held back by that recent pain word of frame 10.
    comicfx_limb_pain[0][3] = 1;
    // Frame 12 is two after the last pain word and is held; frame 14 is four after it and passes,
    // although the earlier word came from the other player's pain.
    add_comicfx_event_pain(AH_HUT, 0, 12, 0);
    EXPECT_EQ(used(), 1);
    add_comicfx_event_pain(AH_HUT, 0, 14, 0);
    EXPECT_EQ(used(), 2);
}

TEST_F(ComicFx, StumpsGetAWordEachAndTheFlagsAreSpent)
{
    // Flagged joints are taken in rising order, one slot each, so joint 7 lands in slot 1. Its
    // flag is cleared afterwards, and a second event would not show it again.
    for (int j : {3, 7, 12})
        comicfx_dismember[0][j] = 1;
    comicfx_dismember[1][0] = 1;
    add_comicfx_event_dismember(SPLOORGE, 50);
    ASSERT_EQ(used(), 3);
    EXPECT_EQ(comicfxs[0].part, 21 + 3);
    EXPECT_EQ(comicfxs[2].part, 21 + 12);
    const dReal *j = dGeomGetPosition(get_player(0)->joint_geoms[7]);
    EXPECT_FLOAT_EQ(comicfxs[1].position[0], (float)j[0]);
    EXPECT_EQ(comicfx_dismember[0][7], 0);
    EXPECT_EQ(comicfx_dismember[1][0], 1) << "the neck waits for its own event";
    // Decapitation looks at joint 0 only, which the event above leaves flagged. It becomes part 21
    // of player 1.
    add_comicfx_event_decap(66, 50);
    ASSERT_EQ(used(), 4);
    EXPECT_EQ(comicfxs[3].player, 1);
    EXPECT_EQ(comicfxs[3].part, 21);
    EXPECT_STREQ(comicfxs[3].word, "ploorge");
    EXPECT_EQ(comicfx_dismember[1][0], 0);
}

TEST_F(ComicFx, TheReplayCacheKeepsWordsWithTheDrawingOffAndBringsThemBack)
{
    options[OPT_COMICFX].value = 0;
    comicfx_limb_injury[0][5] = 1;
    add_comicfx_event_hit(THWACK, 0, 3, 0);
    EXPECT_EQ(used(), 0) << "both options off";

    options[OPT_REPLAYCACHE].value = 1;
    // A cache that was there before belongs to the rest of the run, so only one made here is
    // deleted at the end.
    const bool had_cache = player_cache != nullptr;
    if (!had_cache)
        init_player_cache();
    ASSERT_NE(player_cache, nullptr);
    clear_player_cache();
    save_player_frame(0);
    comicfx_limb_injury[0][5] = 1; // clearing the cache cleared it
    add_comicfx_event_hit(THWACK, 0, 3, 0);
    add_comicfx_event_head(THERK, 1, 3, 0);
    ASSERT_EQ(used(), 2) << "the replay cache records with the drawing off";
    // Copied now because clear_comicfx empties the slots before the words are brought back.
    const float where[3] = {comicfxs[1].position[0], comicfxs[1].position[1],
                            comicfxs[1].position[2]};

    clear_comicfx();
    // The live slots are empty at this point, so both words can only come from what the cache
    // stored for frame 3.
    push_comicfx_cache(3);
    EXPECT_EQ(used(), 2);
    EXPECT_EQ(comicfxs[0].id, THWACK);
    EXPECT_STREQ(comicfxs[1].word, "therk");
    EXPECT_EQ(comicfxs[1].player, 1);
    EXPECT_EQ(comicfxs[1].frame, 3);
    EXPECT_EQ(comicfxs[1].position[2], where[2]);
    EXPECT_EQ(comicfxs_idx, 0) << "a replayed frame does not move the cursor";
    if (!had_cache)
        delete_player_cache();
}

} // namespace
