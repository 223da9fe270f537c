// Encoding, digests, inflating, store replies, usage counters and the
// mlogin line: everything of the web code that needs no server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include "NetAdapter/NetAdapter.h"
#include "kv_compress.h"
#include "kv_mlogin.h"
#include "kv_usagestats.h"
#include "md5sum.h"
#include "purchase.h"
#include "test_util.h"
#include "urlencode.h"

using kvtest::read_file;
using kvtest::TempDir;
using kvtest::write_file;

namespace
{

// Returns the digest as 32 lower-case hex digits; the 33rd byte holds the terminator. The array
// starts empty, so a call in which mdbuf writes nothing gives an empty string instead of stray
// bytes.
std::string md5_of(const std::string &text)
{
    char out[33] = "";
    mdbuf(text.c_str(), out, sizeof out);
    return out;
}

TEST(UrlEncode, EncodesFormValues)
{
    // The table fixes the form style: a blank turns into "+", escapes use lower-case hex, and the
    // marks in the third row pass unchanged. Escaping works on bytes, not characters, so the
    // two-byte sequence in the fifth row gives two escapes.
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"a b", "a+b"},
        {"a&b", "a%26b"},
        {"-_.!~*'()Az9", "-_.!~*'()Az9"},
        {"../x?y=z#", "..%2fx%3fy%3dz%23"},
        {"\xc3\xa9", "%c3%a9"},
        {"a\r\nb", "a%0d%0ab"},
    };
    for (const Case &c : cases) {
        char buf[64] = {0};
        url_encode(buf, c.in, sizeof buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(UrlEncode, StaysInsideTheBuffer)
{
    // Eight bytes leave room for seven characters and the terminator, so the text is cut after
    // "g".
    char small[8] = {0};
    url_encode(small, "abcdefghijklmnopqrst", sizeof small);
    EXPECT_STREQ(small, "abcdefg");

    // Fully encoded this would be "ab%26", five characters plus the terminator. Only four fit, so
    // the cut may fall inside an escape: callers must size the buffer for three output bytes per
    // input byte.
    char cut[5] = {0};
    url_encode(cut, "ab&", sizeof cut);
    EXPECT_STREQ(cut, "ab%2");

    // Empty input writes nothing, not even a terminator, so whatever the buffer held stays. A
    // caller that wants an empty result has to clear the buffer first.
    char untouched[8] = "keep";
    url_encode(untouched, "", sizeof untouched);
    EXPECT_STREQ(untouched, "keep");
    _url_encode(untouched, "abc", 3, 1);
    EXPECT_STREQ(untouched, "keep");
}

TEST(Digest, TextAndFileAgree)
{
    EXPECT_EQ(md5_of("pw"), "8fe4c11451281c094a6578e6ddbf5eed");
    EXPECT_EQ(md5_of(""), "d41d8cd98f00b204e9800998ecf8427e");

    // The array has 40 bytes, but the call announces 32, one less than digits and terminator need.
    // mdbuf then leaves the target alone and does not write a shortened digest.
    char untouched[40] = "same";
    mdbuf("pw", untouched, 32);
    EXPECT_STREQ(untouched, "same");

    TempDir dir;
    std::string text(5000, 'x'); // several read blocks
    write_file(dir.file("f"), text);
    FILE *f = fopen(dir.file("f").c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char digest[16];
    // mdfile leaves 16 raw bytes and does not close the stream, so the fclose below belongs to the
    // caller. store_digest turns those bytes into the same hex form that mdbuf writes directly,
    // which makes the two comparable.
    EXPECT_EQ(mdfile(f, digest), 0);
    fclose(f);
    char hex[33];
    store_digest(digest, hex);
    EXPECT_EQ(std::string(hex), md5_of(text));
}

// Makes a complete zlib stream in memory. The string first gets the worst-case size from
// compressBound; compress then puts the real length into len, and the resize drops the unused
// tail.
std::string zlib_of(const std::string &text)
{
    uLongf len = compressBound(text.size());
    std::string out(len, 0);
    compress((Bytef *)&out[0], &len, (const Bytef *)text.data(), text.size());
    out.resize(len);
    return out;
}

TEST(Decompress, InflatesAndNeverLeavesHalfAFile)
{
    TempDir dir;
    std::string src = dir.file("in.zlib"), dst = dir.file("out.txt");
    std::string text = "the inflated text\n";

    // Decoding ends at the stream's own end mark, so bytes after it neither fail the call nor
    // reach the output.
    write_file(src, zlib_of(text) + "trailing garbage");
    EXPECT_EQ(decompress(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(read_file(dst), text);

    // A cut stream and a stream that inflates past the limit fail; the
    // target keeps what it held and no temporary file stays.
    std::string whole = zlib_of(std::string(100000, 'a') + "end");
    // The half that is dropped holds the end mark and the checksum, so the input runs out before
    // the stream is complete. The target was filled by the first call and must still hold that
    // text.
    write_file(src, whole.substr(0, whole.size() / 2));
    EXPECT_EQ(decompress(src.c_str(), dst.c_str()), -3);
    EXPECT_EQ(read_file(dst), text);

    // Builds one stream of 70 blocks of 1 MiB zeros, which stays small when packed but inflates to
    // 70 MiB. Only the last pass uses Z_FINISH; finishing earlier would end the stream after the
    // first block.
    z_stream z{};
    deflateInit(&z, 9);
    std::string bomb;
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    for (int i = 0; i < 70; i++) {
        // deflate moves next_in forward and counts avail_in down, so both are set again to reuse
        // the same block of zeros.
        z.next_in = zeros.data();
        z.avail_in = zeros.size();
        // A completely filled output buffer means that deflate may have more to hand out, so the
        // loop calls again until some room is left over.
        do {
            z.next_out = out.data();
            z.avail_out = out.size();
            deflate(&z, i == 69 ? Z_FINISH : Z_NO_FLUSH);
            bomb.append((char *)out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    write_file(src, bomb);
    // Passing the size limit gives -1, apart from the -3 of a damaged stream, so a caller can tell
    // the two failures apart.
    EXPECT_EQ(decompress(src.c_str(), dst.c_str()), -1);
    EXPECT_EQ(read_file(dst), text);
    EXPECT_NE(access((dst + ".tmp").c_str(), F_OK), 0);

    write_file(src, "not zlib at all");
    EXPECT_EQ(decompress(src.c_str(), dst.c_str()), -3);
    // A source that cannot be opened gives a positive 1, while the decoding failures above are
    // negative.
    EXPECT_EQ(decompress(dir.file("missing").c_str(), dst.c_str()), 1);
    EXPECT_EQ(read_file(dst), text);
}

TEST(PurchaseReply, Classified)
{
    // The type is 1 for an error, 2 for a success whose text says initiated, 3 for one that says
    // finalized, and 0 for the rest. The third row has both words and gives 3, so finalized wins.
    // The text ends at the first newline.
    struct Case {
        const char *reply;
        int type, value;
        const char *text;
    } cases[] = {
        {"success 0 transaction finalized\n", 3, 0, "transaction finalized"},
        {"success 0 transaction initiated", 2, 0, "transaction initiated"},
        {"success 0 initiated and finalized", 3, 0, "initiated and finalized"},
        {"success 4 nothing to report", 0, 4, "nothing to report"},
        {"error 5 Not enough credits\nsecond line", 1, 5, "Not enough credits"},
        {"pending 7 wait", 0, 7, "wait"},
        {"error", 1, 0, ""},
        {"", 0, 0, ""},
    };
    for (const Case &c : cases) {
        // Both outputs start with values that no row expects, so the rows "error" and "" prove
        // that a missing number becomes 0 and a missing text becomes empty.
        int value = -1;
        char text[256] = "old";
        EXPECT_EQ(purchase_classify(c.reply, &value, text, sizeof text), c.type) << c.reply;
        EXPECT_EQ(value, c.value) << c.reply;
        EXPECT_STREQ(text, c.text) << c.reply;
    }
    // Words and texts longer than the buffers are cut, never overflow.
    std::string huge = "success 1 " + std::string(12000, 't');
    int value = 0;
    char text[16];
    EXPECT_EQ(purchase_classify(huge.c_str(), &value, text, sizeof text), 0);
    // 16 bytes hold 15 characters and the terminator, however long the reply is.
    EXPECT_EQ(strlen(text), 15u);
    std::string word = std::string(5000, 'w') + " 1 text";
    EXPECT_EQ(purchase_classify(word.c_str(), &value, text, sizeof text), 0);
}

class UsageCounters : public testing::Test
{
  protected:
    // The new vector is empty, so the swap hands the test a clean global list and parks the
    // existing counters in saved.
    void SetUp() override { saved.swap(usageStats); }
    void TearDown() override
    {
        // The events now in the list were made by the test and are deleted before the swap brings
        // the parked ones back. In the other order the program's own counters would be deleted.
        for (KVUsageEvent *e : usageStats)
            delete e;
        usageStats.swap(saved);
    }
    std::vector<KVUsageEvent *> saved;
};

TEST_F(UsageCounters, BodyListsCountersInFirstOrder)
{
    // Names are compared with their case: the three mpjoin calls give 3, while MPJOIN gets a
    // counter of its own. A counter set to 0 is still listed, and a repeated name keeps its first
    // place.
    set_usage_event("mpjoin");
    set_usage_event("mpjoin");
    set_usage_event("macOS", 1);
    set_usage_event("mpjoin");
    set_usage_event("sessionlength", 0);
    set_usage_event("MPJOIN");
    EXPECT_EQ(usage_report_body(), "mpjoin:3;macOS:1;sessionlength:0;MPJOIN:1;");
}

// A made-up interface list in the system's format.
class FakeInterfaces
{
  public:
    // Adds one entry per call, as the system does, so calling it twice with one name describes an
    // interface with two addresses. Without broadcast the flag and the broadcast address both stay
    // unset.
    void ipv4(const char *name, const char *ip, bool broadcast = false)
    {
        Node &n = add(name);
        auto *a = new sockaddr_in{};
        a->sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a->sin_addr);
        n.ifa.ifa_addr = (sockaddr *)a;
        auto *m = new sockaddr_in{};
        m->sin_family = AF_INET;
        inet_pton(AF_INET, "255.255.255.0", &m->sin_addr);
        n.ifa.ifa_netmask = (sockaddr *)m;
        if (broadcast) {
            n.ifa.ifa_flags = IFF_BROADCAST;
            auto *b = new sockaddr_in{};
            b->sin_family = AF_INET;
            inet_pton(AF_INET, "10.0.0.255", &b->sin_addr);
            n.ifa.ifa_broadaddr = (sockaddr *)b;
        }
    }
    // reported_len lets the entry claim another address length than the bytes it carries; -1 means
    // the true length. The copy is bounded by the size of sll_addr, whatever is claimed.
    void link(const char *name, std::vector<unsigned char> mac, int reported_len = -1)
    {
        Node &n = add(name);
        auto *ll = new sockaddr_ll{};
        ll->sll_family = AF_PACKET;
        ll->sll_halen = reported_len < 0 ? mac.size() : reported_len;
        memcpy(ll->sll_addr, mac.data(), std::min(mac.size(), sizeof ll->sll_addr));
        n.ifa.ifa_addr = (sockaddr *)ll;
    }
    // The links are made anew at each call, so entries may be added between two calls. The list
    // still belongs to this object.
    ifaddrs *head()
    {
        for (size_t i = 0; i < nodes.size(); i++)
            nodes[i]->ifa.ifa_next = i + 1 < nodes.size() ? &nodes[i + 1]->ifa : nullptr;
        return nodes.empty() ? nullptr : &nodes[0]->ifa;
    }
    ~FakeInterfaces()
    {
        for (Node *n : nodes) {
            free_addr(n->ifa.ifa_addr);
            free_addr(n->ifa.ifa_netmask);
            free_addr(n->ifa.ifa_broadaddr);
            delete n;
        }
    }

  private:
    struct Node {
        ifaddrs ifa{};
        std::string name;
    };
    // Each address was allocated as the type its family tells, and must be deleted as that type. A
    // new kind of address needs its own branch here.
    static void free_addr(sockaddr *a)
    {
        if (!a)
            return;
        if (a->sa_family == AF_PACKET)
            delete (sockaddr_ll *)a;
        else
            delete (sockaddr_in *)a;
    }
    // The node lives on the heap because ifa_name points into its own string and head() hands out
    // its address; growth of the vector must move neither.
    Node &add(const char *name)
    {
        Node *n = new Node();
        n->name = name;
        n->ifa.ifa_name = const_cast<char *>(n->name.c_str());
        nodes.push_back(n);
        return *n;
    }
    std::vector<Node *> nodes;
};

// The list that the replaced system call serves. It is a pointer so that a test can switch lists
// halfway.
FakeInterfaces *fake = nullptr;
bool fake_fails = false;
int fake_getifaddrs(ifaddrs **out)
{
    if (fake_fails)
        return -1;
    *out = fake->head();
    return 0;
}
// Nothing is released here, since FakeInterfaces frees its nodes in its destructor.
void fake_freeifaddrs(ifaddrs *) {}

class MloginLine : public testing::Test
{
  protected:
    void SetUp() override
    {
        fake = &ifs;
        fake_fails = false;
        netadapter_getifaddrs = fake_getifaddrs;
        netadapter_freeifaddrs = fake_freeifaddrs;
        // Drops adapters cached from an earlier list; otherwise the next line would be built from
        // those and not from this test's interfaces.
        mlogin_reset_adapters();
    }
    void TearDown() override
    {
        mlogin_reset_adapters();
        netadapter_getifaddrs = getifaddrs;
        netadapter_freeifaddrs = freeifaddrs;
        fake = nullptr;
    }
    FakeInterfaces ifs;
};

const std::vector<unsigned char> en0_mac = {0x00, 0x1b, 0x21, 0xaa, 0xbb, 0x0c};

TEST_F(MloginLine, CarriesDigestsOfPasswordAndPrimaryAdapter)
{
    ifs.ipv4("lo", "127.0.0.1");
    ifs.ipv4("en0", "10.0.0.7", true);
    ifs.link("lo", {0, 0, 0, 0, 0, 0});
    ifs.link("en0", en0_mac);
    // The adapter's digest is taken over the address as text, in lower-case pairs with colons and
    // leading zeros, not over its six raw bytes.
    std::string expected = "mlogin Bob 8fe4c11451281c094a6578e6ddbf5eed 0 " +
                           md5_of("00:1b:21:aa:bb:0c") + "\n";
    EXPECT_EQ(get_mlogin_str("Bob", "pw"), expected);
    EXPECT_EQ(std::string(get_mlogin_str("Bob", "pw")).find(" pw "), std::string::npos);

    // The array ends with a null pointer. Records follow the order of the IPv4 entries; a link
    // entry adds no record but fills in the address of those with the same name.
    ASSERT_TRUE(Adapters && Adapters[0] && Adapters[1]);
    EXPECT_EQ(Adapters[2], nullptr);
    EXPECT_STREQ(Adapters[1]->ip, "10.0.0.7");
    EXPECT_STREQ(Adapters[1]->netmask, "255.255.255.0");
    EXPECT_STREQ(Adapters[1]->broadcast, "10.0.0.255");
    EXPECT_STREQ(Adapters[0]->broadcast, "");
    EXPECT_STREQ(Adapters[0]->mac, "00:00:00:00:00:00");
}

TEST_F(MloginLine, PrimaryAdapterChoice)
{
    // No adapter has a primary name: the first that is not loopback.
    ifs.ipv4("lo", "127.0.0.1");
    ifs.ipv4("wlp2s0", "192.168.1.4");
    ifs.ipv4("wlp2s0", "192.168.1.5");
    ifs.link("wlp2s0", {1, 2, 3, 4, 5, 6});
    // This list is separate from the cached Adapters and belongs to the caller, who gives it back
    // with delete_pNetAdapterInfo.
    NetAdapterInfo **list = new_pNetAdapterInfo();
    ASSERT_TRUE(list);
    NetAdapterInfo *p = get_primary_pNetAdapterInfo(list);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->ip, "192.168.1.4");
    // Two addresses of one interface: two records with its address.
    EXPECT_STREQ(list[2]->mac, "01:02:03:04:05:06");
    EXPECT_EQ(delete_pNetAdapterInfo(list), 0);
    EXPECT_EQ(delete_pNetAdapterInfo(nullptr), -1);
}

TEST_F(MloginLine, LoopbackOnlyAndNoInterface)
{
    ifs.ipv4("lo", "127.0.0.1");
    ifs.link("lo", {0, 0, 0, 0, 0, 0});
    // The first 44 characters are fixed for a one-letter name: "mlogin a " has 9, the password
    // digest 32 and " 0 " 3. What remains is the adapter's digest.
    EXPECT_EQ(std::string(get_mlogin_str("a", "b")).substr(44),
              md5_of("00:00:00:00:00:00") + "\n");

    // No IPv4 interface at all, then an unreadable list: the line ends with
    // the id 0 and a blank, and the list is tried again next time.
    FakeInterfaces none;
    none.link("eth1", {9, 9, 9, 9, 9, 9});
    fake = &none;
    mlogin_reset_adapters();
    EXPECT_EQ(std::string(get_mlogin_str("a", "b")),
              "mlogin a " + md5_of("b") + " 0 \n");
    fake_fails = true;
    mlogin_reset_adapters();
    EXPECT_EQ(std::string(get_mlogin_str("a", "b")),
              "mlogin a " + md5_of("b") + " 0 \n");
    EXPECT_EQ(Adapters, nullptr);
    fake_fails = false;
    fake = &ifs;
    // No reset is needed before this call: the failed read left Adapters null, and that alone
    // makes the next line read the list again.
    get_mlogin_str("a", "b");
    EXPECT_NE(Adapters, nullptr);
}

TEST_F(MloginLine, ReportedAddressLengthIsBounded)
{
    ifs.ipv4("eth0", "10.1.1.1");
    // The entry claims 255 bytes while its storage holds eight; only the first six may reach the
    // text.
    ifs.link("eth0", {1, 2, 3, 4, 5, 6, 7, 8}, 255);
    ifs.ipv4("eth5", "10.1.1.2");
    // An address shorter than six bytes is filled up with zeros.
    ifs.link("eth5", {0xab, 0xcd}, 2);
    NetAdapterInfo **list = new_pNetAdapterInfo();
    ASSERT_TRUE(list);
    EXPECT_STREQ(list[0]->mac, "01:02:03:04:05:06");
    EXPECT_STREQ(list[1]->mac, "ab:cd:00:00:00:00");
    delete_pNetAdapterInfo(list);

    std::string long_name(600, 'n');
    EXPECT_LE(strlen(get_mlogin_str(long_name.c_str(), "pw")), 511u);
}

} // namespace
