#include "player_customs.h"

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <SDL.h>

#include "drawstuff.h"
#include "drawstuff_slots.h"
#include "folder_listing.h"
#include "hair.h"
#include "kv_comicfx.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "kv_network.h"
#include "kv_particle.h"
#include "palette.h"
#include "player_cache.h"
#include "render.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "tga.h"
#include "trail_emitter.h"
#include "util.h"
#include "world.h"

std::atomic<bool> customs_loading(false);

const char *const custom_path[8] = {"custom/kavo",     "custom/zerodo",    "custom/uke",
                                    "custom/ukeko",    "custom/nage_",     "custom/nageko_",
                                    "custom/player4_", "custom/player4ko_"};

namespace
{

enum { NUM_OBJ_ENTRIES = 23 + 20 + 4 + 3 };
enum { OBJ_NONE, OBJ_CLEAR, OBJ_UNLOAD };

// What a job works from: its own copy of the player's record and folder,
// taken on the main thread when the job starts and kept until the slot's
// next job, so that nothing the main thread does to the player's record
// meets a running job.
struct job_context_t {
    int kind;
    int player;
    int generation;
    custom_t record;
    char nick[32]; // lower case
    char dir[64];  // "custom/<nick>"
    char clan[32]; // the player's own clan tag, lower case
    bool safe;     // the nick may name a folder
};

// What a job found, handed back to the main thread.
struct job_result_t {
    int kind;
    int player;
    int generation;
    // skin job
    int num_textures;
    int tex_joint[20];
    int has_icon;
    int has_clan_icon;
    bool comic_failed[COMICFX_ROWS];
    trail_setup_t trails[4];
    // model job: per object entry (bodies, joints, floors, belt, flag,
    // user group) what the main thread does to it
    unsigned char obj_action[NUM_OBJ_ENTRIES];
};

int num_threads = 0;
// The job the calling worker runs; null on other threads.
thread_local const job_context_t *current_job = nullptr;

// One slot of the pool: a worker that lives as long as the pool and runs
// the slot's jobs one after another, so that a reload (every replay read,
// every new game) hands its jobs to waiting threads instead of starting and
// joining new ones.
struct Slot {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    void (*job)(int) = nullptr; // the job waiting or running; null when idle
    const job_context_t *context = nullptr;
    bool quit = false;
};

void worker(Slot *s)
{
    std::unique_lock<std::mutex> lock(s->mutex);
    for (;;) {
        s->changed.wait(lock, [s] { return s->job || s->quit; });
        if (!s->job)
            break;
        void (*job)(int) = s->job;
        const job_context_t *c = s->context;
        lock.unlock();
        current_job = c;
        job(c->player);
        current_job = nullptr;
        lock.lock();
        s->job = nullptr;
        s->changed.notify_all();
    }
    lock.unlock();
    // The library's per-thread data (its error text, set by any failed
    // file or image call) is freed only for its own threads: this one
    // frees it before it ends.
    SDL_TLSCleanup();
}

// Never destroyed: a thread object destroyed while joinable ends the
// process, and a forked child (a death test) holds copies of the parent's
// objects whose threads it cannot join.
std::vector<std::unique_ptr<Slot>> &slots = *new std::vector<std::unique_ptr<Slot>>();
std::vector<std::unique_ptr<job_context_t>> &contexts =
    *new std::vector<std::unique_ptr<job_context_t>>();

// A program that ends without destroy_customs_threads (a test, an early
// exit) still ends its workers, before the records and locks they use go
// away: registered once the program runs, this handler comes before every
// static destructor. Only the process that started the workers can wait
// for them.
pid_t pool_owner = 0;

// Waits until the slot's job (if any) has ended.
void wait_slot(Slot &s)
{
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&s] { return !s.job; });
}

// Ends every worker once its job is done; the pool is then empty.
void end_workers()
{
    for (auto &s : slots) {
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            s->quit = true;
        }
        s->changed.notify_all();
        if (s->thread.joinable())
            s->thread.join();
    }
}

