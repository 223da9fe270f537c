// The online functions: the requests the web tasks send to a local HTTPS
// server of our own, the download lines they queue, the account's figures
// and the file lists, and the messages of calls with too few arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <lua.hpp>

#include "downloader.h"
#include "https_peer.h"
#include "kv_bout.h"
#include "kv_money.h"
#include "lua_api_checks.h"
#include "lua_host_fixture.h"
#include "lua_network.h"
#include "options.h"
#include "reward_client.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"

namespace
{

// Sends script calls through the web task and download code to an HTTPS server on this machine,
// then compares the server's request log or the download queue with what was expected. The server
// is started once for all tests, while the host, the downloader and the network layer are set up
// anew for each. Web tasks run in the background: a test starts one with expect_script, drives it
// to its end with finish and reads the outcome with last_target. Queue and file list tests need no
// finished request, since the script can check those results itself.
class ScriptOnlineTest : public kvtest::ScriptHostTest
{
  protected:
    static void SetUpTestSuite()
    {
        peer_dir = new kvtest::TempDir();
        // The served folder has to exist before the server is started on it.
        mkdir((peer_dir->path() + "/srv").c_str(), 0777);
        peer = new kvtest::HttpsPeer(peer_dir->path() + "/srv", "", peer_dir->path() + "/ca.pem");
    }
    static void TearDownTestSuite()
    {
        // The server goes first, while the folder it serves from is still there.
        delete peer;
        peer = nullptr;
        delete peer_dir;
        peer_dir = nullptr;
    }
    void SetUp() override
    {
        kvtest::ScriptHostTest::SetUp();
        // Without a port there is no address to send to, so the test stops here instead of waiting
        // for replies that cannot come.
        ASSERT_GT(peer->port(), 0) << "the test server did not start";
        // The server's certificate is copied into the folder of this test, so that the client can
        // verify the connection to it.
        kvtest::write_file(dir.file("cacert.pem"), kvtest::read_file(peer_dir->path() + "/ca.pem"));
        // All three hosts point at the same local server, and this happens before the downloader
        // and the network layer start.
        set_web_hosts(peer->base().c_str(), peer->base().c_str(), peer->base().c_str());
        downloader_init();
        lua_network_init();
        saved_userid = master_userid;
        saved_filesort = options[OPT_FILESORT].value;
    }
    void TearDown() override
    {
        options[OPT_FILESORT].value = saved_filesort;
        master_userid = saved_userid;
        set_username("");
        // The network layer and the downloader are shut down before the hosts are cleared, in the
        // reverse order of SetUp.
        lua_network_delete();
        downloader_delete();
        set_web_hosts("", "", "");
        kvtest::ScriptHostTest::TearDown();
    }
    void expect_script(const std::string &body)
    {
        ASSERT_EQ(run(std::string(kvtest::LUA_CHECKS) + body), 0);
        EXPECT_EQ(global_string("FAILS"), "");
    }
    // Calls lua_network_update until no task is left, as the game loop would. After 30 seconds it
    // gives up without a failure of its own; the caller's comparison then shows that the request
    // is missing.
    static void finish()
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lua_network_get_task() != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lua_network_update();
        }
    }
    // The target of the newest request the server logged.
    static std::string last_target()
    {
        const auto all = peer->requests();
        if (all.empty())
            return "";
        const std::string &hit = all.back();
        // The log entry is searched as text and not parsed. The search string is 11 characters
        // long, so adding 11 lands on the first character of the target, which runs to the next
        // quote. An entry without a target gives an empty string.
        size_t at = hit.find("\"target\": \"");
        if (at == std::string::npos)
            return "";
        at += 11;
        return hit.substr(at, hit.find('"', at) - at);
    }

    static kvtest::TempDir *peer_dir;
    static kvtest::HttpsPeer *peer;
    int saved_userid = -1;
    int saved_filesort = 0;
};

// Static members need a definition outside the class; they stay null until SetUpTestSuite runs.
kvtest::TempDir *ScriptOnlineTest::peer_dir = nullptr;
kvtest::HttpsPeer *ScriptOnlineTest::peer = nullptr;

} // namespace

