// The windows reached from the menus: credits, sounds, game rules, options,
// the end-of-match texts and post-game windows, and the word-wrapped box
// of the menu screens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include <guichan/actionevent.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/widgets/container.hpp>

#include "config.h"
#include "events.h"
#include "gui/coregui.h"
#include "gui/credits.h"
#include "gui/gamerules.h"
#include "gui/kvbutton.h"
#include "gui/kvuiimage.h"
#include "gui/mainmenu.h"
#include "gui/postgame.h"
#include "gui/posttutorial.h"
#include "gui/setup.h"
#include "gui/sounds.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_draw_util.h"
#include "kv_network.h"
#include "match_fixture.h"
#include "options.h"
#include "protocol.h"
#include "protocol_handlers.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "struct.h"

namespace
{

// The options a test changes, put back at its end.
class KeptOptions
{
  public:
    // Reads the values when it is built, so it must exist before the first change. As a fixture
    // member it is built before SetUp and puts the values back after TearDown.
    explicit KeptOptions(std::initializer_list<int> ids)
    {
        for (int id : ids)
            kept.push_back({id, options[id].value});
    }
    ~KeptOptions()
    {
        for (auto &k : kept)
            options[k.first].value = k.second;
    }

  private:
    std::vector<std::pair<int, int>> kept;
};

// The GUI root on a 1280 x 720 screen, torn down after each test.
class MenuWindows : public ::testing::Test
{
  protected:
    // The options are set before the GUI is built, so that whatever the windows read while being
    // laid out is already the 1280 x 720 screen and the classic menu.
    void SetUp() override
    {
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
        options[OPT_NEWMENU].value = 0;
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        // A display still open is closed while its window exists; after the delete below there
        // would be nothing left to close.
        if (get_game_display() != 0)
            close_menu_and_play(get_game_display());
        delete coregui;
        coregui = nullptr;
        game_display = 0;
    }
    KeptOptions kept{OPT_WIDTH, OPT_HEIGHT, OPT_NEWMENU};
};

// Stands in for a click: the tests hand the event straight to a window's action method, together
// with the id the widget would send.
gcn::ActionEvent act(gcn::Widget *source, const char *id)
{
    return gcn::ActionEvent(source, id);
}

// The first block starts at 910, which is 190 pixels below the 720-pixel screen, and the others
// follow 50 pixels apart. One update moves the text up by 1.5, from 910 to 908.5, and the block is
// placed at the whole number 908.
TEST_F(MenuWindows, CreditsStartBelowTheScreenScrollAndEndInTheMainMenu)
{
    open_display(38);
    Credits *c = coregui->credits;
    ASSERT_TRUE(c->isVisible());
    const int ys[5] = {910, 960, 1010, 1060, 1110};
    for (int n = 0; n < 5; n++) {
        EXPECT_EQ(c->getBlock(n)->getY(), ys[n]) << "block " << n;
        EXPECT_EQ(c->getBlock(n)->getParent(), coregui->top);
    }
    c->update();
    EXPECT_DOUBLE_EQ(c->GetY(), 908.5);
    EXPECT_EQ(c->getBlock(0)->getY(), 908);
    // Half the screen width less half the block's own width: each block is centred by itself.
    EXPECT_EQ(c->getBlock(0)->getX(), 640 - c->getBlock(0)->getWidth() / 2);
    // The black copy of the credit lines stands one pixel above the white.
    EXPECT_EQ(c->getBlock(3)->getY(), c->getBlock(1)->getY() - 1);

    // The frame limit turns a scroll that never ends into a failed check instead of a hanging
    // test.
    int frames = 0;
    while (c->isVisible() && frames < 20000) {
        coregui->update(get_game_display());
        frames++;
    }
    EXPECT_FALSE(c->isVisible());
    // The scroll is over once the last block, with 10 pixels to spare, has left the top of the
    // screen.
    EXPECT_LE(c->getBlock(4)->getY() + c->getBlock(4)->getHeight() + 10, 0);
    // Running to the end leads to the main menu, display 16. The menu key in the next test leads
    // to display 0 instead.
    EXPECT_EQ(get_game_display(), 16);
    EXPECT_TRUE(coregui->mainmenu->isVisible());
}

// One update first, so the key arrives while the text is already moving.
TEST_F(MenuWindows, MenuKeyDuringTheCreditsReturnsToPlay)
{
    open_display(38);
    coregui->update(38);
    disp_menu_toggle();
    EXPECT_FALSE(coregui->credits->isVisible());
    EXPECT_EQ(get_game_display(), 0);
    EXPECT_FALSE(coregui->mainmenu->isVisible());
}

TEST_F(MenuWindows, SoundsShowTheStoredFlagsCancelKeepsThemOkWritesThem)
{
    // The whole table is kept, because OK writes the flags back from the boxes.
    sound_cat_t saved[NUM_SOUND_CATS];
    memcpy(saved, sound_cats, sizeof saved);
    // The two flags get different values, so boxes that were mixed up would show.
    sound_cats[2].enabled = 1;
    sound_cats[2].keep_default = 0;
    open_display(8);
    Sounds *s = coregui->sounds;
    ASSERT_TRUE(s->isVisible());
    gcn::Window *w = s->getWindow();
    EXPECT_EQ(w->getX(), (int)(1280 * 0.5f - w->getWidth() * 0.5f));
    EXPECT_EQ(w->getY(), 10);
    EXPECT_TRUE(s->getEnableBox(2)->isSelected());
    EXPECT_FALSE(s->getDefaultBox(2)->isSelected());

    // A tick lives in the box alone until OK. That is why cancelling leaves the stored flag at 1
    // and the next opening shows it ticked again.
    s->getEnableBox(2)->setSelected(false);
    s->open(); // already open: the user's ticks stay
    EXPECT_FALSE(s->getEnableBox(2)->isSelected());
    s->action(act(s->getCancelButton(), "cancel"));
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(sound_cats[2].enabled, 1);

    open_display(8);
    EXPECT_TRUE(s->getEnableBox(2)->isSelected());
    s->getEnableBox(2)->setSelected(false);
    // Both flags are now the reverse of what was stored, so each of the two writes is seen.
    s->getDefaultBox(2)->setSelected(true);
    s->action(act(s->getOkButton(), "ok"));
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(sound_cats[2].enabled, 0);
    EXPECT_EQ(sound_cats[2].keep_default, 1);
    EXPECT_EQ(get_game_display(), 0);
    memcpy(sound_cats, saved, sizeof saved);
}

// The built-in world with a history long enough for real match lengths,
// the GUI root and the configured rules kept.
class GameRulesWindow : public MenuWindows
{
  protected:
    void SetUp() override
    {
        MenuWindows::SetUp();
        saved_history = get_num_history();
        // Set before the world is built, and longer than the 900-frame match that a test
        // configures.
        set_num_history(1200);
        gamestate.replay_version = 13;
        init_world();
        // The configured rules are kept before the defaults overwrite them. Their address is
        // passed on by the tests, so they are restored in place.
        memcpy(&saved_rules, &cfg_game_rules, sizeof saved_rules);
        init_game_rules(0, &cfg_game_rules);
        get_gamestate()->game_type = 0;
        saved_replay_mode = get_gamestate()->replay_mode;
        get_gamestate()->replay_mode = 0;
        // A first match in the built-in world: later new games keep the
        // configured rules (a change of world would reset them).
        new_client_game();
        rules = coregui->gamerules;
    }
    // The rules and the replay mode go back first, and the world is torn down before the old
    // history length returns. The GUI goes last, since the base class built it first.
    void TearDown() override
    {
        memcpy(&cfg_game_rules, &saved_rules, sizeof saved_rules);
        get_gamestate()->replay_mode = saved_replay_mode;
        destroy_ode_world();
        set_num_history(saved_history);
        MenuWindows::TearDown();
    }
    // Finds a rule's place in the settings table by its keyword. The same index picks the rule's
    // row in the window. An unknown keyword gives -1, so a test should check the index before
    // using it.
    int row(const char *keyword)
    {
        for (int i = 0; i < NUM_SETTINGS_LOOKUP; i++)
            if (!strcmp(settings[i].name, keyword))
                return i;
        return -1;
    }
    game_rules_t saved_rules;
    int saved_history = 0, saved_replay_mode = 0;
    GameRules *rules = nullptr;
};

TEST_F(GameRulesWindow, OfflineCommitSetsTheConfiguredRules)
{
    open_display(14);
    const int mf = row("matchframes"), grip = row("grip");
    ASSERT_GE(mf, 0);
    ASSERT_GE(grip, 0);
    // A row has either a text field or a check box, depending on the rule; the tests make sure
    // that the expected one exists before they use it.
    ASSERT_NE(rules->getField(mf), nullptr);
    ASSERT_NE(rules->getCheck(grip), nullptr);
    EXPECT_EQ(rules->getField(mf)->getText(), get_game_rule("matchframes", 0, &cfg_game_rules));
    // A rule counts as ticked when its text is not "0".
    EXPECT_EQ(rules->getCheck(grip)->isSelected(),
              strcmp(get_game_rule("grip", 0, &cfg_game_rules), "0") != 0);

    rules->getField(mf)->setText("900");
    rules->getCheck(grip)->setSelected(false);
    // Ticked without the test's doing. With it commit also starts a new game, and so the running
    // rules checked below change along with the configured ones.
    EXPECT_TRUE(rules->getNewGame()->isSelected());
    rules->commit();
    EXPECT_FALSE(rules->isVisible());
    EXPECT_EQ(cfg_game_rules.matchframes, 900);
    EXPECT_STREQ(get_game_rule("grip", 0, &cfg_game_rules), "0");
    EXPECT_EQ(get_gamerules()->matchframes, 900) << "the new game takes the changed rules";
}

TEST_F(GameRulesWindow, ReopeningShowsTheCurrentRulesAndCancelChangesNothing)
{
    const int mf = row("matchframes");
    open_display(14);
    // The typed text stays in the field until commit. Cancel drops it, and the next opening fills
    // the field from the configured rules again.
    rules->getField(mf)->setText("1234");
    rules->action(act(rules->getWindow(), "cancel"));
    EXPECT_FALSE(rules->isVisible());
    EXPECT_NE(cfg_game_rules.matchframes, 1234);
    open_display(14);
    EXPECT_EQ(rules->getField(mf)->getText(), get_game_rule("matchframes", 0, &cfg_game_rules));
}

// The options window with the settings it may write kept.
class OptionsWindow : public MenuWindows
{
  protected:
    // The chat key is not one of the options kept below, so it is remembered and put back
    // separately.
    void SetUp() override
    {
        MenuWindows::SetUp();
        key_at_start = get_chat_toggle_key();
    }
    void TearDown() override
    {
        set_chat_toggle_key(key_at_start);
        MenuWindows::TearDown();
    }
    // Reads a setting as the text the window works with. The id is a row of the window, not one of
    // the OPT_ numbers.
    std::string value(int id)
    {
        char buf[256];
        get_setup_value(id, buf, sizeof buf);
        return buf;
    }
    // The options behind the rows these tests write, kept in addition to the three of the base
    // class.
    KeptOptions settings_kept{OPT_FRAMERATE,   OPT_SHADERS,      OPT_FLUID,
                              OPT_REFLECTION,  OPT_SOFTSHADOW,   OPT_AMBIENTOCCLUSION,
                              OPT_BUMPMAPPING, OPT_RAYTRACING,   OPT_PARTICLES,
                              OPT_TRAILS,      OPT_HAIR,         OPT_HAIRQUALITY,
                              OPT_OBJ,         OPT_BODYTEXTURES, OPT_EFFECTS,
                              OPT_SOUNDVOLUME, OPT_LANGUAGE,     OPT_WORLDSHADER};
    int key_at_start = 0;
};

TEST_F(OptionsWindow, BasicViewOpensWithoutPresetAndAdvancedShowsEveryRow)
{
    open_display(12);
    ::Setup *s = coregui->setup;
    ASSERT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isAdvanced());
    // No preset is marked on opening, so pressing OK straight away applies none.
    for (int k = 0; k < 5; k++) {
        EXPECT_TRUE(s->getPreset(k)->isVisible());
        EXPECT_FALSE(s->getPreset(k)->isSelected());
    }
    // The basic view ends at row 7. Rows 8 and 37 have captions but stay hidden until the advanced
    // view is chosen.
    EXPECT_TRUE(s->getCaption(7)->isVisible());
    EXPECT_FALSE(s->getCaption(8)->isVisible());
    EXPECT_FALSE(s->getCaption(37)->isVisible());
    s->action(act(s->getAdvancedButton(), "advanced"));
    EXPECT_TRUE(s->isAdvanced());
    EXPECT_TRUE(s->getCaption(26)->isVisible());
    EXPECT_TRUE(s->getCaption(37)->isVisible());
    // The presets and the effects choice belong to the basic view and make room for the rows.
    EXPECT_FALSE(s->getPreset(0)->isVisible());
    EXPECT_FALSE(s->getEffect(0)->isVisible());
    // The button names the view it leads to, not the one being shown.
    EXPECT_EQ(s->getAdvancedButton()->getCaption(), "Basic");
    EXPECT_EQ(s->getCaption(27), nullptr) << "rows past 26 but 37 have no controls";
}

