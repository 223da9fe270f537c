#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kv_localize.h"
#include "sdl.h"
#include "test_util.h"

namespace
{

const int QUIT = 7;
const int BACK = 14;

// A language folder in a fresh working folder; the shared text table goes
// back to English around every test.
class LanguageFile : public ::testing::Test
{
  protected:
    LanguageFile() : cd(dir.path())
    {
        mkdir("data", 0755);
        mkdir("data/language", 0755);
        loc.defaultLocale();
    }
    ~LanguageFile() override { loc.defaultLocale(); }

    // Writes data/language/<name>.txt and loads it; returns open's result.
    int load(const std::string &body, const std::string &name = "x")
    {
        std::string path = "data/language/" + name + ".txt";
        kvtest::write_file(path, body);
        return loc.open(path.c_str());
    }

    // Ids of the rows whose text differs from the built-in English.
    std::vector<int> changed_rows()
    {
        std::vector<int> ids;
        for (int i = 0; i < LOCALIZE_ROWS; i++)
            if (localize[i].text != default_local[i].text)
                ids.push_back(i);
        return ids;
    }

    kvtest::TempDir dir;
    kvtest::ChangeDir cd;
    Localize loc;
};

TEST(TextTable, BuiltInEnglish)
{
    std::set<std::string> keys;
    for (int i = 0; i < LOCALIZE_ROWS; i++) {
        EXPECT_EQ(localize[i].id, i);
        EXPECT_EQ(default_local[i].id, i);
        EXPECT_EQ(localize[i].key, default_local[i].key);
        EXPECT_EQ(localize[i].text, default_local[i].text);
        if (i < LOCALIZE_TEXTS) {
            EXPECT_FALSE(localize[i].key.empty()) << i;
            EXPECT_EQ(localize[i].key.find_first_of(" \t"), std::string::npos) << i;
            keys.insert(localize[i].key);
        }
    }
    EXPECT_EQ(keys.size(), (size_t)LOCALIZE_TEXTS);

    struct Row {
        int id;
        const char *key, *text;
    };
    const Row rows[] = {
        {0, "FreePlay", "Free Play"},
        {7, "Quit", "Quit"},
        {68, "Email(optional)", "Email (optional)"},
        {73, "Don'tHaveAnAccount?", "Don't have an account?"},
        {76, "NumGamesToBelt", "qi to"},
        {77, "DRAW!", "DRAW !"},
        {79, "WINS!", "WINS !"},
        {81, "DRAW2!", "DRAW!"},
        {118, "SPACEBARNewGameFSaveReplay", "SPACEBAR - New Game   ;   F - Save Replay"},
        {136, "KavoslamFromCreateAccount", ""},
        {145, "ShadersCtrlH", "Shaders (Ctrl + H)"},
        {240, "ConfirmmarketSaveShop", "Saving market shop"},
        {243, "PurchaseWaiting", "Preparing your item purchase"},
        {244, "", ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(localize[r.id].key, r.key);
        EXPECT_STREQ(getText(r.id), r.text);
        EXPECT_EQ(getString(r.id), r.text);
    }
}

TEST(TextTable, IdsOutsideTheTableGiveTheEmptyText)
{
    EXPECT_STREQ(getText(-1), "");
    EXPECT_STREQ(getText(LOCALIZE_ROWS), "");
    EXPECT_STREQ(getText(100000), "");
    EXPECT_EQ(getString(-7), "");
}

TEST_F(LanguageFile, ReplacesJustTheTextsItNames)
{
    ASSERT_EQ(load("Quit Beenden\n"), 0);
    EXPECT_STREQ(getText(QUIT), "Beenden");
    EXPECT_EQ(changed_rows(), std::vector<int>({QUIT}));
    EXPECT_STREQ(loc.getLocale(), "x");
    EXPECT_STREQ(loc.getFilename(), "data/language/x.txt");

    // A second file adds to the first: open resets nothing.
    ASSERT_EQ(load("Back Zurück\n", "y"), 0);
    EXPECT_EQ(changed_rows(), std::vector<int>({QUIT, BACK}));
    EXPECT_STREQ(loc.getLocale(), "y");

    loc.defaultLocale();
    EXPECT_TRUE(changed_rows().empty());
    EXPECT_STREQ(loc.getFilename(), "");
    EXPECT_STREQ(loc.getLocale(), "");
    EXPECT_EQ(loc.getFontType(), 0);
}

TEST_F(LanguageFile, LineForms)
{
    struct Case {
        const char *body;
        const char *quit; // the text of row 7 afterwards
    };
    const Case cases[] = {
        {"Quit Beenden\n", "Beenden"},
        {"#Quit Beenden\n", "Quit"},
        {" \tQuit Beenden\n", "Beenden"},
        {"Quit\tBeenden", "Beenden"},
        {"Quit   drei kleine Worte\r\n", "drei kleine Worte"},
        {"Quit Ende  \n", "Ende  "},
        {"quit Beenden\n", "Quit"},
        {"Quitx Beenden\n", "Quit"},
        // A key without text leaves the row as it was.
        {"Quit\n", "Quit"},
        {"Quit   \r\n", "Quit"},
        {"\n\n   \nQuit Ende\n", "Ende"},
        // The later of two lines wins.
        {"Quit Eins\nQuit Zwei\n", "Zwei"},
        // A byte-order mark is skipped, not read as part of the first key.
        {"\xEF\xBB\xBFQuit Beenden\n", "Beenden"},
        {"\xEF\xBB\xBF#Quit Beenden\n", "Quit"},
        // Only at the very start.
        {"Back Zurück\n\xEF\xBB\xBFQuit Beenden\n", "Quit"},
    };
    for (const Case &c : cases) {
        loc.defaultLocale();
        ASSERT_EQ(load(c.body), 0);
        EXPECT_STREQ(getText(QUIT), c.quit) << c.body;
    }
}

TEST_F(LanguageFile, LongLinesAreCutNeverOverflow)
{
    // 1023 bytes end the first piece; the rest of the line is read as a
    // line of its own.
    std::string line = "Quit " + std::string(1018, 'x') + "Back Zurück\n";
    ASSERT_EQ(load(line), 0);
    EXPECT_EQ(getString(QUIT), std::string(255, 'x'));
    EXPECT_STREQ(getText(BACK), "Zurück");

    // A text over 255 bytes is cut there, on a character boundary.
    std::string wide;
    for (int i = 0; i < 200; i++)
        wide += "\xC3\xA9";
    loc.defaultLocale();
    ASSERT_EQ(load("Quit " + wide + "\n"), 0);
    EXPECT_EQ(getString(QUIT), wide.substr(0, 254));

    // A key over 255 bytes names no row; nothing changes.
    loc.defaultLocale();
    ASSERT_EQ(load(std::string(600, 'K') + " text\nQuit" + std::string(400, 't') + " x\n"), 0);
    EXPECT_TRUE(changed_rows().empty());
}

TEST_F(LanguageFile, RightToLeftTextsAreStoredInDisplayOrder)
{
    const std::string alef = "\xD7\x90", bet = "\xD7\x91";
    ASSERT_EQ(load("Quit " + alef + bet + " 12\nBack ab " + alef + bet + "\n"), 0);
    EXPECT_EQ(getString(QUIT), "12 " + bet + alef);
    EXPECT_EQ(getString(BACK), "ab " + bet + alef);
}

TEST_F(LanguageFile, FontType)
{
    struct Case {
        const char *body;
        int type;
    };
    const Case cases[] = {
        {"Quit Beenden\nBack Назад ёЁ\nOK Café «Œuvre»\n", 0},
        {"Quit Beenden\nBack λ\n", 1},
        {"Quit abc λ\n", 1},
        // Only rows that were set count.
        {"Nothing λ\n", 0},
        {"#Quit λ\n", 0},
        // The first character picks the CJK fonts.
        {"Quit \xE3\x81\x82\n", 2},  // Hiragana
        {"Quit \xE4\xB8\x80\n", 3},  // CJK ideograph
        {"Quit \xEA\xB0\x80\n", 3},  // Hangul
        {"Quit a\xE3\x81\x82\n", 1}, // not first: only "not default"
        {"Quit \xE3\x80\x80x\n", 1}, // U+3000 is no CJK start
        // 2 is final; 3 and 1 can still change.
        {"Quit \xE3\x81\x82\nBack \xE4\xB8\x80\n", 2},
        {"Quit \xE4\xB8\x80\nBack \xE3\x81\x82\n", 2},
        {"Quit \xE4\xB8\x80\nBack abc\n", 3},
        {"Quit λ\nBack \xE4\xB8\x80\n", 3},
    };
    for (const Case &c : cases) {
        loc.defaultLocale();
        ASSERT_EQ(load(c.body), 0);
        EXPECT_EQ(loc.getFontType(), c.type) << c.body;
    }
}

TEST_F(LanguageFile, LocaleNameFromThePath)
{
    kvtest::write_file("data/language/pt.br.txt", "Quit Sair\n");
    kvtest::write_file("plainfile", "Quit Ende\n");
    mkdir("sub", 0755);
    kvtest::write_file("sub/german.txt", "Quit Ende\n");
    struct Case {
        const char *path, *locale;
    };
    const Case cases[] = {
        {"data/language/pt.br.txt", "pt"},
        {"plainfile", "plainfile"},
        {"sub/german.txt", "sub/german"},
        {"./sub/german.txt", ""},
    };
    for (const Case &c : cases) {
        loc.defaultLocale();
        ASSERT_EQ(loc.open(c.path), 0) << c.path;
        EXPECT_STREQ(loc.getLocale(), c.locale) << c.path;
        EXPECT_STREQ(loc.getFilename(), c.path);
    }
}

TEST_F(LanguageFile, MissingFileKeepsTheTexts)
{
    ASSERT_EQ(load("Quit \xE4\xB8\x80\n"), 0);
    ASSERT_EQ(loc.getFontType(), 3);

    testing::internal::CaptureStderr();
    EXPECT_EQ(loc.open("data/language/none.txt"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unable to open data/language/none.txt\n");
    EXPECT_STREQ(loc.getFilename(), "");
    EXPECT_STREQ(loc.getLocale(), "");
    // Texts and font type stay as they were.
    EXPECT_STREQ(getText(QUIT), "\xE4\xB8\x80");
    EXPECT_EQ(loc.getFontType(), 3);

    testing::internal::CaptureStderr();
    EXPECT_EQ(loc.open(nullptr), 1);
    testing::internal::GetCapturedStderr();

    // A path longer than the file name field is cut, not overflowed.
    std::string long_path(400, 'p');
    testing::internal::CaptureStderr();
    EXPECT_EQ(loc.open(long_path.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unable to open " + std::string(255, 'p') + "\n");
}

TEST_F(LanguageFile, SetKeyAndLookup)
{
    EXPECT_EQ(loc.getLocalize("Quit"), &localize[QUIT]);
    EXPECT_EQ(loc.getLocalize("quit"), nullptr);
    EXPECT_EQ(loc.getLocalize("Qui"), nullptr);
    // The closing row is no row to look up.
    EXPECT_EQ(loc.getLocalize(""), nullptr);

    EXPECT_EQ(loc.setKey("Back", "Retour"), 1);
    EXPECT_STREQ(getText(BACK), "Retour");
    EXPECT_EQ(loc.setKey("NoSuchKey", "x"), 0);
    EXPECT_EQ(loc.setKey("", "x"), 0);
    EXPECT_STREQ(getText(LOCALIZE_TEXTS), "");
    EXPECT_EQ(loc.setKey("Back", std::string(300, 'r')), 1);
    EXPECT_EQ(getString(BACK), std::string(255, 'r'));
    EXPECT_EQ(changed_rows(), std::vector<int>({BACK}));
}

// The language files the game ships, by name (without ".txt"), sorted.
std::vector<std::string> shipped_languages()
{
    std::vector<std::string> names;
    if (DIR *d = opendir(KV_TEST_RESOURCES "/data/language")) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How many lines of a language file name each key, comments left out.
std::map<std::string, int> keys_named(const std::string &path)
{
    std::map<std::string, int> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        keys[line.substr(0, line.find_first_of(" \t\r"))]++;
    }
    return keys;
}

// Every shipped language file loads as the Options window's list loads
// it, names every key of the table once and nothing else; English gives
// back the built-in texts, and each translation replaces every text but
// the few that read the same in it (names, "OK", the empty row).
TEST(ShippedLanguages, EachCoversTheWholeTableAndChangesItsTexts)
{
    const std::vector<std::string> names = shipped_languages();
    ASSERT_NE(std::find(names.begin(), names.end(), "english"), names.end());
    ASSERT_GE(names.size(), 2u) << "no translation ships";
    // Rows whose text is the same in every language: the shop's name, OK,
    // the rating's name and the row that is empty in English.
    const std::set<int> same_everywhere = {3, 26, 106, 136};

    kvtest::ChangeDir cd(KV_TEST_RESOURCES);
    Localize loc;
    Localize *saved = localization;
    localization = &loc;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const std::map<std::string, int> keys = keys_named("data/language/" + name + ".txt");
        for (int i = 0; i < LOCALIZE_TEXTS; i++) {
            auto k = keys.find(default_local[i].key);
            EXPECT_TRUE(k != keys.end() && k->second == 1)
                << default_local[i].key << " is named " << (k == keys.end() ? 0 : k->second)
                << " times";
        }
        EXPECT_EQ(keys.size(), (size_t)LOCALIZE_TEXTS) << "keys the table does not have";

        ASSERT_EQ(changeLanguage(name.c_str()), 0);
        EXPECT_STREQ(getCurrentLocale(), name.c_str());
        // The default font draws every text of these languages.
        EXPECT_EQ(getLocaleFontType(), 0);
        std::string wrong;
        for (int i = 0; i < LOCALIZE_TEXTS; i++) {
            const bool same = localize[i].text == default_local[i].text;
            const bool want_same = name == "english" || same_everywhere.count(i);
            if (same != want_same)
                wrong += std::to_string(i) + " " + default_local[i].key + " \"" + localize[i].text +
                         "\"; ";
        }
        EXPECT_EQ(wrong, "");
    }
    loc.defaultLocale();
    localization = saved;
}

} // namespace