void join_at_exit()
{
    if (getpid() != pool_owner)
        return;
    end_workers();
}
// The newest job of (kind, player); older results are dropped. Main
// thread only.
int job_generation[2][4];

std::mutex results_mutex;
std::vector<std::unique_ptr<job_result_t>> results;

bool fighter_slot(int player)
{
    return player >= 0 && player < 4;
}

// The player's folder name: the lower-case nick, when it is safe as one
// folder name (it comes from servers and replays).
bool folder_of(const char *nick, char (&lower)[32], char (&dir)[64], bool report)
{
    n_strncpyz(lower, nick, sizeof lower);
    charsToLower(lower);
    if (!lower[0] || !path_is_safe(lower, true)) {
        // An empty nick is a slot without a player: nothing to report.
        if (report && lower[0])
            fprintf(stderr, "refusing the item folder of player '%s'\n", nick);
        dir[0] = 0;
        return false;
    }
    snprintf(dir, sizeof dir, "custom/%s", lower);
    return true;
}

void fill_context(job_context_t &c, int kind, int player)
{
    player_t *p = get_player(player);
    c.kind = kind;
    c.player = player;
    c.generation = job_generation[kind][player];
    c.record = p->custom;
    c.safe = folder_of(p->nick, c.nick, c.dir, false);
    char name[32];
    split_nick_lower(p->name, sizeof c.clan, c.clan, name);
    if (!path_is_safe(c.clan, true))
        c.clan[0] = 0;
}

int match_players()
{
    int n = get_worldstate()->num_players;
    return n < 0 ? 0 : n > 4 ? 4 : n;
}

// ---- skin job steps, on the job's copy

void skin_body(const job_context_t &c, job_result_t &r, int part)
{
    const custom_t &rec = c.record;
    const int p = c.player;
    // Without a renderer there is nothing to load into.
    if (!body_textures[p][part])
        return;
    if (rec.bmap_body[part])
        dsUnloadBodyBumpmapTexture(p, part);
    else if (c.safe)
        dsLoadBodyBumpmapTexture(p, part, c.dir);
    dsUnloadBodyTexture(p, part);
    if (rec.tex_body[part] == 0 && c.safe && dsLoadBodyTexture(p, part, c.dir) == 0) {
        r.num_textures++;
        return;
    }
    if (part >= 1) {
        const int pri = rec.grad_pri_colors[part], sec = rec.grad_sec_colors[part];
        if ((pri || sec) && part != 1 && part != 2 && part != 5 && part != 8)
            dsLoadBodyGradientAsync(p, part, pri, sec);
        return;
    }
    // Any gender but 1 takes the first head folder of the slot: the table
    // has two entries per slot.
    const int g = rec.gender == 1 ? 1 : 0;
    if (dsLoadBodyTexture(p, 0, custom_path[p * 2 + g]) == 0)
        r.num_textures++;
    else
        fprintf(stderr, "set_player_body - corrupt default %s texture\n", players_names[p]);
}

void skin_joint(const job_context_t &c, job_result_t &r, int joint)
{
    const custom_t &rec = c.record;
    const int p = c.player;
    if (!joint_textures[p][joint])
        return;
    if (rec.bmap_joint[joint] == 1)
        dsUnloadJointBumpmapTexture(p, joint);
    else if (c.safe)
        dsLoadJointBumpmapTexture(p, joint, c.dir);
    if (rec.tex_joint[joint] == 1) {
        dsUnloadJointTexture(p, joint);
        return;
    }
    if (c.safe && dsLoadJointTexture(p, joint, c.dir) == 0) {
        r.num_textures++;
    } else {
        dsUnloadJointTexture(p, joint);
        r.tex_joint[joint] = 1;
    }
}

void skin_textures(const job_context_t &c, job_result_t &r)
{
    r.num_textures = 0;
    for (int b = 0; b < 21; b++)
        skin_body(c, r, b);
    for (int j = 0; j < 20; j++)
        skin_joint(c, r, j);
}

