// The web client against a local HTTPS server of our own: downloads, the
// download queue, the scripts' web tasks, the usage report and the
// purchase client.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include "OVCurl.h"
#include "downloader.h"
#include "https_peer.h"
#include "kv_usagestats.h"
#include "kv_network.h"
#include "lua_network.h"
#include <lua.hpp>

#include "lua_wrapper.h"
#include "md5sum.h"
#include "purchase.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"

using kvtest::ChangeDir;
using kvtest::HttpsPeer;
using kvtest::read_file;
using kvtest::TempDir;
using kvtest::write_file;

namespace
{

// Relative paths are looked up in the running test's own folder, since Web::SetUp changes into it.
bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The buffer holds 32 hex digits and the terminator.
std::string md5_of(const std::string &text)
{
    char out[33] = "";
    mdbuf(text.c_str(), out, sizeof out);
    return out;
}

// Tells the test server how to answer particular addresses; one without an entry, such as
// /files/a.txt, is served from the srv folder. {base} stands for the server's own address, which
// is known only once it runs. Sizes are picked around limits in the tests: /exact fills the
// 16384-byte reply buffer and /long overruns it.
const char *cues = R"({
  "/gone": {"status": 404, "body": "no"},
  "/z/good.zlib": {"zlib": "valid", "of": "inflated text"},
  "/z/cut.zlib": {"zlib": "truncated", "of": "some text that is cut in the middle of its stream"},
  "/z/bomb.zlib": {"zlib": "bomb"},
  "/empty": {"body": ""},
  "/exact": {"repeat": {"byte": "a", "count": 16384}},
  "/long": {"repeat": {"byte": "b", "count": 20000}},
  "/to-http": {"redirect": "http://127.0.0.1:9/files/a.txt"},
  "/to-https": {"redirect": "/files/a.txt"},
  "/silent": {"silent": 6, "body": "late"},
  "/trickle": {"trickle": 0.1, "chunk": 16, "repeat": {"byte": "t", "count": 4000}},
  "/cp/textures.php": {"body": "# the list\n{base}/files/a.txt custom/kavo/a.tga 0\n\n{base}/files/b.txt custom/kavo/b.tga 0\n"},
  "/cp/items.php": {"body": "item lines\n"},
  "/kavo_ingame_datafiles.php?action=client_version": {"body": "version 5.55"},
  "/kavo_ingame_datafiles.php?action=pack": {"body": "# objects\n\n{base}/files/a.txt data/models/one.obj 0\n{base}/files/b.txt data/models/two.obj 0\n"},
  "/store/final": {"body": "success 0 transaction finalized\n"},
  "/store/error": {"body": "error 5 Not enough credits\n"},
  "/post307": {"status": 307, "redirect": "{base}/caught"},
  "/kavo_gateway.php?action=get_replay_comments&replay_id=9": {"status": 307, "redirect": "{base}/caught"},
  "/huge": {"length": 2000000000, "repeat": {"byte": "h", "count": 300000}},
  "/unsized": {"no_length": true, "repeat": {"byte": "u", "count": 300000}},
  "/drip": {"trickle": 1, "chunk": 4, "repeat": {"byte": "d", "count": 120}}
})";

// The callbacks carry no argument, so they report through these globals. Web::SetUp clears both
// before each test; tests that loop over cases clear them again themselves.
int completes = 0, errors = 0;
void on_ok()
{
    completes++;
}
void on_error()
{
    errors++;
}

// One server for the suite: starting it costs seconds on a busy machine.
class Web : public testing::Test
{
  protected:
    // gtest runs this once per suite, and the fixtures derived from Web form suites of their own,
    // so each gets a new server and folder. Within a suite the server's request log keeps growing,
    // which is why several tests compare counts with an earlier value.
    static void SetUpTestSuite()
    {
        dir = new TempDir();
        mkdir((dir->path() + "/srv").c_str(), 0777);
        mkdir((dir->path() + "/srv/files").c_str(), 0777);
        write_file(dir->path() + "/srv/files/a.txt", "file a\n");
        write_file(dir->path() + "/srv/files/b.txt", "file b\n");
        peer = new HttpsPeer(dir->path() + "/srv", cues, dir->path() + "/ca.pem");
    }
    static void TearDownTestSuite()
    {
        // The server goes first, because it serves files out of the folder that dir removes.
        delete peer;
        peer = nullptr;
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_GT(peer->port(), 0) << "the test server did not start";
        // serial is static because gtest builds a new fixture object for each test. The number
        // gives every test an empty folder, so no download is left over from the one before.
        res = dir->path() + "/res" + std::to_string(++serial);
        mkdir(res.c_str(), 0777);
        // The client checks the server's certificate against cacert.pem in the working folder, so
        // the authority file of the test server is copied there under that name.
        write_file(res + "/cacert.pem", read_file(dir->path() + "/ca.pem"));
        cd.reset(new ChangeDir(res));
        // The arguments are the web, content and cache hosts, in that order; here one server plays
        // all three.
        set_web_hosts(peer->base().c_str(), peer->base().c_str(), peer->base().c_str());
        completes = errors = 0;
    }
    void TearDown() override
    {
        set_web_hosts("", "", "");
        // Goes back to the old working folder now, before the suite's end removes the tree that
        // holds this one.
        cd.reset();
    }

