/*
 * Loads the game's sound effects, plays them through SDL_mixer and records them per match frame so
 * that replays can sound again. Each sound set is a table of slots, and a slot either owns a chunk
 * or borrows one of the default voices. Sets loaded on a worker thread wait in a queue until
 * apply_loaded_sounds swaps them in; on the sound thread they are swapped in at once. The dsPlay
 * functions all go through dsPlayVolumeLoop, which picks the slot's chunk and can store the call
 * in the replay cache for play_sound_frame. init_sounds has to run first, on the thread that
 * drives the mixer, because it fixes which thread may change the sets.
 */
#include "sdl_sound.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "dirfiles.h"
#include "folder_listing.h"
#include "kv_comicfx.h"
#include "kv_game.h"
#include "kv_malloc.h"
#include "options.h"
#include "player_cache.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"

#define SOUND_CACHE_CATEGORY 9

// The code finds a sound by its row, so the rows must stay in the order of their numbers. The
// second number is the row in sound_cats: pain1.wav has 12, the "pain" category.
const sound_effect_t sound_effects[NUM_SOUNDS] = {
    {0, 12, "pain1.wav"},
    {1, 12, "pain2.wav"},
    {2, 12, "pain3.wav"},
    {3, 12, "pain4.wav"},
    {4, 12, "pain5.wav"},
    {5, 12, "pain6.wav"},
    {6, 12, "pain7.wav"},
    {7, 12, "pain8.wav"},
    {8, 7, "body_hit_head1.wav"},
    {9, 7, "body_hit_head2.wav"},
    {10, 7, "body_hit_head3.wav"},
    {11, 7, "body_hit1.wav"},
    {12, 7, "body_hit2.wav"},
    {13, 7, "body_hit3.wav"},
    {14, 7, "body_hit4.wav"},
    {15, 7, "body_hit5.wav"},
    {16, 8, "body_impact_hard1.wav"},
    {17, 8, "body_impact_hard2.wav"},
    {18, 8, "body_impact_soft1.wav"},
    {19, 8, "body_impact_soft2.wav"},
    {20, 8, "body_impact_mini1.wav"},
    {21, 8, "body_impact_mini2.wav"},
    {22, 1, "dismember1.wav"},
    {23, 1, "dismember2.wav"},
    {24, 1, "dismember3.wav"},
    {25, 1, "dismember4.wav"},
    {26, 1, "dismember5.wav"},
    {27, 16, "body_swoosh_hand.wav"},
    {28, 16, "body_swoosh_feet.wav"},
    {29, 16, "body_swoosh.wav"},
    {30, 11, "footstep.wav"},
    {31, 10, "menu_click.wav"},
    {32, 14, "select_player.wav"},
    {33, 9, "joint_hold.wav"},
    {34, 9, "joint_over.wav"},
    {35, 9, "joint_change.wav"},
    {36, 2, "fight_alert.wav"},
    {37, 4, "win.wav"},
    {38, 4, "dq.wav"},
    {39, 4, "draw.wav"},
    {40, 15, "splash0.wav"},
    {41, 15, "splash1.wav"},
    {42, 15, "splash2.wav"},
    {43, 15, "splash3.wav"},
    {44, 15, "splash4.wav"},
    {45, 15, "splash5.wav"},
    {46, 15, "splash6.wav"},
    {47, 15, "splash7.wav"},
    {48, 15, "splash8.wav"},
    {49, 11, "slowdown.wav"},
    {50, 5, "grading.wav"},
    {51, 13, "ready.wav"},
    {52, 13, "kiai.wav"},
    {53, 0, "shout.wav"},
    {54, 3, "freeze_enter.wav"},
    {55, 3, "freeze_exit.wav"},
    {56, 6, "grip.wav"},
    {57, 1, "neck_fracture.wav"},
    {58, 4, "trigger.wav"},
    {59, 11, "trigger1.wav"},
    {60, 11, "trigger2.wav"},
    {61, 11, "trigger3.wav"},
    {62, 11, "trigger4.wav"},
    {63, 11, "trigger5.wav"},
    {64, 11, "trigger6.wav"},
    {65, 11, "trigger7.wav"},
    {66, 1, "dismember6.wav"},
};