void run_skin(const job_context_t &c, job_result_t &r)
{
    const custom_t &rec = c.record;
    const int p = c.player;
    skin_textures(c, r);

    custom_comicfx_t comic[COMICFX_ROWS];
    memcpy(comic, rec.comicfx, sizeof comic);
    for (int e = 0; e < COMICFX_ROWS; e++) {
        if (rec.comicfx[e].custom_texture == 1)
            r.comic_failed[e] = dsLoadComicfxTexture(p, e, c.safe ? c.dir : nullptr, comic) != 0;
        else
            dsUnloadComicfxTexture(p, e);
    }

    r.has_icon = c.safe && dsLoadIcon(p, c.nick, "custom") == 0;
    r.has_clan_icon = c.clan[0] && dsLoadClanIcon(p, c.clan, "custom") == 0;

    if (rec.tex_dq == 1 && c.safe)
        dsLoadDQTexture(p, c.dir, "dq");
    else
        dsUnloadDQTexture(p);

    player_trail_setup(p, rec, c.safe ? c.dir : nullptr, r.trails);
    player_load_particles(p);

    if (rec.tex_ground == 1 && c.safe)
        dsLoadGroundTexture(p, c.dir, "ground");
    else
        dsUnloadGroundTexture(p);

    load_custom_sounds(p, c.safe ? c.nick : "", rec.gender);
}

// ---- model job

void request_obj(const job_context_t &c, job_result_t &r, int entry, int kind, int index,
                 const custom_obj_t &o)
{
    if (!o.enabled) {
        r.obj_action[entry] = OBJ_UNLOAD;
        return;
    }
    // The user-group object has no model loader (kind 5): it stays as set.
    if (kind > OBJ_KIND_FLAG || !c.safe)
        return;
    if (dsPreloadObjFrom(c.player, index, kind, c.dir, o) != 0)
        r.obj_action[entry] = OBJ_CLEAR;
}

void run_models(const job_context_t &c, job_result_t &r)
{
    const custom_t &rec = c.record;
    int e = 0;
    for (int i = 0; i < 23; i++)
        request_obj(c, r, e++, OBJ_KIND_BODY, i, rec.objs[i]);
    for (int i = 0; i < 20; i++)
        request_obj(c, r, e++, OBJ_KIND_JOINT, i, rec.obj_joints[i]);
    for (int i = 0; i < 4; i++)
        request_obj(c, r, e++, OBJ_KIND_FLOOR, i, rec.obj_floors[i]);
    request_obj(c, r, e++, OBJ_KIND_BELT, 0, rec.obj_belt);
    request_obj(c, r, e++, OBJ_KIND_FLAG, 0, rec.obj_flag);
    request_obj(c, r, e++, OBJ_KIND_FLAG + 1, 0, rec.obj_usergroup);
}

custom_obj_t *obj_entry(custom_t &rec, int e)
{
    if (e < 23)
        return &rec.objs[e];
    if (e < 43)
        return &rec.obj_joints[e - 23];
    if (e < 47)
        return &rec.obj_floors[e - 43];
    if (e == 47)
        return &rec.obj_belt;
    if (e == 48)
        return &rec.obj_flag;
    return &rec.obj_usergroup;
}

void unload_obj(int player, int e)
{
    if (e < 23)
        dsUnloadBodyObj(player, e);
    else if (e < 43)
        dsUnloadJointObj(player, e - 23);
    else if (e < 47)
        dsUnloadFloorObj(player, e - 43);
    else if (e == 47)
        dsUnloadBeltObj(player);
    else if (e == 48)
        dsUnloadFlagObj(player);
    else
        dsUnloadUsergroupObj(player);
}

