/*
 * Holds the table of named settings with their start values, and the setter that changes a row by
 * name together with whatever has to follow the change. set_kv_option looks the name up, then a
 * switch on the row index either refuses the change, runs a side effect such as passing a volume
 * to the sound code, or goes straight to the common store at the end. The switch compares that
 * index with the option ids, so the table rows and the enum must stay in the same order. A
 * separate flag records that certain visual options were touched, until it is cleared from
 * outside.
 */
#include "options.h"

#include <cstring>

#include "downloader.h"
#include "kv_chat.h"
#include "music.h"
#include "replay_play.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "struct.h"

// clang-format off
option_t options[NUM_OPTIONS + 1] = {
    {0, "altimeter", 0, 1},          {1, "speedometer", 0, 1},       {2, "damagemeter", 0, 1},
    {3, "scoringmeter", 1, 1},       {4, "hud", 1, 1},               {5, "gui", 1, 1},
    {6, "score", 1, 1},              {7, "timer", 1, 1},             {8, "chat", 1, 1},
    {9, "spectator", 1, 1},          {10, "debug", 0, 1},            {11, "name", 1, 1},
    {12, "emote", 1, 1},             {13, "shout", 1, 1},            {14, "button", 0, 1},
    {15, "text", 1, 1},              {16, "hint", 1, 1},             {17, "feedback", 1, 1},
    {18, "message", 1, 1},           {19, "info", 1, 1},             {20, "replayspeed", 1, 1},
    {21, "cursor", 0, 1},            {22, "p4", 1, 1},               {23, "p3", 1, 1},
    {24, "uke", 1, 1},               {25, "kavo", 1, 1},             {26, "blood", 2, 1},
    {27, "sound", 0, 1},             {28, "mousebuttons", 3, 1},     {29, "backgroundclick", 1, 1},
    {30, "rumble", 0, 1},            {31, "music", 1, 1},            {32, "smartcam", 0, 1},
    {33, "width", 1280, 1},          {34, "height", 720, 1},         {35, "antialiasing", 1, 1},
    {36, "benchmark", 0, 1},         {37, "fullscreen", 0, 1},       {38, "autosave", 1, 1},
    {39, "rememberrules", 0, 1},     {40, "autoupdate", 1, 1},       {41, "bruise", 1, 1},
    {42, "motionblur", 0, 1},        {43, "bloodstains", 1, 1},      {44, "exhibition", 0, 1},
    {45, "reflection", 1, 1},        {46, "smoothcam", 1, 1},        {47, "framerate", 60, 1},
    {48, "avatar", 1, 1},            {49, "fluid", 1, 1},            {50, "softshadow", 1, 1},
    {51, "ambientocclusion", 1, 1},  {52, "bumpmapping", 1, 1},      {53, "bodytextures", 1, 1},
    {54, "depthoffield", 0, 0},      {55, "anaglyphic", 0, 0},       {56, "shaders", 0, 1},
    {57, "noreload", 1, 0},          {58, "equipment", 1, 1},        {59, "money", 1, 1},
    {60, "turnalert", 1, 1},         {61, "beginner", 1, 1},         {62, "animatedhead", 0, 1},
    {63, "floortexture", 1, 1},      {64, "fixedframerate", 1, 1},   {65, "particles", 1, 1},
    {66, "trails", 1, 1},            {67, "keyframes", 0, 1},        {68, "ghostcache", 0, 1},
    {69, "replaycache", 0, 1},       {70, "bloodstainremove", 0, 1}, {71, "chatcache", 2, 1},
    {72, "filesort", 2, 1},          {73, "raytracing", 0, 0},       {74, "hair", 1, 1},
    {75, "obj", 1, 1},               {76, "grip", 1, 1},             {77, "flag", 1, 1},
    {78, "dl", 1, 1},                {79, "hairquality", 1, 1},      {80, "language", 0, 1},
    {81, "languagesteam", 0, 1},     {82, "worldshader", 1, 1},      {83, "effects", 3, 1},
    {84, "ghostenvobj", 1, 1},       {85, "realtimeghost", 0, 1},    {86, "newshopitem", 1, 1},
    {87, "matchmakerx", 0, 1},       {88, "matchmakery", 100, 1},    {89, "matchmakerhidden", 0, 1},
    {90, "chatfocus", 0, 1},         {91, "clanuipopup", 0, 1},      {92, "gleeinit", 0, 1},
    {93, "blur", 0, 0},              {94, "newmenu", 1, 1},          {95, "memsize", 1, 1},
    {96, "matchmakechat", 0, 1},     {97, "discordjoin", 0, 1},      {98, "comicfx", 1, 1},
    {99, "highdpi", 0, 1},           {100, "keyboardlayout", 0, 1},  {101, "focuscam", 0, 1},
    {102, "personal", 1, 1},         {103, "tooltip", 1, 1},         {104, "movememory", 1, 1},
    {105, "soundvolume", 128, 1},    {106, "musicvolume", 40, 1},    {107, "voicevolume", 128, 1},
    {108, "chattoggle", 96, 1},      {109, "voicetoggle", 113, 1},   {110, "chatcensor", 1, 1},
    {111, "objshadow", 1, 1},        {112, "showbroadcast", 1, 1},   {113, "uilight", 0, 1},
    {114, "menudebug", 0, 1},        {115, "jointflash", 1, 1},      {116, "grnewgame", 1, 1},
    {117, "replayhudtoggle", 9, 1},  {118, "borderless", 0, 1},      {119, "dpiscale", 1, 1},
    {120, "playertext", 1, 1},       {121, "dpiawareness", 1, 1},    {122, "itemeffects", 1, 1},
    {123, "usagestats", 1, 1},       {124, "jointobjopacity", 100, 1},
    {125, "systemcursor", 0, 1},
    {-1, nullptr, 0, 0},
};
// clang-format on

