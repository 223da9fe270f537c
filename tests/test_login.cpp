// The account login: the login store, the check against the main site and
// the registration, against the local HTTPS peer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <guichan/actionevent.hpp>
#include <guichan/widgets/container.hpp>

#include "account_worker.h"
#include "credential_store.h"
#include "gui/checkboxmodern.h"
#include "gui/coregui.h"
#include "gui/login.h"
#include "gui/register.h"
#include "gui/textboxmodern.h"
#include "gui/textfieldmodern.h"
#include "kv_displays_gui.h"
#include "downloader.h"
#include "https_peer.h"
#include "kavoregister.h"
#include "kv_console.h"
#include "kv_login.h"
#include "options.h"
#include "reward_client.h"
#include "side_hosts.h"
#include "side_peer.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

// A secret service in memory; "down" makes every call fail as when no
// service runs.
std::map<std::string, std::string> secrets;
// While this is true, the three fake calls return CREDENTIAL_UNAVAILABLE before they touch the
// map, so secrets stays as it was. SetUp sets it back to false for each test.
bool service_down = false;

// The map key is the store name, a slash and the user, so the password of bob in kv_login.dat sits
// under "kv_login.dat/bob". The tests read and plant secrets under that same key. Storing again
// for the same user replaces the old secret.
credential_result fake_store(const char *store, const char *user, const char *secret)
{
    if (service_down)
        return CREDENTIAL_UNAVAILABLE;
    secrets[std::string(store) + "/" + user] = secret;
    return CREDENTIAL_FOUND;
}
// The out parameter is written only when the entry is found; on the other two results the caller's
// string keeps its content. "No entry" and "no service" are different results, so the login code
// can be tested on both.
credential_result fake_lookup(const char *store, const char *user, std::string &secret)
{
    if (service_down)
        return CREDENTIAL_UNAVAILABLE;
    auto it = secrets.find(std::string(store) + "/" + user);
    if (it == secrets.end())
        return CREDENTIAL_NONE;
    secret = it->second;
    return CREDENTIAL_FOUND;
}
credential_result fake_clear(const char *store, const char *user)
{
    if (service_down)
        return CREDENTIAL_UNAVAILABLE;
    // erase returns how many entries it removed, here 1 or 0, so clearing a user who has no secret
    // reports CREDENTIAL_NONE and not an unavailable service.
    return secrets.erase(std::string(store) + "/" + user) ? CREDENTIAL_FOUND : CREDENTIAL_NONE;
}
// The initialisers go by position: store, lookup, clear. SetUp hands out the address of this
// table, so it has to outlive the tests; at namespace scope it does.
const credential_backend fake = {fake_store, fake_lookup, fake_clear};

// Builds the 16-bit form of the store file by putting a zero byte after each character: the 10
// characters of "user bob\r\n" become 20 bytes. This holds for ASCII input only. The result
// contains zero bytes, so it must be handled as a std::string with its length, not through
// c_str().
std::string utf16le(const std::string &ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Gives the permission bits alone, without the file type, so the result compares directly with
// 0600 or 0700. A path that cannot be looked up gives -1, which equals no mode and so fails the
// comparison.
int mode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 0777) : -1;
}

// A working folder and a personal folder of the test's own; the fake
// secret service; the store read afresh.
struct Account : ::testing::Test {
    // Declared before cd, so it is destroyed after it: the folder is still there when the working
    // folder is changed back.
    kvtest::TempDir dir;
    std::string xdg;
    std::unique_ptr<kvtest::ChangeDir> cd;
    const char *old_xdg = nullptr;
    int old_personal = 0;