TEST_F(OptionsWindow, HighPresetOverridesTheHiddenBoxes)
{
    // Both rows start at the opposite of what the preset is expected to store, so values that were
    // merely left alone would fail the last two checks.
    set_setup_value(17, "1", false);
    set_setup_value(22, "0", false);
    open_display(12);
    ::Setup *s = coregui->setup;
    // What the hidden boxes show does not count under a preset.
    s->getCheckBox(19)->setSelected(false);
    s->action(act(s->getPreset(3), "high"));
    EXPECT_TRUE(s->getPreset(3)->isSelected());
    s->action(act(s->getOkButton(), "ok"));
    EXPECT_FALSE(s->isVisible());
    // Index 3 picks the preset button as well as its list of values. Each value in the list must
    // have been stored, including row 19, whose hidden box was unticked by hand.
    for (const predef_setting_t &p : predef_settings[3])
        EXPECT_EQ(value(p.id), std::to_string(p.value)) << "row " << p.id;
    EXPECT_EQ(value(17), "0");
    EXPECT_EQ(value(22), "1");
}

TEST_F(OptionsWindow, BoxesFollowTheirValuesAtEveryOpening)
{
    // Row 10 is not a plain on/off row: its box is ticked for 30 and clear for 60. Row 19 stores 0
    // or 1 directly.
    struct Case {
        int row;
        const char *stored;
        bool ticked;
    } cases[] = {{10, "30", true}, {10, "60", false}, {19, "0", false}, {19, "1", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " = " << c.stored);
        set_setup_value(c.row, c.stored, false);
        open_display(12);
        ::Setup *s = coregui->setup;
        EXPECT_EQ(s->getCheckBox(c.row)->isSelected(), c.ticked);
        // A tick left by a cancelled visit must not come back.
        s->getCheckBox(c.row)->setSelected(!c.ticked);
        // Cancelling with the box turned the wrong way is part of the test: the next case has to
        // show its stored value and not this leftover.
        s->action(act(s->getCancelButton(), "cancel"));
        EXPECT_FALSE(s->isVisible());
    }
    // The way back: ticking row 10 and pressing OK stores "30", not "1".
    set_setup_value(10, "60", false);
    open_display(12);
    ::Setup *s = coregui->setup;
    s->action(act(s->getAdvancedButton(), "advanced"));
    s->getCheckBox(10)->setSelected(true);
    s->action(act(s->getOkButton(), "ok"));
    EXPECT_EQ(value(10), "30");
}

