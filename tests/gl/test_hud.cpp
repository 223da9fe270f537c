// The in-game HUD window as the player sees it in a real window: the
// captions of the scores, names, hints and feedback, the KC bar, the
// layout, and the player pop-up menu over the room's player list.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <guichan/widgets/container.hpp>
#include <guichan/widgets/textbox.hpp>

#include "beatdown.h"
#include "drawstuff.h"
#include "font.h"
#include "game.h"
#include "gl_fixture.h"
#include "gui/boutclicklistbox.h"
#include "gui/coregui.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/hud.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvlabel.h"
#include "gui/kvpoplistbox.h"
#include "gui/kvscrollarea.h"
#include "gui/popupmenumodel.h"
#include "kv_bout.h"
#include "kv_chat.h"
#include "kv_localize.h"
#include "kv_money.h"
#include "kv_network.h"
#include "lua_wrapper.h"
#include "match_fixture.h"
#include "kv_spectator.h"
#include "options.h"
#include "network.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "texman.h"
#include "test_util.h"
#include "game_peer.h"

namespace
{
const int W = 1280, H = 720;

// The GUI root's top container, telling how many widgets it holds.
struct Top : gcn::Container {
    size_t count() const { return mWidgets.size(); }
};

class HudTest : public kvtest::WindowSuite<HudTest>
{
  public:
    static kvtest::WindowSpec window() { return {"hud test", W, H, false}; }

  protected:
    static void SetUpTestSuite()
    {
        WindowSuite::SetUpTestSuite();
        static Localize texts;
        texts.defaultLocale();
    }
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_MONEY, OPT_TEXT, OPT_HINT,
                    OPT_FEEDBACK, OPT_NAME, OPT_SCORE, OPT_INFO, OPT_NEWMENU, OPT_REPLAYSPEED});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        for (int id : {OPT_MONEY, OPT_TEXT, OPT_HINT, OPT_FEEDBACK, OPT_NAME, OPT_SCORE, OPT_INFO})
            options[id].value = 1;
        options[OPT_NEWMENU].value = 0;
        options[OPT_REPLAYSPEED].value = 0;
        // The chat keeps lines only once the scripting host exists.
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("data/script") + "'").c_str()), 0);
        kvtest::write_file(dir.file("data/script/startup.lua"), "");
        {
            kvtest::ChangeDir cd(dir.path());
            host = new DIRodAvoruvo();
        }
        chat_tab = 0;
        init_chat();
        saved_history = get_num_history();
        set_num_history(8);
        gamestate.replay_version = 13;
        init_world();
        kvtest::start_default_game(2);
        gamestate.game_type = 0;
        gamestate.replay_mode = 0;
        gamestate.selected_player = -1;
        gamestate.selected_joint = -1;
        gamestate.num_bouts = 0;
        gamestate.num_specs = 0;
        *get_moneys() = money_t{};

        graphics = new gcn::GLGraphics(W, H);
        gui = new gcn::TypedGui();
        gui->setGraphics(graphics);
        gui->setInput(&input);
        top = new Top();
        top->setDimension(gcn::Rectangle(0, 0, W, H));
        top->setOpaque(false);
        gui->setTop(top);
        hud = new Hud(top);
    }
    void TearDown() override
    {
        hud->close();
        delete hud;
        delete gui;
        delete top;
        delete graphics;
        delete host;
        destroy_ode_world();
        set_num_history(saved_history);
        ws->num_players = 2;
        gamestate.num_bouts = 0;
        dsStopGraphics();
        saved.restore();
    }
    std::string caption(KVLabel *l) { return l->isVisible() ? l->getCaption() : "<hidden>"; }
    // Rows y0..y1 of the window hold pixels other than the cleared grey.
    bool inked(int y0, int y1, int x0 = 0, int x1 = W - 1)
    {
        glFinish();
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
                if (std::abs(p[0] - 128) > 30 || std::abs(p[1] - 128) > 30 ||
                    std::abs(p[2] - 128) > 30)
                    return true;
            }
        return false;
    }
    void drawGui()
    {
        glViewport(0, 0, W, H);
        glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui->draw();
    }
    void mouse(Uint32 type, Uint8 button, int x, int y)
    {
        SDL_Event e;
        memset(&e, 0, sizeof e);
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        input.pushInput(e);
        gui->logic();
    }
    // Room rows named as given; the first is the user's own when me is set.
    void room(const std::vector<std::string> &names)
    {
        for (size_t i = 0; i < names.size(); i++) {
            bout_t *b = get_bout((int)i);
            memset(b, 0, sizeof *b);
            n_strncpyz(b->name, names[i].c_str(), sizeof b->name);
            b->net_id = (int)i + 1;
        }
        gamestate.num_bouts = (int)names.size();
    }

    kvtest::SavedOptions saved;
    gcn::SDLInput input;
    gcn::GLGraphics *graphics = nullptr;
    gcn::TypedGui *gui = nullptr;
    Top *top = nullptr;
    Hud *hud = nullptr;
    int saved_history = 0;
    kvtest::TempDir dir;
    DIRodAvoruvo *host = nullptr;
};