// Unlike the effects table this one can be changed at run time. A category's enabled flag is
// tested at each play, while keep_default is read only when a set is loaded and makes the loaders
// ignore replacement files.
sound_cat_t sound_cats[NUM_SOUND_CATS] = {
    {0, 0, "shout", 1, 0},   {1, 0, "dismember", 1, 0}, {2, 0, "fight_alert", 1, 0},
    {3, 0, "freeze", 1, 0},  {4, 0, "game_over", 1, 0}, {5, 0, "grading", 1, 0},
    {6, 0, "grip", 1, 0},    {7, 0, "hit", 1, 0},       {8, 0, "impact", 1, 0},
    {9, 0, "joint", 1, 0},   {10, 0, "menu", 1, 0},     {11, 0, "none", 1, 0},
    {12, 0, "pain", 1, 0},   {13, 0, "ready", 1, 0},    {14, 0, "select_player", 1, 0},
    {15, 0, "splash", 1, 0}, {16, 0, "swoosh", 1, 0},
};

// Entry 0 is the male voice and the fallback for the female one in entry 1; entry 2 is the parent
// of the worlds' asset folders.
const char *const sound_path[3] = {"data/sounds", "data/sounds/female", "data/mod_assets"};

// While set, the two set loaders return 1 without loading and dsEnableSound has no effect.
bool disable_sound = false;

// When set, it is called after the mixer has accepted a sound, with the channel really used and
// the volume given to the mixer.
void (*sound_play_hook)(int set, int sound, int channel, int volume) = nullptr;

// Five sets of 67 slots, and the two default voices (0 male, 1 female).
static sound_slot_t sounds[NUM_SOUND_SETS][NUM_SOUNDS];
// These chunks are owned here; the slots only borrow them through default_chunk, so releasing a
// set must leave them alone.
static Mix_Chunk *default_sounds[2][NUM_SOUNDS];

// The thread that made the sets: the only one that may change them while
// the mixer plays.
static std::thread::id sound_thread;

// A set (or part of one) loaded aside, waiting to be swapped in.
struct pending_set {
    int set;
    // Must be tested before slots is read: a partial load fills only the slots it marks and leaves
    // the others unset.
    bool touched[NUM_SOUNDS];
    sound_slot_t slots[NUM_SOUNDS];
};

// Guards the queue only. The sounds table has no lock and relies on being changed by the sound
// thread alone.
static std::mutex pending_mutex;
static std::deque<pending_set> pending_sets;

// ---- Loading

static bool valid_set(int set)
{
    return set >= 0 && set < NUM_SOUND_SETS;
}

static bool valid_sound(int sound)
{
    return sound >= 0 && sound < NUM_SOUNDS;
}

// The loaders also run on worker threads: paths are built in local buffers,
// never in the shared buffers of va.
static Mix_Chunk *load_chunk(const char *fmt, const char *a, const char *b)
{
    char path[768];
    snprintf(path, sizeof path, fmt, a, b);
    SDL_RWops *rw = SDL_RWFromFile(kvdata(path, 0), "rb");
    if (!rw)
        return nullptr;
    return Mix_LoadWAV_RW(rw, 1);
}

// The sound file of a folder's listing (folder_listing: a player's or a
// world's folder holds few of the sound files or none, and every replay
// read loads the sounds again); none when the folder lacks it.
static Mix_Chunk *folder_chunk(const std::shared_ptr<const FileNames> &names,
                               const std::string &dir, const char *file)
{
    if (!names || !names->count(file))
        return nullptr;
    return load_chunk("%s/%s", dir.c_str(), file);
}

// Every release of a slot's chunk is decided through this: a slot on the default voice yields
// null, so a shared chunk is not freed once for each slot that borrows it.
static Mix_Chunk *own_chunk(const sound_slot_t &slot)
{
    return slot.use_default ? nullptr : slot.chunk;
}

