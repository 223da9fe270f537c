// Every interface image the program names by its path is shipped in the
// built resources folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// The names are taken from the sources when the test runs, so a new image is covered without
// touching this test. Only a whole quoted path in a .cpp file counts: one in a header or joined
// together at run time isn't seen.
TEST(ShippedTextures, EveryImageTheSourcesNameIsBuilt)
{
    const std::regex named("\"(data/textures/[A-Za-z0-9_]+\\.tga)\"");
    std::set<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(KV_SOURCE_DIR "/src")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), named), end; m != end; ++m)
            names.insert((*m)[1]);
    }
    // Without this an unreadable pattern or source folder would leave the loop below nothing to
    // check.
    ASSERT_FALSE(names.empty());
    EXPECT_TRUE(names.count("data/textures/button.tga")) << "the buy-credits pack buttons";
    for (const std::string &name : names)
        EXPECT_TRUE(fs::is_regular_file(std::string(KV_TEST_RESOURCES) + "/" + name)) << name;
}
