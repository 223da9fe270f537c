/*
 * Keeps the program's texts in a table indexed by text number and lets a language file replace
 * them by key. Both tables are filled from the built-in English rows before main, so getText works
 * with no language file loaded. Localize::open reads a file line by line: split_line separates key
 * and text, setKey stores the text in the matching row, and updateFontType adjusts the font type.
 * The table is global, not part of a Localize object, and open writes over what it already holds.
 * To change language without keeping texts of the previous one, call defaultLocale before open.
 */
#include "kv_localize.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "string_util.h"
#include "unicode.h"
#include "util.h"

// One row of the built-in table. getText finds a text by its position, so a row's id must equal
// its index: row 7 is "Quit". In a language file a key ends at the first space or tab, so a key
// here must contain neither, and it must be unique because getLocalize takes the first match. The
// text may hold spaces and may be empty, as in row 136.
struct builtin_text {
    int id;
    const char *key;
    const char *text;
};

// The built-in English texts, row by row.
static const builtin_text builtin_texts[] = {
    {0, "FreePlay", "Free Play"},
    {1, "Multiplayer", "Multiplayer"},
    {2, "FightSchool", "Fight School"},
    {3, "RoraZuzu", "RoraZuzu"},
    {4, "Setup", "Setup"},
    {5, "BuyKavoCredits", "Buy KavoCredits"},
    {6, "KavoslamDiscord", "Kavoslam Discord"},
    {7, "Quit", "Quit"},
    {8, "Options", "Options"},
    {9, "Mods", "Mods"},
    {10, "Utils", "Utils"},
    {11, "Replays", "Replays"},
    {12, "GameRules", "Game Rules"},
    {13, "Login", "Login"},
    {14, "Back", "Back"},
    {15, "KavoslamTutorial", "Kavoslam Tutorial"},
    {16, "BasicTraining", "Basic Training"},
    {17, "ChallengeUke", "Challenge Uke"},
    {18, "ComebackPractice", "Comeback Practice"},
    {19, "FlameForge", "Flame Forge"},
    {20, "FlameBrowser", "Flame Browser"},
    {21, "ModMaker", "Mod Maker"},
    {22, "Scripts", "Scripts"},
    {23, "Sounds", "Sounds"},
    {24, "Credits", "Credits"},
    {25, "Cancel", "Cancel"},
    {26, "OK", "OK"},
    {27, "Advanced", "Advanced"},
    {28, "Graphics", "Graphics"},
    {29, "Language", "Language"},
    {30, "MouseButtons", "Mouse Buttons"},
    {31, "BackgroundClick", "Background Click"},
    {32, "EffectsVolume", "Effects Volume"},
    {33, "MusicVolume", "Music Volume"},
    {34, "ChatToggle", "Chat Toggle"},
    {35, "ChatFocus", "Chat Focus"},
    {36, "Fullscreen", "Fullscreen"},
    {37, "Autosavereplays", "Autosave replays"},
    {38, "RememberGameRules", "Remember Game Rules"},
    {39, "LowerFrameRateCap", "Lower Frame Rate Cap"},
    {40, "Shaders", "Shaders"},
    {41, "FluidBlood", "Fluid Blood"},
    {42, "Reflections", "Reflections"},
    {43, "SoftShadows", "Soft Shadows"},
    {44, "AmbientOcclusion", "Ambient Occlusion"},
    {45, "Bumpmapping", "Bump-mapping"},
    {46, "RayTracing", "Ray Tracing"},
    {47, "Particles", "Particles"},
    {48, "Trails", "Trails"},
    {49, "Hair", "Hair"},
    {50, "ShaderHair", "Shader Hair"},
    {51, "ObjModel", "Obj Model"},
    {52, "BodyTextures", "Body Textures"},
    {53, "DisableGraphicsReloading", "Disable Graphics Reloading"},
    {54, "WindowWidth", "Window Width"},
    {55, "WindowHeight", "Window Height"},
    {56, "FixedFramerate", "Fixed Framerate"},
    {57, "Basic", "Basic"},
    {58, "Minimum", "Minimum"},
    {59, "Low", "Low"},
    {60, "Medium", "Medium"},
    {61, "High", "High"},
    {62, "Maximum", "Maximum"},
    {63, "Register", "Register"},
    {64, "Create", "Create"},
    {65, "Username", "Username"},
    {66, "Password", "Password"},
    {67, "Email", "Email"},
    {68, "Email(optional)", "Email (optional)"},
    {69, "RemindMe", "Remind Me"},
    {70, "RememberMe", "Remember me"},
    {71, "Show", "Show"},
    {72, "ForgotYourPassword?", "Forgot your password?"},
    {73, "Don'tHaveAnAccount?", "Don't have an account?"},
    {74, "Close", "Close"},
    {75, "UPGRADED!", "UPGRADED!"},
    {76, "NumGamesToBelt", "qi to"},
    {77, "DRAW!", "DRAW !"},
    {78, "MatchWonBelowMin", "Match won below minimum turns."},
    {79, "WINS!", "WINS !"},
    {80, "STREAK", "STREAK"},
    {81, "DRAW2!", "DRAW!"},
    {82, "DISQUALIFIED!", "DISQUALIFIED!"},
    {83, "KeyframesCleared!", "Keyframes cleared!"},
    {84, "KeyframeSaved!", "Keyframe saved!"},
    {85, "DefaultCameraEnabled", "Default Camera enabled"},
    {86, "FreeOrbitalCameraEnabled",
     "Free Orbital Camera enabled, use W/S/A/D/Q/E + SHIFT to control"},
    {87, "FreeCameraEnabled", "Free Camera enabled, use W/S/A/D/Q/E + SHIFT to control"},
    {88, "KavoCameraEnabled", "Kavo Camera enabled"},
    {89, "UkeCameraEnabled", "Uke Camera enabled"},
    {90, "RecordingNextRewind", "Recording will start next rewind"},
    {91, "RecordingCameraMovements", "Recording camera movements"},
    {92, "PlayingCameraMovements", "Playing camera movements"},
    {93, "FreeCamDisabled", "Free-cam disabled"},
    {94, "Desc", "Description"},
    {95, "Room", "Room"},
    {96, "Mod", "Mod"},
    {97, "MinBelt", "Min Belt"},
    {98, "MaxBelt", "Max Belt"},
    {99, "Players", "Players"},
    {100, "Connect", "Connect"},
    {101, "LoadingServerList", "Loading server list"},
    {102, "BeltRestriction", "Belt Restriction"},
    {103, "RankRestriction", "Rank Restriction"},
    {104, "OfficialServers", "Official Servers"},
    {105, "AutoTournaments", "Auto Tournaments"},
    {106, "Elo", "Elo"},
    {107, "Rank", "Rank"},
    {108, "RoomName:", "Name:"},
    {109, "Password:", "Password:"},
    {110, "MaxPlayer:", "Max Player:"},
    {111, "MinBelt:", "Min Belt:"},
    {112, "MaxBelt:", "Max Belt:"},
    {113, "Desc:", "Desc:"},
    {114, "Option", "Option"},
    {115, "CreateRoom", "New Room"},
    {116, "SPECTATOR", "SPECTATOR"},
    {117, "WaitingForOtherPlayer", "Waiting For Other Player"},
    {118, "SPACEBARNewGameFSaveReplay", "SPACEBAR - New Game   ;   F - Save Replay"},
    {119, "PressTheSPACEBARToPlay", "Press the SPACEBAR to Play!"},
    {120, "PressTheSPACEBARForREPLAY", "Press the SPACEBAR for REPLAY"},
    {121, "WaitingForYourTurn", "Waiting for your turn: #"},
    {122, "InQueue", "in queue"},
    {123, "WaitingForOpponent", "Waiting for Opponent"},
    {124, "ClickToSelectPlayer", "Click to Select Player"},
    {125, "HitSPACEWhenReadyWithMove", "Hit SPACE when ready with move"},
    {126, "PleaseEnterAValidEmailAddress", "Please enter a valid email address"},
    {127, "PleaseEnterYourUsername", "Please enter your username!"},
    {128, "PleaseEnterYourPassword", "Please enter your password"},
    {129, "PleaseRetypeYourPassword", "Please retype your password"},
    {130, "UsernameLesserThan4Characters", "Your username is lesser than 4 characters!"},
    {131, "UsernameMoreThan12Characters", "Your username is more than 12 characters!"},
    {132, "MismatchingPasswords", "Mismatching passwords"},
    {133, "UsernameMustBeAlphaNumeric", "Username must be alpha numeric"},
    {134, "Error!", "Error!"},
    {135, "CreateAccountFromKavoslam", "Please create your account from"},
    {136, "KavoslamFromCreateAccount", ""},
    {137, "NetworkError!", "Network Error!"},
    {138, "UsernameUsedOrSubstandard",
     "That username is already in use or does not meet the administrator's standards"},
    {139, "ModsCtrlM", "Mods (Ctrl + M)"},
    {140, "Load", "Load"},
    {141, "Open", "Open"},
    {142, "NewGame", "New game"},
    {143, "TypeHere", "Type here"},
    {144, "QuickLoad", "Quick Load"},
    {145, "ShadersCtrlH", "Shaders (Ctrl + H)"},
    {146, "AutoLoad", "Auto load"},
    {147, "SoundsCtrlY", "Sounds (Ctrl + Y)"},
    {148, "UsernameIsEmpty", "username is empty"},
    {149, "Neck", "NECK"},
    {150, "Chest", "CHEST"},
    {151, "Lumbar", "LUMBAR"},
    {152, "Abs", "Abs"},
    {153, "RightPecs", "RIGHT PECS"},
    {154, "RightShoulder", "RIGHT SHOULDER"},
    {155, "RightElbow", "RIGHT ELBOW"},
    {156, "LeftPecs", "LEFT PECS"},
    {157, "LeftShoulder", "LEFT SHOULDER"},
    {158, "LeftElbow", "LEFT ELBOW"},
    {159, "RightWrist", "RIGHT WRIST"},
    {160, "LeftWrist", "LEFT WRIST"},
    {161, "RightGlute", "RIGHT GLUTE"},
    {162, "LeftGlute", "LEFT GLUTE"},
    {163, "RightHip", "RIGHT HIP"},
    {164, "LeftHip", "LEFT HIP"},
    {165, "RightKnee", "RIGHT KNEE"},
    {166, "LeftKnee", "LEFT KNEE"},
    {167, "RightAnkle", "RIGHT ANKLE"},
    {168, "LeftAnkle", "LEFT ANKLE"},
    {169, "RightRotating", "RIGHT ROTATING"},
    {170, "RightBending", "RIGHT BENDING"},
    {171, "LeftRotating", "LEFT ROTATING"},
    {172, "LeftBending", "LEFT BENDING"},
    {173, "Lowering", "LOWERING"},
    {174, "Extending", "EXTENDING"},
    {175, "Raising", "RAISING"},
    {176, "Contracting", "CONTRACTING"},
    {177, "Holding", "HOLDING"},
    {178, "Relaxing", "RELAXING"},
    {179, "Effects", "Effects"},
    {180, "AlwaysOff", "Always Off"},
    {181, "OnlyOnReplays", "Only On Replays"},
    {182, "AlwaysOn", "Always On"},
    {183, "Default", "Default"},
    {184, "PleaseEnableSteamOverlay", "Please enable the steam overlay and restart the game"},
    {185, "PleaseWaitPurchaseOverlay", "Please wait for the steam purchase overlay"},
    {186, "PleaseLogonSteam", "Please log on to steam to buy KavoCredits"},
    {187, "Refresh", "Refresh"},
    {188, "Delete", "Delete"},
    {189, "Rename", "Rename"},
    {190, "New", "New"},
    {191, "EnterNewReplayName", "Enter New Replay Name"},
    {192, "Grappling", "Grappling"},
    {193, "Kicking", "Kicking"},
    {194, "Striking", "Striking"},
    {195, "Matchmaking", "Matchmaking"},
    {196, "(Paused)", "(Paused)"},
    {197, "(Searching)", "(Searching)"},
    {198, "ModGroups", "Mod Groups"},
    {199, "Search", "Search"},
    {200, "Unranked", "Unranked"},
    {201, "RankedPreferred", "Ranked Preferred"},
    {202, "RankedOnly", "Ranked Only"},
    {203, "MatchmakeAgain", "Matchmake Again"},
    {204, "Enable", "Enable"},
    {205, "Pause", "Pause"},
    {206, "Matchmake", "Matchmake"},
    {207, "DuelServers", "Duel Servers"},
    {208, "Save", "Save"},
    {209, "SaveReplay", "Save Replay"},
    {210, "ModernMenu", "Modern Menu"},
    {211, "PasswordTooShort", "Password should be at least 8 characters long"},
    {212, "PasswordNotStrongEnough",
     "Password should contain both lowercase and uppercase letters and at least one digit"},
    {213, "RegisterWasInvited", "I was invited"},
    {214, "ReferralUsername", "Referral username"},
    {215, "RoomRanked", "Ranked Room"},
    {216, "ConfirmDeactivate", "Deactivating item"},
    {217, "ConfirmActivate", "Activating item"},
    {218, "ConfirmSetAdd", "Adding item to set"},
    {219, "ConfirmSetRemove", "Removing item from set"},
    {220, "ConfirmUnpack", "Unlocking a pack"},
    {221, "ConfirmItemUpgrade", "Upgrading an item"},
    {222, "ConfirmResetTexture", "Resetting texture"},
    {223, "ConfirmFuseEffect", "Fusing effect into item"},
    {224, "ConfirmEffectUpgrade", "Upgrading item effect"},
    {225, "ConfirmEffectPurge", "Purging applied effects"},
    {226, "ConfirmReplayVote", "Adding replay vote"},
    {227, "ConfirmAddBounty", "Adding player bounty"},
    {228, "ConfirmForgeFlame", "Forging a flame"},
    {229, "ConfirmBPLevelPurchase", "Purchasing Battle Pass level upgrade"},
    {230, "ConfirmClanJoin", "Joining a clan"},
    {231, "ConfirmClanLeave", "Leaving a clan"},
    {232, "ConfirmClanInvite", "Sending a clan invitation"},
    {233, "ConfirmClanWar", "Declaring clan war"},
    {234, "ConfirmClanWarReply", "Replying to clan war invitation"},
    {235, "ConfirmClanOfficial", "Applying for official clan status"},
    {236, "ConfirmMarketSell", "Selling an item"},
    {237, "ConfirmMarketBuy", "Buying an item"},
    {238, "ConfirmMarketUpdate", "Updating market offer"},
    {239, "ConfirmMarketCancel", "Cancelling market offer"},
    {240, "ConfirmmarketSaveShop", "Saving market shop"},
    {241, "PurchaseSuccess", "Purchase has been successfully completed"},
    {242, "PurchaseError", "Purchase error"},
    {243, "PurchaseWaiting", "Preparing your item purchase"},
};