// The mixer's channel calls read its channel table, which exists only
// while the device is open (shutdown releases the sounds after closing it).
static bool mixer_open()
{
    return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

static bool on_sound_thread()
{
    return std::this_thread::get_id() == sound_thread;
}

// Halts every channel whose chunk is about to be released, then releases
// it: a channel must never mix a freed chunk.
static void release_chunks(const std::vector<Mix_Chunk *> &old)
{
    if (old.empty())
        return;
    // Passing -1 only asks for the number of channels. With the device closed the count is 0, so
    // the loop is skipped and the chunks are simply freed.
    int channels = mixer_open() ? Mix_AllocateChannels(-1) : 0;
    for (int ch = 0; ch < channels; ch++) {
        // The mixer may still name a chunk that has finished playing. The pointer is only
        // compared, and halting an idle channel does no harm.
        Mix_Chunk *playing = Mix_GetChunk(ch);
        for (Mix_Chunk *c : old)
            if (playing == c) {
                Mix_HaltChannel(ch);
                break;
            }
    }
    for (Mix_Chunk *c : old)
        Mix_FreeChunk(c);
}

// Replaces the marked slots and only then releases what they owned, so no slot of the set points
// at a freed chunk. The set takes over the chunks in p.
static void apply_pending(const pending_set &p)
{
    std::vector<Mix_Chunk *> old;
    for (int i = 0; i < NUM_SOUNDS; i++) {
        if (!p.touched[i])
            continue;
        if (Mix_Chunk *c = own_chunk(sounds[p.set][i]))
            old.push_back(c);
        sounds[p.set][i] = p.slots[i];
    }
    release_chunks(old);
}

// Worker threads never touch the slots the mixer is handed: their sets wait
// in the queue for the main thread.
static void submit(const pending_set &p)
{
    if (on_sound_thread()) {
        apply_pending(p);
        return;
    }
    // The set is copied into the queue, and its chunks now belong to the queue. Queued sets are
    // applied in the order they arrived, so of two for the same slots the later one stays.
    std::lock_guard<std::mutex> lock(pending_mutex);
    pending_sets.push_back(p);
}

// Empties the queue completely, so several finished sets may be taken up in one pass of the frame
// loop.
void apply_loaded_sounds()
{
    for (;;) {
        pending_set p;
        {
            // The lock covers only taking the set out. Workers can go on queueing while the chunks
            // are swapped and freed.
            std::lock_guard<std::mutex> lock(pending_mutex);
            if (pending_sets.empty())
                return;
            p = pending_sets.front();
            pending_sets.pop_front();
        }
        apply_pending(p);
    }
}

// Sets still in the queue were never handed to the mixer, so their chunks are freed without
// looking for channels that play them.
static void free_pending()
{
    std::lock_guard<std::mutex> lock(pending_mutex);
    for (const pending_set &p : pending_sets)
        for (int i = 0; i < NUM_SOUNDS; i++)
            if (p.touched[i] && own_chunk(p.slots[i]))
                Mix_FreeChunk(p.slots[i].chunk);
    pending_sets.clear();
}

static void load_default_sounds()
{
    for (int i = 0; i < NUM_SOUNDS; i++) {
        const char *file = sound_effects[i].file;
        default_sounds[0][i] = load_chunk("%s/%s", sound_path[0], file);
        bool reported = false;
        if (!default_sounds[0][i]) {
            fprintf(stderr, "init_default_sounds: %s %s\n", file, SDL_GetError());
            reported = true;
        }
        // A sound missing from the female voice is loaded again from the male folder as a chunk of
        // its own. The two voices therefore never share a pointer, and delete_sounds can free
        // both.
        default_sounds[1][i] = load_chunk("%s/%s", sound_path[1], file);
        if (!default_sounds[1][i])
            default_sounds[1][i] = load_chunk("%s/%s", sound_path[0], file);
        // When the male file has already failed, the second failure for the same sound is not
        // printed again.
        if (!default_sounds[1][i] && !reported)
            fprintf(stderr, "init_default_sounds: %s %s\n", file, SDL_GetError());
    }
}

// The default may itself be null if its file did not load; such a slot stays silent when played.
static void use_default(sound_slot_t *slot, int voice, int sound)
{
    slot->chunk = nullptr;
    slot->use_default = true;
    slot->default_chunk = default_sounds[voice][sound];
}

void init_sounds()
{
    // Frees the sets of an earlier call before the memset below would lose their pointers. On the
    // first call the tables are all zero and there is nothing to free.
    delete_sounds();
    sound_thread = std::this_thread::get_id();
    memset(sounds, 0, sizeof sounds);
    load_default_sounds();
    // Every set starts on the male voice: the shared set is otherwise only
    // loaded for a logged-in user, and menus, freezes and alerts would stay
    // silent for everyone else.
    for (int set = 0; set < NUM_SOUND_SETS; set++)
        for (int i = 0; i < NUM_SOUNDS; i++)
            use_default(&sounds[set][i], 0, i);
}

// A player's folder name must be one path component.
static bool own_folder_ok(const char *name)
{
    if (!name || !name[0])
        return false;
    if (path_is_safe(name, true))
        return true;
    fprintf(stderr, "Sounds: refusing the folder name \"%s\"\n", name);
    return false;
}

// Rebuilds a whole set: each sound comes from custom/<name> if that folder has the file, else from
// the default voice. Returns 1 only when sound is disabled for good; an invalid set or missing
// files still give 0.
int load_custom_sounds(int set, const char *name, int gender)
{
    if (disable_sound)
        return 1;
    if (!valid_set(set))
        return 0;
    int voice = 0;
    // These two names get the female voice whatever gender is passed.
    if (name && (!strcmp(name, "zerodo") || !strcmp(name, "ukeko")))
        voice = 1;
    if (gender == 1)
        voice = 1;
    const std::string own_dir = own_folder_ok(name) ? std::string("custom/") + name : "";
    const auto own = own_dir.empty() ? nullptr : folder_listing(own_dir);

    pending_set p;
    p.set = set;
    for (int i = 0; i < NUM_SOUNDS; i++) {
        // All slots are marked, so files from the set's previous owner do not remain where the new
        // folder lacks them.
        p.touched[i] = true;
        sound_slot_t *slot = &p.slots[i];
        slot->chunk = nullptr;
        slot->use_default = false;
        slot->default_chunk = nullptr;
        if (!sound_cats[sound_effects[i].category].keep_default)
            slot->chunk = folder_chunk(own, own_dir, sound_effects[i].file);
        if (!slot->chunk)
            use_default(slot, voice, i);
    }
    submit(p);
    return 0;
}

// The world's asset folder: the running rules' world file name cut at its
// first ".kvm". Empty when no world runs or the name is refused.
static void world_folder(char *out, size_t size)
{
    n_strncpyz(out, get_gamerules()->mod, size);
    // "arena.kvm" becomes "arena"; a name without the extension is used whole.
    if (char *ext = strstr(out, ".kvm"))
        *ext = 0;
    if (out[0] && !path_is_safe(out, false)) {
        fprintf(stderr, "Sounds: refusing the world folder \"%s\"\n", out);
        out[0] = 0;
    }
}

// Replaces only sounds 58 to 66 of the shared set. Each is looked for in the player's own folder,
// then in the world's asset folder, and falls back to the male voice.
int load_mod_sounds(const char *name)
{
    if (disable_sound)
        return 1;
    char world[256];
    world_folder(world, sizeof world);
    const std::string own_dir = own_folder_ok(name) ? std::string("custom/") + name : "";
    const auto own = own_dir.empty() ? nullptr : folder_listing(own_dir);
    const std::string world_dir = world[0] ? std::string(sound_path[2]) + "/" + world : "";
    const auto assets = world_dir.empty() ? nullptr : folder_listing(world_dir);

    pending_set p;
    p.set = SOUND_SET_SHARED;
    // The unmarked slots keep what the shared set already holds.
    memset(p.touched, 0, sizeof p.touched);
    // These are the rows from trigger.wav to dismember6.wav in sound_effects, so moving rows there
    // means changing this range too.
    for (int i = 58; i <= 66; i++) {
        p.touched[i] = true;
        sound_slot_t *slot = &p.slots[i];
        slot->chunk = nullptr;
        slot->use_default = false;
        slot->default_chunk = nullptr;
        const char *file = sound_effects[i].file;
        if (!sound_cats[sound_effects[i].category].keep_default)
            slot->chunk = folder_chunk(own, own_dir, file);
        if (!slot->chunk)
            slot->chunk = folder_chunk(assets, world_dir, file);
        if (!slot->chunk)
            use_default(slot, 0, i);
    }
    submit(p);
    return 0;
}

// Gathers the chunks of all the sets and both voices and empties the tables before releasing
// anything, so the channels are searched once for the whole list. Playing an emptied slot does
// nothing.
void delete_sounds()
{
    free_pending();
    std::vector<Mix_Chunk *> old;
    for (int set = 0; set < NUM_SOUND_SETS; set++)
        for (int i = 0; i < NUM_SOUNDS; i++) {
            if (Mix_Chunk *c = own_chunk(sounds[set][i]))
                old.push_back(c);
            sounds[set][i] = sound_slot_t{nullptr, false, nullptr};
        }
    for (int voice = 0; voice < 2; voice++)
        for (int i = 0; i < NUM_SOUNDS; i++)
            if (default_sounds[voice][i]) {
                old.push_back(default_sounds[voice][i]);
                default_sounds[voice][i] = nullptr;
            }
    release_chunks(old);
}

// The length is in bytes of decoded audio, not in time. It is 0 for an invalid number and for a
// slot that uses the default voice.
int get_own_sound_length(int set, int sound)
{
    if (!valid_set(set) || !valid_sound(sound))
        return 0;
    Mix_Chunk *c = own_chunk(sounds[set][sound]);
    return c ? (int)c->alen : 0;
}

// ---- Playing

void dsPlayVolumeLoop(int set, int channel, int sound, int restart, float volume, int loop,
                      int cache, bool force)
{
    if (!valid_set(set) || !valid_sound(sound))
        return;
    if (options[OPT_SOUND].value == 0 && !force)
        return;
    if (!sound_cats[sound_effects[sound].category].enabled)
        return;
    // Normally the caller's volume scales the option: 100 * 0.5 gives 50. With force the option is
    // left out and volume is itself the mixer volume.
    float v = force ? volume : (float)options[OPT_SOUNDVOLUME].value * volume;
    // Recorded before the checks for zero volume and a closed mixer, and with the unscaled volume,
    // so a frame first shown muted can be heard when it is replayed at another volume.
    if (cache)
        save_sound_frame(get_worldstate()->match_frame, set, channel, sound, restart, volume);
    if (v == 0 || !mixer_open())
        return;
    // Without restart, a channel that is still playing is left to finish. Channel -1 names no
    // single channel, so this test does not apply to it.
    if (!restart && channel != -1 && Mix_Playing(channel))
        return;

    const sound_slot_t &slot = sounds[set][sound];
    Mix_Chunk *chunk = slot.use_default ? slot.default_chunk : slot.chunk;
    int mixer_volume = (int)v;
    // Any free channel: its volume is set once the mixer has chosen it;
    // setting channel -1 would change every channel, the voices among them.
    if (channel != -1)
        Mix_Volume(channel, mixer_volume);
    if (!chunk)
        return;
    // A loop count of -1 repeats without end and 0 plays once; the last -1 sets no time limit. The
    // result is negative when, for example, no channel is free.
    int played = Mix_PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1);
    if (played < 0)
        return;
    if (channel == -1)
        Mix_Volume(played, mixer_volume);
    if (sound_play_hook)
        sound_play_hook(set, sound, played, mixer_volume);
}