    // The order matters: the personal folder, the option and the fake service have to be in place
    // before login_read_store, which uses them to find the store. Each test thus starts from an
    // empty map, a new folder and no remembered login.
    void SetUp() override
    {
        xdg = dir.path() + "/xdg";
        mkdir(xdg.c_str(), 0755);
        old_xdg = getenv("XDG_DATA_HOME");
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        old_personal = options[OPT_PERSONAL].value;
        options[OPT_PERSONAL].value = 1;
        secrets.clear();
        service_down = false;
        credential_set_backend(&fake);
        // From here on relative names such as "kv_login.dat" and "cacert.pem" mean files in the
        // test's own folder.
        cd.reset(new kvtest::ChangeDir(dir.path()));
        login_reset_state();
        login_read_store();
    }
    // Queued jobs are drained first, while the fake backend and the test's folders still stand; a
    // job that ran later would work with the restored settings instead.
    void TearDown() override
    {
        account_worker_drain(10000);
        login_reset_state();
        cd.reset();
        credential_set_backend(nullptr);
        options[OPT_PERSONAL].value = old_personal;
        if (old_xdg)
            setenv("XDG_DATA_HOME", old_xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Empty hosts are the starting point the next test expects; the tests that need a peer set
        // theirs through serve().
        set_main_site("");
        set_web_hosts("", "", "");
    }
    // The store's place when the personal folder is in use. With the option off, or when that
    // folder cannot be made, the store is "kv_login.dat" in the working folder instead.
    std::string store_file() const { return xdg + "/Kavoslam/kv_login.dat"; }
};

TEST_F(Account, TheStoreKeepsTheNameAndTheSecretServiceThePassword)
{
    store_login_info_s("bob", "Secret1a", true);
    // The secret goes to the service in a worker job, so it can be checked only after the drain.
    ASSERT_TRUE(account_worker_drain(5000));
    // The whole file is compared, so a password line left in it would fail the test.
    EXPECT_EQ(kvtest::read_file(store_file()), utf16le("user bob\r\n"));
    EXPECT_EQ(mode_of(store_file()), 0600);
    EXPECT_EQ(mode_of(xdg + "/Kavoslam"), 0700);
    EXPECT_EQ(secrets["kv_login.dat/bob"], "Secret1a");
    EXPECT_TRUE(have_login_pass());

    // A later start: the name from the file, the password from the service.
    login_read_store();
    char user[32] = "", pass[32] = "";
    // 1 means the login is not complete: the name is known but the password is still missing. The
    // call returns 0 once both are there.
    EXPECT_EQ(get_login_info_s(user, pass), 1); // the secret is not fetched yet
    EXPECT_STREQ(login_stored_user(), "bob");

    // Forgetting empties the file and deletes the secret.
    store_login_info_s("", "", false);
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(kvtest::read_file(store_file()), "");
    // count is used because operator[] would insert an empty entry and so change the map it
    // checks.
    EXPECT_EQ(secrets.count("kv_login.dat/bob"), 0u);
    EXPECT_FALSE(login_read_store());
}

// A read gives what the last store put in the file and the secret
// service, whether this run stored it or another one did.
TEST_F(Account, AReadAfterAStoreGivesWhatWasStored)
{
    char user[32] = "", pass[32] = "";
    // Stored before the run read the store at all.
    login_reset_state();
    store_login_info_s("bob", "Secret1a", true);
    ASSERT_TRUE(account_worker_drain(5000));
    // No login_read_store comes between the store and this call, so it must give the stored name
    // and password by itself.
    EXPECT_EQ(get_login_info_s(user, pass), 0);
    EXPECT_STREQ(user, "bob");
    EXPECT_STREQ(pass, "Secret1a");
    // The variant for 16-bit units gets buffers of 256 units; checking the first unit of the
    // password is enough to see that it was filled.
    unsigned short u16[256] = {0}, p16[256] = {0};
    get_login_info(u16, p16);
    EXPECT_EQ(p16[0], 'S');

    // Another run stored carol meanwhile: her name from the file, her
    // password from the service once the worker has it.
    secrets["kv_login.dat/carol"] = "Other2b";
    kvtest::write_file(store_file(), utf16le("user carol\r\n"));
    // This call notices the changed file and takes up carol's name, but her password still has to
    // be fetched. Its result is therefore not checked until the drain below has let the worker
    // finish.
    get_login_info_s(user, pass);
    EXPECT_STREQ(login_stored_user(), "carol");
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(get_login_info_s(user, pass), 0);
    EXPECT_STREQ(user, "carol");
    EXPECT_STREQ(pass, "Other2b");

    // A name the service holds nothing for is asked once, not every read.
    kvtest::write_file(store_file(), utf16le("user dave\r\n"));
    EXPECT_EQ(get_login_info_s(user, pass), 1);
    ASSERT_TRUE(account_worker_drain(5000));
    // Still 1, as there is no password to give. The idle worker on the next line shows that this
    // second read queued no new lookup for dave.
    EXPECT_EQ(get_login_info_s(user, pass), 1);
    EXPECT_FALSE(account_worker_busy());
    EXPECT_STREQ(login_stored_user(), "dave");
}

TEST_F(Account, WithoutASecretServiceOnlyTheNameIsRemembered)
{
    // The service goes down after SetUp has read the store, so only the storing itself meets the
    // failure. The name must still reach the file, and the password must not be written there as a
    // substitute.
    service_down = true;
    store_login_info_s("bob", "Secret1a", true);
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(kvtest::read_file(store_file()), utf16le("user bob\r\n"));
}

TEST_F(Account, AnOldPlainStoreIsMigratedRightAfterItsRead)
{
    // Folder and file start with wider modes, 0755 and 0644, so the 0700 and 0600 checked at the
    // end can only come from the migration. The chmod makes the file's mode certain whatever the
    // umask is.
    mkdir((xdg + "/Kavoslam").c_str(), 0755);
    kvtest::write_file(store_file(), utf16le("user bob\r\npass Secret1a\r\n"));
    chmod(store_file().c_str(), 0644);
    ASSERT_TRUE(login_read_store());
    char user[32] = "", pass[32] = "";
    // 0 before any drain: the old file carries the password itself, so nothing has to be fetched
    // from the service.
    EXPECT_EQ(get_login_info_s(user, pass), 0);
    EXPECT_STREQ(user, "bob");
    EXPECT_STREQ(pass, "Secret1a");
    // The worker has now moved the password to the service, and the file is rewritten with the
    // name line alone.
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(kvtest::read_file(store_file()), utf16le("user bob\r\n"));
    EXPECT_EQ(mode_of(store_file()), 0600);
    EXPECT_EQ(mode_of(xdg + "/Kavoslam"), 0700);
    EXPECT_EQ(secrets["kv_login.dat/bob"], "Secret1a");
}

TEST_F(Account, StoreLinesAreReadAsTheyStand)
{
    // A name line counts from six units on: "user b" has six and gives "b", while "user " has five
    // and is ignored. Lines that are no name line are skipped, and the last line needs no line
    // end.
    struct Case {
        std::string file;
        const char *user;
    } cases[] = {
        {"user b\r\n", "b"},
        {"user \r\n", ""},                   // five units: ignored
        {"user ann\r\nuser bob\r\n", "bob"}, // a later line wins
        {"junk\r\nuser ann", "ann"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        kvtest::write_file("kv_login.dat", utf16le(c.file));
        // With the personal folder switched off the store is the file in the working folder, which
        // is where the case was just written. TearDown restores the option.
        options[OPT_PERSONAL].value = 0;
        login_read_store();
        EXPECT_STREQ(login_stored_user(), c.user);
        EXPECT_STREQ(login_store_path(), "kv_login.dat");
    }
}

TEST_F(Account, AnUnwritablePersonalFolderFallsBackToTheWorkingFolder)
{
    // A personal folder that cannot be made (a file stands in its way; a
    // read-only folder would not stop root).
    kvtest::write_file(dir.path() + "/blocked", "");
    // The path now leads through a plain file, so no folder can be created below it, whoever runs
    // the test.
    setenv("XDG_DATA_HOME", (dir.path() + "/blocked").c_str(), 1);
    store_login_info_s("bob", "Secret1a", true);
    // No drain comes before this check: the name is written to the file within the call itself,
    // and only the secret waits for the worker.
    EXPECT_EQ(kvtest::read_file("kv_login.dat"), utf16le("user bob\r\n"));
    login_read_store();
    EXPECT_STREQ(login_stored_user(), "bob");
}

TEST_F(Account, RememberAndForgetCommands)
{
    // The commands take the current name and password, not arguments, so these are set first. The
    // temporary pair is emptied so that it cannot play a part.
    set_username("carl");
    set_password("Secret1a");
    set_temp_nick("");
    set_temp_password("");
    handle_console_input(0, "/rememberme");
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(kvtest::read_file(store_file()), utf16le("user carl\r\n"));
    EXPECT_EQ(secrets["kv_login.dat/carl"], "Secret1a");
    handle_console_input(0, "/forgetme");
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(kvtest::read_file(store_file()), "");
    // The whole map must be empty, not just carl's entry, so a secret filed under another key
    // would show up too.
    EXPECT_TRUE(secrets.empty());
    // The name and password are globals that the fixture's TearDown does not clear, so the test
    // does it before the next one runs.
    set_username("");
    set_password("");
}

// ---- the check

struct Peer : Account {
    std::unique_ptr<kvtest::HttpsPeer> peer;
    // Starts a peer that answers by the given cues and makes it both the main site and the web
    // host, so the login and the registration both reach it. It may be called again in one test
    // with new cues; the mkdir then finds the folder already there and its result is ignored.
    void serve(const std::string &cues)
    {
        mkdir((dir.path() + "/srv").c_str(), 0777);
        peer.reset(new kvtest::HttpsPeer(dir.path() + "/srv", cues, dir.path() + "/ca.pem"));
        // A failed ASSERT leaves only this function; the test that called serve() goes on with its
        // next statement.
        ASSERT_GT(peer->port(), 0);
        // The certificate written for this peer is put under the name "cacert.pem" in the working
        // folder. That has to be repeated for each new peer, and only after the peer has been
        // constructed.
        kvtest::write_file("cacert.pem", kvtest::read_file("ca.pem"));
        set_main_site(peer->base().c_str());
        set_web_hosts(peer->base().c_str(), "", "");
    }
};

TEST_F(Peer, OnlyAnExactPassLogsIn)
{
    serve(R"({"/cp/login.php": {"body": "PASS"},
              "/cp/login.php?nl": {"body": "PASS\n"}})");
    EXPECT_EQ(http_login("bob", "Secret1a", 5), 0);
    // The error text holds the site's reply even after a success, so it is no sign of failure;
    // only the return value is.
    EXPECT_STREQ(login_get_error(), "PASS");
    // The form goes in the body, never in the address.
    auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"method\": \"POST\""), std::string::npos);
    EXPECT_NE(requests[0].find("\"target\": \"/cp/login.php\""), std::string::npos);
    EXPECT_NE(requests[0].find(
                  "\"body\": \"username=bob&md5password=d4540f853b6addce3d2d1faf74f9e5f2\""),
              std::string::npos);
}