    static std::string url(const char *path) { return peer->base() + path; }

    // Drives a transfer to its end on the test's own thread. The 30 second limit turns a hung
    // transfer into failed checks instead of a test run that doesn't finish.
    static void run(OVCurl &c)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (c.IsRunning() && std::chrono::steady_clock::now() < end) {
            c.Wait(20);
            c.Update();
        }
    }

    static TempDir *dir;
    static HttpsPeer *peer;
    static int serial;
    std::string res;
    std::unique_ptr<ChangeDir> cd;
};
TempDir *Web::dir = nullptr;
HttpsPeer *Web::peer = nullptr;
int Web::serial = 0;

TEST_F(Web, DownloadReplacesTheTargetOnlyWhenWhole)
{
    // ok and content are separate on purpose: the /empty reply counts as a success, yet it must
    // not replace the old file. /silent holds its answer back for 6 seconds against a stall limit
    // of 2, so it has to end in an error.
    struct Case {
        std::string address;
        bool ok;
        const char *content; // null: the old file stays
        long stall;
    } cases[] = {
        {url("/files/a.txt"), true, "file a\n", 60},
        {url("/gone"), false, nullptr, 60},
        {url("/z/good.zlib"), true, "inflated text", 60},
        {url("/z/cut.zlib"), false, nullptr, 60},
        {url("/z/bomb.zlib"), false, nullptr, 60},
        {url("/empty"), true, nullptr, 60},
        {url("/to-https"), true, "file a\n", 60},
        {url("/to-http"), false, nullptr, 60},
        {"http://127.0.0.1:" + std::to_string(peer->port()) + "/files/a.txt", false, nullptr, 60},
        {url("/silent"), false, nullptr, 2},
    };
    for (const Case &c : cases) {
        // write_file makes no folders, so on the first pass, before data exists, this writes
        // nothing and the download creates the folder. The later cases need it in place to have an
        // old file to keep, so a case that succeeds should stay first.
        write_file("data/t.txt", "old");
        completes = errors = 0;
        OVCurl curl;
        curl.complete_callback = on_ok;
        curl.error_callback = on_error;
        curl.stall_seconds = c.stall;
        EXPECT_TRUE(curl.GetUrl(c.address.c_str(), "data/t.txt", "0"));
        run(curl);
        // Exactly one of the two callbacks fires, and only once.
        EXPECT_EQ(completes, c.ok ? 1 : 0) << c.address;
        EXPECT_EQ(errors, c.ok ? 0 : 1) << c.address;
        EXPECT_EQ(read_file("data/t.txt"), c.content ? c.content : "old") << c.address;
        // The body is collected under the target's name plus .tmp; that file must be gone after
        // success and failure alike.
        EXPECT_FALSE(exists("data/t.txt.tmp")) << c.address;
    }
}

TEST_F(Web, DownloadCreatesItsFolders)
{
    OVCurl curl;
    curl.GetUrl(url("/files/b.txt").c_str(), "custom/kavo/deep/b.txt", "");
    run(curl);
    EXPECT_EQ(curl.GetError(), 0);
    EXPECT_EQ(read_file("custom/kavo/deep/b.txt"), "file b\n");
    // A download to a file leaves the reply buffer empty; only the GetUrlBuf requests fill it.
    EXPECT_STREQ(curl.GetReceivedData(), "");
}

TEST_F(Web, ReplyBufferHolds16KiB)
{
    OVCurl curl;
    curl.GetUrlBuf(url("/exact").c_str());
    run(curl);
    EXPECT_EQ(curl.received, 16384);
    EXPECT_EQ(std::string(curl.GetReceivedData()), std::string(16384, 'a'));

    // The same object is used again, so the buffer must start over, or the earlier a's would still
    // be there. Of the 20000 bytes the first 16384 are kept and the rest dropped without an error.
    curl.GetUrlBuf(url("/long").c_str());
    run(curl);
    EXPECT_EQ(curl.GetError(), 0);
    EXPECT_EQ(std::string(curl.GetReceivedData()), std::string(16384, 'b'));
}

TEST_F(Web, RefusedRequestsFailAtOnce)
{
    // A malformed address, and a request while no host is set.
    set_web_hosts("", "", "");
    for (std::string address : {std::string("::not a url"), std::string(web_host()) + "/x.php"}) {
        OVCurl curl;
        errors = 0;
        curl.error_callback = on_error;
        // No Update follows, so the error callback has to fire inside the call itself. With no
        // host set, the second address is just "/x.php".
        curl.GetUrlBuf(address.c_str());
        EXPECT_EQ(errors, 1) << address;
        EXPECT_FALSE(curl.IsRunning());
        EXPECT_NE(curl.GetError(), 0);
    }
    // Only https addresses are accepted: the http and ftp ones leave their host empty. A trailing
    // slash is dropped, so paths beginning with one can be appended directly.
    set_web_hosts("http://example.invalid", "ftp://x", "https://ok.invalid/");
    EXPECT_STREQ(web_host(), "");
    EXPECT_STREQ(content_host(), "");
    EXPECT_STREQ(cache_host(), "https://ok.invalid");
}