TEST_F(ScriptOnlineTest, WebTasksSendEncodedRequests)
{
    set_username("Bob");
    master_userid = 42;
    struct Case {
        const char *call;
        const char *target;
    };
    // A value that fills one parameter is encoded whole: a space becomes +, and &, = and / become
    // %26, %3d and %2f. The market request is a ready-made list of pairs, so its & and = stay and
    // just the space changes. The player's own name is sent in lower case, Bob as bob.
    // get_notifications passes its number on with one argument, but with two it sends 0.
    const Case cases[] = {
        {"download_server_info('a b&c=../d')",
         "/kavo_ingame_datafiles.php?action=a+b%26c%3d..%2fd"},
        {"download_server_file('77', 1)", "/kavo_ingame_datafiles.php?itemid=77"},
        {"download_server_file('pack', 0)", "/kavo_ingame_datafiles.php?action=pack"},
        {"download_market_info('page=2&q=x y')",
         "/kavo_gateway.php?action=marketplace&target=datafiles&page=2&q=x+y"},
        {"fetch_ranking_toplist('Uke Z')", "/kavo_gateway.php?action=ranking_toplist&player=Uke+Z"},
        {"fetch_ranking_toplist()", "/kavo_gateway.php?action=ranking_toplist&player=bob"},
        {"fetch_ranking_trends()", "/kavo_gateway.php?action=ranking_trends&"},
        {"check('name back', get_player_userinfo('uke') == 'uke')",
         "/kavo_ingame_userinfo.php?v=1&username=uke&full=0"},
        {"get_player_userinfo()", "/kavo_ingame_userinfo.php?v=1&username=bob&full=1"},
        {"get_latest_version()", "/kavo_ingame_datafiles.php?action=client_version"},
        {"battlepass_claim_reward()", "/kavo_gateway.php?action=battlepass&"},
        {"claim_reward()", "/kavo_ingame_login_reward.php?claim=1"},
        {"claim_quest(3)", "/kavo_gateway.php?action=quest_claim&id=3"},
        {"claim_quest_global(4)", "/kavo_gateway.php?action=quest_claim_global&quest_id=4"},
        {"get_notifications(12)", "/kavo_gateway.php?action=notifications&lastpmid=12"},
        {"get_notifications(12, 13)", "/kavo_gateway.php?action=notifications&lastpmid=0"},
        {"get_notifications_count()", "/kavo_gateway.php?action=notifications&unread=1"},
        {"get_notifications_pmtext(9)", "/kavo_gateway.php?action=notifications&pmid=9&do=view"},
        {"delete_notification(9)", "/kavo_gateway.php?action=notifications&pmid=9&do=delete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        expect_script(c.call);
        // A task must be pending right after the call. Otherwise finish would return at once and
        // last_target would show the request of the case before.
        EXPECT_NE(lua_network_get_task(), 0);
        finish();
        EXPECT_EQ(last_target(), c.target);
    }
    // The results of the last task, as the scripts poll them.
    expect_script("check('idle', get_network_task() == 0)"
                  " check('reply', type(get_network_response()) == 'string')"
                  " check('error', type(get_network_error()) == 'string')");

    // A name that would add a pair of its own sends nothing.
    const size_t before = peer->requests().size();
    expect_script("fetch_ranking_toplist('x&admin=1')");
    EXPECT_EQ(lua_network_get_task(), 0);
    // Without a user id nothing is claimed.
    master_userid = -1;
    expect_script("claim_reward() claim_quest(1) claim_quest_global(1)");
    EXPECT_EQ(lua_network_get_task(), 0);
    EXPECT_EQ(peer->requests().size(), before);
}

TEST_F(ScriptOnlineTest, TheTutorialAchievementIsClaimedOnceAndAMisuseStopsIt)
{
    get_worldstate()->num_players = 2;
    // The claim depends on the state of the match, so the script is given a tutorial mod and a
    // second player with a high injury.
    get_player(1)->injury = 600000;
    snprintf(get_gamerules()->mod, sizeof get_gamerules()->mod, "system/tutorial/t2_stage3.kvm");
    expect_script("award_achievement(788)");
    finish();
    // The data value is 2/22 with its slash encoded.
    EXPECT_EQ(last_target(), "/kavo_gateway.php?action=tutorial_reward_claim&data=2%2f22");

    // A wrong id counts as a misuse: no later call claims anything.
    const size_t before = peer->requests().size();
    // The order matters: 787 comes first and blocks the otherwise valid 788 after it. The call
    // without arguments sits in pcall because it raises an error.
    expect_script("award_achievement(787) award_achievement(788)"
                  " check('usage', not pcall(award_achievement))");
    EXPECT_EQ(lua_network_get_task(), 0);
    EXPECT_EQ(peer->requests().size(), before);
    // The injury and the mod name are cleared by hand, as this fixture's TearDown does not touch
    // them.
    get_player(1)->injury = 0;
    get_gamerules()->mod[0] = 0;
}

TEST_F(ScriptOnlineTest, DownloadCallsQueueTheirTargetsAndGetDownloadsListsThem)
{
    set_username("Bob");
    // The checks rely on the queue keeping the order of the calls. download_head adds two entries,
    // 4 and 5, and update_kc_balance comes last, so the player's own item file is at d[#d]. The
    // replay entry is compared by its folder alone, with a plain find that takes no character as a
    // pattern. download_clan queues one list with a number and three without.
    expect_script(R"lua(
check("empty", #get_downloads() == 0)
download_mod("arena")
download_replay(5, "final")
download_clan(2)
download_head("Uke")
check("name back", download_inventory("uke") == "uke")
update_kc_balance()
local d = get_downloads()
check("mod", d[1] == "data/mod/downloads/arena.kvm")
check("replay", d[2] ~= nil and d[2]:find("replay/downloads/", 1, true) == 1)
check("clan list", d[3] == "data/script/clans/clanlevels.txt")
check("head list", d[4] ~= nil and d[5] == "custom/uke/item.dat")
check("own items", d[#d] == "custom/bob/item.dat")
clear_download()
check("cleared", #get_downloads() == 0)
download_clan()
check("all clan lists", #get_downloads() == 3)
clear_download()
download_clan_logo(7) download_quest("uke") download_replay_result(1, 20, "kick")
download_replay_comments(3) download_inventory() download_ranking_toplist("uke")
download_ranking_trends() download_fetch_bounties() download_global_quests()
get_qi_reset_info() download_rorazuzu()
check("every call queues", #get_downloads() >= 12)
clear_download()
)lua");
    // Looks at the queue from the C++ side, to confirm that clear_download empties the downloader
    // and not just the list shown to scripts.
    EXPECT_EQ(downloader_get_queue_size(), 0);
}

TEST_F(ScriptOnlineTest, MasterReadsTheAccountRecordsWithoutRewritingTheItemFile)
{
    // The clan tag stays in the nick the script sees, but the item folder is custom/bob: without
    // the tag and in lower case.
    set_username("[clan]Bob");
    money_t saved_money = *get_moneys();
    *get_moneys() = {1200, 0, 1, 30};
    // This points at the client's live record, so the values written here are what get_master
    // reads.
    rank_t *rank = reward_client_rankData();
    rank->rank = 5;
    // 1500.5 has an exact float form, so the script can compare it with == after the conversion to
    // a Lua number.
    rank->rating = 1500.5f;
    rank->season_wins = 7;
    rank->season_losses = 2;
    *reward_client_rewardData() = {3, 1, 3600, 0, 0};
    mkdir_p(dir.file("custom/bob"));
    // BELT supplies qi and CLAN supplies the id 12 followed by a name that contains a space. The
    // FUTURE line has a keyword of its own that no check reads; it is there to show that unknown
    // lines survive.
    const std::string items = "#header\nBELT 0;120\nCLAN 0;12 Red Fists\nFUTURE 0;1 2 3\n";
    kvtest::write_file(dir.file("custom/bob/item.dat"), items);
    expect_script(R"lua(
local m = get_master().master
check("nick", m.nick == "[clan]Bob")
check("rank", m.rank == 5 and m.elo == 1500.5 and m.season_win == 7 and m.season_lose == 2)
check("reward", m.days == 3 and m.available == 1 and m.seconds == 3600)
check("money", m.kc == 1200 and m.st == 30)
check("items", m.qi == 120 and m.clanid == 12 and m.clan_name == "Red Fists")
)lua");
    // Compares the whole file, so a rewrite that dropped or reordered a line would be noticed.
    EXPECT_EQ(kvtest::read_file(dir.file("custom/bob/item.dat")), items);
    *get_moneys() = saved_money;
    *rank = rank_t{};
    *reward_client_rewardData() = reward_t{};
}

TEST_F(ScriptOnlineTest, FileListsStayInsideTheGameFolder)
{
    mkdir_p(dir.file("data/script/sub"));
    script("a.lua", "-- a");
    script("b.txt", "b");
    mkdir_p(dir.file("replay/autosave"));
    kvtest::write_file(dir.file("replay/autosave/old.rpl"), "x");
    kvtest::write_file(dir.file("replay/autosave/new.rpl"), "x");
    const std::string old_file = dir.file("replay/autosave/old.rpl");
    // Both times, access and modification, are set to 1,000,000 seconds after the epoch. Two files
    // written one after the other could share a timestamp, and the order by age would then be
    // undecided.
    struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
    utimensat(AT_FDCWD, old_file.c_str(), times, 0);
    // Copies the names into a new table before sorting, so the list returned by the game is left
    // as it was.
    const std::string sorted = "function sorted(t)\n"
                               "  local out = {}\n"
                               "  for i, v in ipairs(t) do out[i] = v end\n"
                               "  table.sort(out)\n"
                               "  return table.concat(out, ',')\n"
                               "end\n";
    // Unsorted listings keep the folder's order: compared as sets.
    options[OPT_FILESORT].value = 0;
    // An empty suffix lists everything, including . and .. and the folders, whereas get_folders
    // leaves the two dot entries out. A refused path gives the number 0 in place of a table. The
    // .. in data/../data is refused although the path would lead back into the game folder.
    expect_script(sorted + R"lua(
check("files and folders", sorted(get_files("data/script", "")) == ".,..,a.lua,b.txt,startup.lua,sub,system,t.lua")
check("suffix", sorted(get_files("data/script", ".lua")) == "a.lua,startup.lua,t.lua")
check("parent", get_files("../", "") == 0 and get_files("data/../..", "") == 0)
check("absolute", get_files("/etc", "") == 0)
check("folders", sorted(get_folders("data/script")) == "sub,system")
check("folders parent", get_folders("data/..") == 0)
check("is folder", is_folder("data/script") == 1 and is_folder("data/script/a.lua") == 0)
check("is folder parent", is_folder("data/../data") == 0 and is_folder("/tmp") == 0)
)lua");
    options[OPT_FILESORT].value = 2;
    // With the same setting, replays are listed newest first but scripts by name. The suffix is
    // searched for anywhere in the name: "t" finds startup.lua and t.lua besides b.txt. The folder
    // system also contains a t, yet it is not listed.
    expect_script(R"lua(
local auto = get_files("replay/autosave", "rpl")
check("newest first", #auto == 2 and auto[1] == "new.rpl" and auto[2] == "old.rpl")
check("by name", table.concat(get_files("data/script", "t"), ",") == "b.txt,startup.lua,t.lua")
)lua");
}

TEST_F(ScriptOnlineTest, UploadsReadOnlyTheirOwnFoldersAndBadCallsShowTheirUsage)
{
    set_username("Bob");
    // The file really exists, so a refused upload is due to its path and not to a missing file.
    kvtest::write_file(dir.file("secret.txt"), "x");
    // Each upload names the secret file by a different path, one of them starting in the player's
    // own folder and climbing out with two .. steps. These calls raise no error; they simply send
    // nothing. The usage table that follows also covers surplus arguments, as in
    // download_clan_logo(1, 2). The last check separates a wrong type, which gives Lua's own
    // message, from a wrong number of arguments.
    expect_script(R"lua(
upload_texture_image("head", "secret.txt")
upload_item_texture(3, "custom/bob/../../secret.txt")
open_upload_replay("n", "d", "t", "../secret.txt")
upload_event_replay("n", "d", "t", "secret.txt")
report_player("uke", "spam", "msg")
discord_accept_join(1) discord_reject_join() set_discord_rpc("a", "b")
check_steam_color(3) check_steam_global_achievements()
check_cases({
  {"Usage: open_upload_replay( string name, string description, string tags, string file_name)", open_upload_replay, "a", "b", "c"},
  {"Usage: upload_event_replay( string name, string description, string tags, string file_name)", upload_event_replay},
  {"Usage: report_player( string name, string reason, string message[, string file_name])", report_player, "a", "b"},
  {"Usage: upload_item_texture(integer inventid, string filepath)", upload_item_texture, 1},
  {"Usage: upload_texture_image(string destination, string filepath)", upload_texture_image, "x"},
  {"Usage: download_clan_logo(clanid)", download_clan_logo},
  {"Usage: download_clan_logo(clanid)", download_clan_logo, 1, 2},
  {"Usage: download_mod(string mod_name)", download_mod},
  {"Usage: download_quest(string username)", download_quest, "a", "b"},
  {"Usage: download_head(string nick)", download_head},
  {"Usage: download_replay(integer id, string replay_name)", download_replay, 1},
  {"Usage: download_replay_result(integer id, integer offset, string search_text)", download_replay_result, 1, 2},
  {"Usage: download_replay_comments(integer replay_id)", download_replay_comments},
  {"Usage: download_ranking_toplist(string username)", download_ranking_toplist},
  {"Usage: download_server_file(itemid, mode)", download_server_file, "1"},
  {"Usage: download_server_info(string request)", download_server_info},
  {"Usage: download_market_info(string request)", download_market_info, "a", "b"},
  {"Usage: claim_quest(integer id)", claim_quest},
  {"Usage: claim_quest_global(integer id)", claim_quest_global},
  {"Usage: get_notifications_pmtext(int pmid)", get_notifications_pmtext},
  {"Usage: delete_notification(int pmid)", delete_notification},
  {"Usage: files = get_files(directory, suffix)", get_files, "data"},
  {"Usage: files = get_folders(directory)", get_folders},
  {"Usage: is_folder(string path)", is_folder},
})
local ok, msg = pcall(download_replay, "x", "y")
check("type", not ok and msg:find("bad argument #1", 1, true) ~= nil)
)lua");
    // Any task still running is completed first, so an upload that had slipped through would be in
    // the log before the counts are read.
    finish();
    EXPECT_EQ(peer->count("texture_upload"), 0);
    EXPECT_EQ(peer->count("replay_upload"), 0);
    EXPECT_EQ(peer->count("replay_event_upload"), 0);
}