// Main thread: one finished job's findings go into the live record.
void apply_result(const job_result_t &r)
{
    player_t *p = get_player(r.player);
    custom_t &rec = p->custom;
    if (r.kind == 0) {
        p->num_textures = r.num_textures;
        for (int j = 0; j < 20; j++)
            if (r.tex_joint[j])
                rec.tex_joint[j] = 1;
        rec.has_icon = r.has_icon;
        rec.has_clan_icon = r.has_clan_icon;
        for (int e = 0; e < COMICFX_ROWS; e++)
            if (r.comic_failed[e]) {
                rec.comicfx[e].color = 7;
                rec.comicfx[e].custom_texture = 0;
            }
        apply_trail_setup(r.player, r.trails);
        return;
    }
    for (int e = 0; e < NUM_OBJ_ENTRIES; e++) {
        // An object switched on since the job looked (a console command)
        // keeps its model.
        if (r.obj_action[e] == OBJ_UNLOAD && !obj_entry(rec, e)->enabled) {
            unload_obj(r.player, e);
        } else if (r.obj_action[e] == OBJ_CLEAR) {
            custom_obj_t *o = obj_entry(rec, e);
            o->enabled = 0;
            o->textured = o->dynamic = o->partless = o->shading = 0;
            o->alpha = 0.0f;
        }
    }
}

// Runs one job kind for player: on a worker inside a slot, from the
// slot's context; called directly, from a context of the live record,
// applied at once.
void run_job(int kind, int player)
{
    if (!fighter_slot(player))
        return;
    std::unique_ptr<job_context_t> own;
    const job_context_t *c = current_job;
    if (!c || c->player != player || c->kind != kind) {
        own.reset(new job_context_t());
        fill_context(*own, kind, player);
        c = own.get();
    }
    // The job's textures are looked up in the player's folders, each
    // listed once.
    FolderLookups lookups;
    std::unique_ptr<job_result_t> r(new job_result_t());
    r->kind = kind;
    r->player = player;
    r->generation = c->generation;
    if (kind == 0)
        run_skin(*c, *r);
    else
        run_models(*c, *r);
    if (own) {
        apply_result(*r);
        return;
    }
    std::lock_guard<std::mutex> lock(results_mutex);
    results.push_back(std::move(r));
}

// A forked child (a test's client process) holds copies of the parent's
// slots but none of their threads: a job handed to one would never run and
// a wait on it would never end. The child leaves the copies alone (their
// threads are not its own to join or destroy) and starts a pool of its own.
void leave_parent_pool()
{
    if (!pool_owner || pool_owner == getpid())
        return;
    for (auto &s : slots)
        s.release();
    slots.clear();
    contexts.clear();
    num_threads = 0;
    pool_owner = getpid();
}

void join_slot(int slot)
{
    if (slot >= 0 && slot < (int)slots.size())
        wait_slot(*slots[slot]);
}

} // namespace

// ---- the pool

void init_customs_threads(int count)
{
    if (count < 1)
        count = 1;
    if (count > 8)
        count = 8;
    leave_parent_pool();
    if (!pool_owner) {
        pool_owner = getpid();
        std::atexit(join_at_exit);
    }
    end_workers();
    num_threads = count;
    slots.clear();
    for (int i = 0; i < count; i++)
        slots.emplace_back(new Slot());
    contexts.clear();
    contexts.resize(count);
}

void init_customs_threads()
{
    // A platform that reports no thread count still gets one slot.
    init_customs_threads((int)std::thread::hardware_concurrency());
}

void destroy_customs_threads()
{
    leave_parent_pool();
    end_workers();
    slots.clear();
    contexts.clear();
    num_threads = 0;
    clear_customs_results();
}

int customs_num_threads()
{
    return num_threads;
}

int customs_slot(int kind, int player)
{
    return num_threads > 0 ? (kind + 2 * player) % num_threads : 0;
}