TEST_F(Web, CertificateOfAnotherAuthorityIsRefused)
{
    // A second server with a certificate authority of its own. The test's cacert.pem still holds
    // the first one's, so the connection must fail.
    HttpsPeer other(dir->path() + "/srv", "", dir->path() + "/other-ca.pem");
    ASSERT_GT(other.port(), 0);
    OVCurl curl;
    curl.error_callback = on_error;
    curl.GetUrl((other.base() + "/files/a.txt").c_str(), "data/o.txt", "0");
    run(curl);
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(exists("data/o.txt"));
    EXPECT_FALSE(exists("data/o.txt.tmp"));
    // The refusal comes before any request is sent, so the server has nothing in its log.
    EXPECT_EQ(other.count("/files/a.txt"), 0);
}

// A posted form (the account's credentials among its fields) is never
// re-posted where a redirect points; a redirect's own page is no content.
TEST_F(Web, PostsFollowNoRedirect)
{
    write_file("t.txt", "old");
    OVCurl post;
    post.error_callback = on_error;
    post.Clear();
    post.FormAdd("username", "bob");
    post.FormAdd("md5password", "8f455db12bc0344f63fdd22900915534");
    post.PostUrlFinal(url("/post307").c_str());
    run(post);
    OVCurl download;
    download.error_callback = on_error;
    download.Clear();
    download.FormAdd("md5password", "8f455db12bc0344f63fdd22900915534");
    download.GetUrlPost(url("/post307").c_str(), "t.txt", "0");
    run(download);
    // One error from each client, so the 307 ends both the plain post and the post that saves to a
    // file.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(peer->count("/caught"), 0);
    EXPECT_EQ(read_file("t.txt"), "old");
}

// Past its cap a download stops, whether the reply announced its length
// (a 2 GB lie) or not, and the old file stays.
TEST_F(Web, DownloadsStopAtTheirSizeCap)
{
    // /huge announces 2,000,000,000 bytes, far over the default of 64 MiB, or 67,108,864. /unsized
    // gives no length, so its 300000 bytes can only be counted as they arrive, against a cap of
    // 100000.
    struct Case {
        const char *path;
        long long cap;
    } cases[] = {
        {"/huge", 64LL << 20}, // the default cap
        {"/unsized", 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        write_file("t.txt", "old");
        errors = 0;
        OVCurl curl;
        curl.error_callback = on_error;
        // The default case leaves max_bytes untouched, so that the built-in value is what gets
        // tested.
        if (c.cap != 64LL << 20)
            curl.max_bytes = c.cap;
        curl.GetUrl(url(c.path).c_str(), "t.txt", "0");
        run(curl);
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(curl.TooLarge());
        EXPECT_EQ(read_file("t.txt"), "old");
        EXPECT_FALSE(exists("t.txt.tmp"));
    }
}

TEST_F(Web, ChecksumOfAFile)
{
    write_file("f.dat", "content");
    std::string sum = md5_of("content");
    std::string upper = sum;
    for (char &c : upper)
        c = (char)toupper((unsigned char)c);
    EXPECT_TRUE(OVCurl::VerifyFileChecksum("f.dat", sum.c_str()));
    // The comparison is exact and in lower case, so the same digest in capitals fails. "0", which
    // download lines use for "no checksum", doesn't match a file here either.
    for (const char *no : {"0", "1", "", upper.c_str()})
        EXPECT_FALSE(OVCurl::VerifyFileChecksum("f.dat", no)) << no;
    EXPECT_FALSE(OVCurl::VerifyFileChecksum("missing.dat", sum.c_str()));
}

// ---- the download queue

int handovers = 0;
// -1 means that no batch has been handed over yet, which tells it apart from a real value of 0.
int last_reload = -1, last_notification = -1;
void on_batch(int reload, int notification, int, int)
{
    handovers++;
    last_reload = reload;
    last_notification = notification;
}
// Paths in the order the downloader reported them, so a test can check the sequence as well as the
// set.
std::vector<std::string> hooked;
void on_hook(const char *path)
{
    hooked.push_back(path);
}

// Adds the download queue to the Web fixture. The test calls the queue's steps itself instead of
// leaving them to a thread, so their order is fixed and results can be read straight after.
class Downloads : public Web
{
  protected:
    void SetUp() override
    {
        Web::SetUp();
        downloader_init();
        downloader_complete_callback = on_batch;
        downloader_hook_trace = on_hook;
        handovers = 0;
        last_reload = last_notification = -1;
        hooked.clear();
    }
    void TearDown() override
    {
        // Runs while the hosts and the working folder are still set, since Web::TearDown takes
        // both away.
        downloader_delete();
        downloader_hook_trace = nullptr;
        Web::TearDown();
    }
    // Runs the download thread's steps until the queue is worked off, then
    // the frame's hand-over.
    static void work_off()
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The queue size includes the transfer in progress, so the loop doesn't stop while the
        // last file is still arriving.
        while (downloader_get_queue_size() > 0 && std::chrono::steady_clock::now() < end)
            downloader_update();
        downloader_update(); // the idle step hands over a batch still pending
        downloader_complete_callback_async();
    }
    // Counts over the whole suite so far, so it is useful only as a difference between two calls.
    int files_requested() { return peer->count("/files/"); }
};