void dsPlay(int set, int channel, int sound, int restart, int cache)
{
    dsPlayVolumeLoop(set, channel, sound, restart, 1.0f, 0, cache, false);
}

void dsPlayVolume(int set, int channel, int sound, int restart, float volume, int cache)
{
    dsPlayVolumeLoop(set, channel, sound, restart, volume, 0, cache, false);
}

// Plays even when the sound option is off, at the given mixer volume. A disabled category still
// silences it.
void dsPlayVolumeOverride(int set, int channel, int sound, int restart, float volume, int cache)
{
    dsPlayVolumeLoop(set, channel, sound, restart, volume, 0, cache, true);
}

// ---- Volume and switches

static void set_voice_channels(int volume)
{
    if (!mixer_open())
        return;
    for (int ch = FIRST_VOICE_CHANNEL; ch < SOUND_CHANNELS; ch++)
        Mix_Volume(ch, volume);
}

void dsSetVolume(int volume)
{
    if (options[OPT_SOUND].value && mixer_open()) {
        // This changes every channel, so the voice channels are set back to their own volume right
        // after.
        Mix_Volume(-1, volume);
        set_voice_channels(options[OPT_VOICEVOLUME].value);
    }
    // Stored even while sound is off, so that the next sounds played use it once sound is on
    // again.
    options[OPT_SOUNDVOLUME].value = volume;
}