// The newest line of the current chat tab (ASCII) and its message type.
std::string last_chat_line(int *type = nullptr)
{
    const chat_tab_t &t = chat_tabs[chat_tab];
    if (t.last < 0)
        return "<none>";
    const chat_message_t &m = chats[chat_tab][t.last];
    if (type)
        *type = m.type & 0xff & ~2;
    std::string out;
    for (int i = 0; i < CHAT_LINE_UNITS && m.text[i]; i++)
        out += (char)m.text[i];
    return out;
}

int chat_lines_now()
{
    return chat_tabs[chat_tab].total;
}

TEST_F(HudTest, OpensOnceIntoTheTopContainerAndClosesCleanly)
{
    hud->close(); // closed already: nothing
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(top->count(), 0u);

    hud->open();
    const size_t children = top->count();
    hud->open();
    EXPECT_TRUE(hud->isVisible());
    EXPECT_EQ(top->count(), children);
    // 4 scores, 4 names, 2 belts, 2 streaks, 3 lines, the main container
    // and the KC bar.
    EXPECT_EQ(children, 17u);

    // The hint 36 pixels above the bottom, the buy button at (5, 696), the
    // player list 144 pixels down the right edge.
    EXPECT_EQ(hud->getHintLabel()->getY(), H - 36);
    int bx, by;
    hud->getBuyButton()->getAbsolutePosition(bx, by);
    EXPECT_EQ(bx, 5);
    EXPECT_EQ(by, 696);
    EXPECT_EQ(hud->getPlayerListArea()->getX(), W - 250 - 4);
    EXPECT_EQ(hud->getPlayerListArea()->getY(), 144);
    EXPECT_EQ(hud->getScoreLabel(0)->getX(), -10);
    EXPECT_EQ(hud->getScoreLabel(0)->getAlignment(), gcn::Graphics::RIGHT);

    hud->close();
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(top->count(), 0u);
}

TEST_F(HudTest, HighDpiDoublesTheOffsets)
{
    const float saved_dpi = dpiScale;
    delete hud;
    dpiScale = 2.0f;
    hud = new Hud(top);
    hud->open();
    EXPECT_EQ(hud->getHintLabel()->getY(), H - 72);
    EXPECT_EQ(hud->getScoreLabel(0)->getX(), -20);
    EXPECT_EQ(hud->getPlayerListArea()->getX(), W - 500 - 8);
    EXPECT_EQ(hud->getPlayerListArea()->getY(), 288);
    int bx, by;
    hud->getBuyButton()->getAbsolutePosition(bx, by);
    EXPECT_EQ(bx, 10);
    EXPECT_EQ(by, H - 64 + 6 + 10);
    EXPECT_EQ(hud->getBuyButton()->getWidth(), 40);
    hud->close();
    delete hud;
    dpiScale = saved_dpi;
    hud = new Hud(top);
}