TEST_F(Peer, RepliesAndFailures)
{
    // Three results are told apart: 0 for exactly PASS, 1 for a readable reply that is anything
    // else, which becomes the message as it stands, and 2 for a transfer that went wrong, with
    // "error : " in front. "PASS\n" is thus a refusal, a PASS that trickles in byte by byte still
    // counts, and a reply of 300 bytes is an error, not a refusal.
    struct Case {
        const char *cue;
        int result;
        const char *message; // a prefix
    } cases[] = {
        {R"({"body": "PASS\n"})", 1, "PASS\n"},
        {R"({"body": "Wrong password for this account"})", 1, "Wrong password"},
        {R"({"body": "PASS", "trickle": 0.05, "chunk": 1})", 0, "PASS"},
        {R"({"repeat": {"byte": "a", "count": 300}})", 2, "error : "},
        {R"({"redirect": "/elsewhere", "body": "PASS"})", 2, "error : The server answered with status 302"},
        {R"({"silent": 8, "body": "PASS"})", 2, "error : Operation timed out after"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cue);
        // The old peer has to go first: inside serve() the new one would be constructed before
        // reset() destroyed the old one, and both use the same folder.
        peer.reset();
        serve(std::string("{\"/cp/login.php\": ") + c.cue + "}");
        // Only the silent case gets the limit of 1, well below its silence of 8, so that it times
        // out quickly. The other cases get 5, enough for the slow trickle.
        int timeout = c.result == 2 && strstr(c.cue, "silent") ? 1 : 5;
        int result = http_login("bob", "Secret1a", timeout);
        // A redirect is never followed.
        EXPECT_EQ(peer->count("/elsewhere"), 0);
        EXPECT_EQ(result, c.result);
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with". The rest of the message, such as the measured time of a timeout, is left open.
        EXPECT_EQ(std::string(login_get_error()).rfind(c.message, 0), 0u) << login_get_error();
    }
}