int dsGetVolume()
{
    return options[OPT_SOUND].value ? options[OPT_SOUNDVOLUME].value : 0;
}

void dsSetVoiceChatVolume(int volume)
{
    options[OPT_VOICEVOLUME].value = volume;
    if (options[OPT_SOUND].value)
        set_voice_channels(volume);
}

void dsEnableSound()
{
    if (!disable_sound)
        options[OPT_SOUND].value = 1;
}

// Only stops new sounds from starting; channels already playing are not halted.
void dsDisableSound()
{
    options[OPT_SOUND].value = 0;
}

void dsPermDisableSound()
{
    disable_sound = true;
    options[OPT_SOUND].value = 0;
}

// ---- The replay sound cache

struct sound_frame_t {
    int set;
    // 0 marks a free record, so zeroed memory is already an empty cache.
    int used;
    int channel;
    int sound;
    float volume; // as passed to the player, before soundvolume
    int restart;
};

static sound_frame_t *sound_cache = nullptr;
// Frames allocated; num_cache may change after the allocation.
static int sound_cache_frames = 0;
// Frames written since the last clear; the ones after are still zero.
static int sound_cache_touched = 0;

void init_sound_cache()
{
    delete_sound_cache();
    int frames = num_cache > 0 ? num_cache : 0;
    size_t bytes = (size_t)frames * SOUND_FRAME_RECORDS * sizeof(sound_frame_t);
    sound_cache = (sound_frame_t *)kv_map_zeroed(bytes, SOUND_CACHE_CATEGORY, "kv sound cache");
    sound_cache_touched = 0;
    // With num_cache at 0 or below no bytes are asked for, and a null result is no failure. After
    // a real failure sound_cache_frames is still 0 from delete_sound_cache, so saving and
    // replaying do nothing.
    if (!sound_cache && bytes) {
        fprintf(stderr, "replay sound cache allocation of %i frames failed\n", frames);
        return;
    }
    sound_cache_frames = sound_cache ? frames : 0;
}