static unsigned char option_modified = 0;

// Passing false here is the one way to lower the flag: set_kv_option raises it but does not clear
// it.
void set_option_modified(bool modified)
{
    option_modified = modified ? 1 : 0;
}

bool is_option_modified()
{
    return option_modified != 0;
}

// The range of value is not checked; apart from hairquality it is stored as given. For example
// "width" with 800 matches row 33, takes the default case and writes 800 to that row.
int set_kv_option(const char *name, int value)
{
    // strcmp must not be given null, so this test has to precede the scan.
    if (!name)
        return 1;
    int id = -1;
    // The null name of the end row stops the scan, so that row must stay last.
    for (int i = 0; options[i].name; i++) {
        if (strcmp(options[i].name, name) == 0) {
            id = i;
            break;
        }
    }
    // Without this exit an unknown name would go on to index the table with -1.
    if (id < 0)
        return 1;

    switch (id) {
    case OPT_HAIR:
    case OPT_OBJ:
    case OPT_PARTICLES:
    case OPT_TRAILS:
    case OPT_WORLDSHADER:
        // Raised even if the new value equals the old one, since the two are not compared.
        option_modified = 1;
        break;
    // Renderer switches need the window rebuilt, which only the options
    // window arranges.
    case OPT_FLUID:
    case OPT_SOFTSHADOW:
    case OPT_AMBIENTOCCLUSION:
    case OPT_BUMPMAPPING:
    case OPT_BODYTEXTURES:
    case OPT_DEPTHOFFIELD:
    case OPT_ANAGLYPHIC:
    case OPT_SHADERS:
    case OPT_RAYTRACING:
    case OPT_HIGHDPI:
    case OPT_BORDERLESS:
    case OPT_ITEMEFFECTS:
        // Returns before the store, so the row keeps its value: "shaders" with 1 gives 2 and
        // changes nothing.
        return 2;
    case OPT_REALTIMEGHOST:
    case OPT_DPIAWARENESS:
        return 1;
    case OPT_HAIRQUALITY:
        // Folds the number to a switch before it is stored: 5 and -1 both become 1.
        value = value != 0 ? 1 : 0;
        break;
    case OPT_SOUNDVOLUME:
        dsSetVolume(value);
        break;
    case OPT_MUSICVOLUME:
        set_music_volume(value);
        break;
    case OPT_VOICEVOLUME:
        dsSetVoiceChatVolume(value);
        break;
    case OPT_AUTOUPDATE:
        // Stored ahead of the fetch, so the row already holds the new value while the downloader
        // is called. The other side effects run before their row changes.
        options[id].value = value;
        // Only a start-up that fetched counts: turning it on again later
        // asks once more each time.
        if (!has_autoupdated && value != 0)
            downloader_fetch_rorazuzu();
        return 0;
    case OPT_EXHIBITION:
        // Exactly 1 switches the replay mode; other values, 0 included, are stored but leave the
        // mode as it was.
        if (value == 1)
            get_gamestate()->replay_mode = 2;
        break;
    case OPT_REPLAYCACHE:
        // The row still holds the old value during this call, so the new one has to travel as the
        // argument.
        setup_replaycache(value);
        break;
    case OPT_CHATCACHE:
        chat_is_dirty = 1;
        break;
    default:
        break;
    }
    options[id].value = value;
    return 0;
}