// Checks the number of rows but not their order. A new text goes at the end, with LOCALIZE_TEXTS
// raised by one; a row inserted in the middle would shift the number of the texts after it.
static_assert(sizeof builtin_texts / sizeof builtin_texts[0] == LOCALIZE_TEXTS,
              "one built-in text per row");

// Fields of a language file line.
const size_t FIELD_BYTES = 255;
// Lines are read in pieces of this size at most.
const int LINE_SIZE = 1024;
// The UTF-16 form of a text, when its font type is judged.
const int FONT_UNITS = 1024;

const char LANGUAGE_FOLDER[] = "data/language/";
const char UTF8_BOM[] = "\xEF\xBB\xBF";

// default_local keeps the built-in texts for defaultLocale, and localize is what getText reads.
// Both must be defined above tables_init: objects in one source file are constructed in the order
// of their definitions, and its constructor assigns to their strings.
localize_t default_local[LOCALIZE_ROWS];
localize_t localize[LOCALIZE_ROWS];
Localize *localization = nullptr;

// The table must have a row after the texts. That closing row stays empty and getLocalize does not
// search it, so a language file cannot set it and getText can fall back on it.
static void fill_table(localize_t *table)
{
    for (int i = 0; i < LOCALIZE_TEXTS; i++) {
        table[i].id = builtin_texts[i].id;
        table[i].key = builtin_texts[i].key;
        table[i].text = builtin_texts[i].text;
    }
    table[LOCALIZE_TEXTS].id = LOCALIZE_TEXTS;
    table[LOCALIZE_TEXTS].key.clear();
    table[LOCALIZE_TEXTS].text.clear();
}