TEST_F(OptionsWindow, ChatToggleKeyTakesAnyKeyButEscape)
{
    open_display(12);
    ::Setup *s = coregui->setup;
    gcn::TextField *f = s->getField(5);
    // The key is handed to the window's own handler. F1 is taken on the press, with no release
    // needed.
    gcn::KeyEvent f1(f, false, false, false, false, gcn::KeyEvent::PRESSED, false,
                     gcn::Key(gcn::Key::F1));
    s->keyPressed(f1);
    EXPECT_EQ(f->getText(), "F1");
    EXPECT_EQ(get_chat_toggle_key(), SDLK_F1);
    // Escape is sent as press and release, so neither half may change the field or the stored key.
    gcn::KeyEvent esc(f, false, false, false, false, gcn::KeyEvent::PRESSED, false,
                      gcn::Key(gcn::Key::ESCAPE));
    s->keyPressed(esc);
    s->keyReleased(esc);
    EXPECT_EQ(f->getText(), "F1");
    EXPECT_EQ(get_chat_toggle_key(), SDLK_F1);

    // The GUI library numbers its special keys differently from SDL, so each needs a name and a
    // translation. F13 and F15 stand for Print Screen and Pause, while a plain character such as q
    // keeps its code.
    struct Case {
        int key;
        const char *name;
        int sdl;
    } keys[] = {
        {gcn::Key::TAB, "Tab", SDLK_TAB},
        {gcn::Key::ENTER, "Enter", SDLK_RETURN},
        {gcn::Key::RIGHT_ALT, "Right ALT", SDLK_RALT},
        {gcn::Key::F13, "F13", SDLK_PRINTSCREEN},
        {gcn::Key::F15, "F15", SDLK_PAUSE},
        {gcn::Key::DELETE, "Delete", SDLK_DELETE},
        {'q', "q", 'q'},
    };
    for (const Case &k : keys) {
        EXPECT_STREQ(::Setup::convertToString(k.key), k.name);
        EXPECT_EQ(::Setup::convertToSDL(k.key), k.sdl) << k.name;
    }
    // Reopened, the field names the stored code.
    s->action(act(s->getOkButton(), "ok"));
    // The field is filled from the stored SDL code this time, so the translation has to work
    // backwards too. The pointer f is still good, because closing hides the window without
    // deleting its widgets.
    open_display(12);
    EXPECT_EQ(f->getText(), "F1");
}