TEST_F(HudTest, OfflineFrozenMatchShowsScoresNamesAndTheNextStep)
{
    hud->open();
    ws->game_paused = 1; // the frozen phase
    hud->update();
    EXPECT_EQ(caption(hud->getScoreLabel(0)), "0");
    EXPECT_EQ(caption(hud->getScoreLabel(1)), "0");
    EXPECT_EQ(caption(hud->getNameLabel(0)), "kavo");
    EXPECT_EQ(caption(hud->getNameLabel(1)), "uke");
    EXPECT_EQ(caption(hud->getHintLabel()), "Click to Select Player");
    EXPECT_EQ(caption(hud->getFeedbackLabel()), "");
    EXPECT_EQ(caption(hud->getClanWarLabel()), "");
    // No MONEY line yet: no KC label.
    EXPECT_FALSE(hud->getKCLabel()->isVisible());

    // Player 0's chest, contracted the other way.
    select_player(0);
    gamestate.selected_joint = 1;
    get_player(0)->joint_states[1] = 2;
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "Hit SPACE when ready with move");
    EXPECT_EQ(caption(hud->getFeedbackLabel()), "LEFT ROTATING CHEST");

    // Both rows are drawn: the feedback stands right above the hint.
    drawGui();
    const KVLabel *hint = hud->getHintLabel(), *fb = hud->getFeedbackLabel();
    EXPECT_EQ(fb->getY() + fb->getHeight(), hint->getY());
    EXPECT_TRUE(
        inked(hint->getY(), hint->getY() + hint->getHeight() - 1, W / 2 - 200, W / 2 + 200));
    EXPECT_TRUE(inked(fb->getY(), fb->getY() + fb->getHeight() - 1, W / 2 - 200, W / 2 + 200));

    // The turn runs: no hint, no feedback.
    ws->game_paused = 0;
    ws->ghost_mode = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "");
    EXPECT_EQ(caption(hud->getFeedbackLabel()), "");
}

TEST_F(HudTest, HintsFollowReplayModeAndTheEndOfTheMatch)
{
    hud->open();
    struct Case {
        int replay_mode, game_over;
        const char *hint;
    } cases[] = {
        {1, 0, "SPACEBAR - New Game   ;   F - Save Replay"},
        {2, 0, "Press the SPACEBAR to Play!"},
        {0, 1, "Press the SPACEBAR for REPLAY"},
    };
    for (const Case &c : cases) {
        gamestate.replay_mode = c.replay_mode;
        ws->game_over = c.game_over;
        hud->update();
        EXPECT_EQ(caption(hud->getHintLabel()), c.hint) << c.replay_mode << " " << c.game_over;
    }
    // With option "hint" off the line is empty; with "text" off so are the
    // names of players 0 and 1.
    options[OPT_HINT].value = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "");
    options[OPT_TEXT].value = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getNameLabel(0)), "");
    EXPECT_EQ(caption(hud->getNameLabel(1)), "");
}

TEST_F(HudTest, EachScoreShowsTheDamageItsPlayerDealt)
{
    hud->open();
    get_player(0)->injury = 150.25f;
    get_player(1)->injury = 12.75f;
    hud->update();
    EXPECT_EQ(caption(hud->getScoreLabel(0)), "13");
    EXPECT_EQ(caption(hud->getScoreLabel(1)), "150");
    EXPECT_EQ(caption(hud->getScoreLabel(2)), "");
    options[OPT_SCORE].value = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getScoreLabel(0)), "");
}