TEST_F(Peer, TheNameIsCheckedWithoutItsClanTag)
{
    serve(R"({"/cp/login.php": {"body": "PASS"}})");
    EXPECT_EQ(http_login("[abc]bob", "x", 5), 0);
    // A name that is nothing but a tag would be empty without it, so it is sent whole, with its
    // brackets percent-encoded.
    EXPECT_EQ(http_login("[abc]", "x", 5), 0);
    EXPECT_EQ(http_login("", "x", 5), 1);
    EXPECT_STREQ(login_get_error(), "username is empty");
    auto requests = peer->requests();
    // Three calls but two requests: the empty name is refused before anything is sent.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("username=bob&"), std::string::npos);
    EXPECT_NE(requests[1].find("username=%5babc%5d&"), std::string::npos);
}

// Nothing is asked without the hosts; the message names the setting to
// fill, not the library's complaint about an address with no host.
TEST_F(Account, WithoutItsHostsNothingIsAskedAndTheSettingIsNamed)
{
    // An address with plain http is not taken, so the main site stays empty and the calls below
    // find none set.
    set_main_site("http://example.invalid");
    EXPECT_STREQ(main_site(), "");
    EXPECT_EQ(http_login("bob", "x", 5), 2);
    EXPECT_STREQ(login_get_error(), "No account site is set (setting \"mainsite\")");
    int done = -1;
    // The callback writes to a local variable by reference, so the drain must finish before the
    // test returns. Starting from -1 shows whether the callback ran at all, and the result must
    // match that of the blocking call.
    http_login_async("bob", "x", 5, [&done](int r) { done = r; });
    ASSERT_TRUE(account_worker_drain(5000));
    EXPECT_EQ(done, 2);
    EXPECT_STREQ(login_get_error(), "No account site is set (setting \"mainsite\")");

    set_web_hosts("", "", "");
    // The registration reads the web host, not the main site, and keeps its message apart from the
    // login's. It reports the missing host with 1, where the login gives 2.
    EXPECT_EQ(quick_register("bobby", "Secret1a", "Secret1a", "", "", 1), 1);
    EXPECT_STREQ(register_get_error(), "No web address is set (setting \"webhost\")");
}