TEST_F(Downloads, TargetsOutsideTheOpenFoldersChangeNothing)
{
    mkdir((dir->path() + "/outside").c_str(), 0777);
    mkdir("custom", 0777);
    // custom/evil looks like an ordinary folder by name but leads outside, so a check of the text
    // alone would let "custom/evil/x.txt" through.
    ASSERT_EQ(symlink((dir->path() + "/outside").c_str(), "custom/evil"), 0);
    write_file("cacert.pem.bak", read_file("cacert.pem"));
    int before = files_requested();
    std::string a = url("/files/a.txt");
    // A line is an address, a target and an optional checksum. In the last two the target is fine
    // and the checksum carries the path, which matters because cached files are named after it.
    const std::vector<std::string> lines = {
        a + " ../escape.txt",
        a + " " + dir->path() + "/abs.txt",
        a + " custom\\kavo\\x.txt",
        a + " data/script/x.lua",
        a + " cacert.pem",
        a + " custom/a/../../x.txt",
        a + " custom/kavo",
        a + " custom/evil/x.txt",
        a + " data/cache/a.txt ../../x",
        a + " data/textures/a.tga ../../../x",
    };
    for (const std::string &line : lines)
        downloader_push_ugc(line.c_str());
    work_off();
    // The lines must be refused before anything is asked of the server, not merely before a file
    // is written.
    EXPECT_EQ(files_requested(), before);
    EXPECT_FALSE(exists(dir->path() + "/outside/x.txt"));
    EXPECT_FALSE(exists("../escape.txt"));
    EXPECT_FALSE(exists(dir->path() + "/abs.txt"));
    EXPECT_FALSE(exists("data/script/x.lua"));
    EXPECT_EQ(read_file("cacert.pem"), read_file("cacert.pem.bak"));
    EXPECT_TRUE(hooked.empty());

    // Item fetches name one folder: a name with a path in it queues nothing.
    downloader_fetch_user("../../x");
    downloader_fetch_mod("a/b");
    EXPECT_EQ(downloader_get_queue_size(), 0);
}

TEST_F(Downloads, CurrentAndCachedFilesAreNotFetched)
{
    std::string head = "file a\n", body = "file b\n";
    mkdir("custom", 0777);
    mkdir("custom/kavo", 0777);
    mkdir("data", 0777);
    mkdir("data/cache", 0777);
    // head.tga already matches its checksum, and the body's content lies in the cache under its
    // own, so neither line should cause a request.
    write_file("custom/kavo/head.tga", head);
    write_file("data/cache/" + md5_of(body) + ".tga", body);
    int before = files_requested();

    downloader_push_ugc((url("/files/a.txt") + " custom/kavo/head.tga " + md5_of(head)).c_str());
    // Mixed case and a line end are put in on purpose: the target has to come out as
    // custom/kavo/body.tga, and the CR LF must not count as part of the checksum.
    downloader_push_ugc((url("/files/b.txt") + " custom/Kavo/BODY.tga " + md5_of(body) + "\r\n").c_str());
    work_off();
    EXPECT_EQ(files_requested(), before);
    EXPECT_EQ(read_file("custom/kavo/body.tga"), body); // one lower-case target
    EXPECT_TRUE(hooked.empty());
    // A copy from the cache is no download, so neither the hook nor the batch callback fires.
    EXPECT_EQ(handovers, 0);

    // "0" means no checksum: fetched at every offer.
    for (int i = 0; i < 2; i++) {
        downloader_push_ugc((url("/files/a.txt") + " custom/kavo/head.tga 0").c_str());
        work_off();
    }
    EXPECT_EQ(files_requested(), before + 2);
    EXPECT_EQ(handovers, 2);
}

TEST_F(Downloads, ListFileBatchReachesTheGameOnce)
{
    // Queues the user's texture list and item file. The list's two lines then join the queue as
    // downloads of their own, so one call ends in four files but a single hand-over.
    downloader_fetch_user("Kavo");
    work_off();
    EXPECT_EQ(read_file("custom/kavo/a.tga"), "file a\n");
    EXPECT_EQ(read_file("custom/kavo/b.tga"), "file b\n");
    EXPECT_EQ(read_file("custom/kavo/item.dat"), "item lines\n");
    EXPECT_EQ(handovers, 1);
    EXPECT_EQ(last_notification, 1);
    // The list, saved as custom.tmp, and item.dat were queued by the call itself; the files named
    // in the list come after both.
    std::vector<std::string> order = {"custom.tmp", "custom/kavo/item.dat", "custom/kavo/a.tga",
                                      "custom/kavo/b.tga"};
    EXPECT_EQ(hooked, order);
    // The checksum "0" names no cache copy.
    EXPECT_FALSE(exists("data/cache"));
}

TEST_F(Downloads, FailedLastFileStillHandsOverTheBatch)
{
    // The good file comes first and the failing one last, so the hand-over can't depend on the
    // final transfer succeeding.
    downloader_push_ugc((url("/files/a.txt") + " custom/kavo/c.tga 0").c_str());
    downloader_push_ugc((url("/gone") + " custom/kavo/d.tga 0").c_str());
    work_off();
    EXPECT_EQ(handovers, 1);
    EXPECT_TRUE(exists("custom/kavo/c.tga"));
    EXPECT_FALSE(exists("custom/kavo/d.tga"));
}

