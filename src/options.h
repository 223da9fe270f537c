// The options table: the program's one store of named integer settings.
// Every module reads an option straight from its row (options[OPT_WIDTH].value);
// the settings rows (config.h) decide what reaches the settings file.
#pragma once

// One row of the table; id equals the row index.
struct option_t {
    int id;
    const char *name;
    int value;
    // 1: on the command line the name is followed by a number;
    // 0: a flag that each occurrence on the command line increments.
    int type;
};

// Row ids. Other modules and the settings rows name options by these, so
// the order is fixed.
enum option_id {
    OPT_ALTIMETER = 0,
    OPT_SPEEDOMETER,
    OPT_DAMAGEMETER,
    OPT_SCORINGMETER,
    OPT_HUD,
    OPT_GUI,
    OPT_SCORE,
    OPT_TIMER,
    OPT_CHAT,
    OPT_SPECTATOR,
    OPT_DEBUG,
    OPT_NAME,
    OPT_EMOTE,
    OPT_SHOUT,
    OPT_BUTTON,
    OPT_TEXT,
    OPT_HINT,
    OPT_FEEDBACK,
    OPT_MESSAGE,
    OPT_INFO,
    OPT_REPLAYSPEED,
    OPT_CURSOR,
    OPT_P4,
    OPT_P3,
    OPT_UKE,
    OPT_KAVO,
    OPT_BLOOD,
    OPT_SOUND,
    OPT_MOUSEBUTTONS,
    OPT_BACKGROUNDCLICK,
    OPT_RUMBLE,
    OPT_MUSIC,
    OPT_SMARTCAM,
    OPT_WIDTH,
    OPT_HEIGHT,
    OPT_ANTIALIASING,
    OPT_BENCHMARK,
    OPT_FULLSCREEN,
    OPT_AUTOSAVE,
    OPT_REMEMBERRULES,
    OPT_AUTOUPDATE,
    OPT_BRUISE,
    OPT_MOTIONBLUR,
    OPT_BLOODSTAINS,
    OPT_EXHIBITION,
    OPT_REFLECTION,
    OPT_SMOOTHCAM,
    OPT_FRAMERATE,
    OPT_AVATAR,
    OPT_FLUID,
    OPT_SOFTSHADOW,
    OPT_AMBIENTOCCLUSION,
    OPT_BUMPMAPPING,
    OPT_BODYTEXTURES,
    OPT_DEPTHOFFIELD,
    OPT_ANAGLYPHIC,
    OPT_SHADERS,
    OPT_NORELOAD,
    OPT_EQUIPMENT,
    OPT_MONEY,
    OPT_TURNALERT,
    OPT_BEGINNER,
    OPT_ANIMATEDHEAD,
    OPT_FLOORTEXTURE,
    OPT_FIXEDFRAMERATE,
    OPT_PARTICLES,
    OPT_TRAILS,
    OPT_KEYFRAMES,
    OPT_GHOSTCACHE,
    OPT_REPLAYCACHE,
    OPT_BLOODSTAINREMOVE,
    OPT_CHATCACHE,
    OPT_FILESORT,
    OPT_RAYTRACING,
    OPT_HAIR,
    OPT_OBJ,
    OPT_GRIP,
    OPT_FLAG,
    OPT_DL,
    OPT_HAIRQUALITY,
    OPT_LANGUAGE,
    OPT_LANGUAGESTEAM,
    OPT_WORLDSHADER,
    OPT_EFFECTS,
    OPT_GHOSTENVOBJ,
    OPT_REALTIMEGHOST,
    OPT_NEWSHOPITEM,
    OPT_MATCHMAKERX,
    OPT_MATCHMAKERY,
    OPT_MATCHMAKERHIDDEN,
    OPT_CHATFOCUS,
    OPT_CLANUIPOPUP,
    OPT_GLEEINIT,
    OPT_BLUR,
    OPT_NEWMENU,
    OPT_MEMSIZE,
    OPT_MATCHMAKECHAT,
    OPT_DISCORDJOIN,
    OPT_COMICFX,
    OPT_HIGHDPI,
    OPT_KEYBOARDLAYOUT,
    OPT_FOCUSCAM,
    OPT_PERSONAL,
    OPT_TOOLTIP,
    OPT_MOVEMEMORY,
    OPT_SOUNDVOLUME,
    OPT_MUSICVOLUME,
    OPT_VOICEVOLUME,
    OPT_CHATTOGGLE,
    OPT_VOICETOGGLE,
    OPT_CHATCENSOR,
    OPT_OBJSHADOW,
    OPT_SHOWBROADCAST,
    OPT_UILIGHT,
    OPT_MENUDEBUG,
    OPT_JOINTFLASH,
    OPT_GRNEWGAME,
    OPT_REPLAYHUDTOGGLE,
    OPT_BORDERLESS,
    OPT_DPISCALE,
    OPT_PLAYERTEXT,
    OPT_DPIAWARENESS,
    OPT_ITEMEFFECTS,
    OPT_USAGESTATS,
    OPT_JOINTOBJOPACITY,
    OPT_SYSTEMCURSOR,
    NUM_OPTIONS // 126
};

// NUM_OPTIONS rows and the end row {-1, nullptr, 0, 0}.
extern option_t options[NUM_OPTIONS + 1];

// Sets the option called name (exact, case-sensitive) with its side effect.
// 0 when set; 1 when no row has the name or the option cannot be set by
// name; 2 when it can only be set from the options window.
int set_kv_option(const char *name, int value);

// Set when one of particles, trails, hair, obj, worldshader was changed
// through a setter during the current frame; the frame's end then keeps
// the new values and clears it.
void set_option_modified(bool modified);
bool is_option_modified();