// Before main: the built-in table first, then the table in use.
static struct TablesInit {
    // The order of static initialisation between source files is not fixed by the language, so a
    // static object elsewhere must not rely on getText in its constructor.
    TablesInit()
    {
        fill_table(default_local);
        fill_table(localize);
    }
} tables_init;

// The pointer leads into the row's own string, so it holds only until setKey or defaultLocale
// changes that row. Code that keeps a text across a language change should take the copy from
// getString. With 244 texts, the ids -1 and 244 both give the empty text.
const char *getText(int id)
{
    // Ids reach here from scripts and windows: outside the table is the
    // closing row's empty text.
    if (id < 0 || id >= LOCALIZE_ROWS)
        id = LOCALIZE_TEXTS;
    return localize[id].text.c_str();
}

std::string getString(int id)
{
    return getText(id);
}

Localize::Localize() : fonttype(0)
{
    filename[0] = 0;
    localename[0] = 0;
}

Localize::~Localize() {}

// The longest start of s that fits max bytes without cutting a UTF-8
// character in two.
static std::string cut_utf8(const char *s, size_t len, size_t max)
{
    if (len <= max)
        return std::string(s, len);
    // s[n] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx), the cut
    // lies inside a character, so n moves back to that character's first byte. With max 255 and a
    // three-byte character in bytes 254 to 256, s[255] is a continuation byte and s[254] is not,
    // so 254 bytes are kept. Reading s[max] is in range because len is greater.
    size_t n = max;
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80)
        n--;
    return std::string(s, n);
}