TEST_F(OptionsWindow, VolumeSlidersApplyAtOnceAndCancelRestoresThem)
{
    set_setup_value(3, "40", false);
    open_display(12);
    ::Setup *s = coregui->setup;
    s->getSlider(3)->setValue(100);
    // Setting the slider's value sends no event here, so the test sends it. The event's id is the
    // row number as text.
    s->action(act(s->getSlider(3), "3"));
    EXPECT_EQ(value(3), "100");
    // The change was already in force, so cancel has to write back the 40 that was stored when the
    // window opened.
    s->action(act(s->getCancelButton(), "cancel"));
    EXPECT_EQ(value(3), "40");

    open_display(12);
    s->getSlider(3)->setValue(90);
    s->action(act(s->getSlider(3), "3"));
    s->action(act(s->getOkButton(), "ok"));
    EXPECT_EQ(value(3), "90");
}

// The effects choice is hidden in the advanced view. OK must still keep the stored 1 rather than
// fall back to another choice.
TEST_F(OptionsWindow, AdvancedOkKeepsTheEffectsSetting)
{
    set_setup_value(32, "1", false);
    open_display(12);
    ::Setup *s = coregui->setup;
    EXPECT_TRUE(s->getEffect(1)->isSelected());
    s->action(act(s->getAdvancedButton(), "advanced"));
    s->action(act(s->getOkButton(), "ok"));
    EXPECT_EQ(value(32), "1");
}