// The server browser (display 1) stands over the screen's top corners: its
// title and splat at the left, its gear at the right. Neither the scores
// nor the names show through it; they come back with play.
TEST_F(HudTest, TheServerBrowserKeepsTheTopCornersClearOfScoresAndNames)
{
    hud->open();
    const int saved_display = game_display;
    game_display = 1;
    hud->update();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(caption(hud->getScoreLabel(i)), "") << i;
        EXPECT_EQ(caption(hud->getNameLabel(i)), "") << i;
    }
    game_display = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getNameLabel(0)), "kavo");
    EXPECT_EQ(caption(hud->getScoreLabel(0)), "0");
    game_display = saved_display;
}

TEST_F(HudTest, KCBalanceShowsOnceValidWithThousandsSeparated)
{
    hud->open();
    money_t *m = get_moneys();
    struct Case {
        int balance;
        const char *text;
    } cases[] = {
        {999, "KC 999"}, {1000, "KC 1,000"}, {1234567, "KC 1,234,567"},
        {0, "KC 0"},     {-123, "KC -123"},  {-1234, "KC -1,234"},
    };
    m->valid = 1;
    for (const Case &c : cases) {
        m->value1 = c.balance;
        hud->update();
        EXPECT_EQ(caption(hud->getKCLabel()), c.text);
    }
    m->valid = 0;
    hud->update();
    EXPECT_FALSE(hud->getKCLabel()->isVisible());
    m->valid = 1;
    options[OPT_MONEY].value = 0;
    hud->update();
    EXPECT_FALSE(hud->getKCLabel()->isVisible());
}

TEST_F(HudTest, InfoBoxesShowBetsAndOpenersAfterTheFirstTurn)
{
    hud->open();
    player_t *p = get_player(0);
    p->bet[0] = 50;
    p->bet[1] = 2;
    strcpy(p->openers.name, "sweep");
    p->openers.values[0] = 3;
    p->openers.values[1] = 1;
    p->openers.values[2] = 0;
    ws->match_frame = 0;
    hud->update();
    EXPECT_EQ(hud->getInfoBox(0)->getText(), "Bet:50 by 2 players\n");
    ws->match_frame = get_gamerules()->turnframes[0];
    hud->update();
    EXPECT_EQ(hud->getInfoBox(0)->getText(), "Bet:50 by 2 players\nsweep\nW:3 L:1 D:0");
    EXPECT_EQ(hud->getInfoBox(1)->getText(), "");
    // Box 1 right of the centre, box 2 left of it.
    EXPECT_EQ(hud->getInfoBox(0)->getX(), W / 2 + 100);
    EXPECT_EQ(hud->getInfoBox(1)->getX(), W / 2 - 100 - hud->getInfoBox(1)->getWidth());
}

TEST_F(HudTest, PostGameHidesTheHintAndDisablesTheBuyButton)
{
    hud->open();
    hud->showPostGame(true, "kavo wins");
    EXPECT_FALSE(hud->getBuyButton()->isEnabled());
    EXPECT_FALSE(hud->getHintLabel()->isVisible());
    EXPECT_FALSE(hud->getClanWarLabel()->isVisible());
    hud->showPostGame(false, "ignored");
    EXPECT_TRUE(hud->getBuyButton()->isEnabled());
    EXPECT_TRUE(hud->getHintLabel()->isVisible());
}

TEST_F(HudTest, OnlineHintsFollowTheRoomQueue)
{
    kvtest::GamePeer peer(dir.path(), R"([{"sleep": 20}])");
    ASSERT_GT(peer.port(), 0);
    Network net;
    ASSERT_EQ(net.init(peer.address().c_str(), 30), 0) << net.get_error();
    Network *saved_net = network;
    network = &net;
    gamestate.game_type = 1;
    gamestate.own_player = -1;
    ws->game_paused = 1;
    hud->open();
    // Not in the room's list: a spectator. Listed but neither fighting nor
    // waiting in the queue: no hint.
    gamestate.in_queue = 0;
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "SPECTATOR");
    gamestate.in_queue = 1;
    ASSERT_EQ(get_bout_queue_number(), -1);
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "");
    // A spectator watching a replay of the room.
    gamestate.replay_mode = 1;
    hud->update();
    EXPECT_EQ(caption(hud->getHintLabel()), "SPECTATOR");
    network = saved_net;
    gamestate.game_type = 0;
    gamestate.in_queue = 0;
}