TEST_F(Peer, TheAsyncCheckReportsOnTheMainThread)
{
    serve(R"({"/cp/login.php": {"body": "nope"}})");
    int got = -1;
    http_login_async("bob", "x", 5, [&got](int r) { got = r; });
    // The check counts as running from the moment of the call. got is still -1 here and is filled
    // only during the drain, after which the flag is down again.
    EXPECT_TRUE(login_check_running());
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_EQ(got, 1);
    EXPECT_STREQ(login_get_error(), "nope");
    EXPECT_FALSE(login_check_running());
}

// A stored login the site accepts asks the rewards service of its own
// setting, not a port of the game host.
TEST_F(Peer, AnAcceptedStoredLoginAsksTheRewardsServiceOfItsSetting)
{
    serve(R"({"/cp/login.php": {"body": "PASS"}})");
    store_login_info_s("bob", "Secret1a", true);
    ASSERT_TRUE(account_worker_drain(5000));
    kvtest::SidePeer svc(dir.path(), "reward");
    ASSERT_GT(svc.port(), 0);
    // The address must be set before the client is shut down and started again below, so that the
    // new start finds this peer.
    ASSERT_TRUE(set_side_host("reward", svc.address().c_str()));
    reward_client_shutdown();
    reward_client_init();
    start_stored_login();
    // The password, the account's files, then the check: a job each.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(account_worker_drain(10000));
    std::string got;
    // The rewards exchange is not covered by the worker's drain, so its end is awaited here: up to
    // 1000 rounds of 10 ms, about 10 seconds, until the "quit" line has arrived.
    for (int i = 0; i < 1000 && got.find("quit\n") == std::string::npos; i++) {
        usleep(10000);
        got = svc.received();
    }
    EXPECT_EQ(got.rfind("mlogin bob ", 0), 0u) << got;
    // The client is stopped while svc still exists, then the setting is emptied, so that later
    // tests do not reach for a peer that is gone.
    reward_client_shutdown();
    reward_client_init();
    set_side_host("reward", "");
    set_username("");
    set_password("");
}

// ---- registration