TEST_F(Downloads, OwnFolderOfAFighterReloadsWithSounds)
{
    player_t *p0 = get_player(0);
    ASSERT_TRUE(p0);
    // Player 0 is shared by the whole program, so its name is kept and put back at the end. The
    // checks from here on are EXPECTs, which don't leave the test early, so the restoring lines
    // are reached even when one fails.
    char saved[sizeof p0->name];
    memcpy(saved, p0->name, sizeof saved);
    snprintf(p0->name, sizeof p0->name, "Bob");
    set_username("Bob");

    std::string sum = md5_of("file b\n");
    downloader_push_ugc((url("/files/b.txt") + " custom/bob/head.tga " + sum).c_str());
    work_off();
    // custom/bob belongs to a fighter, player 0, who is also the logged-in user, which gives 2.
    // The folder of nobody in the game gives 0 further down.
    EXPECT_EQ(last_reload, 2);
    // The file went to the cache under its checksum too.
    EXPECT_EQ(read_file("data/cache/" + sum + ".tga"), "file b\n");

    downloader_push_ugc((url("/files/a.txt") + " custom/nobody/head.tga 0").c_str());
    work_off();
    EXPECT_EQ(last_reload, 0);

    set_username("");
    memcpy(p0->name, saved, sizeof saved);
}

TEST_F(Downloads, QueueSizeCountsTheTransfer)
{
    downloader_push_ugc((url("/trickle") + " data/textures/t.tga 0").c_str());
    downloader_push_ugc((url("/files/a.txt") + " data/textures/a.tga 0").c_str());
    downloader_push_ugc((url("/files/b.txt") + " data/textures/b.tga 0").c_str());
    // Steps only until the first transfer has started. The server sends /trickle slowly, so it is
    // still running when the size is read.
    for (int i = 0; i < 100 && downloader_get_downloading_file().empty(); i++)
        downloader_update();
    EXPECT_EQ(downloader_get_downloading_file(), "data/textures/t.tga");
    // One file in transfer and two waiting. Clearing drops the waiting ones and leaves the
    // transfer, so 1 remains.
    EXPECT_EQ(downloader_get_queue_size(), 3);
    downloader_clear_queue();
    EXPECT_EQ(downloader_get_queue_size(), 1);
}

// The frame's calls while the download thread holds the queue's lock (a
// transfer's step, a completion's file copies): they return at once with
// what they last saw, and the batch waits for a later frame.
TEST_F(Downloads, TheFrameDoesNotWaitForTheDownloadLock)
{
    downloader_push_ugc((url("/files/a.txt") + " data/textures/a.tga 0").c_str());
    work_off();
    ASSERT_EQ(handovers, 1);
    EXPECT_EQ(downloader_get_queue_size(), 0);

    // Stands in for a finished batch waiting for the frame, without another download.
    downloader_callback_ready = true;
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    // The lock is recursive, so the thread that owns it could simply take it again. Another thread
    // has to hold it for the frame's calls to find it busy.
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(download_mutex);
        held.set_value();
        released.wait();
    });
    // Makes sure that the lock is really held before the frame's calls begin.
    held.get_future().wait();
    auto frame = std::async(std::launch::async, [] {
        downloader_complete_callback_async();
        return downloader_get_queue_size();
    });
    const bool returned = frame.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The holder is released and joined before the ASSERT below. Leaving the test with a thread
    // still joinable would end the whole program, and the frame's future would wait for its task
    // on destruction.
    release.set_value();
    holder.join();
    ASSERT_TRUE(returned) << "the frame's calls waited 10 s for the lock the download thread held";
    // Zero is the size seen before the lock was taken, when the queue had been worked off.
    EXPECT_EQ(frame.get(), 0);
    EXPECT_EQ(handovers, 1) << "a batch was handed over without the lock";

    // With the lock free the waiting batch reaches the game.
    downloader_complete_callback_async();
    EXPECT_EQ(handovers, 2);
}

std::vector<std::string> notices;
void on_notice(const char *text)
{
    notices.push_back(text);
}