// New captions can change the widths, so the layout is worked out again. The three buttons share
// one width and stand in a row without touching. The window has not been opened here.
TEST_F(OptionsWindow, RecaptioningLinesUpButtonsAndControls)
{
    ::Setup *s = coregui->setup;
    s->localizeText();
    gcn::Button *adv = s->getAdvancedButton(), *cancel = s->getCancelButton(),
                *ok = s->getOkButton();
    EXPECT_EQ(adv->getWidth(), ok->getWidth());
    EXPECT_EQ(cancel->getWidth(), ok->getWidth());
    for (gcn::Button *b : {adv, cancel, ok})
        EXPECT_EQ(b->getY(), 575);
    EXPECT_EQ(adv->getX(), 0);
    EXPECT_GT(cancel->getX(), adv->getX() + adv->getWidth());
    EXPECT_GT(ok->getX(), cancel->getX() + cancel->getWidth());
    const int ww = s->getWindow()->getWidth();
    // Fields and sliders are aligned to the right, 4 pixels from the window's edge, whatever their
    // own width.
    EXPECT_EQ(s->getField(1)->getX(), ww - s->getField(1)->getWidth() - 4);
    EXPECT_EQ(s->getSlider(3)->getX(), ww - s->getSlider(3)->getWidth() - 4);
    EXPECT_EQ(s->getWindow()->getCaption(), "Options");
    EXPECT_FALSE(s->isAdvanced()) << "the view is kept";
}