// Line ends are not blanks here. In "Quit \r\n" the skip after the key stops at '\r', which gives
// a text of length 0, and split_line returns false.
static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits a language file line into its key and its text. False when the
// line holds no key or a key without text: such a line sets nothing, so
// the row keeps the text it had.
static bool split_line(const char *line, std::string &key, std::string &text)
{
    // "Back  Go back\r\n" gives the key "Back" and the text "Go back": the key ends at the first
    // blank, while the text runs to the line end with its inner and trailing blanks kept. Stopping
    // at '\r' as well lets files with Windows line ends read the same.
    const char *p = line;
    while (is_blank(*p))
        p++;
    const char *k = p;
    while (*p && !is_blank(*p) && *p != '\r' && *p != '\n')
        p++;
    size_t key_len = p - k;
    while (is_blank(*p))
        p++;
    const char *t = p;
    while (*p && *p != '\r' && *p != '\n')
        p++;
    size_t text_len = p - t;
    if (key_len == 0 || text_len == 0)
        return false;
    // Each goes into a 255-byte field: longer ones are cut there.
    key = cut_utf8(k, key_len, FIELD_BYTES);
    text = cut_utf8(t, text_len, FIELD_BYTES);
    return true;
}

// The folder must stand at the very start of the path, so an absolute path gives false, as does
// null; the rest is judged by path_is_safe. open does not make this test itself, so a caller that
// needs it runs it first.
bool language_file_allowed(const char *path)
{
    const size_t n = sizeof LANGUAGE_FOLDER - 1;
    return path && strncmp(path, LANGUAGE_FOLDER, n) == 0 && path_is_safe(path + n, true);
}