TEST_F(Downloads, EachKindHasItsCapAndThePlayerIsToldOfIt)
{
    // The cap follows from where the file is to be stored. 8LL << 20 is 8 MiB, or 8,388,608 bytes.
    struct Case {
        const char *target;
        long long cap;
    } cases[] = {
        {"replay/downloads/a.rpl", 32LL << 20},  {"data/mod/downloads/a.kvm", 16LL << 20},
        {"data/models/a.obj", 16LL << 20},       {"data/cache/a.tga", 16LL << 20},
        {"data/textures/a.tga", 8LL << 20},      {"custom/bob/item.dat", 8LL << 20},
        {"data/store.txt", 2LL << 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(downloader_size_cap(c.target), c.cap) << c.target;

    notices.clear();
    // The notice function is put back by hand because the fixture's TearDown doesn't restore it.
    void (*shown)(const char *) = downloader_notice;
    downloader_notice = on_notice;
    mkdir("data", 0777);
    mkdir("data/textures", 0777);
    write_file("data/textures/big.tga", "old");
    // The announced 2,000,000,000 bytes exceed the texture limit of 8 MiB. The small file behind
    // it shows that the queue goes on after the stop.
    downloader_push_ugc((url("/huge") + " data/textures/big.tga 0").c_str());
    downloader_push_ugc((url("/files/a.txt") + " data/textures/a.tga 0").c_str());
    work_off();
    downloader_notice = shown;
    EXPECT_EQ(read_file("data/textures/big.tga"), "old");
    EXPECT_EQ(read_file("data/textures/a.tga"), "file a\n");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Download stopped: data/textures/big.tga is larger than the texture "
                          "limit of 8 MiB; the old file stays");
}

// A peer dripping a few bytes a second is ended by the floor rate and the next
// line starts.
TEST_F(Downloads, ADrippingPeerIsEndedAndTheQueueGoesOn)
{
    curl->stall_seconds = 2;
    auto t0 = std::chrono::steady_clock::now();
    downloader_push_ugc((url("/drip") + " data/textures/d.tga 0").c_str());
    downloader_push_ugc((url("/files/a.txt") + " data/textures/a.tga 0").c_str());
    work_off();
    // The body is 30 chunks of 4 bytes, so at about one a second it would need some 30 seconds.
    // Finishing both lines in under 20 shows that the slow one was cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_FALSE(exists("data/textures/d.tga"));
    EXPECT_EQ(read_file("data/textures/a.tga"), "file a\n");
}

// With a host setting empty nothing is asked of its service, and the
// player hears of it once per setting, not as a curl error per request.
TEST_F(Downloads, AnEmptyHostIsNotAskedAndSaidOnce)
{
    notices.clear();
    void (*shown)(const char *) = downloader_notice;
    downloader_notice = on_notice;
    // Only the cache host stays set, so requests to the other two services have nowhere to go.
    set_web_hosts("", "", peer->base().c_str());
    int before = (int)peer->requests().size();
    testing::internal::CaptureStderr();
    downloader_fetch_rorazuzu();
    downloader_fetch_shop_list();
    downloader_fetch_flames();
    downloader_fetch_flames();
    EXPECT_EQ(downloader_get_queue_size(), 0);
    work_off();
    // Goes round the queue to show that the client itself refuses the address too, with its error
    // callback and no curl message on stderr.
    OVCurl direct;
    direct.error_callback = on_error;
    direct.GetUrlBuf((std::string(web_host()) + "/kavo_ingame_shop.php").c_str());
    std::string err = testing::internal::GetCapturedStderr();
    downloader_notice = shown;
    // Comes from the direct request alone; the queue's fetches have no callback into this counter.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(err.find("curl"), std::string::npos) << err;
    EXPECT_EQ((int)peer->requests().size(), before);
    // Four fetches were tried, but just two settings are empty, so the repeated one adds no
    // notice.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find("\"webhost\""), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find("\"contenthost\""), std::string::npos) << notices[1];
}

TEST_F(Downloads, GatewayCredentialsArePostedNotInTheAddress)
{
    // A gateway line answered with a 307 elsewhere posts nothing there.
    set_username("Bob");
    set_password("pw");
    // Replay 9 has an entry in cues that answers with a 307 to /caught; replay 7 has none, so the
    // second request below is an ordinary one.
    downloader_fetch_replay_comments(9);
    work_off();
    EXPECT_EQ(peer->count("/caught"), 0);
    EXPECT_FALSE(exists("data/script/system/rplcomments.txt"));

    set_username("Bob");
    set_password("pw");
    downloader_fetch_replay_comments(7);
    work_off();
    set_username("");
    set_password("");
    auto requests = peer->requests();
    std::string hit;
    // The loop keeps the last match: the log also holds the request for replay 9, and the one for
    // replay 7 came later.
    for (const auto &r : requests)
        if (r.find("get_replay_comments") != std::string::npos)
            hit = r;
    ASSERT_FALSE(hit.empty());
    EXPECT_NE(hit.find("\"method\": \"POST\""), std::string::npos);
    // The full target is compared up to its closing quote, so a credential added to the address
    // would make this fail. The user name and digest are looked for as separate form fields.
    EXPECT_NE(hit.find("\"target\": \"/kavo_gateway.php?action=get_replay_comments&replay_id=7\""),
              std::string::npos);
    EXPECT_NE(hit.find("\"md5password\": \"8f455db12bc0344f63fdd22900915534\""),
              std::string::npos);
    EXPECT_NE(hit.find("\"username\": \"bob\""), std::string::npos);
}

// ---- the scripts' web tasks

int hook_ok = 0, hook_error = 0;
void on_task_ok()
{
    hook_ok++;
}
void on_task_error()
{
    hook_error++;
}

// Adds the scripts' web tasks to the Web fixture. The downloader is started as well, because a
// fetched object list is turned into lines of its queue.
class Tasks : public Web
{
  protected:
    void SetUp() override
    {
        Web::SetUp();
        downloader_init();
        lua_network_init();
        lua_network_complete_callback = on_task_ok;
        lua_network_error_callback = on_task_error;
        hook_ok = hook_error = 0;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp.
        lua_network_delete();
        downloader_delete();
        Web::TearDown();
    }
    // Task number 0 means idle, so this steps the running task until it ends, for 30 seconds at
    // most. It returns at once when no task was started.
    static void finish()
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lua_network_get_task() != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lua_network_update();
        }
    }
    // Takes the latest logged request that contains needle and cuts out its target, up to the
    // closing quote. With no match the result is empty.
    static std::string last_target(const char *needle)
    {
        std::string hit;
        for (const auto &r : peer->requests())
            if (r.find(needle) != std::string::npos)
                hit = r;
        size_t at = hit.find("\"target\": \"");
        if (at == std::string::npos)
            return "";
        // Skips the 11 characters of the search text itself.
        at += 11;
        return hit.substr(at, hit.find('"', at) - at);
    }
};