TEST_F(OptionsWindow, TypedLanguageOutsideTheLanguageListIsRefused)
{
    open_display(12);
    ::Setup *s = coregui->setup;
    gcn::TextField *f = s->getField(0);
    EXPECT_EQ(f->getText(), "English");
    f->setText("../../custom");
    // setText sends no key event, so the release of the last typed letter is sent by hand to make
    // the window look at the field.
    gcn::KeyEvent k(f, false, false, false, false, gcn::KeyEvent::RELEASED, false, gcn::Key('m'));
    s->keyReleased(k);
    EXPECT_STREQ(getCurrentLocale(), "");
}

// ---- End of match

struct EndCase {
    // One result and the three text lines expected for it. The winners and losers are player
    // indices, which the test also uses as the slots they are stored in.
    const char *what;
    int end_type;
    std::vector<int> winners, losers;
    std::vector<std::string> lines;
    int colour; // -1: the current text colour
};

TEST(EndOfMatchTexts, ByEndType)
{
    // The end type counts before the winners. Type 1 is a draw even though player 0 is listed as
    // winner, and it has its own colour 16. Type 2 puts the disqualification first and the result
    // on the second line.
    const EndCase cases[] = {
        {"two winners", 0, {0, 1}, {}, {"A & B  WINS !", "", ""}, -1},
        {"one winner", 3, {1}, {0}, {"B  WINS !", "", ""}, -1},
        {"draw", 1, {0}, {1}, {"DRAW!", "", ""}, 16},
        {"disqualified, no winner", 2, {}, {0, 1}, {"DISQUALIFIED!", "DRAW !", ""}, -1},
        {"disqualified, a winner", 2, {1}, {0}, {"DISQUALIFIED!", "B  WINS !", ""}, -1},
    };
    // The world state and both players are copied whole, since the cases overwrite names, counts
    // and result lists.
    worldstate_t saved = *get_worldstate();
    player_t saved0 = players[0], saved1 = players[1];
    strcpy(players[0].name, "A");
    strcpy(players[1].name, "B");
    get_gamestate()->game_type = 0;
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.what);
        worldstate_t *w = get_worldstate();
        w->num_players = 2;
        w->end_type = c.end_type;
        // -1 marks a free slot. All are cleared for each case, or winners from the case before
        // would be named again.
        for (int i = 0; i < MAX_FIGHTERS; i++)
            w->winners[i] = w->losers[i] = -1;
        for (int i : c.winners)
            w->winners[i] = i;
        for (int i : c.losers)
            w->losers[i] = i;
        end_texts_t t;
        ASSERT_TRUE(end_of_match_texts(w, &t));
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(t.lines[k], c.lines[k]) << "line " << k;
        EXPECT_EQ(t.colour, c.colour < 0 ? cur_color_text : c.colour);
    }
    // No text exists for end type 7; the function reports that by returning false.
    get_worldstate()->end_type = 7;
    end_texts_t t;
    EXPECT_FALSE(end_of_match_texts(get_worldstate(), &t));
    *get_worldstate() = saved;
    players[0] = saved0;
    players[1] = saved1;
}