// Returns 0 when the file was opened, even if no line matched a key, and 1 when it was not. In the
// second case the texts and the font type stay as they were, and only the two names are cleared.
int Localize::open(const char *path)
{
    n_strncpyz(filename, path ? path : "", sizeof filename);
    // The folder may stand anywhere in the path, and the name ends at its first dot:
    // "data/language/french.txt" gives "french", and "pt.br.txt" in that folder gives "pt".
    // Without the folder, the whole path up to its first dot is used.
    const char *after = strstr(filename, LANGUAGE_FOLDER);
    n_strncpyz(localename, after ? after + strlen(LANGUAGE_FOLDER) : filename, sizeof localename);
    char *dot = strchr(localename, '.');
    if (dot)
        *dot = 0;

    // Only a plain file: opening a FIFO or a device would hang the start.
    struct stat st;
    FILE *f = stat(filename, &st) == 0 && S_ISREG(st.st_mode) ? fopen(filename, "r") : nullptr;
    if (!f) {
        fprintf(stderr, "unable to open %s\n", filename);
        fflush(stderr);
        filename[0] = 0;
        localename[0] = 0;
        return 1;
    }

    // fgets returns at most 1023 bytes at a time, so a line has to be shorter than that to be read
    // as one key and one text.
    char line[LINE_SIZE];
    bool first = true;
    while (fgets(line, sizeof line, f)) {
        const char *p = line;
        // Editors that save UTF-8 with a byte-order mark put it before the
        // first key; it is no part of the key.
        if (first && strncmp(p, UTF8_BOM, 3) == 0)
            p += 3;
        first = false;
        // A comment line needs '#' as its first character; after leading blanks it would be read
        // as a key. The test follows the byte-order mark skip, so a comment on the first line is
        // recognised too.
        if (p[0] == '#')
            continue;
        std::string key, text;
        if (!split_line(p, key, text))
            continue;
        // A key that is not in the table has no effect on the font type either. setKey leaves text
        // itself unchanged, so updateFontType sees the characters in file order, which matters
        // because it looks at the first one.
        if (setKey(key, text) == 1)
            updateFontType(text);
    }
    fclose(f);
    return 0;
}