TEST(Register, ChecksInTheirOrder)
{
    // The key names the first check that fails, or is null when all pass. The cases sit on the
    // edges: 12 characters pass and 13 do not; "Secre1a" has 7 characters and is too short, while
    // "Secret1a" has 8. "secretta1" is long enough but lacks a capital. Two empty passwords ask
    // for the password first, not for retyping it.
    struct Case {
        const char *user, *pass, *pass2, *email, *key;
    } cases[] = {
        {"", "Secret1a", "Secret1a", "", "PleaseEnterYourUsername"},
        {"bob", "Secret1a", "Secret1a", "", "UsernameLesserThan4Characters"},
        {"abcdefghijklm", "Secret1a", "Secret1a", "", "UsernameMoreThan12Characters"},
        {"abcdefghij12", "Secret1a", "Secret1a", "", nullptr},
        {"bob by", "Secret1a", "Secret1a", "", "UsernameMustBeAlphaNumeric"},
        {"bob_by", "Secret1a", "Secret1a", "", "UsernameMustBeAlphaNumeric"},
        {"bob\xc3\xa9", "Secret1a", "Secret1a", "", "UsernameMustBeAlphaNumeric"},
        {"bobby", "", "", "", "PleaseEnterYourPassword"},
        {"bobby", "Secret1a", "", "", "PleaseRetypeYourPassword"},
        {"bobby", "Secret1a", "Secret1b", "", "MismatchingPasswords"},
        {"bobby", "Secre1a", "Secre1a", "", "PasswordTooShort"},
        {"bobby", "secretta1", "secretta1", "", "PasswordNotStrongEnough"},
        {"bobby", "Secret1a", "Secret1a", "bob@mail", "PleaseEnterAValidEmailAddress"},
        {"bobby", "Secret1a", "Secret1a", "@mail.org", "PleaseEnterAValidEmailAddress"},
        {"bobby", "Secret1a", "Secret1a", "bob@mail.org", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.pass + "/" + c.email);
        const char *got = register_check(c.user, c.pass, c.pass2, c.email);
        if (c.key)
            EXPECT_STREQ(got, c.key);
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST(Register, BodyAndReplies)
{
    // The arguments are name, password, email and referrer, but the body puts the email before the
    // password. Empty fields are left out altogether. In values a space becomes "+" and "&"
    // becomes "%26", so a value cannot start a new field.
    EXPECT_EQ(register_body("bobby", "Se&cret 1", "", "a&b"),
              "username=bobby&password=Se%26cret+1&referrer=a%26b");
    EXPECT_EQ(register_body("bobby", "x", "b@m.org", ""), "username=bobby&email=b%40m.org&password=x");
    // The body is never cut.
    std::string long_pass(300, 'a');
    // "username=bobby&password=" has 24 characters: 9 and 5 for the name, 10 for the password's
    // label. The 300 letters need no encoding and must all follow.
    EXPECT_EQ(register_body("bobby", long_pass.c_str(), "", "").size(), 24u + 300u);
    // Only an OK at the start of the reply counts; one further on, as in "TOOK" or at the end of
    // an error text, does not.
    EXPECT_TRUE(register_reply_ok("OK"));
    EXPECT_TRUE(register_reply_ok("OK\nwelcome"));
    EXPECT_FALSE(register_reply_ok("TOOK"));
    EXPECT_FALSE(register_reply_ok("ERROR:That name is taken OK"));
}

TEST_F(Peer, RegistrationPostsTheFormAndReportsTheReason)
{
    serve(R"({"/gen_account_new.php": {"body": "ERROR:That name is taken"}})");
    EXPECT_EQ(quick_register("bobby", "Secret1a", "Secret1a", "", "a&b", 5), 1);
    EXPECT_STREQ(register_get_error(), "That name is taken");
    EXPECT_NE(peer->requests().at(0).find(
                  "\"body\": \"username=bobby&password=Secret1a&referrer=a%26b\""),
              std::string::npos);
    // A failed check sends nothing.
    EXPECT_EQ(quick_register("bob", "Secret1a", "Secret1a", "", "", 5), 1);
    EXPECT_STREQ(register_get_error(), "Your username is lesser than 4 characters!");
    // Still the one request from before: "bob" has three letters and fails the local check.
    EXPECT_EQ(peer->requests().size(), 1u);

    peer.reset();
    serve(R"({"/gen_account_new.php": {"body": "OK"}})");
    int got = -1;
    // The return value 2 means the request is under way; the outcome, here 0, comes through the
    // callback during the drain. Like the blocking call, it checks its input first.
    EXPECT_EQ(quick_register_async("bobby", "Secret1a", "Secret1a", "", "", 5,
                                   [&got](int r) { got = r; }),
              2);
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_EQ(got, 0);
}

TEST_F(Account, ATransferFailureNamesTheMainSite)
{
    set_main_site("https://site.example");
    set_web_hosts("https://127.0.0.1:1", "", "");
    EXPECT_EQ(quick_register("bobby", "Secret1a", "Secret1a", "", "", 1), 1);
    EXPECT_EQ(std::string(register_get_error())
                  .rfind("Network Error! Please create your account from site.example  ", 0),
              0u)
        << register_get_error();
}


// ---- the windows

struct Windows : Peer {
    // The values found before the test, put back in TearDown. display is saved because a
    // successful login changes the screen shown.
    int w = 0, h = 0, newmenu = 0, display = 0;
    gcn::Container top;
    void SetUp() override
    {
        Peer::SetUp();
        display = game_display;
        w = options[OPT_WIDTH].value;
        h = options[OPT_HEIGHT].value;
        newmenu = options[OPT_NEWMENU].value;
        // The panel positions checked below hold for a 1280 by 720 window at scale 1.
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
        options[OPT_NEWMENU].value = 0;
        dpiScale = 1;
    }
    void TearDown() override
    {
        options[OPT_WIDTH].value = w;
        options[OPT_HEIGHT].value = h;
        options[OPT_NEWMENU].value = newmenu;
        game_display = display; // a login opens the main menu
        set_username("");
        set_password("");
        // The base class goes last: it drains the worker and resets the login state.
        Peer::TearDown();
    }
    // Sends a window the action a click would send. The event has no source widget, so the window
    // can go by the id alone.
    static void act(gcn::ActionListener &l, const char *id)
    {
        l.action(gcn::ActionEvent(nullptr, id));
    }
};

TEST_F(Windows, LoginOpensFilledFromTheStoreWithThePasswordMasked)
{
    store_login_info_s("bob", "Secret1a", true);
    ASSERT_TRUE(account_worker_drain(5000));
    Login login(&top);
    // open() fills the fields from the store, which is why the store is drained before it.
    login.open();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.panelWidget()->getX(), 748);
    EXPECT_EQ(login.panelWidget()->getY(), 35);
    EXPECT_EQ(login.panelWidget()->getWidth(), 400);
    EXPECT_EQ(login.userField()->getText(), "bob");
    EXPECT_EQ(login.passwordField()->getText(), "Secret1a");
    EXPECT_TRUE(login.passwordField()->getHidden());
    act(login, "show");
    EXPECT_FALSE(login.passwordField()->getHidden());
    login.close();
    EXPECT_FALSE(login.isVisible());
}

TEST_F(Windows, LoginShowsRefusalsAndLogsInOnPass)
{
    serve(R"({"/cp/login.php": {"body": "Your password is wrong, please try it once again"}})");
    Login login(&top);
    login.open();
    // The empty name is refused at once, without the worker; the request count of 1 further down
    // includes nothing from this call.
    login.commit();
    EXPECT_EQ(login.errorBox()->getText(), "username is empty");

    login.userField()->setText("bob");
    login.passwordField()->setText("Secret1b");
    login.commit();
    EXPECT_TRUE(login.isChecking());
    login.commit(); // waits for the running check: no second request
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_TRUE(login.isVisible());
    // The error box breaks the line itself: the reply is one line, and the break replaces the
    // space after "please".
    EXPECT_EQ(login.errorBox()->getText(), "Your password is wrong, please\ntry it once again");
    EXPECT_EQ(peer->count("/cp/login.php"), 1);
    EXPECT_STRNE(get_master_nick(), "bob");

    peer.reset();
    serve(R"({"/cp/login.php": {"body": "PASS"}})");
    login.rememberBox()->setSelected(false);
    // The fields still hold what was typed before the refusal, so this commit sends the same login
    // to the new peer, which accepts it.
    login.commit();
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_FALSE(login.isVisible());
    EXPECT_STREQ(get_master_nick(), "bob");
    EXPECT_TRUE(have_login_pass());
    // Not remembered: the store is left as it was.
    EXPECT_EQ(kvtest::read_file(store_file()), "");
}

// The lost-password page lives on the web host: with none set the link
// says once which setting is empty instead of doing nothing.
TEST_F(Windows, TheLostPasswordLinkWithoutAWebHostNamesTheSettingOnce)
{
    // Static, because a lambda converts to a plain function pointer only if it captures nothing,
    // so it cannot reach a local variable. Being static it also keeps its content between runs,
    // hence the clear().
    static std::vector<std::string> told;
    told.clear();
    void (*shown)(const char *) = downloader_notice;
    downloader_notice = nullptr;
    downloader_complete_callback_async(); // what earlier tests left to tell
    downloader_notice = [](const char *text) { told.push_back(text); };
    set_web_hosts("", "", "");
    Login login(&top);
    login.open();
    act(login, "remindme");
    act(login, "remindme");
    // Notices are held until this call delivers them, so both clicks come before it and told is
    // filled only here.
    downloader_complete_callback_async();
    // The old handler is put back before the checks, so a failing ASSERT cannot leave the test's
    // lambda installed.
    downloader_notice = shown;
    login.close();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("(setting \"webhost\")"), std::string::npos) << told[0];
}

