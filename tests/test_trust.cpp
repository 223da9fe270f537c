// Both HTTPS paths (the web client and the account check) trust exactly the
// configured authority file: an authority added to the system's store is
// refused. The store is changed only inside a private mount namespace,
// where this test runs its second half as a child program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OVCurl.h"
#include "https_peer.h"
#include "kv_login.h"
#include "test_util.h"

namespace
{

std::string run_output(const std::string &command, int *status)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

} // namespace

TEST(Trust, AnAuthorityOfTheSystemStoreIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace (unshare -m) needs root";
    if (std::system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private mount namespace can be made here";
    char exe[4096];
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(len, 0);
    exe[len] = 0;

    kvtest::TempDir dir;
    const std::string srv = dir.path() + "/srv", certs = dir.path() + "/certs",
                      work = dir.path() + "/work";
    for (const std::string &d : {srv, srv + "/files", certs, work})
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    kvtest::write_file(srv + "/files/a.txt", "file a\n");
    kvtest::HttpsPeer rogue(srv, R"({"/cp/login.php": {"body": "PASS"}})", dir.path() + "/rogue.pem");
    ASSERT_GT(rogue.port(), 0) << "the test server did not start";

    // The system store as a folder: the rogue authority as the bundle and
    // under its hashed name. The configured file holds another authority.
    int status = 0;
    std::string hash = run_output("openssl x509 -hash -noout -in '" + dir.path() + "/rogue.pem'", &status);
    ASSERT_EQ(status, 0);
    hash.erase(hash.find_last_not_of("\n") + 1);
    kvtest::write_file(certs + "/ca-certificates.crt", kvtest::read_file(dir.path() + "/rogue.pem"));
    kvtest::write_file(certs + "/" + hash + ".0", kvtest::read_file(dir.path() + "/rogue.pem"));
    run_output("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
                   dir.path() + "/other.key' -out '" + work + "/cacert.pem' -days 1 -subj /CN=other 2>&1",
               &status);
    ASSERT_EQ(status, 0);

    std::string inner = "mount --make-rprivate / && mount --bind '" + certs +
                        "' /etc/ssl/certs && exec env KV_TRUST_PEER='" + rogue.base() +
                        "' KV_TRUST_DIR='" + work + "' '" + exe +
                        "' --gtest_filter=TrustInside.* 2>&1";
    std::string out = run_output("unshare -m sh -c \"" + inner + "\"", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

// The half that runs inside the namespace.
TEST(TrustInside, BothHttpsPathsRefuseTheRogueAuthority)
{
    const char *base = getenv("KV_TRUST_PEER");
    const char *work = getenv("KV_TRUST_DIR");
    if (!base || !work)
        GTEST_SKIP() << "run by Trust.AnAuthorityOfTheSystemStoreIsRefused in its namespace";
    kvtest::ChangeDir cd(work);
    const std::string file = std::string(base) + "/files/a.txt";

    // The store really holds the rogue: the library's own defaults trust it.
    CURL *easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    curl_easy_setopt(easy, CURLOPT_URL, file.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    EXPECT_EQ(curl_easy_perform(easy), CURLE_OK);
    curl_easy_cleanup(easy);

    OVCurl curl;
    curl.GetUrl(file.c_str(), "a.txt", "0");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (curl.IsRunning() && std::chrono::steady_clock::now() < end) {
        curl.Wait(20);
        curl.Update();
    }
    EXPECT_EQ(curl.GetError(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_NE(access("a.txt", F_OK), 0);

    // The login's failure line says which check the certificate failed.
    set_main_site(base);
    EXPECT_EQ(http_login("bob", "Secret1a", 5), 2);
    EXPECT_NE(std::string(login_get_error()).find("SSL certificate problem"), std::string::npos)
        << login_get_error();
    set_main_site("");
}