TEST(EndOfMatchTexts, OnlineRewardsAndStreaks)
{
    worldstate_t saved = *get_worldstate();
    gamestate_t saved_gs = *get_gamestate();
    net_gameinfo_t saved_info = *get_net_gameinfo();
    player_t saved0 = players[0], saved1 = players[1];
    strcpy(players[0].name, "A");
    strcpy(players[1].name, "B");
    // The net ids decide whose rewards are shown: the game state's own id is compared with these.
    players[0].net_id = 11;
    players[1].net_id = 22;
    worldstate_t *w = get_worldstate();
    w->num_players = 2;
    w->end_type = 0;
    for (int i = 0; i < MAX_FIGHTERS; i++)
        w->winners[i] = w->losers[i] = -1;
    w->winners[0] = 0;
    w->losers[1] = 1;
    gamestate_t *gs = get_gamestate();
    gs->game_type = 1;
    // As many bouts as players means that no one is waiting. Raised to 3 below, it leaves one
    // player over.
    gs->num_bouts = 2;
    net_gameinfo_t *info = get_net_gameinfo();
    // A reference into the shared game info, so the values below are written in place. Row 0 goes
    // with winners[0], as loser row 1 goes with losers[1].
    rank_t &won = info->winner_rows[0].rank;
    won.kc_gained = 5;
    won.qi_gained = 3;
    won.bpxp_gained = 0;
    won.streak = 2;
    rank_t &lost = info->loser_rows[1].rank;
    lost.qi_gained = 0;
    // Set to 9 on purpose: the loser's line must not mention it.
    lost.kc_gained = 9;

    // Seen by a spectator: the winner's rewards; no one waits, so no streak.
    gs->net_id = 99;
    end_texts_t t;
    ASSERT_TRUE(end_of_match_texts(w, &t));
    EXPECT_EQ(t.lines[0], "A  WINS !");
    // rfind with position 0 matches at the very start alone, so this is a test for a prefix. The
    // rest of the line is left open.
    EXPECT_EQ(t.lines[1].rfind("+5 KC, +3 Qi, ", 0), 0u) << t.lines[1];
    EXPECT_NE(t.lines[1].find("qi to"), std::string::npos);
    EXPECT_EQ(t.lines[2], "");
    // Players waiting in the room: the winner's streak + 1 comes second.
    gs->num_bouts = 3;
    // The stored streak of 2 is shown as 3, with this win counted. It takes the second line and
    // moves the rewards to the third.
    ASSERT_TRUE(end_of_match_texts(w, &t));
    EXPECT_EQ(t.lines[1], "STREAK 3");
    EXPECT_EQ(t.lines[2].rfind("+5 KC, ", 0), 0u) << t.lines[2];
    // The local loser sees its own record: no KC, and 0 Qi gives no prefix.
    gs->net_id = 22;
    gs->num_bouts = 2;
    ASSERT_TRUE(end_of_match_texts(w, &t));
    EXPECT_EQ(t.lines[1].find("KC"), std::string::npos) << t.lines[1];
    EXPECT_EQ(t.lines[1].find("+"), std::string::npos) << t.lines[1];

    // A rewards line that came while the match still ran is shown with the
    // result, once.
    gs->net_id = 99;
    // With no winner or loser set the match counts as still running, so the rewards line is put
    // aside instead of being shown.
    w->winners[0] = w->losers[1] = -1;
    cmd_net_earned(1, 0, "120 40 7 2 30 0");
    EXPECT_STREQ(get_earned_cached(), "120 40 7 2 30 0");
    w->winners[0] = 0;
    w->losers[1] = 1;
    ASSERT_TRUE(end_of_match_texts(w, &t));
    // The third number, 7, appears as Qi and the fifth, 30, as KC. They take the place of the 3
    // and 5 set earlier. Showing the line also empties the store, so it cannot appear with a later
    // result.
    EXPECT_EQ(t.lines[1].rfind("+30 KC, +7 Qi, ", 0), 0u) << t.lines[1];
    EXPECT_STREQ(get_earned_cached(), "");

    *get_worldstate() = saved;
    *get_gamestate() = saved_gs;
    *get_net_gameinfo() = saved_info;
    players[0] = saved0;
    players[1] = saved1;
}