// Judged on the text as read, before reordering; the order of the lines
// matters: 2 is final, 3 can still become 2, 1 can become 2 or 3.
void Localize::updateFontType(const std::string &text)
{
    if (fonttype == 2)
        return;
    unsigned short units[FONT_UNITS];
    utf82unicode(units, text.c_str(), (int)text.size(), FONT_UNITS);
    // Tested only from 0, so a later line cannot lower a 3 back to 1. The range tests below may
    // replace the 1 within the same call.
    if (fonttype == 0 && !is_duvozeda_unicode_safe(units))
        fonttype = 1;
    // Only the first character counts for 2 and 3. A text starting with U+4E2D sets 3, a later one
    // starting with U+3042 sets 2, and from then on the early return ends the call. A text with a
    // Latin letter first and such characters after it sets neither.
    unsigned short u = units[0];
    if (u >= 0x3001 && u <= 0x33FF)
        fonttype = 2;
    else if (u >= 0x3400 && u <= 0xFFFE)
        fonttype = 3;
}

// Returns 1 when the row was found and changed, 0 for an unknown key, which leaves the table as it
// was.
int Localize::setKey(const std::string &key, const std::string &text)
{
    localize_t *row = getLocalize(key);
    if (!row)
        return 0;
    row->text = localizeRTL(text.c_str());
    return 1;
}

// Compares the whole key, case included, row by row, and returns a pointer into the global table.
// The scan stops before the closing row, whose key is empty, so an empty key gives null.
localize_t *Localize::getLocalize(const std::string &key)
{
    for (int i = 0; i < LOCALIZE_TEXTS; i++)
        if (localize[i].key == key)
            return &localize[i];
    return nullptr;
}

// Copies only the texts back, since nothing here changes ids or keys after start-up.
void Localize::defaultLocale()
{
    for (int i = 0; i < LOCALIZE_TEXTS; i++)
        localize[i].text = default_local[i].text;
    // Without this reset a font type 2 from the previous language would survive, as updateFontType
    // leaves a 2 untouched.
    fonttype = 0;
    filename[0] = 0;
    localename[0] = 0;
}