TEST_F(HudTest, OnlineNamesBeltsAndStreaksComeFromTheRoom)
{
    room({"kavo", "uke"});
    gamestate.game_type = 1;
    get_net_gameinfo()->game_over = 0;
    bout_t *b = get_bout(0);
    b->rank.qi = 30000; // past the custom belts
    strcpy(b->rank.title, "Sensei");
    b->rank.ranking = 70;
    b->rank.rank = 5;
    strcpy(b->rank.streak_text, "***");
    strcpy(get_player(0)->custom.belt_name, "Jade");
    get_bout(1)->net_id = 0; // nobody in the second row yet
    hud->open();
    hud->update();
    EXPECT_EQ(caption(hud->getNameLabel(0)), "kavo");
    EXPECT_EQ(caption(hud->getBeltLabel(0)), "Jade Belt, Sensei Rank 5");
    EXPECT_EQ(caption(hud->getStreakLabel(0)), "***");
    EXPECT_EQ(caption(hud->getNameLabel(1)), "Waiting..");
    EXPECT_EQ(caption(hud->getBeltLabel(1)), "");
    // Below title level 61 the rank is not shown.
    b->rank.ranking = 60;
    hud->update();
    EXPECT_EQ(caption(hud->getBeltLabel(0)), "Jade Belt, Sensei");
    // With a clan war on: the other side first.
    clan_war_t *ours = get_clan_war(0), *theirs = get_clan_war(1);
    strcpy(ours->name, "red");
    ours->value = 2;
    ours->active = 1;
    strcpy(theirs->name, "blue");
    theirs->value = 1;
    hud->update();
    EXPECT_EQ(caption(hud->getClanWarLabel()), "blue 1 vs 2 red");
    memset(ours, 0, sizeof *ours);
    memset(theirs, 0, sizeof *theirs);
    memset(get_player(0)->custom.belt_name, 0, sizeof get_player(0)->custom.belt_name);
    gamestate.game_type = 0;
}

// ---- The pop-up menu

std::vector<std::string> rows(PopUpMenuModel &m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.getNumberOfElements(); i++)
        out.push_back(m.getElementAt(i));
    return out;
}

TEST_F(HudTest, PopUpRowsFollowAuthorityAndTheChosenPlayer)
{
    PopUpMenuModel m;
    using V = std::vector<std::string>;
    const V personal = {"Information", "Get Clan Info", "Whisper", "Mute", "Un Mute", "Ignore"};
    struct Case {
        int authority;
        V extra;
    } cases[] = {
        {0, {"Add Buddy"}},
        {3, {"Add Buddy", "Kick", "Force Spec", "Force Enter", "Force Spec All"}},
        {4,
         {"Add Buddy", "Kick", "Force Spec", "Force Enter", "Force Spec All", "Nudge Up",
          "Nudge Down", "Scramble", "Operator", "De Operator", "Fknock"}},
    };
    for (const Case &c : cases) {
        m.SetAuthRebuild(c.authority);
        m.RebuildByStatus(false, false);
        V want = personal;
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(rows(m), want) << "authority " << c.authority;
    }

    // An ignored player without clan: "Unignore" in place of "Ignore".
    m.SetAuthRebuild(0);
    m.RebuildByStatus(true, true);
    EXPECT_EQ(rows(m), (V{"Information", "Whisper", "Mute", "Un Mute", "Unignore", "Add Buddy"}));
    // The user's own name: only what makes sense on oneself.
    m.RebuildHideSelf(false);
    EXPECT_EQ(rows(m), (V{"Information", "Get Clan Info"}));
    // Another player after oneself gets the personal rows back.
    m.RebuildByStatus(true, false);
    EXPECT_EQ(rows(m), (V{"Information", "Whisper", "Mute", "Un Mute", "Ignore", "Add Buddy"}));
    // A row past the shown ones shows no caption and counts as row 0.
    EXPECT_EQ(m.getSelectedElementAt(6), 0);
    EXPECT_EQ(m.getSelectedElementAt(-1), 0);
    EXPECT_EQ(m.getElementAt(6), "-");
    EXPECT_EQ(m.getElementAt(-1), "-");
}