void add_customs_thread(int kind, int player, void (*job)(int))
{
    if (!fighter_slot(player) || (kind != 0 && kind != 1) || !job)
        return;
    leave_parent_pool();
    if (num_threads == 0)
        init_customs_threads();
    const int slot = customs_slot(kind, player);
    join_slot(slot);
    if (kind == 1)
        dsClearPlayerObjLoader(player);
    else
        clearPlayerTexturesQueue(player);
    // A new job of (kind, player) replaces the findings of the old one.
    job_generation[kind][player]++;
    {
        std::lock_guard<std::mutex> lock(results_mutex);
        for (size_t i = results.size(); i-- > 0;)
            if (results[i]->kind == kind && results[i]->player == player)
                results.erase(results.begin() + i);
    }
    contexts[slot].reset(new job_context_t());
    job_context_t *c = contexts[slot].get();
    fill_context(*c, kind, player);
    Slot &s = *slots[slot];
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.job = job;
        s.context = c;
    }
    // The worker starts with the slot's first job.
    if (!s.thread.joinable())
        s.thread = std::thread(worker, &s);
    else
        s.changed.notify_all();
}

void join_customs_threads()
{
    static const int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    leave_parent_pool();
    if (num_threads == 0)
        return;
    for (int s : order)
        join_slot(s % num_threads);
}

void apply_customs_results()
{
    std::vector<std::unique_ptr<job_result_t>> done;
    {
        std::lock_guard<std::mutex> lock(results_mutex);
        done.swap(results);
    }
    for (const auto &r : done)
        if (r->generation == job_generation[r->kind][r->player])
            apply_result(*r);
}

void clear_customs_results()
{
    std::lock_guard<std::mutex> lock(results_mutex);
    results.clear();
}

void player_load_skin_async(int player)
{
    run_job(0, player);
}

void player_load_obj(int player)
{
    run_job(1, player);
}

// ---- one player

int player_load_custom(int player)
{
    player_t *p = get_player(player);
    if (!p)
        return 1;
    char lower[32], dir[64];
    if (!folder_of(p->nick, lower, dir, true)) {
        memset(&p->custom, 0, sizeof p->custom);
        return 1;
    }
    int result = load_customs(std::string(dir) + "/item.dat", &p->custom);
    if (player_t *ghost = get_player(get_worldstate()->num_players + player))
        if (ghost != p)
            ghost->custom.ghost_color = p->custom.ghost_color;
    return result;
}

void player_load_skin(int player)
{
    if (!fighter_slot(player))
        return;
    job_context_t c;
    fill_context(c, 0, player);
    job_result_t r{};
    skin_textures(c, r);
    player_t *p = get_player(player);
    p->num_textures = r.num_textures;
    for (int j = 0; j < 20; j++)
        if (r.tex_joint[j])
            p->custom.tex_joint[j] = 1;
}

void set_player_body(int player, int part)
{
    if (!fighter_slot(player) || part < 0 || part >= 21)
        return;
    job_context_t c;
    fill_context(c, 0, player);
    job_result_t r{};
    skin_body(c, r, part);
    get_player(player)->num_textures += r.num_textures;
}

void set_player_joint(int player, int joint)
{
    if (!fighter_slot(player) || joint < 0 || joint >= 20)
        return;
    job_context_t c;
    fill_context(c, 0, player);
    job_result_t r{};
    skin_joint(c, r, joint);
    player_t *p = get_player(player);
    p->num_textures += r.num_textures;
    if (r.tex_joint[joint])
        p->custom.tex_joint[joint] = 1;
}

void player_load_hair(int player)
{
    player_t *p = get_player(player);
    if (!p || !fighter_slot(player))
        return;
    int mode = 0;
    for (custom_hair_t &h : p->custom.hair_slots) {
        if (h.enabled) {
            if (h.render_style)
                mode = 5;
        } else {
            memset(&h, 0, sizeof h);
        }
    }
    if (hairs)
        hairs[player].startup(player, mode, 26);
}

static void load_booster(int player)
{
    const custom_t &c = get_player(player)->custom;
    if (!c.booster_colors[0] || !c.booster_colors[1])
        return;
    float c1[3], c2[3];
    get_color(c.booster_colors[0], c1);
    get_color(c.booster_colors[1], c2);
    dsLoadBooster(player, c1, c2);
}