TEST_F(Tasks, OneTaskAtATime)
{
    int before = peer->count("client_version");
    lua_network_fetch_version();
    // Ignored, since the first fetch is still running; the server is to see one request, not two.
    lua_network_fetch_version();
    EXPECT_EQ(lua_network_get_task(), 1);
    lua_network_set_buy_data("item=3");
    // Refused for the same reason, but the data set for it is kept, as the check after finish
    // shows.
    EXPECT_FALSE(lua_network_buy_kc());
    finish();
    EXPECT_EQ(peer->count("client_version"), before + 1);
    EXPECT_STREQ(lua_network_get_received_data(), "version 5.55");
    EXPECT_EQ(hook_ok, 1);
    EXPECT_STREQ(lua_network_get_buy_data(), "item=3");

    // Starts no task with these values, so the market action right after it finds the slot free.
    lua_network_claim_reward(12, 2);
    EXPECT_EQ(lua_network_get_task(), 0);

    EXPECT_TRUE(lua_network_market_action(7));
    finish();
    EXPECT_EQ(last_target("marketplace"), "/kavo_gateway.php?action=marketplace&do=");
}

TEST_F(Tasks, RefusedRequestFreesTheTask)
{
    set_web_hosts("", "", "");
    lua_network_fetch_version();
    // The request fails inside the call, so the hook has already fired and the task number is back
    // at 0 with no update in between. Otherwise the next fetch would be ignored as a second task.
    EXPECT_EQ(hook_error, 1);
    EXPECT_EQ(lua_network_get_task(), 0);
    EXPECT_STRNE(lua_network_get_error_string(), "");
    set_web_hosts(peer->base().c_str(), "", "");
    lua_network_fetch_version();
    EXPECT_EQ(lua_network_get_task(), 1);
    finish();
    EXPECT_EQ(hook_ok, 1);
}

TEST_F(Tasks, ADrippingPeerFiresTheErrorHook)
{
    // This server's authority file overwrites the cacert.pem made by SetUp, so the client accepts
    // the new server in place of the shared one.
    HttpsPeer slow(dir->path() + "/srv", R"({"/kavo_ingame_datafiles.php": {"trickle": 1, "chunk": 4,
        "repeat": {"byte": "d", "count": 120}}})", res + "/cacert.pem");
    ASSERT_GT(slow.port(), 0);
    set_web_hosts(slow.base().c_str(), "", "");
    // Set well below the 30 seconds that finish allows, so the client's own limit is what ends the
    // task.
    lua_network_curl->stall_seconds = 2;
    auto t0 = std::chrono::steady_clock::now();
    lua_network_fetch_version();
    finish();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(hook_error, 1);
    EXPECT_EQ(hook_ok, 0);
    EXPECT_EQ(lua_network_get_task(), 0);
}

// The hooks the game installs reach the scripts: a finished task fires
// "network_complete", a failed one "network_error".
TEST_F(Tasks, ScriptHooksHearHowTasksEnd)
{
    mkdir("data", 0777);
    mkdir("data/script", 0777);
    // The test's folder starts with nothing but cacert.pem, so the game's startup script is copied
    // in before the script host is built.
    write_file("data/script/startup.lua",
               read_file(KV_SOURCE_DIR "/resources/data/script/startup.lua"));
    DIRodAvoruvo host;
    // Replaces the counting hooks from SetUp with the game's own, which pass the event on to the
    // scripts. The next test's SetUp installs the counters again.
    lua_network_complete_callback = on_lua_network_complete;
    lua_network_error_callback = on_lua_network_error;
    lua_State *L = host.getLuaState();
    ASSERT_EQ(luaL_dostring(
                  L, "add_hook('network_complete', 't', function() DONE = (DONE or 0) + 1 end) "
                     "add_hook('network_error', 't', function() FAILED = (FAILED or 0) + 1 end)"),
              0);
    // Reads a global as a whole number. One that was not set yet is nil and reads as 0, so DONE
    // can be checked before its hook has run. The pop keeps the Lua stack balanced.
    auto number = [&](const char *name) {
        lua_getglobal(L, name);
        int v = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
        return v;
    };
    set_web_hosts("", "", "");
    lua_network_fetch_version();
    EXPECT_EQ(number("FAILED"), 1);
    EXPECT_EQ(number("DONE"), 0);
    set_web_hosts(peer->base().c_str(), "", "");
    lua_network_fetch_version();
    finish();
    EXPECT_EQ(number("DONE"), 1);
    EXPECT_STREQ(lua_network_get_received_data(), "version 5.55");
    EXPECT_EQ(number("FAILED"), 1);
}