// The room's player list along the right edge shows each name whole, its
// right end 6 pixels from the screen's edge.
TEST_F(HudTest, ThePlayerListShowsEachNameWholeAtTheRightEdge)
{
    room({"player1", "player2"});
    hud->open();
    BoutClickListBox *list = hud->getPlayerList();
    int lx, ly;
    list->getAbsolutePosition(lx, ly);
    const int rh = list->getRowHeight();
    drawGui();
    for (int row = 0; row < 2; row++) {
        SCOPED_TRACE(row);
        const int y0 = ly + row * rh, y1 = ly + (row + 1) * rh - 1;
        EXPECT_TRUE(inked(y0, y1, W - 14, W - 7)) << "the name's end by the right edge";
        EXPECT_FALSE(inked(y0, y1, W - 5, W - 1)) << "nothing past the margin";
        EXPECT_TRUE(inked(y0, y1, W - 60, W - 40)) << "the name's start";
    }
}

TEST_F(HudTest, RightClickOnThePlayerListOpensTheMenuAndMuteEchoes)
{
    room({get_master_nick_clean(), "[red]Kavo2"});
    get_bout(0)->rank.achievements = 0x10; // the user is an operator
    hud->open();
    BoutClickListBox *list = hud->getPlayerList();
    KVPopListBox *pop = hud->getPopUpList();
    int lx, ly;
    list->getAbsolutePosition(lx, ly);
    const int rh = list->getRowHeight();
    // Row 1 is chosen, then right-pressed.
    list->setSelected(1);
    const int x = lx + 40, y = ly + rh + rh / 2;
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, x, y);
    ASSERT_TRUE(pop->isOpen());
    EXPECT_EQ(hud->getPopUpArea()->getParent(), hud->getMainContainer());
    // Operator rows on another player who has a clan: 7 personal + 10.
    EXPECT_EQ(pop->getListModel()->getNumberOfElements(), 17);
    EXPECT_EQ(pop->getListModel()->getElementAt(3), "Mute");

    // A left click on "Mute" performs it: the chat echoes the command with
    // the whole list text; offline nothing is sent.
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, x, y);
    int px, py;
    pop->getAbsolutePosition(px, py);
    const int prh = pop->getRowHeight();
    const int my = py + 3 * prh + prh / 2;
    mouse(SDL_MOUSEMOTION, 0, px + 20, my);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, px + 20, my);
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, px + 20, my);
    EXPECT_FALSE(pop->isOpen());
    EXPECT_NE(hud->getPopUpArea()->getParent(), hud->getMainContainer());
    int type = -1;
    EXPECT_EQ(last_chat_line(&type), "mute [red]Kavo2");
    EXPECT_EQ(type, 8);
}