void player_refresh_items(int player)
{
    if (!fighter_slot(player))
        return;
    player_load_custom(player);
    add_customs_thread(0, player, player_load_skin_async);
    add_customs_thread(1, player, player_load_obj);
    player_load_hair(player);
    load_booster(player);
    customs_loading.exchange(true);
}

void player_load(int player, const char *name)
{
    player_t *p = get_player(player);
    if (!p || !fighter_slot(player) || !name)
        return;
    p->color = p->default_color = players_colors[player];
    player_parse_name(player, name);
    player_refresh_items(player);
    if (p->custom.hair_slots[0].enabled && get_gamestate()->replay_mode)
        clear_player_cache();
}

void player_refresh()
{
    const int n = match_players();
    for (int i = 0; i < n; i++) {
        char name[32];
        n_strncpyz(name, get_player(i)->name, sizeof name);
        player_load(i, name);
    }
    player_load_custom_kc_userid();
}

// ---- the whole match

void reload_env_models()
{
    dsLoadWorldModel();
    for (int k = 0; k < 128; k++) {
        if (kv_world.env_objects[k].defined)
            dsLoadEnvobjModel(k);
        else
            dsUnloadEnvobjModel(k);
    }
}

static bool multi_game_is_on()
{
    return get_gamestate()->game_type == 1 && net_is_connected();
}

void reload_customs(bool, bool)
{
    reload_env_models();
    if (!multi_game_is_on() && !get_gamestate()->replay_mode) {
        player_refresh();
        return;
    }
    const int n = match_players();
    bool bouts = true;
    for (int i = 0; i < n; i++)
        bouts = bouts && get_bout(i);
    if (bouts) {
        for (int i = 0; i < n; i++) {
            player_load_custom(i);
            get_player(i)->num_textures = 0;
            add_customs_thread(0, i, player_load_skin_async);
            add_customs_thread(1, i, player_load_obj);
            load_booster(i);
            customs_loading.exchange(true);
        }
    }
    player_load_custom_kc_userid();
}

static void ghost_colours(int i, int n)
{
    player_t *p = get_player(i), *ghost = get_player(n + i);
    if (!ghost || ghost == p)
        return;
    ghost->custom.ghost_color = p->custom.ghost_color;
    ghost->custom.timex_color = p->custom.timex_color;
}

void newgame_customs(int game_type, int flag)
{
    const int n = match_players();
    // Player 0's side is read once: its own reload below may change it
    // before the other players are renamed.
    const bool female_side = get_player(0)->custom.gender == 1 && flag == 0;
    for (int i = 0; i < n; i++) {
        player_t *p = get_player(i);
        if (game_type == 1) {
            get_custom_deferred(i, &p->custom);
            if (p->custom.changed)
                player_save_custom(i);
        } else if (female_side) {
            set_player_name(i, players_names[4 + (i + 2) % 4]);
        }
        player_refresh_items(i);
        ghost_colours(i, n);
    }
    reload_env_models();
    load_mod_sounds(get_master_nick_clean());
    player_load_custom_kc_userid();
    clear_custom_deferred();
}

// ---- the logged-in user's interface skin and sounds

void player_load_gui(const char *name)
{
    char lower[32], dir[64];
    const bool own = name && folder_of(name, lower, dir, true);
    for (int i = 0; i < RENDER_TEXTURE_ROWS; i++) {
        render_texture_t &row = textures[i];
        if (!row.name || !row.texture)
            continue;
        char path[160];
        snprintf(path, sizeof path, "%s/%s.tga", dir, row.name);
        if (own && file_exists(path))
            row.texture->loadTexture(dir, row.name, 0, -1, -1);
        else
            row.texture->loadTexture("data/textures", row.name, 0, -1, -1);
    }
}

void player_load_gui()
{
    player_load_gui(get_master_nick_clean());
}

void player_load_sounds_local()
{
    char lower[32], dir[64];
    if (folder_of(get_master_nick_clean(), lower, dir, false))
        load_custom_sounds(4, lower, get_player(0)->custom.gender);
    else
        load_custom_sounds(4, "", get_player(0)->custom.gender);
}
