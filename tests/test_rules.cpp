/*
 * Checks the rules record from both sides: values set and read one at a time by key text, and
 * whole records written to and parsed from NEWGAME, NEWRULES and ENGAGE lines. Tests usually reset
 * a record with init_game_rules, change it through a setter or a parser, then compare its fields
 * or the text read back. The setters and the reset also consult global state, namely the lock
 * tables, the replay mode and the player count, so the fixture puts these in a known state before
 * each test. Out-of-range input is part of nearly every subject: the tests pin down whether it is
 * clamped, replaced by a default or ignored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"

namespace
{

// Every test starts from zero-filled rules, no locks, and a plain match
// (not a replay).
class Rules : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The record is zeroed as well as the globals because init_game_rules does not write every
        // field; what it leaves out would otherwise be indeterminate.
        memset(&r, 0, sizeof r);
        memset(&mod_game_rules, 0, sizeof mod_game_rules);
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
        get_gamestate()->replay_mode = 0;
        get_gamestate()->game_type = 0;
        get_worldstate()->num_players = 2;
    }
    // The lock tables are globals. A lock left set would make a later set_gr or init_game_rules in
    // the same process silently keep old values.
    void TearDown() override
    {
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
    }
    std::string get(const char *key) { return get_game_rule(key, 0, &r); }

    game_rules_t r;
};

// The first argument of init_game_rules picks the defaults: 0 for a local match, 1 for a server.
// They differ in match length (500 against 120), flags (2 against 3) and reaction time (15 against
// 20).
TEST_F(Rules, LocalAndServerDefaults)
{
    init_game_rules(0, &r);
    EXPECT_STREQ(r.mod, "classic");
    EXPECT_EQ(r.matchframes, 500);
    EXPECT_EQ(r.numturnframes, 1);
    EXPECT_EQ(r.turnframes[0], 10);
    EXPECT_EQ(r.reactiontime, 15);
    EXPECT_EQ(r.flags, 2);
    EXPECT_EQ(r.engagedistance, 100);
    EXPECT_EQ(r.dismemberthreshold, 100);
    EXPECT_EQ(r.gravity[0], 0.0f);
    EXPECT_EQ(r.gravity[1], 0.0f);
    EXPECT_EQ(r.gravity[2], -9.82f);
    EXPECT_EQ(r.maxcontacts, 8);
    EXPECT_EQ(r.ghostlength, 100);
    EXPECT_EQ(r.ghostspeed, 100);
    EXPECT_EQ(r.numplayers, 2);
    EXPECT_EQ(r.numplayers2, 1);

    // Needed before the server reset: it keeps a reaction time that is already set, so the local
    // 15 would survive and the 20 expected below would not appear.
    memset(&r, 0, sizeof r);
    init_game_rules(1, &r);
    EXPECT_EQ(r.matchframes, 120);
    EXPECT_EQ(r.turnframes[0], 10);
    EXPECT_EQ(r.flags, 3);
    EXPECT_EQ(r.reactiontime, 20);
    // The server reset keeps a reaction time that is already set.
    r.reactiontime = 7;
    init_game_rules(1, &r);
    EXPECT_EQ(r.reactiontime, 7);

    // Local defaults take the match's player count; fields the reset does
    // not name keep their values.
    get_worldstate()->num_players = 3;
    r.winpoint = 42;
    r.rpg = 1;
    init_game_rules(0, &r);
    EXPECT_EQ(r.numplayers, 3);
    EXPECT_EQ(r.winpoint, 42);
    EXPECT_EQ(r.rpg, 1);
}

// A key matches by its full name or by a short alias, with case respected. The setter returns 0
// for a key it knows and 1 for one it does not, while the getter answers an unknown key with
// "none".
TEST_F(Rules, KeywordsNamesAliasesAndUnknown)
{
    init_game_rules(0, &r);
    EXPECT_EQ(set_gr("Matchframes", "900", &r), 1); // case-sensitive
    EXPECT_EQ(r.matchframes, 500);
    EXPECT_EQ(set_gr("mf", "10", &r), 0);
    EXPECT_EQ(r.matchframes, 10);
    EXPECT_EQ(get("matchframes"), "10");

    // "rpg" and "realtimeghost" lie behind the end row.
    EXPECT_EQ(set_gr("rpg", "1", &r), 1);
    EXPECT_EQ(set_gr("realtimeghost", "1", &r), 1);
    EXPECT_EQ(r.rpg, 0);
    EXPECT_EQ(r.realtimeghost, 0);
    EXPECT_EQ(get("rpg"), "none");
    EXPECT_EQ(get("nosuchrule"), "none");

    // reactiontime is found although its row carries rule id 42.
    EXPECT_EQ(set_gr("re", "33", &r), 0);
    EXPECT_EQ(r.reactiontime, 33);
    EXPECT_EQ(get("reactiontime"), "33");
}

// Several keys are views of single bits in r.flags. Setting one view must leave the other bits
// alone, which is why the test builds up a combination and then clears one bit of it.
TEST_F(Rules, FlagViewsAndDismemberAlias)
{
    init_game_rules(0, &r);
    r.flags = 0;
    EXPECT_EQ(set_gr("dismember", "1", &r), 0);
    EXPECT_EQ(r.flags, RULE_FLAG_DISMEMBER);
    EXPECT_EQ(get("dismember"), "1");
    EXPECT_EQ(get("di"), "1");

    // This view is inverted: the stored bit is RULE_FLAG_NOGRIP, so flags without it read as grip
    // "1".
    EXPECT_EQ(get("grip"), "1");
    set_gr("grip", "2", &r); // anything but 1 turns gripping off
    EXPECT_TRUE(r.flags & RULE_FLAG_NOGRIP);
    EXPECT_EQ(get("grip"), "0");
    set_gr("gri", "1", &r);
    EXPECT_FALSE(r.flags & RULE_FLAG_NOGRIP);

    set_gr("fracture", "1", &r);
    set_gr("dq", "1", &r);
    // Three separate calls have added up to three bits, and the grip bit, set and cleared in
    // between, has left no trace.
    EXPECT_EQ(r.flags, RULE_FLAG_DISMEMBER | RULE_FLAG_FRACTURE | RULE_FLAG_DQ);
    set_gr("fr", "0", &r);
    EXPECT_EQ(get("fracture"), "0");
    EXPECT_EQ(get("disqualification"), "1");
}

// Bad numbers are not refused: each call returns 0 and stores something. Which value depends on
// the rule: maxcontacts goes to the nearest bound (3 to 8, 500 to 128), numplayers falls back to 2
// for both 0 and 7, and sumo 5 becomes 0. Text is read up to the first character that is not part
// of a number, so "12x" gives 12 and "abc" gives 0. A negative dojosize is kept.
TEST_F(Rules, ClampsAndLenientNumbers)
{
    init_game_rules(0, &r);
    struct Case {
        const char *key, *value, *want;
    } cases[] = {
        {"maxcontacts", "3", "8"},   {"maxcontacts", "500", "128"},
        {"maxcontacts", "64", "64"}, {"numplayers", "7", "2"},
        {"numplayers", "0", "2"},    {"numplayers", "4", "4"},
        {"sumo", "5", "0"},          {"sumo", "1", "1"},
        {"matchframes", "abc", "0"}, {"matchframes", "12x", "12"},
        {"dojosize", "-40", "-40"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(set_gr(c.key, c.value, &r), 0) << c.key;
        EXPECT_EQ(get(c.key), c.want) << c.key << " " << c.value;
    }
}

TEST_F(Rules, GravityNeedsThreeNumbers)
{
    init_game_rules(0, &r);
    set_gr("gravity", "0 0 -20", &r);
    EXPECT_EQ(r.gravity[2], -20.0f);
    EXPECT_EQ(get("gravity"), "0.00 0.00 -20.00");
    // Two numbers are not merged with the old vector: the result is neither 1 2 -20 nor the
    // earlier 0 0 -20, but the complete default.
    set_gr("gr", "1 2", &r);
    EXPECT_EQ(r.gravity[0], 0.0f);
    EXPECT_EQ(r.gravity[1], 0.0f);
    EXPECT_EQ(r.gravity[2], -9.82f);
    EXPECT_EQ(get("gravity"), "0.00 0.00 -9.82");
}

// A gravity of 1e20 from a replay or the settings once aborted the game in
// the physics engine, and with "rememberrules" at every later start: every
// reader keeps gravity and the placements within their bounds.
TEST_F(Rules, PhysicsRulesAreBoundedFromEverySource)
{
    // Compares all three components exactly, since a rejected vector must be replaced as a whole
    // and not only in the component that was out of range.
    auto default_gravity = [](const game_rules_t &g) {
        return g.gravity[0] == 0.0f && g.gravity[1] == 0.0f && g.gravity[2] == -9.82f;
    };
    // Capturing starts before the first bad value and must be ended by GetCapturedStderr below;
    // gtest allows only one stderr capture at a time. The checks in between are EXPECTs, which do
    // not return early and leave the capture open.
    testing::internal::CaptureStderr();
    init_game_rules(0, &r);
    set_gr("gravity", "0 0 1e20", &r);
    EXPECT_TRUE(default_gravity(r));
    set_gr("gravity", "nan 0 -9", &r);
    EXPECT_TRUE(default_gravity(r));
    set_gr("gravity", "0 0 -1000", &r); // the bound itself is taken
    EXPECT_EQ(r.gravity[2], -1000.0f);

    // A replay's or a server's NEWGAME and NEWRULES lines.
    game_rules_t hostile;
    init_game_rules(0, &hostile);
    // Assigned directly, because set_gr would already replace the value. The writer puts it into
    // the line unchanged, so the parser is what gets tested.
    hostile.gravity[2] = 1e20f;
    hostile.engagedistance = 2000000000;
    const std::string whole = get_newgame_str(0, &hostile);
    const std::string line = whole.substr(whole.find(';') + 1);
    game_rules_t read;
    parse_newgame_str(line.c_str(), &read);
    EXPECT_TRUE(default_gravity(read)) << line;
    // Unlike gravity, which returns to its default, an excessive distance is held at the limit.
    EXPECT_EQ(read.engagedistance, RULE_DISTANCE_LIMIT);
    parse_newrules_str(line.c_str(), &read);
    EXPECT_TRUE(default_gravity(read));

    // An ENGAGE line placing a fighter past the bound places nobody.
    init_game_rules(0, &read);
    parse_engage_str("1e30 0 0 0 0 0", 0, &read);
    EXPECT_EQ(read.engageplayerset, 0);
    EXPECT_EQ(read.engageplayerpos[0][0], 0.0f);
    // The same call with values inside the bounds stores them, so the zero above comes from the
    // bound and not from a parser that ignores the line.
    parse_engage_str("3 2 1 0 0 0", 1, &read);
    EXPECT_EQ(read.engageplayerpos[1][0], 3.0f);

    // The settings' remembered rules.
    set_gamerule_value(23, "0 0 1e20", true);
    EXPECT_TRUE(default_gravity(cfg_game_rules));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gravity out of range"), std::string::npos) << err;
}

// Each entry is held between 1 and 500: 0 becomes 1, 600 becomes 500, and "abc" ends up as 1 too.
// The typed text stays in turnframestext, while the getter builds its answer from the stored
// numbers.
TEST_F(Rules, TurnFrames)
{
    init_game_rules(0, &r);
    set_gr("turnframes", "0,600,abc", &r);
    ASSERT_EQ(r.numturnframes, 3);
    EXPECT_EQ(r.turnframes[0], 1);
    EXPECT_EQ(r.turnframes[1], 500);
    EXPECT_EQ(r.turnframes[2], 1);
    EXPECT_STREQ(r.turnframestext, "0,600,abc");
    EXPECT_EQ(get("tf"), "1,500,1");
    // Stays 0 although turnframes[0] was raised to 1, so the two values need not agree. The lists
    // further down give 1 and 25.
    EXPECT_EQ(get_worldstate()->first_turn_frames, 0);

    // Builds "1,2,...,40". Only the first 32 entries fit, so index 31 holds 32 and the remaining
    // eight are dropped.
    std::string forty;
    for (int i = 1; i <= 40; i++)
        forty += (i > 1 ? "," : "") + std::to_string(i);
    parse_turn_frames(forty.c_str(), &r);
    EXPECT_EQ(r.numturnframes, 32);
    EXPECT_EQ(r.turnframes[31], 32);
    EXPECT_EQ(get_worldstate()->first_turn_frames, 1);

    // An empty list still leaves one turn of one frame; the number of turns does not drop to zero.
    parse_turn_frames("", &r);
    EXPECT_EQ(r.numturnframes, 1);
    EXPECT_EQ(r.turnframes[0], 1);

    // Blanks typed into the list are read; the getter gives the plain list.
    parse_turn_frames("25, 30 ,40", &r);
    EXPECT_EQ(r.numturnframes, 3);
    EXPECT_EQ(get("turnframes"), "25,30,40");
    EXPECT_EQ(get_worldstate()->first_turn_frames, 25);
}

// The lists hold three numbers per player, one player after the other, so with two players six
// numbers make a complete list and the sixth belongs to engageplayerpos[1][2]. The flag
// engageplayerset tells whether the placement counts.
TEST_F(Rules, EngagePositionsAndRotations)
{
    init_game_rules(0, &r);
    r.numplayers = 2;
    set_gr("engageplayerpos", "1,2,3,4,5,6", &r);
    EXPECT_EQ(r.engageplayerset, 1);
    EXPECT_EQ(r.engageplayerpos[1][2], 6.0f);
    EXPECT_EQ(get("pp"), "1.00,2.00,3.00,4.00,5.00,6.00");

    set_gr("pr", "0,0,90,0,0,270", &r);
    EXPECT_EQ(r.engageplayerset, 1); // a complete rotation list keeps the flag
    EXPECT_EQ(r.engageplayerrot[1][2], 270);
    EXPECT_EQ(get("engageplayerrot"), "0,0,90,0,0,270");
    // An incomplete rotation list clears the flag that the position list had set, yet the three
    // numbers it does hold are stored.
    set_gr("pr", "0,0,45", &r);
    EXPECT_EQ(r.engageplayerset, 0);
    EXPECT_EQ(r.engageplayerrot[0][2], 45);
    EXPECT_EQ(get("pp"), ""); // positions are shown only while complete

    // Short position lists store what they hold and leave the flag 0.
    set_gr("pp", "7,8,9,10", &r);
    EXPECT_EQ(r.engageplayerset, 0);
    EXPECT_EQ(r.engageplayerpos[0][0], 7.0f);
    EXPECT_EQ(r.engageplayerpos[1][0], 10.0f);
    // The fourth number went to player 1's first coordinate; the second still holds the 5 from the
    // first list, because missing numbers do not reset what is there.
    EXPECT_EQ(r.engageplayerpos[1][1], 5.0f);
    EXPECT_STREQ(r.engageplayerpostext, "7,8,9,10");

    // Numbers beyond the players' triples are ignored.
    set_gr("pp", "1,1,1,2,2,2,3,3,3", &r);
    EXPECT_EQ(r.engageplayerset, 1);
    // With numplayers at 2 the third triple has no player, so it is not stored, and the surplus
    // does not clear the flag either.
    EXPECT_EQ(r.engageplayerpos[2][0], 0.0f);
}

// A locked rule ignores set_gr, which still returns 0, so a caller cannot tell from the result
// that nothing changed. The reset respects locks as well. Which of the two lock tables applies
// depends on replay_mode.
TEST_F(Rules, LocksKeepRules)
{
    init_game_rules(0, &r);
    preset_gamerules[RULE_MATCHFRAMES] = 1;
    EXPECT_EQ(set_gr("matchframes", "900", &r), 0);
    EXPECT_EQ(r.matchframes, 500);
    r.matchframes = 77;
    init_game_rules(0, &r);
    // The reset would otherwise have put back 500.
    EXPECT_EQ(r.matchframes, 77);
    EXPECT_EQ(set_gamerule_value("matchframes", "900", &r), 0); // locks not consulted
    EXPECT_EQ(r.matchframes, 900);

    // A lock on a flag view guards that view only.
    preset_gamerules[RULE_GRIP] = 1;
    EXPECT_EQ(set_gr("grip", "0", &r), 0);
    EXPECT_FALSE(r.flags & RULE_FLAG_NOGRIP);
    set_gr("dismemberment", "0", &r);
    EXPECT_FALSE(r.flags & RULE_FLAG_DISMEMBER);

    // While a replay plays only its own locks count.
    get_gamestate()->replay_mode = 1;
    EXPECT_EQ(set_gr("matchframes", "901", &r), 0);
    // The ordinary matchframes lock set at the top is still in place, but it has no effect in
    // replay mode.
    EXPECT_EQ(r.matchframes, 901);
    preset_replay_gamerules[RULE_DAMAGE] = 1;
    set_gr("damage", "2", &r);
    EXPECT_EQ(r.damage, 0);
}

TEST_F(Rules, SetGameRuleAlsoChangesWorldRules)
{
    init_game_rules(0, &r);
    // Both records start from the same defaults, so the 333 found in mod_game_rules below can only
    // come from the set_game_rule call.
    init_game_rules(0, &mod_game_rules);
    EXPECT_EQ(set_game_rule("matchframes", "333", &r), 0);
    EXPECT_EQ(r.matchframes, 333);
    EXPECT_EQ(mod_game_rules.matchframes, 333);
    EXPECT_EQ(set_game_rule("bogus", "1", &r), 1);
}

// A record with a distinct value in every one of the 40 fields.
static void fill_distinct(game_rules_t *r)
{
    init_game_rules(0, r);
    r->matchframes = 1001;
    parse_turn_frames("11,12,13", r);
    r->reactiontime = 3;
    r->firstturnthreshold = 4;
    r->firstturnframes = 5;
    r->flags = 6;
    r->engagedistance = 7;
    r->damage = 2;
    r->sumo = 1;
    strcpy(r->mod, "arena.kvm");
    r->extra1 = 11;
    r->dojosize = 12;
    r->dismemberthreshold = 13;
    r->fracturethreshold = 14;
    r->engageheight = 15;
    r->extra3 = 16;
    r->numplayers2 = 3;
    r->stepframes = 18;
    r->numplayers = 4;
    r->engagerotation = 20;
    r->teams = 2;
    r->engagespace = 22;
    r->dqtimeout = 23;
    r->extra2 = 24;
    r->dojotype = 1;
    // These fractions are exact in binary and need no more than three decimals, so they survive
    // being printed with six and can be compared for equality.
    r->gravity[0] = 0.25f;
    r->gravity[1] = -1.5f;
    r->gravity[2] = -12.125f;
    r->dqflag = 1;
    r->rpg = 1;
    r->drawwinner = 2;
    r->pointthreshold = 32;
    r->maxcontacts = 33;
    r->winpoint = 34;
    r->grabmode = 1;
    r->tearthreshold = 36;
    r->ghostcustom = 1;
    r->ghostspeed = 38;
    r->ghostlength = 39;
    r->realtimeghost = 1;
}

// Returns a pointer into the given text and not a copy, so the result is valid only as long as
// that text. Without a semicolon the whole text counts as the payload.
static const char *payload_of(const char *line)
{
    const char *semi = strchr(line, ';');
    return semi ? semi + 1 : line;
}

TEST_F(Rules, NewgameLineRoundTripsAllFields)
{
    game_rules_t in;
    memset(&in, 0, sizeof in);
    fill_distinct(&in);
    // Copied into a string so that the line written again at the end of the test is compared with
    // separate text.
    std::string line = get_newgame_str(0, &in);
    EXPECT_EQ(line.rfind("NEWGAME 0;1001 11,12,13 3 4 5 6 7 2 1 arena.kvm 11 ", 0), 0u) << line;
    EXPECT_EQ(line.back(), '\n');

    // The 40 counts gravity as three fields. The target is the fixture's zeroed record, so the
    // values checked below must come from the line or from the reset, and fill_distinct avoids
    // nearly all of the reset's values.
    EXPECT_EQ(parse_newgame_str(payload_of(line.c_str()), &r), 40);
    EXPECT_EQ(r.matchframes, 1001);
    EXPECT_EQ(r.numturnframes, 3);
    EXPECT_EQ(r.turnframes[2], 13);
    EXPECT_STREQ(r.turnframestext, "11,12,13");
    EXPECT_EQ(r.reactiontime, 3);
    EXPECT_EQ(r.firstturnthreshold, 4);
    EXPECT_EQ(r.firstturnframes, 5);
    EXPECT_EQ(r.flags, 6);
    EXPECT_EQ(r.engagedistance, 7);
    EXPECT_EQ(r.damage, 2);
    EXPECT_EQ(r.sumo, 1);
    EXPECT_STREQ(r.mod, "arena.kvm");
    EXPECT_EQ(r.extra1, 11);
    EXPECT_EQ(r.dojosize, 12);
    EXPECT_EQ(r.dismemberthreshold, 13);
    EXPECT_EQ(r.fracturethreshold, 14);
    EXPECT_EQ(r.engageheight, 15);
    EXPECT_EQ(r.extra3, 16);
    EXPECT_EQ(r.numplayers2, 3);
    EXPECT_EQ(r.stepframes, 18);
    EXPECT_EQ(r.numplayers, 4);
    EXPECT_EQ(r.engagerotation, 20);
    EXPECT_EQ(r.teams, 2);
    EXPECT_EQ(r.engagespace, 22);
    EXPECT_EQ(r.dqtimeout, 23);
    EXPECT_EQ(r.extra2, 24);
    EXPECT_EQ(r.dojotype, 1);
    EXPECT_EQ(r.gravity[0], 0.25f);
    EXPECT_EQ(r.gravity[1], -1.5f);
    EXPECT_EQ(r.gravity[2], -12.125f);
    EXPECT_EQ(r.dqflag, 1);
    EXPECT_EQ(r.rpg, 1);
    EXPECT_EQ(r.drawwinner, 2);
    EXPECT_EQ(r.pointthreshold, 32);
    EXPECT_EQ(r.maxcontacts, 33);
    EXPECT_EQ(r.winpoint, 34);
    EXPECT_EQ(r.grabmode, 1);
    EXPECT_EQ(r.tearthreshold, 36);
    EXPECT_EQ(r.ghostcustom, 1);
    EXPECT_EQ(r.ghostspeed, 38);
    EXPECT_EQ(r.ghostlength, 39);
    EXPECT_EQ(r.realtimeghost, 1);

    // Written again, the record gives the same line.
    EXPECT_EQ(std::string(get_newgame_str(0, &r)), line);
    // A full line outside a replay locks nothing.
    for (int i = 0; i < NUM_RULE_IDS; i++)
        EXPECT_EQ(preset_gamerules[i] + preset_replay_gamerules[i], 0) << i;
}

TEST_F(Rules, NewgameLineOfDefaults)
{
    init_game_rules(0, &r);
    // Replay files carry this line too, so the order of the fields, the six decimals of gravity
    // and the closing line feed are part of the file format.
    EXPECT_STREQ(get_newgame_str(0, &r),
                 "NEWGAME 0;500 10 15 0 0 2 100 0 0 classic 0 0 100 0 0 0 1 0 2 0 0 0 0 0 0 "
                 "0.000000 0.000000 -9.820000 0 0 0 0 8 0 0 0 0 100 100 0\n");
}

// Blanks separate the fields of the line, so a list written as typed, "10, 20", would split in
// two: the 20 would be read as the reaction time and every later field would move by one. The
// reaction time of 9 is there to expose such a shift.
TEST_F(Rules, NewgameLineCarriesTheNormalisedTurnList)
{
    init_game_rules(0, &r);
    set_gr("turnframes", "10, 20", &r);
    set_gr("reactiontime", "9", &r);
    std::string line = get_newgame_str(0, &r);
    EXPECT_NE(line.find(";500 10,20 9 "), std::string::npos) << line;
    game_rules_t back;
    memset(&back, 0, sizeof back);
    EXPECT_EQ(parse_newgame_str(payload_of(line.c_str()), &back), 40);
    EXPECT_EQ(back.reactiontime, 9);
    EXPECT_EQ(back.numturnframes, 2);
    EXPECT_EQ(back.turnframes[1], 20);
}

// Lines with fewer fields are accepted, and the parser returns how many it read. The count also
// decides two locks: with 25 fields both gravity and dqflag are locked, with 26 only dqflag, and
// from 27 on neither.
TEST_F(Rules, ShortNewgameLinesLockGravityAndDqflag)
{
    game_rules_t in;
    memset(&in, 0, sizeof in);
    fill_distinct(&in);
    std::string payload = payload_of(get_newgame_str(0, &in));
    // Cut the payload after n fields.
    auto first_fields = [&](int n) {
        // Each pass moves just behind the next blank, so two passes over "1001 11,12,13 3" leave
        // "1001 11,12,13 ". The count must stay below 40: the last field has no blank after it,
        // and a failed find would wrap the position to 0 and give an empty text.
        size_t pos = 0;
        for (int i = 0; i < n; i++)
            pos = payload.find(' ', pos) + 1;
        return payload.substr(0, pos);
    };
    struct Case {
        int fields;
        int gravity_lock, dqflag_lock;
    } cases[] = {{25, 1, 1}, {26, 0, 1}, {27, 0, 0}, {39, 0, 0}};
    for (const Case &c : cases) {
        // Cleared for each case so that a lock set by a shorter line cannot pass for the result of
        // the next one.
        memset(preset_gamerules, 0, sizeof preset_gamerules);
        EXPECT_EQ(parse_newgame_str(first_fields(c.fields).c_str(), &r), c.fields);
        EXPECT_EQ(preset_gamerules[RULE_GRAVITY], c.gravity_lock) << c.fields;
        EXPECT_EQ(preset_gamerules[RULE_DQFLAG], c.dqflag_lock) << c.fields;
    }
    // Fields after the last one read keep their reset values.
    memset(preset_gamerules, 0, sizeof preset_gamerules);
    EXPECT_EQ(parse_newgame_str(first_fields(25).c_str(), &r), 25);
    // This is the 25th field and so the last one read; gravity and maxcontacts come after it and
    // show the defaults instead of the -12.125 and 33 of the full record.
    EXPECT_EQ(r.dojotype, 1);
    EXPECT_EQ(r.gravity[2], -9.82f);
    EXPECT_EQ(r.maxcontacts, 8);

    // Empty input gives -1 and not 0. The record is reset all the same: the three turns left by
    // the previous line are gone.
    EXPECT_EQ(parse_newgame_str("", &r), -1);
    EXPECT_EQ(r.numturnframes, 1);
    EXPECT_EQ(r.turnframes[0], 10); // the reset's single turn
    EXPECT_EQ(parse_newgame_str("900", &r), 1);
    EXPECT_EQ(r.matchframes, 900);
}

// In replay mode the NEWGAME line itself decides the replay locks: it clears the old ones and sets
// a fixed group of rule ids. NEWRULES reads the same fields but leaves that table alone, even
// though the replay mode is still on.
TEST_F(Rules, ReplayNewgameLineSetsReplayLocks)
{
    game_rules_t in;
    memset(&in, 0, sizeof in);
    fill_distinct(&in);
    get_gamestate()->replay_mode = 1;
    preset_replay_gamerules[RULE_NUMPLAYERS] = 1; // cleared by the line
    EXPECT_EQ(parse_newgame_str(payload_of(get_newgame_str(0, &in)), &r), 40);
    const int locked[] = {0,  1,  2,  3,  8,  9,  10, 11, 14, 15, 16,
                          17, 18, 19, 22, 23, 24, 26, 27, 31, 32};
    int want[NUM_RULE_IDS] = {0};
    for (int id : locked)
        want[id] = 1;
    // Runs over all ids and not just the listed ones, so a lock too many fails as well as one
    // missing.
    for (int i = 0; i < NUM_RULE_IDS; i++)
        EXPECT_EQ(preset_replay_gamerules[i], want[i]) << "rule id " << i;

    // NEWRULES never touches the replay locks.
    memset(preset_replay_gamerules, 0, sizeof preset_replay_gamerules);
    EXPECT_EQ(parse_newrules_str(payload_of(get_newgame_str(0, &in)), &r), 40);
    for (int i = 0; i < NUM_RULE_IDS; i++)
        EXPECT_EQ(preset_replay_gamerules[i], 0) << i;
    EXPECT_EQ(r.matchframes, 1001);
}

// The counts are checked against each other and not only one by one. Three teams are dropped to 0
// with three players but kept with four, and a single team becomes 0. Nine players become 2. A
// numplayers2 of 0, or of 4 among four players, becomes 1, while 2 among three players is kept.
TEST_F(Rules, NewgameLineCountsAreClamped)
{
    game_rules_t in;
    memset(&in, 0, sizeof in);
    fill_distinct(&in);
    struct Case {
        int numplayers, numplayers2, teams;
        int want_players, want_players2, want_teams;
    } cases[] = {
        {3, 2, 3, 3, 2, 0},
        {3, 1, 2, 3, 1, 2},
        {9, 0, 1, 2, 1, 0},
        {4, 4, 3, 4, 1, 3},
    };
    for (const Case &c : cases) {
        // Written straight into the record, past the setters, so that the invalid counts really
        // reach the line.
        in.numplayers = c.numplayers;
        in.numplayers2 = c.numplayers2;
        in.teams = c.teams;
        parse_newgame_str(payload_of(get_newgame_str(0, &in)), &r);
        EXPECT_EQ(r.numplayers, c.want_players);
        EXPECT_EQ(r.numplayers2, c.want_players2);
        EXPECT_EQ(r.teams, c.want_teams) << c.numplayers << " " << c.teams;
    }
}

TEST_F(Rules, EngageLine)
{
    init_game_rules(0, &r);
    // The six numbers are the position followed by the rotation of the player given by the index,
    // and the result is how many were read.
    EXPECT_EQ(parse_engage_str(" 1.5 -2.25 0.5 0 10 180", 1, &r), 6);
    EXPECT_EQ(r.engageplayerset, 1);
    EXPECT_EQ(r.engageplayerpos[1][1], -2.25f);
    EXPECT_EQ(r.engageplayerrot[1][2], 180);
    // Another index changes nothing.
    game_rules_t before = r;
    EXPECT_EQ(parse_engage_str(" 9 9 9 9 9 9", 4, &r), 0);
    EXPECT_EQ(parse_engage_str(" 9 9 9 9 9 9", -1, &r), 0);
    // Compares the whole record byte by byte, so a write to any field through a bad index would be
    // noticed.
    EXPECT_EQ(memcmp(&before, &r, sizeof r), 0);
    // A short line leaves the placement to the distance.
    EXPECT_EQ(parse_engage_str(" 3 3", 0, &r), 2);
    // The flag was set by the complete line for player 1 above; one short line for another player
    // is enough to clear it.
    EXPECT_EQ(r.engageplayerset, 0);
}

// World names become paths under data/mod/: only safe names that name a
// file there are taken.
TEST_F(Rules, WorldNamesAreCheckedBeforeTheyBecomePaths)
{
    // Declared before the ChangeDir because locals are destroyed in reverse order: the ChangeDir
    // ends first, while the folder still exists.
    kvtest::TempDir dir;
    kvtest::ChangeDir cd(dir.path());
    ASSERT_EQ(system("mkdir -p data/mod/sub && touch data/mod/arena.kvm data/mod/sub/x.kvm "
                     "data/mod/low.kvm"),
              0);
    // Names holding control characters, present as files all the same.
    kvtest::write_file("data/mod/tab\tx.kvm", "");
    kvtest::write_file("data/mod/line\nx.kvm", "");
    init_game_rules(0, &r);
    struct Case {
        const char *value, *want;
    } cases[] = {
        {"arena.kvm", "arena.kvm"},
        {"missing.kvm", "arena.kvm"},
        {"LOW.KVM", "low.kvm"},
        {"sub/x.kvm", "sub/x.kvm"},
        {"../mod/arena.kvm", "sub/x.kvm"},
        {"/etc/passwd", "sub/x.kvm"},
        {"my arena.kvm", "sub/x.kvm"},
        {"tab\tx.kvm", "sub/x.kvm"},
        {"line\nx.kvm", "sub/x.kvm"},
        {"classic", "classic"},
    };
    // The cases share one record and depend on their order. A refused name leaves the last
    // accepted one, so "missing.kvm" is expected to show arena.kvm, and the five refused names
    // after sub/x.kvm all show that. "LOW.KVM" is stored in lower case, matching the file, and
    // "classic" is accepted without a file of that name. The return value is 0 even when the name
    // is refused.
    for (const Case &c : cases) {
        EXPECT_EQ(set_gr("mod", c.value, &r), 0);
        EXPECT_STREQ(r.mod, c.want) << c.value;
    }

    // A name from a NEWGAME line is refused the same way: the reset's
    // built-in world stays.
    game_rules_t in;
    memset(&in, 0, sizeof in);
    fill_distinct(&in);
    strcpy(in.mod, "../../../etc/passwd");
    // The refused name still counts as a field that was read, so the total remains 40 and the
    // fields after it keep their places.
    EXPECT_EQ(parse_newgame_str(payload_of(get_newgame_str(0, &in)), &r), 40);
    EXPECT_STREQ(r.mod, "classic");
    EXPECT_EQ(r.maxcontacts, 33); // the fields behind it are still read
}

} // namespace