// A user who watches the room as a spectator has the authority its
// spectator entry gives.
TEST_F(HudTest, PopUpGivesASpectatorItsAuthority)
{
    room({"[red]Kavo2", "uke3"});
    Spectator *specs = get_spectator();
    Spectator saved = *specs;
    const int saved_specs = gamestate.num_specs;
    specs->clear();
    n_strncpyz(specs->names[0], "bystander", sizeof specs->names[0]);
    n_strncpyz(specs->names[1], get_master_nick_clean(), sizeof specs->names[1]);
    memset(specs->ranks, 0, sizeof specs->ranks);
    specs->ranks[1].achievements = 0x10; // an operator
    gamestate.num_specs = 2;
    hud->open();
    KVPopListBox *pop = hud->getPopUpList();
    PopUpMenuModel *m = dynamic_cast<PopUpMenuModel *>(pop->getListModel());
    ASSERT_TRUE(m);
    m->SetAuthRebuild(0);
    m->RebuildByStatus(false, false);
    ASSERT_EQ(m->getNumberOfElements(), 7);
    hud->getPlayerList()->setSelected(0);
    pop->CheckOp();
    // Operator rows on another player who has a clan: 7 personal + 10.
    EXPECT_EQ(m->getNumberOfElements(), 17);
    *specs = saved;
    gamestate.num_specs = saved_specs;
}

TEST_F(HudTest, PopUpStaysInsideThePlayerListBox)
{
    std::vector<std::string> names = {get_master_nick_clean()};
    for (int i = 1; i < 30; i++)
        names.push_back("player" + std::to_string(i));
    room(names);
    hud->open();
    BoutClickListBox *list = hud->getPlayerList();
    KVScrollArea *area = hud->getPopUpArea();
    int lx, ly;
    list->getAbsolutePosition(lx, ly);
    const int rh = list->getRowHeight();
    const int box_x = hud->getPlayerListArea()->getX();
    const int box_bottom = 144 + (H - 240);
    // Near the bottom right of the box (the last row): the menu moves up
    // and left.
    list->setSelected(29);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, W - 10, ly + 29 * rh + rh / 2);
    ASSERT_TRUE(hud->getPopUpList()->isOpen());
    const int M = hud->getPopUpList()->menuHeight();
    EXPECT_EQ(area->getY() + M, box_bottom);
    EXPECT_EQ(area->getX(), box_x + 250 - 150);
    mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, W - 10, ly + 29 * rh + rh / 2);
    // A click without dragging leaves the menu open.
    ASSERT_TRUE(hud->getPopUpList()->isOpen());

    // With the new menus the scripts own the list: no pop-up.
    hud->close();
    hud->open();
    EXPECT_FALSE(hud->getPopUpList()->isOpen()) << "reopening drops a menu left open";
    options[OPT_NEWMENU].value = 1;
    list->setSelected(2);
    mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, lx + 40, ly + 2 * rh + rh / 2);
    EXPECT_FALSE(hud->getPopUpList()->isOpen());
}

TEST_F(HudTest, PopUpRefusesNamesThatWouldChangeTheLineSent)
{
    room({get_master_nick_clean(), "two words", "bad\nline"});
    hud->open();
    BoutClickListBox *list = hud->getPlayerList();
    KVPopListBox *pop = hud->getPopUpList();
    for (int row : {1, 2}) {
        list->setSelected(row);
        pop->CheckOp();
        pop->setSelected(3); // "Mute"
        const int before = chat_lines_now();
        pop->run();
        ASSERT_EQ(chat_lines_now(), before + 1) << row;
        int type = -1;
        EXPECT_EQ(last_chat_line(&type).find("mute"), std::string::npos);
        EXPECT_EQ(type, 4);
    }
    // No row selected counts as row 0, "Information", which checks the
    // name too.
    list->setSelected(1);
    pop->setSelected(-1);
    const int before = chat_lines_now();
    pop->run();
    ASSERT_EQ(chat_lines_now(), before + 1);
    int type = -1;
    EXPECT_EQ(last_chat_line(&type), "That player name cannot be used in a command");
    EXPECT_EQ(type, 4);
    EXPECT_TRUE(popup_target_ok("[clan]name"));
    EXPECT_FALSE(popup_target_ok(""));
    EXPECT_FALSE(popup_target_ok(std::string(32, 'a').c_str()));
}

} // namespace