TEST_F(Tasks, ObjectListBecomesDownloadLines)
{
    lua_network_fetch_objects("pack", 0);
    EXPECT_EQ(lua_network_get_task(), 2);
    finish();
    // The reply has a comment, a blank line and two download lines, and only the last two are
    // queued. They stay there because this test doesn't step the downloader.
    EXPECT_EQ(downloader_get_queue_size(), 2);
}

TEST_F(Tasks, ScriptValuesAreEncoded)
{
    lua_network_fetch_gateway_info("ranking", "user=a b&x=../y&flag");
    finish();
    // The names, the = and the & between parameters are kept and only the values encoded: the
    // blank becomes +, the slash %2f. A parameter without a value passes as it is.
    EXPECT_EQ(last_target("ranking"), "/kavo_gateway.php?action=ranking&user=a+b&x=..%2fy&flag");
    lua_network_fetch_userinfo("a&b=c", 1);
    finish();
    // Here the whole string is one value, so its & and = are encoded too and can't add a parameter
    // to the address.
    EXPECT_EQ(last_target("userinfo"), "/kavo_ingame_userinfo.php?v=1&username=a%26b%3dc&full=1");

    // Uploads read only the user's own folder and replays.
    set_username("Bob");
    write_file("secret.txt", "x");
    lua_network_upload_texture("f", "v", "secret.txt");
    // Begins in the user's own folder but leaves it through "..", so looking at the start of the
    // path isn't enough.
    lua_network_upload_texture("f", "v", "custom/bob/../../secret.txt");
    lua_network_upload_replay(0, "n", "d", "t", "replay/../secret.txt");
    lua_network_upload_report("u", "r", "m", "secret.txt");
    finish();
    set_username("");
    EXPECT_EQ(peer->count("texture_upload"), 0);
    EXPECT_EQ(peer->count("replay_upload"), 0);
    // Looks for the file's form field and not for the report as a whole, since a report may go out
    // without its replay.
    EXPECT_EQ(peer->count("\"report_replay_file\""), 0);
}

// ---- usage report and purchases

TEST_F(Web, UsageReportPostsTheCounters)
{
    std::vector<KVUsageEvent *> saved;
    // Sets the events collected so far aside, so the report holds just the two made here. They are
    // swapped back once the test's own have been deleted.
    saved.swap(usageStats);
    set_usage_event("mpjoin", 2);
    // Without a count the event is recorded as 1, which gives "macOS:1;" in the posted data.
    set_usage_event("macOS");
    set_username("Bob");
    set_password("pw");
    std::thread t = submit_usage_report();
    // The report is sent on its own thread, so it must finish before the user name and password
    // are cleared and the events deleted.
    t.join();
    set_username("");
    set_password("");
    for (KVUsageEvent *e : usageStats)
        delete e;
    usageStats.swap(saved);

    std::string hit;
    for (const auto &r : peer->requests())
        if (r.find("report_usage") != std::string::npos)
            hit = r;
    ASSERT_FALSE(hit.empty());
    EXPECT_NE(hit.find("\"target\": \"/kavo_gateway.php?build=220701&action=report_usage\""),
              std::string::npos);
    EXPECT_NE(hit.find("\"data\": \"mpjoin:2;macOS:1;\""), std::string::npos);
    EXPECT_NE(hit.find("\"steamid\": \"0\""), std::string::npos);
    EXPECT_NE(hit.find("\"md5password\": \"8f455db12bc0344f63fdd22900915534\""),
              std::string::npos);
}

int purchase_type = -1, purchase_value = -1;
std::string purchase_text;
void on_purchase(int type, const char *text, int value)
{
    purchase_type = type;
    purchase_text = text;
    purchase_value = value;
}

TEST_F(Web, PurchaseRepliesReachTheGame)
{
    purchase_init();
    purchase_complete_callback = on_purchase;
    EXPECT_EQ(purchase_is_done(), 0);
    // Posts straight to a canned reply instead of starting a real purchase; only the handling of
    // the answer is under test.
    purchase_curl->PostUrl(url("/store/error").c_str(), "x");
    while (purchase_curl->IsRunning())
        purchase_update();
    // "error 5 Not enough credits" is split into its kind, the number 5 and the remaining text. An
    // error doesn't mark the purchase as done.
    EXPECT_EQ(purchase_type, 1);
    EXPECT_EQ(purchase_value, 5);
    EXPECT_EQ(purchase_text, "Not enough credits");
    EXPECT_EQ(purchase_is_done(), 0);

    purchase_curl->PostUrl(url("/store/final").c_str(), "x");
    while (purchase_curl->IsRunning())
        purchase_update();
    // The finalized reply arrives as type 3 and, unlike the error, sets the done state.
    EXPECT_EQ(purchase_type, 3);
    EXPECT_EQ(purchase_is_done(), 1);
    purchase_delete();
}

} // namespace
