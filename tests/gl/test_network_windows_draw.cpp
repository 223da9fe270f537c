// The server browser drawn into a real window and read back: the
// directory peer's rooms fill the list, the selected row stands out in the
// selection colour and the rows below it do not; with a room's players
// shown, and with the create-room window unfolded, the widgets still fit.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "font.h"
#include "gl_fixture.h"
#include <guichan/actionevent.hpp>
#include <guichan/widgets/scrollarea.hpp>

#include "gui/coregui.h"
#include "gui/createroom.h"
#include "gui/gcnx/gui.hpp"
#include "gui/kvmultilistbox.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvtextboximage.h"
#include "gui/multiplayer.h"
#include "gui/multiplayerlistmodel.h"
#include "kv_browser.h"
#include "kv_displays_gui.h"
#include "kv_login.h"
#include "options.h"
#include "sdl.h"
#include "side_hosts.h"
#include "side_peer.h"
#include "test_util.h"
#include "texman.h"
#include "tga.h"
#include "window_fit.h"

namespace
{

const int W = 1280, H = 720;

class BrowserDraw : public kvtest::WindowSuite<BrowserDraw>
{
  public:
    static kvtest::WindowSpec window() { return {"browser draw test", W, H, false}; }

  protected:
    void SetUp() override
    {
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_HIGHDPI});
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        options[OPT_HIGHDPI].value = 0;
        saved_browser = get_browser();
        set_game_browser(&browser);
        set_username("sensei");
        set_password("secret");
        set_credentials();
        // The shipped textures, as the game draws the browser: its boxes
        // are dark under their text.
        saved_texman = texman;
        texman = new TexMan();
        coregui = new CoreGui();
    }
    void TearDown() override
    {
        if (game_display != 0)
            close_menu_and_play(game_display);
        delete coregui;
        coregui = nullptr;
        delete texman;
        texman = saved_texman;
        game_display = 0;
        set_game_browser(saved_browser);
        set_side_host("directory", "");
        set_username("");
        login_reset_state();
        dsStopGraphics();
        saved.restore();
    }
    // One frame of the GUI over a screen cleared to grey level `clear`.
    std::vector<unsigned char> draw(float clear = 0)
    {
        LoadQueuedTextures();
        glViewport(0, 0, W, H);
        glClearColor(clear, clear, clear, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        coregui->getGui()->logic();
        coregui->getGui()->draw();
        glFinish();
        std::vector<unsigned char> px((size_t)W * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Pixels of the selection colour in the band of row r of the list.
    static int selection_in_row(const std::vector<unsigned char> &px, int x0, int y0, int r)
    {
        int n = 0;
        for (int y = y0 + r * 40 + 4; y < y0 + r * 40 + 36; y++)
            for (int x = x0 + 400; x < x0 + 600; x++) {
                const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
                n += std::abs(p[0] - 198) < 12 && std::abs(p[1] - 221) < 12 && std::abs(p[2] - 229) < 12;
            }
        return n;
    }

    // Opens the browser on the directory peer's n rooms.
    Multiplayer *open_with_rooms(kvtest::SidePeer &peer, int n)
    {
        EXPECT_GT(peer.port(), 0);
        EXPECT_TRUE(set_side_host("directory", peer.address().c_str()));
        open_display(1);
        Multiplayer *mp = coregui->multiplayer;
        EXPECT_TRUE(mp->isVisible());
        for (int i = 0; i < 4000 && mp->getListModel()->getNumberOfElements() < n; i++) {
            browser_poll();
            coregui->update(1);
            usleep(2000);
        }
        EXPECT_EQ(mp->getListModel()->getNumberOfElements(), n);
        coregui->update(1);
        return mp;
    }

    // Pixels of widget w, as drawn in px, darker than half grey.
    static int dark_in(const std::vector<unsigned char> &px, gcn::Widget *w)
    {
        int x0, y0, n = 0;
        w->getAbsolutePosition(x0, y0);
        for (int y = std::max(0, y0); y < std::min(H, y0 + w->getHeight()); y++)
            for (int x = std::max(0, x0); x < std::min(W, x0 + w->getWidth()); x++) {
                const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
                n += std::max({p[0], p[1], p[2]}) < 128;
            }
        return n;
    }

    kvtest::SavedOptions saved;
    kvtest::TempDir dir;
    Browser browser;
    Browser *saved_browser = nullptr;
    TexMan *saved_texman = nullptr;
};

TEST_F(BrowserDraw, TheSelectedRoomStandsOutAndTheOthersDoNot)
{
    kvtest::SidePeer peer(dir.path(), "directory", {"--rooms", "4"});
    Multiplayer *mp = open_with_rooms(peer, 4);
    ASSERT_FALSE(HasFailure());
    int x0, y0;
    mp->getRoomList()->getAbsolutePosition(x0, y0);
    std::vector<unsigned char> px = draw();
    EXPECT_GT(selection_in_row(px, x0, y0, 0), 1000);
    EXPECT_EQ(selection_in_row(px, x0, y0, 1), 0);
    mp->getRoomList()->setSelected(2);
    px = draw();
    EXPECT_EQ(selection_in_row(px, x0, y0, 0), 0);
    EXPECT_GT(selection_in_row(px, x0, y0, 2), 1000);
}

// The browser opens on the built-in world's white background: its title,
// its buttons and the selected room's details read on it.
TEST_F(BrowserDraw, TitleButtonsAndDetailsReadOnTheWhiteBackground)
{
    kvtest::SidePeer peer(dir.path(), "directory", {"--rooms", "4"});
    Multiplayer *mp = open_with_rooms(peer, 4);
    ASSERT_FALSE(HasFailure());
    std::vector<unsigned char> px = draw(1.0f);
    EXPECT_GT(dark_in(px, mp->getTitle()), 40) << "the title";
    EXPECT_GT(dark_in(px, mp->getButton(0)), 40) << "Back";
    EXPECT_GT(dark_in(px, mp->getButton(1)), 40) << "New Room";
    EXPECT_GT(dark_in(px, mp->getDetails()), 40) << "the details";
}

// A room with a long description and seven players: the details' text
// stays inside its box and the player list under it shows its rows, all
// within the details' place above Connect.
TEST_F(BrowserDraw, ALongRoomDetailKeepsItsTextAndItsPlayersInsideTheBox)
{
    kvtest::SidePeer peer(dir.path(), "directory", {"--rooms", "2", "--cue", "long_desc"});
    Multiplayer *mp = open_with_rooms(peer, 2);
    ASSERT_FALSE(HasFailure());
    mp->getRoomList()->setSelected(1);
    coregui->update(1);
    draw(1.0f);
    ASSERT_EQ(mp->getPlayerList()->getListModel()->getNumberOfElements(), 7);
    KVTextBoxImage *details = mp->getDetails();
    gcn::Widget *list_area = mp->getPlayerList()->getParent();
    const int fh = details->getFont()->getHeight();
    EXPECT_LE((int)details->getNumberOfRows() * fh, details->getHeight())
        << "text taller than its box";
    const int rh = mp->getPlayerList()->getFont()->getHeight();
    EXPECT_GE(list_area->getHeight(), 3 * rh) << "fewer than three player rows show";
    EXPECT_LE(list_area->getY() + list_area->getHeight(), mp->getHeader(7)->getY());
    EXPECT_GE(list_area->getY(), details->getY() + details->getHeight());
}

// A directory of crowded rooms (long room, world and player names, sixteen
// players, long descriptions): each cell of the list stops short of the
// next column, the details' white text reads on their dark box and every
// row of it fits the box's width, and the players show in whole rows, each
// name inside the list.
TEST_F(BrowserDraw, ACrowdedRoomReadsInTheListAndInItsDetails)
{
    kvtest::SidePeer peer(dir.path(), "directory", {"--rooms", "3", "--cue", "crowded"});
    Multiplayer *mp = open_with_rooms(peer, 3);
    ASSERT_FALSE(HasFailure());
    coregui->update(1);
    std::vector<unsigned char> px = draw(1.0f);
    auto at = [&](int x, int y) { return &px[((size_t)(H - 1 - y) * W + x) * 4]; };

    // Row 1 (not the selected one): no ink in the 6 pixels before the Desc,
    // Mod and Min Belt columns.
    int lx, ly;
    mp->getRoomList()->getAbsolutePosition(lx, ly);
    for (int k = 2; k <= 4; k++) {
        const int x1 = lx + mp_button_pos[k];
        int ink = 0;
        for (int y = ly + 40 + 8; y < ly + 80 - 8; y++)
            for (int x = x1 - 6; x < x1; x++)
                ink += std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) < 150;
        EXPECT_EQ(ink, 0) << "the text before column " << k << " runs into it";
    }

    // The details' text against their box drawn without it.
    KVTextBoxImage *details = mp->getDetails();
    const gcn::Font *df = details->getFont();
    for (unsigned i = 0; i < details->getNumberOfRows(); i++)
        EXPECT_LE(df->getWidth(details->getTextRow(i)) + 8, details->getWidth())
            << "row " << i << " \"" << details->getTextRow(i) << "\" is wider than the box";
    const std::string text = details->getText();
    // The whole room name and the world stay; the description gives way.
    std::string joined = text;
    joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
    EXPECT_NE(joined.find("the_longest_room_name_of_all_0_xxxxxxxxx"), std::string::npos) << text;
    EXPECT_NE(joined.find("a_long_world_name_0_"), std::string::npos) << text;
    EXPECT_NE(joined.find("Players:"), std::string::npos) << text;
    // The box keeps its size without the text.
    const int bw = details->getWidth(), bh = details->getHeight();
    details->setText("");
    details->setSize(bw, bh);
    std::vector<unsigned char> box = draw(1.0f);
    details->setText(text);
    details->setSize(bw, bh);
    int dx, dy, changed = 0;
    long contrast = 0;
    details->getAbsolutePosition(dx, dy);
    for (int y = dy; y < dy + details->getHeight(); y++)
        for (int x = dx; x < dx + details->getWidth(); x++) {
            const unsigned char *a = at(x, y), *b = &box[((size_t)(H - 1 - y) * W + x) * 4];
            const int d = std::abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2])) / 3;
            if (d > 20) {
                changed++;
                contrast += d;
            }
        }
    ASSERT_GT(changed, 200) << "no text drawn in the details";
    EXPECT_GT(contrast / changed, 80) << "the details' text hardly stands out from their box";

    // The players: whole rows in the list's visible part, each name inside
    // it.
    gcn::ListBox *players = mp->getPlayerList();
    auto *area = static_cast<gcn::ScrollArea *>(players->getParent());
    ASSERT_EQ(players->getListModel()->getNumberOfElements(), 16);
    const int rh = (int)players->getRowHeight();
    const gcn::Rectangle seen = area->getChildrenArea();
    ASSERT_GE(seen.height, rh);
    EXPECT_EQ(seen.height % rh, 0) << "a player row is cut at the list's bottom";
    for (int i = 0; i < 16; i++)
        EXPECT_LE(players->getFont()->getWidth(players->getListModel()->getElementAt(i)),
                  seen.width)
            << "player " << i << " runs past the list";
}

// A room's details, its player list under them and the buttons below keep
// apart, and so do the create-room window's rows and buttons once unfolded.
TEST_F(BrowserDraw, TheDetailsOfARoomWithPlayersAndTheUnfoldedCreateRoomFit)
{
    kvtest::SidePeer peer(dir.path(), "directory", {"--rooms", "4"});
    Multiplayer *mp = open_with_rooms(peer, 4);
    ASSERT_FALSE(HasFailure());
    mp->getRoomList()->setSelected(3); // the peer's room 3 has players
    coregui->update(1);
    draw();
    ASSERT_GT(mp->getPlayerList()->getListModel()->getNumberOfElements(), 0);
    ASSERT_GT(mp->getPlayerList()->getParent()->getHeight(), 0);
    kvtest::FitCheck check(kvtest::Box{0, 0, W, H});
    check.window("browser", mp->getContent());
    open_display(30);
    CreateRoom *cr = coregui->createroom;
    cr->action(gcn::ActionEvent(cr->getButton("option"), "option"));
    draw();
    check.window("create room", cr->getPanel());
    EXPECT_EQ(check.text(), "");
}

} // namespace