TEST_F(Windows, AResultAfterCancelIsDropped)
{
    // The reply is held back for a moment, so that close() comes before the result.
    serve(R"({"/cp/login.php": {"body": "PASS", "silent": 1}})");
    Login login(&top);
    login.open();
    login.userField()->setText("bob");
    login.passwordField()->setText("Secret1a");
    login.commit();
    login.close();
    // The request itself still runs to its end and brings a PASS; the closed window must neither
    // log bob in nor open again.
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_STRNE(get_master_nick(), "bob");
    EXPECT_FALSE(login.isVisible());
}

TEST_F(Windows, RegisterSendsTheHiddenReferrerAndLogsTheAccountIn)
{
    serve(R"({"/gen_account_new.php": {"body": "OK"}})");
    Register reg(&top);
    reg.open();
    EXPECT_FALSE(reg.referrerField()->isVisible());
    reg.invitedBox()->setSelected(true);
    act(reg, "showref");
    EXPECT_TRUE(reg.referrerField()->isVisible());
    reg.referrerField()->setText("carl");
    // Hiding the field does not empty it: "carl" stays in it and is sent as the referrer, as the
    // request body below shows.
    reg.invitedBox()->setSelected(false);
    act(reg, "showref");
    EXPECT_FALSE(reg.referrerField()->isVisible());
    EXPECT_TRUE(reg.passwordField()->getHidden());

    // With the scripted menu the new account goes on to the main menu (the
    // first tutorial, with the classic menus, needs the whole game).
    options[OPT_NEWMENU].value = 1;
    reg.userField()->setText("bobby");
    reg.passwordField()->setText("Secret1a");
    reg.commit();
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_NE(peer->requests().at(0).find(
                  "\"body\": \"username=bobby&password=Secret1a&referrer=carl\""),
              std::string::npos);
    EXPECT_FALSE(reg.isVisible());
    EXPECT_STREQ(get_master_nick(), "bobby");
    EXPECT_EQ(get_game_display(), 16);
    EXPECT_EQ(kvtest::read_file(store_file()), utf16le("user bobby\r\n"));
    ASSERT_TRUE(account_worker_drain(5000)); // the secret goes in after
    EXPECT_EQ(secrets["kv_login.dat/bobby"], "Secret1a");
}