void clear_sound_cache()
{
    clear_written_frames(sound_cache, SOUND_FRAME_RECORDS, sound_cache_touched);
}

void delete_sound_cache()
{
    unmap_frames(sound_cache, SOUND_CACHE_CATEGORY, sound_cache_touched);
    sound_cache_frames = 0;
}

static sound_frame_t *cache_frame(int frame)
{
    // Both limits are needed: num_cache can have grown past the allocation or shrunk below it.
    if (!sound_cache || frame < 0 || frame >= num_cache || frame >= sound_cache_frames)
        return nullptr;
    // Keeps the mark one past the highest frame handed out: frame 9 makes it 10. Reading a frame
    // raises it too, which only widens the next clear.
    if (frame >= sound_cache_touched)
        sound_cache_touched = frame + 1;
    return sound_cache + (size_t)frame * SOUND_FRAME_RECORDS;
}

void save_sound_frame(int frame, int set, int channel, int sound, int restart, float volume)
{
    sound_frame_t *records = cache_frame(frame);
    if (!records)
        return;
    for (int i = 0; i < SOUND_FRAME_RECORDS; i++) {
        sound_frame_t *r = &records[i];
        if (r->used) {
            // A sound is kept once per frame, as first recorded, even if the second call names
            // another set or channel. When all the records are taken, a further sound is dropped
            // without a message.
            if (r->sound == sound)
                return;
            continue;
        }
        r->set = set;
        r->channel = channel;
        r->sound = sound;
        r->restart = restart;
        r->volume = volume;
        r->used = 1;
        return;
    }
}

void play_sound_frame(int frame)
{
    sound_frame_t *records = cache_frame(frame);
    if (!records)
        return;
    bool any = false;
    for (int i = 0; i < SOUND_FRAME_RECORDS; i++) {
        const sound_frame_t &r = records[i];
        if (!r.used)
            continue;
        any = true;
        // The cache argument is 0 so that replaying does not record again, and the stored volume
        // is scaled by the current sound volume.
        dsPlayVolumeLoop(r.set, r.channel, r.sound, r.restart, r.volume, 0, 0, false);
    }
    // Depends on records being present, not on whether they could be heard, so the frame's comic
    // effects also run with the sound off.
    if (any)
        push_comicfx_cache(frame);
}