TEST_F(MenuWindows, PostGameShowsItsImageOnlyForALostMatch)
{
    // Built on the GUI root but owned by the test, so it is gone before the fixture deletes the
    // root.
    PostGame pg(coregui->top);
    // The message text alone decides about the image, and it does so before the window is opened.
    pg.setMessage("You lost the match");
    EXPECT_TRUE(pg.getImage()->isVisible());
    pg.open();
    EXPECT_TRUE(pg.isVisible());
    // The open window claims the modal state, and closing must give it back.
    EXPECT_EQ(get_modal(), 1);
    gcn::Window *p = pg.getPanel();
    EXPECT_EQ(p->getX(), (1280 - p->getWidth()) / 2);
    for (KVButton *b : {pg.getMatchmakeButton(), pg.getCloseButton()})
        EXPECT_EQ(b->getX(), (p->getWidth() - b->getWidth()) / 2);
    pg.setMessage("Well fought");
    EXPECT_FALSE(pg.getImage()->isVisible());
    pg.close();
    EXPECT_FALSE(pg.isVisible());
    EXPECT_EQ(get_modal(), 0);
}

TEST_F(MenuWindows, PostTutorialPagesWithoutAddressOpenNothing)
{
    PostTutorial *pt = coregui->posttutorial;
    open_post_tutorial();
    EXPECT_TRUE(pt->isVisible());
    // 100 pixels below the middle of the screen, which is 460 here.
    EXPECT_EQ(pt->getPanel()->getY(), 720 / 2 + 100);
    // No page address is set by default: the click only reports it.
    pt->action(act(pt->getButton(0), post_tutorial_page_keys[0]));
    // Fading has to work between opening and closing, and the window must still close normally
    // afterwards.
    post_tutorial_alpha(0.5f);
    close_post_tutorial();
    EXPECT_FALSE(pt->isVisible());
}

// ---- The word-wrapped box: ten pixels a character, blanks included.

int ten_per_unit(const unsigned short *, int count)
{
    // The characters themselves do not matter, so line widths can be worked out by counting.
    return 10 * count;
}

// Turns the text into 16-bit units, wraps it and cuts the lines out of the original. That works
// because each byte becomes one unit, so a line's offset and length fit both. The cast keeps bytes
// above 127 from turning into large values.
std::vector<std::string> wrap(const char *text, int width, int max_lines)
{
    std::vector<unsigned short> u;
    for (const char *p = text; *p; p++)
        u.push_back((unsigned char)*p);
    std::vector<std::string> out;
    for (auto &l : boxed_text_lines(u.data(), (int)u.size(), width, max_lines, ten_per_unit))
        out.push_back(std::string(text + l.first, l.second));
    return out;
}

// In an 80-pixel box "aaa bbb" takes 70 and fits, while a third word would need 110. At 40 pixels
// each word gets its own line, and a limit of two lines drops the rest. "abcdefgh" needs 80 of 50
// pixels but is shorter than the 20 characters after which a word is split, so it stays whole. In
// a 5-pixel box, narrower than one character, the text comes back as a single unbroken line.
TEST(BoxedText, BreaksBetweenWordsAndInsideLongOnes)
{
    struct Case {
        const char *what, *text;
        int width, lines;
        std::vector<std::string> want;
    } cases[] = {
        {"fits", "short text", 200, 3, {"short text"}},
        {"words", "aaa bbb ccc ddd", 80, 4, {"aaa bbb", "ccc ddd"}},
        {"box full", "aaa bbb ccc ddd eee", 40, 2, {"aaa", "bbb"}},
        {"no room", "aaa bbb", 40, 0, {}},
        // 30 characters, 300 pixels, in a 100-pixel box: it breaks after
        // the 21st character, the first past 20 where it is too wide.
        {"long word",
         "abcdefghijklmnopqrstuvwxyz0123 end",
         100,
         5,
         {"abcdefghijklmnopqrstu", "vwxyz0123", "end"}},
        // A short first word wider than the box breaks after itself.
        {"short wide word", "abcdefgh ij", 50, 3, {"abcdefgh", "ij"}},
        {"W wider than the box", "aaa bbb", 5, 3, {"aaa bbb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wrap(c.text, c.width, c.lines), c.want);
    }
}

} // namespace