TEST_F(Windows, RegisterShowsARefusalFromItsSeventhCharacter)
{
    serve(R"({"/gen_account_new.php": {"body": "ERROR:That name is taken"}})");
    Register reg(&top);
    reg.open();
    reg.userField()->setText("bobby");
    reg.passwordField()->setText("Secret1a");
    reg.commit();
    ASSERT_TRUE(account_worker_drain(10000));
    EXPECT_TRUE(reg.isVisible());
    // "ERROR:" has six characters, so the text shown begins with the seventh.
    EXPECT_EQ(reg.errorBox()->getText(), "That name is taken");
    // A failed check shows at once, with nothing sent.
    reg.userField()->setText("bob");
    reg.commit();
    EXPECT_EQ(reg.errorBox()->getText(), "Your username is lesser than 4 characters!");
    EXPECT_EQ(peer->requests().size(), 1u);
}

// An account the Login or the Register window logs in asks the rewards
// service of the "rewardhost" setting, as the start-up login does.
TEST_F(Windows, BothWindowsAskTheRewardsServiceOfItsSetting)
{
    struct Case {
        const char *window, *cues, *user;
    } cases[] = {
        {"login", R"({"/cp/login.php": {"body": "PASS"}})", "bob"},
        {"register", R"({"/gen_account_new.php": {"body": "OK"}})", "bobby"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // Each case gets a peer of its own with only the page its window needs, and below it a new
        // rewards peer with a new address, so the client is restarted each time.
        peer.reset();
        serve(c.cues);
        kvtest::SidePeer svc(dir.path(), "reward");
        ASSERT_GT(svc.port(), 0);
        ASSERT_TRUE(set_side_host("reward", svc.address().c_str()));
        reward_client_shutdown();
        reward_client_init();
        // Both windows are built in each round, but only the one under test is opened and
        // committed.
        Login login(&top);
        Register reg(&top);
        if (std::string(c.window) == "login") {
            login.open();
            login.userField()->setText(c.user);
            login.passwordField()->setText("Secret1a");
            login.rememberBox()->setSelected(false);
            login.commit();
        } else {
            // The classic menus go on to the first tutorial, which needs the
            // whole game: the scripted menu's way.
            options[OPT_NEWMENU].value = 1;
            // "bobby" is used here because the registration refuses names under four characters,
            // which the login check does not. The option stays on until TearDown restores it.
            reg.open();
            reg.userField()->setText(c.user);
            reg.passwordField()->setText("Secret1a");
            reg.commit();
        }
        ASSERT_TRUE(account_worker_drain(10000));
        std::string got;
        for (int i = 0; i < 1000 && got.find("quit\n") == std::string::npos; i++) {
            usleep(10000);
            got = svc.received();
        }
        // The user's name is followed by a space, so "mlogin bob " cannot be satisfied by a line
        // for "bobby".
        EXPECT_EQ(got.rfind(std::string("mlogin ") + c.user + " ", 0), 0u)
            << "the rewards service of the setting heard: " << got;
        reward_client_shutdown();
        reward_client_init();
        set_side_host("reward", "");
    }
}

} // namespace
