/*
 * Fills and empties the texture and model slots of players, world objects and scripts, which it
 * reaches through the globals mirrored from the renderer. The loaders answer 0 for success and
 * another number for a missing slot or a failed load. Player item models take two stages:
 * dsPreloadObjFrom reads the files into a slot and queues a job, then dsLoadAsyncGraphics on the
 * main thread hands the shapes to the renderer. objLoader_mutex guards that queue and the slot
 * shapes between the two. World and script models are loaded in one call and keep a checksum, so
 * an unchanged file is not parsed twice.
 */
#include "drawstuff_slots.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "drawstuff.h"
#include "figure.h"
#include "kv_bout.h"
#include "kv_comicfx.h"
#include "kv_custom.h"
#include "md5sum.h"
#include "options.h"
#include "player_customs.h"
#include "palette.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "tga.h"
#include "TinyOBJ.h"
#include "util.h"
#include "world.h"

namespace
{

// The player tables have four rows, so this must hold before any of them is indexed.
bool valid_player(int player)
{
    return player >= 0 && player < 4;
}

bool in_range(int i, int n)
{
    return i >= 0 && i < n;
}

// Also false for a null slot, so callers can pass a slot pointer without testing it.
bool loaded(const Texture2 *t)
{
    return t && t->isLoaded();
}

void unload(Texture2 *t)
{
    // Slot pointers are null while there is no renderer; unloading is then a no-op.
    if (t)
        t->unloadTexture();
}

// The slot of a player's body or joint, null out of range.
template <size_t N> Texture2 *player_slot(Texture2 *(&table)[4][N], int player, int index)
{
    // N is deduced from the table, so the index limit follows the table's own size. The answer can
    // also be null within range, when no renderer is running.
    return valid_player(player) && in_range(index, (int)N) ? table[player][index] : nullptr;
}

// The facade's answers: 0 once loaded, 1 for no slot or a failed load.
int load_slot(Texture2 *t, const char *dir, const char *file, int player, int row)
{
    return t && t->loadTexture(dir, file, 0, player, row) ? 0 : 1;
}

// A body or joint texture: the file is format over the part's name, the
// row first_row + index.
template <size_t N, class Part>
int load_part_slot(Texture2 *(&table)[4][N], int player, int index, const char *dir,
                   const char *format, const Part *parts, int first_row)
{
    // The null test comes first because parts[index] may only be read for an index within range.
    // For example, joint 5 with first_row 21 and format "j_%s" loads the file j_ plus the joint's
    // name as row 26.
    Texture2 *t = player_slot(table, player, index);
    if (!t)
        return 1;
    char file[64];
    snprintf(file, sizeof file, format, parts[index].name);
    return load_slot(t, dir, file, player, first_row + index);
}

int unload_slot(Texture2 *t)
{
    // Reports a missing slot as 1, where unload above passes over it silently.
    if (!t)
        return 1;
    t->unloadTexture();
    return 0;
}

// A name from outside (a player's, a world's, a typed path) must stay
// inside the folders the game reads from.
bool safe_name(const char *what, const char *name, bool single)
{
    // A null name is refused too. Callers pass single as true for a name that becomes one folder
    // or file, and false for a model path.
    if (name && path_is_safe(name, single))
        return true;
    fprintf(stderr, "Refused %s name \"%s\"\n", what, name ? name : "");
    return false;
}

// "obj", "objjoint" and "objfloor" take ids typed by the user: only palette
// colours are stored, -1 keeps the old one.
bool colour_ok(int colorid)
{
    // The 140 ids 0 to 139 are the same range dsLoadGradientsAsync accepts; -1 is handled by
    // update_entry.
    return colorid == -1 || (colorid >= 0 && colorid <= 139);
}

// Switches the item on and changes only what the caller gave: -1 leaves a field as it was. Alpha
// has its own flag because dsLoadBodyObjFile divides it by 255 beforehand, after which -1 could no
// longer be recognised.
void update_entry(custom_obj_t *e, int colorid, float alpha, bool has_alpha, int textured,
                  int dynamic, int partless, int shading)
{
    e->enabled = 1;
    if (colorid != -1)
        e->colorid = colorid;
    if (has_alpha)
        e->alpha = alpha;
    if (textured != -1)
        e->textured = textured;
    if (dynamic != -1)
        e->dynamic = dynamic;
    if (partless != -1)
        e->partless = partless;
    if (shading != -1)
        e->shading = shading;
}

// "<path>" with its first ".obj" cut off or replaced by suffix.
std::string obj_base(const char *path, const char *suffix)
{
    // "a/b.obj" with suffix "_obj" gives "a/b_obj". Everything after the first ".obj" is dropped,
    // and a path without one just gets the suffix added.
    std::string s(path);
    size_t at = s.find(".obj");
    if (at != std::string::npos)
        s = s.substr(0, at);
    return s + suffix;
}

// A world or script model slot emptied: its shapes, its checksum (so that
// the same file loads again) and both textures.
void forget_model(TinyOBJ *model, Texture2 *texture, Texture2 *bump)
{
    // empty_slot is the counterpart for player items: it takes the loader lock and leaves the
    // checksum alone.
    if (model) {
        model->Clear();
        model->ClearChecksum();
    }
    unload(texture);
    unload(bump);
}

bool has_checksum(const TinyOBJ *m)
{
    // An emptied model has no checksum, so it is never picked as a source of shapes for another
    // slot.
    return m && m->checksum[0] != 0;
}

// Parses path into the model. The checksum goes with the shapes: cleared
// before the parse and stored only after it succeeded, so that a failed
// parse is never mistaken for the file it came from.
bool parse_into(TinyOBJ *model, const char *path, const char *mtl_dir, const char *digest)
{
    model->Clear();
    model->ClearChecksum();
    if (!obj_load(model->shapes, path, mtl_dir))
        return false;
    n_strncpyz(model->checksum, digest, sizeof model->checksum);
    return true;
}

} // namespace

// ---- player textures

int dsLoadBodyTexture(int player, int body, const char *dir)
{
    // The name is looked up only once t is known to exist, since body may be out of range. Body
    // textures use their index as the row, which puts joints at 21, body bump maps at 41 and joint
    // bump maps at 62.
    Texture2 *t = player_slot(body_textures, player, body);
    return t ? load_slot(t, dir, bodies[body].name, player, body) : 1;
}

int dsUnloadBodyTexture(int player, int body)
{
    return unload_slot(player_slot(body_textures, player, body));
}

int dsLoadBodyBumpmapTexture(int player, int body, const char *dir)
{
    // Body 3 loads its name plus "_bump" as row 41 + 3 = 44.
    return load_part_slot(body_bumpmap_textures, player, body, dir, "%s_bump", bodies, 41);
}

int dsUnloadBodyBumpmapTexture(int player, int body)
{
    return unload_slot(player_slot(body_bumpmap_textures, player, body));
}

int dsLoadJointTexture(int player, int joint, const char *dir)
{
    return load_part_slot(joint_textures, player, joint, dir, "j_%s", joints, 21);
}

int dsUnloadJointTexture(int player, int joint)
{
    return unload_slot(player_slot(joint_textures, player, joint));
}

int dsLoadJointBumpmapTexture(int player, int joint, const char *dir)
{
    // Joint 5 becomes row 62 + 5 = 67.
    return load_part_slot(joint_bumpmap_textures, player, joint, dir, "j_%s_bump", joints, 62);
}

int dsUnloadJointBumpmapTexture(int player, int joint)
{
    // Answers 0 even when there is no such slot, unlike the three unloaders above.
    unload(player_slot(joint_bumpmap_textures, player, joint));
    return 0;
}

int dsLoadIcon(int player, const char *name, const char *dir)
{
    // The name becomes a folder, so it has to be a single path element: dir "custom" and name
    // "bob" look for icon in custom/bob.
    if (!valid_player(player) || !icon_texture[player] || !safe_name("player", name, true))
        return 1;
    char folder[256];
    // snprintf returns the length it needed, so a result of 256 or more means the path was cut. A
    // cut path could name another folder, so it counts as a failure.
    if (snprintf(folder, sizeof folder, "%s/%s", dir, name) >= (int)sizeof folder)
        return 1;
    return icon_texture[player]->loadTexture(folder, "icon", 0, player, -1) ? 0 : 1;
}

int dsLoadClanIcon(int player, const char *name, const char *dir)
{
    if (!valid_player(player) || !clan_icon_texture[player] || !safe_name("clan", name, true))
        return 1;
    // The clan name is passed as the file and the fixed prefix as the tail of the folder argument,
    // so only the folder's length is checked here.
    char folder[256];
    if (snprintf(folder, sizeof folder, "%s/clanicon_", dir) >= (int)sizeof folder)
        return 1;
    return clan_icon_texture[player]->loadTexture(folder, name, 0, player, -1) ? 0 : 1;
}

int dsLoadGroundTexture(int player, const char *dir, const char *name)
{
    if (!valid_player(player) || !ground_texture[player])
        return 1;
    // The one load in this file that passes 1 as the third argument; the others pass 0.
    return ground_texture[player]->loadTexture(dir, name, 1, player, 83) ? 0 : 1;
}

void dsUnloadGroundTexture(int player)
{
    if (valid_player(player))
        unload(ground_texture[player]);
}

int dsLoadDQTexture(int player, const char *dir, const char *name)
{
    if (!valid_player(player) || !dq_texture[player])
        return 1;
    // Row 82 follows the last joint bump map, 62 + 19 = 81, and the ground texture takes 83.
    return load_slot(dq_texture[player], dir, name, player, 82);
}

void dsUnloadDQTexture(int player)
{
    if (valid_player(player))
        unload(dq_texture[player]);
}

// 0 once the booster is made: the facade's 0 is success.
int dsLoadBooster(int player, float *colour1, float *colour2)
{
    if (!valid_player(player) || !booster_texture[player])
        return 1;
    // The picture is computed from the two colours, so no file can be missing and the only failure
    // is a missing slot.
    booster_texture[player]->generateBooster(colour1, colour2);
    return 0;
}

// Chooses the last argument of generateGradient by body index. Bodies not listed get 0.
static int gradient_mode(int body)
{
    switch (body) {
    case 3:
    case 4:
    case 19:
    case 20:
        return 1;
    case 5:
    case 6:
    case 7:
    case 11:
    case 13:
    case 15:
    case 18:
        return 2;
    }
    return 0;
}

int dsLoadBodyGradient(int player, int body, float *colour1, float *colour2)
{
    // Uses the same slot as dsLoadBodyTexture, so a body has either a gradient or a picture from a
    // file.
    Texture2 *t = player_slot(body_textures, player, body);
    if (!t)
        return 1;
    // A player may have a body table from the world; the shape is then taken from it, otherwise
    // from the default bodies.
    const body_t *table = kv_world.body_tables[player];
    int shape = table ? table[body].shape : bodies[body].shape;
    t->generateGradient(colour1, colour2, shape, gradient_mode(body));
    return 0;
}

// ---- comic-effect pictures

static Texture2 *comicfx_slot(int player, int entry)
{
    return valid_player(player) && in_range(entry, COMICFX_ROWS) ? comicfx_textures[player][entry]
                                                                  : nullptr;
}

// The picture of an entry is named after its sound, without ".wav".
static bool load_comicfx_file(Texture2 *t, int player, int entry, const char *dir)
{
    char name[64];
    // Works on a copy, because cutting the extension in place would change the sound table.
    // "hit.wav" becomes "hit".
    n_strncpyz(name, sound_effects[entry].file, sizeof name);
    if (char *ext = strstr(name, ".wav"))
        *ext = 0;
    return t->loadTexture(dir, name, 0, player, -1);
}

// The skin job shares and gives back GL names on a worker while the main
// thread may draw the picture: both sides hold the texture queue's lock.
static void empty_comicfx(Texture2 *t)
{
    // A picture is given up by the call that matches how it got its GL name, shared or its own.
    // The flag is read under the same lock, so it cannot change between the test and the call.
    std::lock_guard<std::mutex> lock(tga_loader_mutex());
    if (t->shared)
        t->unloadSharedTexture();
    else
        t->unloadTexture();
}

static void borrow_comicfx(Texture2 *t, Texture2 *from)
{
    // Both slots then use one GL name. The lender's id is read under the lock, so a worker cannot
    // replace it halfway.
    std::lock_guard<std::mutex> lock(tga_loader_mutex());
    t->loadSharedTexture((int)from->id);
}

static bool lends(Texture2 *t)
{
    std::lock_guard<std::mutex> lock(tga_loader_mutex());
    // A picture that is itself borrowed does not lend, because its GL name belongs to another
    // slot.
    return loaded(t) && !t->shared;
}

// Tries four sources in turn: the loaded default picture of the entry's group, the entry's own
// file, a picture another entry of the group owns, and that entry's file. When all fail, the
// settings are reset and 1 is returned.
int dsLoadComicfxTexture(int player, int entry, const char *dir, custom_comicfx_t *settings)
{
    Texture2 *t = comicfx_slot(player, entry);
    if (!t || !dir)
        return 1;
    // Emptied before the search, so a search that finds nothing leaves no old picture behind. For
    // that reason t itself must not be counted as a lender below.
    empty_comicfx(t);
    const int group = comicfx_all[entry].group;
    if (!comicfx_all[entry].group_default) {
        // Looks only at entries before this one, so a default that stands later in the table, or
        // is not loaded yet, is not found here.
        for (int k = 0; k < entry; k++) {
            Texture2 *o = comicfx_textures[player][k];
            if (comicfx_all[k].group == group && comicfx_all[k].group_default && loaded(o)) {
                borrow_comicfx(t, o);
                return 0;
            }
        }
    }
    if (load_comicfx_file(t, player, entry, dir))
        return 0;
    // For each other entry of the group, sharing comes before reading the file, since it needs no
    // second copy of the picture. A file read here goes into t, which then owns its GL name.
    for (int k = 0; k < COMICFX_ROWS; k++) {
        if (k == entry || comicfx_all[k].group != group)
            continue;
        Texture2 *o = comicfx_textures[player][k];
        if (lends(o)) {
            borrow_comicfx(t, o);
            return 0;
        }
        if (load_comicfx_file(t, player, k, dir))
            return 0;
    }
    // A caller that passes settings gets the fallback written into its own array, and the player's
    // live record stays untouched.
    custom_comicfx_t *c = settings ? &settings[entry] : &get_player(player)->custom.comicfx[entry];
    c->color = 7;
    c->custom_texture = 0;
    return 1;
}

int dsUnloadComicfxTexture(int player, int entry)
{
    // An entry or player out of range is no error here; the answer is 0 either way.
    if (Texture2 *t = comicfx_slot(player, entry))
        empty_comicfx(t);
    return 0;
}

// ---- item models from a given file

namespace
{

// The model jobs the workers queue for the main thread's hand-over. The
// lock also guards every slot model a worker or the hand-over touches.
std::mutex objLoader_mutex;
// The queue owns its jobs: whoever takes one out deletes it. Jobs are taken from the back, so the
// newest is handed over first.
std::vector<ObjData *> objLoader_queue;

void empty_slot(TinyOBJ *model, Texture2 *texture, Texture2 *bump)
{
    if (model) {
        // Must not be reached with objLoader_mutex already held, because a thread cannot lock a
        // std::mutex twice. The lock covers the model only and is released before the textures are
        // unloaded.
        std::lock_guard<std::mutex> lock(objLoader_mutex);
        model->Clear();
    }
    unload(texture);
    unload(bump);
}

// The slot objects and the item record of a player's item.
struct ItemSlot {
    // The pointers are borrowed: the first three come from the slot globals and can be null
    // without a renderer, and item points into the player's live record, so writing through it
    // changes what the player wears.
    TinyOBJ *model;
    Texture2 *texture;
    Texture2 *bump;
    custom_obj_t *item;
};

// A slot of the item kinds with one slot a part; false out of range.
template <size_t N>
bool part_slot(TinyOBJ *(&models)[4][N], Texture2 *(&textures)[4][N], Texture2 *(&bumps)[4][N],
               custom_obj_t (&items)[N], int p, int part, ItemSlot &out)
{
    // The three slot tables and the item records share N, so tables of different sizes do not
    // compile. p is used unchecked.
    if (!in_range(part, (int)N))
        return false;
    out = {models[p][part], textures[p][part], bumps[p][part], &items[part]};
    return true;
}

// The slot of this kind and part (the belt and the flag have one part);
// false for a kind or part that has none. The player is not checked.
bool item_slot(int kind, int p, int part, ItemSlot &out)
{
    custom_t &c = get_player(p)->custom;
    switch (kind) {
    case OBJ_KIND_BODY:
        return part_slot(body_obj, body_obj_texture, body_obj_bumpmap_texture, c.objs, p, part,
                         out);
    case OBJ_KIND_JOINT:
        return part_slot(joint_obj, joint_obj_texture, joint_obj_bumpmap_texture, c.obj_joints, p,
                         part, out);
    case OBJ_KIND_FLOOR:
        return part_slot(floor_obj, floor_obj_texture, floor_obj_bumpmap_texture, c.obj_floors, p,
                         part, out);
    case OBJ_KIND_BELT:
        // part is not looked at for the belt and the flag; any value leads to the same slot.
        out = {belt_obj[p], belt_obj_texture[p], belt_obj_bumpmap_texture[p], &c.obj_belt};
        return true;
    case OBJ_KIND_FLAG:
        out = {flag_obj[p], flag_obj_texture[p], flag_obj_bumpmap_texture[p], &c.obj_flag};
        return true;
    }
    return false;
}

// Empties the slot and reads the model typed at the console into shapes;
// false, told on standard error, when it cannot be read. The player and
// the part were checked.
bool read_typed(int kind, int player, int part, const char *path, ItemSlot &slot,
                std::vector<shape_t> &shapes)
{
    // slot is filled before anything can fail, which lets dsLoadFloorObjFile switch the item off
    // after a failed read. The answer is not tested, since the caller has already checked player
    // and part.
    item_slot(kind, player, part, slot);
    empty_slot(slot.model, slot.texture, slot.bump);
    if (obj_load(shapes, path, "."))
        return true;
    fprintf(stderr, "failed to load %s\n", path);
    return false;
}

// A model read at the console goes to the renderer through the slot's
// model, under the lock. A model job still queued for that slot is older:
// handed over later, it would replace the typed model with the slot's
// model, emptied by then. It is dropped.
template <class Upload>
void hand_over_typed(TinyOBJ *model, std::vector<shape_t> &shapes, Upload upload)
{
    std::lock_guard<std::mutex> lock(objLoader_mutex);
    // Counting i-- > 0 runs from size - 1 down to 0 without taking an unsigned index below zero.
    // Going backwards, each erase moves only jobs already looked at.
    for (size_t i = objLoader_queue.size(); i-- > 0;) {
        if (objLoader_queue[i]->model != model)
            continue;
        delete objLoader_queue[i];
        objLoader_queue.erase(objLoader_queue.begin() + i);
    }
    // Swapping moves the shapes without copying them. They are needed in the slot only during the
    // upload and are cleared right after, as dsLoadObjsAsync does.
    model->shapes.swap(shapes);
    // Runs with the lock held, so the callback must not lock objLoader_mutex itself.
    upload();
    model->Clear();
}

} // namespace

// Loads a model typed at the console at once on the calling thread, without a job. alpha is an
// integer from 0 to 255 here, while dsLoadJointObjFile takes a fraction.
int dsLoadBodyObjFile(int player, int body_slot, const char *path, int colorid, int alpha,
                      int textured, int dynamic, int partless, int shading)
{
    // There are 23 slots for 21 bodies: 21 and 22 are the left and right grab, as named in
    // fill_job. All checks come before read_typed, which empties the slot.
    if (!valid_player(player) || !in_range(body_slot, 23) || !colour_ok(colorid) || !render ||
        !safe_name("model", path, false))
        return 1;
    ItemSlot slot;
    std::vector<shape_t> shapes;
    if (!read_typed(OBJ_KIND_BODY, player, body_slot, path, slot, shapes))
        return 1;
    std::string base = obj_base(path, "");
    // Comes before the hand-over, because the renderer is told whether a bump map is loaded.
    if (options[OPT_BUMPMAPPING].value)
        slot.bump->loadTexture(".", (base + "_bumpmap_obj").c_str(), 0, -1, -1);
    hand_over_typed(slot.model, shapes,
                    [&] { render->LoadBodyObj(player, body_slot, slot.model, loaded(slot.bump)); });
    // Covers 0 and also -1, the value update_entry treats as unchanged. A missing texture file is
    // only reported, and the call still answers 0.
    if (textured < 1) {
        slot.texture->unloadTexture();
    } else if (!slot.texture->loadTexture(".", (base + "_obj").c_str(), 0, -1, -1)) {
        fprintf(stderr, "failed to load %s_obj.tga\n", base.c_str());
    }
    // 255 becomes 1.0 and 128 about 0.5. -1 is tested on the integer, before the division hides
    // it.
    update_entry(slot.item, colorid, alpha / 255.0f, alpha != -1, textured, dynamic, partless,
                 shading);
    return 0;
}

// Answers 2 when the model is in place but its texture could not be read, and 1 when nothing was
// loaded.
int dsLoadJointObjFile(int player, int joint, const char *path, int colorid, float alpha,
                       int textured, int dynamic, int partless, int shading)
{
    if (!valid_player(player) || !in_range(joint, 20) || !colour_ok(colorid) || !render ||
        !safe_name("model", path, false))
        return 1;
    ItemSlot slot;
    std::vector<shape_t> shapes;
    if (!read_typed(OBJ_KIND_JOINT, player, joint, path, slot, shapes))
        return 1;
    int result = 0;
    if (textured < 1) {
        slot.texture->unloadTexture();
        slot.bump->unloadTexture();
    } else if (strstr(path, ".obj")) {
        // Texture names are derived only from a path that contains ".obj": "x.obj" gives x_obj and
        // x_bumpmap_obj.
        std::string name = obj_base(path, "_obj");
        if (!slot.texture->loadTexture(".", name.c_str(), 0, -1, -1)) {
            fprintf(stderr, "failed to load %s\n", name.c_str());
            result = 2;
        }
        if (options[OPT_BUMPMAPPING].value)
            slot.bump->loadTexture(".", obj_base(path, "_bumpmap_obj").c_str(), 0, -1, -1);
    }
    hand_over_typed(slot.model, shapes,
                    [&] { render->LoadJointObj(player, joint, slot.model, loaded(slot.bump)); });
    update_entry(slot.item, colorid, alpha, alpha != -1, textured, dynamic, partless, shading);
    return result;
}

// Takes no colour or shading settings: a loaded floor item is made opaque and switched on.
int dsLoadFloorObjFile(int player, int floor, const char *path)
{
    if (!valid_player(player) || !in_range(floor, 4) || !render || !safe_name("model", path, false))
        return 1;
    ItemSlot slot;
    std::vector<shape_t> shapes;
    if (!read_typed(OBJ_KIND_FLOOR, player, floor, path, slot, shapes)) {
        // read_typed has already emptied the slot, so the item must not stay switched on without a
        // model.
        slot.item->enabled = 0;
        return 1;
    }
    custom_obj_t *entry = slot.item;
    std::string base = obj_base(path, "");
    if (options[OPT_BUMPMAPPING].value)
        slot.bump->loadTexture(".", (base + "_bumpmap_obj").c_str(), 0, -1, -1);
    hand_over_typed(slot.model, shapes,
                    [&] { render->LoadFloorObj(player, floor, slot.model, loaded(slot.bump)); });
    if (slot.texture->loadTexture(".", (base + "_obj").c_str(), 0, -1, -1))
        entry->textured = 1;
    else
        fprintf(stderr, "failed to load %s_obj.tga\n", base.c_str());
    entry->alpha = 1.0f;
    entry->enabled = 1;
    return 0;
}

namespace
{

// Empties the slot; a body's or joint's record is cleared whole, another
// item's only switched off.
void unload_item(int kind, int player, int part)
{
    ItemSlot slot;
    // The player is checked first, because item_slot indexes the player tables without a check of
    // its own.
    if (!valid_player(player) || !item_slot(kind, player, part, slot))
        return;
    empty_slot(slot.model, slot.texture, slot.bump);
    if (kind == OBJ_KIND_BODY || kind == OBJ_KIND_JOINT)
        memset(slot.item, 0, sizeof(custom_obj_t));
    else
        slot.item->enabled = 0;
}

} // namespace

void dsUnloadBodyObj(int player, int slot)
{
    unload_item(OBJ_KIND_BODY, player, slot);
}

void dsUnloadJointObj(int player, int slot)
{
    unload_item(OBJ_KIND_JOINT, player, slot);
}

void dsUnloadFloorObj(int player, int floor)
{
    unload_item(OBJ_KIND_FLOOR, player, floor);
}

void dsUnloadBeltObj(int player)
{
    // The belt and the flag have one slot each, so the part number is a filler.
    unload_item(OBJ_KIND_BELT, player, 0);
}

void dsUnloadFlagObj(int player)
{
    unload_item(OBJ_KIND_FLAG, player, 0);
}

void dsUnloadUsergroupObj(int player)
{
    if (!valid_player(player))
        return;
    // item_slot has no case for this model, so its slot objects are named directly instead of
    // going through unload_item.
    empty_slot(usergroup_obj[player], usergroup_obj_texture[player],
               usergroup_obj_bumpmap_texture[player]);
    get_player(player)->custom.obj_usergroup.enabled = 0;
}

// ---- asynchronous hand-over

namespace
{

struct GradientData {
    // The colours are palette ids, turned into r, g, b only when the job is applied.
    int player, body, colour1, colour2;
};

std::mutex gradientLoader_mutex;
// Owns its entries. It has a lock of its own, so queueing a gradient does not wait for a model
// hand-over.
std::vector<GradientData *> gradientLoader_queue;

// Fills the job's slot pointers and base name; false for a kind or part
// that has no slot.
bool fill_job(ObjData *job)
{
    const int part = job->part;
    ItemSlot slot;
    // Also checks the part against the size of the kind's table, so the name lookups below get a
    // valid index.
    if (!item_slot(job->kind, job->player, part, slot))
        return false;
    job->model = slot.model;
    job->texture = slot.texture;
    job->bump = slot.bump;
    job->item = slot.item;
    switch (job->kind) {
    case OBJ_KIND_BODY:
        // The two grabs lie past the 21 bodies and have fixed names. Floor part 2 becomes
        // "floor2"; dsPreloadObjFrom adds ".obj" to these names for the model and "_obj" for the
        // texture.
        n_strncpyz(job->name,
                   part == 21   ? "l_grab"
                   : part == 22 ? "r_grab"
                                : get_body_name_lower(part),
                   sizeof job->name);
        break;
    case OBJ_KIND_JOINT:
        snprintf(job->name, sizeof job->name, "j_%s", get_joint_name_lower(part));
        break;
    case OBJ_KIND_FLOOR:
        snprintf(job->name, sizeof job->name, "floor%i", part);
        break;
    case OBJ_KIND_BELT:
        n_strncpyz(job->name, "belt", sizeof job->name);
        break;
    case OBJ_KIND_FLAG:
        n_strncpyz(job->name, "flag", sizeof job->name);
        break;
    }
    return true;
}

// Hands one job's model to the renderer (main thread, lock held).
void upload_job(ObjData *job)
{
    const bool bump = loaded(job->bump);
    const int p = job->player;
    switch (job->kind) {
    case OBJ_KIND_BODY:
        render->LoadBodyObj(p, job->part, job->model, bump);
        break;
    case OBJ_KIND_JOINT:
        render->LoadJointObj(p, job->part, job->model, bump);
        break;
    case OBJ_KIND_FLOOR:
        render->LoadFloorObj(p, job->part, job->model, bump);
        break;
    case OBJ_KIND_BELT: {
        int row = -1;
        float row_height = 0.0f;
        unsigned h = job->texture ? job->texture->height : 0;
        // No texture height to share out: keep the file's coordinates.
        if (!job->item->shading && h > 0) {
            // The item record's belt value is the wearer's Qi.
            const player_t *pl = get_player(p);
            row = get_belt_id(pl ? pl->custom.belt : 0);
            // The texture is shared out in 21 rows of whole pixels: a height of 256 gives 256 / 21
            // = 12 pixels, and 12 / 256 = 0.046875 of the texture for each row.
            row_height = (float)(h / 21) / (float)h;
        }
        render->LoadBeltObj(p, job->model, row, row_height, bump);
        break;
    }
    case OBJ_KIND_FLAG:
        // With shading set the flag passes -1, the value the belt also uses when no row is chosen.
        render->LoadFlagObj(p, job->model, job->item->shading ? -1 : job->item->extra2, bump);
        break;
    }
}

int frame_budget_ms()
{
    // Whole milliseconds of one frame, rounded down: 1000 / 60 gives 16 and 1000 / 75 gives 13.
    // Other settings, 30 included, get 32.
    switch (options[OPT_FRAMERATE].value) {
    case 60:
        return 16;
    case 75:
        return 13;
    }
    return 32;
}

} // namespace

// Queues an item of the player's own folder, using the settings in the live record; "Bob" leads to
// custom/bob. When the load fails, the item is switched off so that nothing is drawn for it.
void dsPreloadObj(int player, int part, int kind)
{
    if (!valid_player(player))
        return;
    char nick[32];
    n_strncpyz(nick, get_player(player)->nick, sizeof nick);
    charsToLower(nick);
    char dir[256];
    if (!safe_name("player", nick, true) ||
        snprintf(dir, sizeof dir, "custom/%s", nick) >= (int)sizeof dir)
        return;
    // The probe only finds the item record and is never queued, so it can live on the stack.
    ObjData probe{};
    probe.player = player;
    probe.part = part;
    probe.kind = kind;
    if (kind < OBJ_KIND_BODY || kind > OBJ_KIND_FLAG || !fill_job(&probe))
        return;
    custom_obj_t *e = probe.item;
    if (dsPreloadObjFrom(player, part, kind, dir, *e) != 0) {
        e->enabled = 0;
        e->textured = e->dynamic = e->partless = e->shading = 0;
        e->alpha = 0.0f;
    }
}

// Answers 0 once the job is queued, not once the renderer has the model. It reads whether the item
// is textured from the caller's record and changes no live record.
int dsPreloadObjFrom(int player, int part, int kind, const char *dir, const custom_obj_t &item)
{
    if (!valid_player(player) || kind < OBJ_KIND_BODY || kind > OBJ_KIND_FLAG || !dir)
        return 1;
    ObjData *job = new ObjData();
    job->player = player;
    job->part = part;
    job->kind = kind;
    // Until the job is queued, each failing path has to delete it. model is null when no renderer
    // is running.
    if (!fill_job(job) || !job->model ||
        snprintf(job->dir, sizeof job->dir, "%s", dir) >= (int)sizeof job->dir) {
        delete job;
        return 1;
    }
    {
        // The main thread may be handing over this same slot, so it is emptied under the lock.
        std::lock_guard<std::mutex> lock(objLoader_mutex);
        job->model->Clear();
        unload(job->texture);
        unload(job->bump);
    }
    char path[600];
    snprintf(path, sizeof path, "%s/%s.obj", job->dir, job->name);
    // The file is parsed into a local vector without the lock, so a slow read does not hold up the
    // main thread. Only the swap below needs the lock.
    std::vector<shape_t> shapes;
    if (!obj_load(shapes, path, job->dir)) {
        delete job;
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(objLoader_mutex);
        job->model->shapes.swap(shapes);
    }
    if (item.textured) {
        char file[320];
        snprintf(file, sizeof file, "%s_obj", job->name);
        // The result is not tested: a missing texture does not stop the model from being queued.
        job->texture->loadTexture(job->dir, file, 0, player, -1);
        if (options[OPT_BUMPMAPPING].value) {
            snprintf(file, sizeof file, "%s_bumpmap_obj", job->name);
            job->bump->loadTexture(job->dir, file, 0, player, -1);
        }
    }
    // From here the queue owns the job. The main thread may delete it at once, so it must not be
    // used after this call.
    dsQueueLoaderObj(job);
    return 0;
}

// Takes ownership of the job, which must come from new, since the queue releases it with delete.
void dsQueueLoaderObj(ObjData *job)
{
    std::lock_guard<std::mutex> lock(objLoader_mutex);
    objLoader_queue.push_back(job);
}

void dsClearPlayerObjLoader(int player)
{
    std::lock_guard<std::mutex> lock(objLoader_mutex);
    for (size_t i = objLoader_queue.size(); i-- > 0;) {
        if (objLoader_queue[i]->player != player)
            continue;
        delete objLoader_queue[i];
        objLoader_queue.erase(objLoader_queue.begin() + i);
    }
}

// Hands over the newest job first and holds the lock throughout, so a worker that wants to queue
// or fill a slot waits until it returns.
void dsLoadObjsAsync()
{
    std::lock_guard<std::mutex> lock(objLoader_mutex);
    while (!objLoader_queue.empty()) {
        ObjData *job = objLoader_queue.back();
        // Without a renderer the jobs are still taken out and deleted, so the queue cannot grow
        // for ever.
        if (render)
            upload_job(job);
        job->model->Clear();
        objLoader_queue.pop_back();
        delete job;
        // Tested after a job, so each call finishes at least one even when the frame's time is
        // already used up. At 60 fps it stops once 16 ms have passed since tick_tock; without the
        // fixed frame rate the whole queue is emptied.
        if (options[OPT_FIXEDFRAMERATE].value &&
            (int)(SDL_GetTicks() - (unsigned)tick_tock) >= frame_budget_ms())
            break;
    }
}

// Stores the numbers unchecked; dsLoadGradientsAsync checks them when it takes the job out.
void dsLoadBodyGradientAsync(int player, int body, int colour1, int colour2)
{
    std::lock_guard<std::mutex> lock(gradientLoader_mutex);
    gradientLoader_queue.push_back(new GradientData{player, body, colour1, colour2});
}

void dsLoadGradientsAsync()
{
    std::lock_guard<std::mutex> lock(gradientLoader_mutex);
    while (!gradientLoader_queue.empty()) {
        GradientData *g = gradientLoader_queue.back();
        gradientLoader_queue.pop_back();
        // Checks everything that is used as an index below. A job that fails the test is dropped
        // without a message.
        if (valid_player(g->player) && in_range(g->body, 21) && in_range(g->colour1, 140) &&
            in_range(g->colour2, 140) && body_textures[g->player][g->body]) {
            float c1[3], c2[3];
            get_color(g->colour1, c1);
            get_color(g->colour2, c2);
            dsLoadBodyGradient(g->player, g->body, c1, c2);
        }
        delete g;
    }
}

void dsLoadAsyncGraphics()
{
    // Of the two queues in this file, only the models stop for the frame budget; the gradients are
    // worked off completely each time.
    dsLoadObjsAsync();
    dsLoadGradientsAsync();
    LoadQueuedTextures();
    apply_customs_results();
}

void dsClearAsyncQueues()
{
    {
        // Each queue is cleared in a block of its own, so the two locks are never held together.
        // Workers must have been joined before, as in dsStopGraphics, or they could queue new jobs
        // behind this.
        std::lock_guard<std::mutex> lock(objLoader_mutex);
        for (ObjData *job : objLoader_queue)
            delete job;
        objLoader_queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(gradientLoader_mutex);
        for (GradientData *g : gradientLoader_queue)
            delete g;
        gradientLoader_queue.clear();
    }
    clearTextureQueue();
}

int dsObjQueueSize()
{
    // The number is right only at the moment of reading; a worker may add a job as soon as the
    // lock is released.
    std::lock_guard<std::mutex> lock(objLoader_mutex);
    return (int)objLoader_queue.size();
}

// ---- world and script models

namespace
{

// "data/mod_assets/<mod>/" with the rules' mod name cut at ".kvm"; false
// when the mod name could leave the folder.
bool asset_folder(char *folder, size_t size, std::string &mod)
{
    // "classic.kvm" becomes data/mod_assets/classic/. mod is filled even when the answer is false,
    // and callers use it in their messages.
    mod = game_rules.mod;
    size_t at = mod.find(".kvm");
    if (at != std::string::npos)
        mod = mod.substr(0, at);
    if (!safe_name("world", mod.c_str(), true))
        return false;
    return snprintf(folder, size, "data/mod_assets/%s/", mod.c_str()) < (int)size;
}

void model_off(envObj_data_t &o, bool show)
{
    // show is for failures after which the object itself should appear in place of its model.
    o.use_model = 0;
    if (show)
        o.visible = 1;
}

} // namespace

// Loads the model of world object i, and answers 0 at once when the object uses none. On failure
// it clears use_model, so the object no longer asks for a model that is not there.
int dsLoadEnvobjModel(int i)
{
    if (!in_range(i, 128) || !render)
        return 1;
    envObj_data_t &o = kv_world.env_objects[i];
    if (!o.use_model)
        return 0;
    if (!o.model_name[0]) {
        model_off(o, true);
        return 1;
    }
    TinyOBJ *model = envobj_model[i];
    Texture2 *texture = envobj_model_texture[i], *bump = envobj_model_bumpmap_texture[i];
    unload(texture);
    unload(bump);
    char folder[256];
    std::string mod;
    if (!asset_folder(folder, sizeof folder, mod) || !safe_name("model", o.model_name, false)) {
        model_off(o, true);
        return 1;
    }
    // The 4 stands for ".obj". With a folder of 30 characters, a name of 220 passes (254) and one
    // of 221 does not (255).
    if (strlen(o.model_name) + strlen(folder) + 4 >= 255) {
        fprintf(stderr, "%s: Model name #%i is too long (%s)\n", mod.c_str(), i + 1, o.model_name);
        model_off(o, true);
        return 1;
    }
    char path[520];
    snprintf(path, sizeof path, "%s%s.obj", folder, o.model_name);
    // Room for 32 characters and the closing zero.
    char digest[33];
    if (!file_digest(path, digest)) {
        o.use_model = 0;
        fprintf(stderr, "%s: Model not found (%s)\n", mod.c_str(), o.model_name);
        return 1;
    }
    // There are three ways to get the shapes: the slot already holds this file, another defined
    // object holds it, or it is parsed. A model found in another slot is only lent for the upload;
    // slot i's own model is not changed.
    TinyOBJ *use = model;
    if (strcmp(digest, model->checksum) != 0) {
        use = nullptr;
        for (int k = 0; k < 128 && !use; k++)
            if (k != i && kv_world.env_objects[k].defined && has_checksum(envobj_model[k]) &&
                strcmp(envobj_model[k]->checksum, digest) == 0)
                use = envobj_model[k];
        if (!use) {
            if (!parse_into(model, path, folder, digest)) {
                fprintf(stderr, "failed to load %s\n", path);
                model_off(o, true);
                return 1;
            }
            use = model;
        }
    }
    // The bump map comes before the hand-over, so that the renderer can
    // build the bump-mapped copy with it.
    char file[320];
    if (options[OPT_BUMPMAPPING].value) {
        snprintf(file, sizeof file, "%s_bump", o.model_name);
        bump->loadTexture(folder, file, 0, -1, -1);
    }
    if (render->LoadEnvobjModel(i, use, loaded(bump))) {
        texture->loadTexture(folder, o.model_name, 0, -1, -1);
        return 0;
    }
    // The checksum goes too, so a later attempt parses the file afresh instead of taking the
    // refused model as current.
    forget_model(model, texture, bump);
    o.use_model = 0;
    fprintf(stderr, "%s: Error loading model (%s)\n", mod.c_str(), o.model_name);
    return 1;
}

void dsUnloadEnvobjModel(int i)
{
    if (!in_range(i, 128))
        return;
    forget_model(envobj_model[i], envobj_model_texture[i], envobj_model_bumpmap_texture[i]);
    kv_world.env_objects[i].use_model = 0;
}

// Follows the same steps as dsLoadEnvobjModel for the single world model, but has no other slot to
// look in for the same file.
int dsLoadWorldModel()
{
    if (!render || !world_model)
        return 1;
    world_t &w = kv_world;
    if (!w.use_model)
        return 0;
    if (!w.model_name[0]) {
        w.use_model = 0;
        return 1;
    }
    unload(world_model_texture);
    char folder[256];
    std::string mod;
    if (!asset_folder(folder, sizeof folder, mod) || !safe_name("model", w.model_name, false)) {
        w.use_model = 0;
        return 1;
    }
    if (strlen(w.model_name) + strlen(folder) + 4 >= 255) {
        fprintf(stderr, "%s: Model name is too long (%s)\n", mod.c_str(), w.model_name);
        w.use_model = 0;
        return 1;
    }
    char path[520];
    snprintf(path, sizeof path, "%s%s.obj", folder, w.model_name);
    char digest[33];
    if (!file_digest(path, digest)) {
        w.use_model = 0;
        return 1;
    }
    // The parse runs only when the digest differs; with an unchanged file the shapes already in
    // world_model are used.
    if (strcmp(digest, world_model->checksum) != 0 &&
        !parse_into(world_model, path, folder, digest)) {
        fprintf(stderr, "failed to load %s\n", path);
        w.use_model = 0;
        return 1;
    }
    char file[320];
    if (options[OPT_BUMPMAPPING].value) {
        snprintf(file, sizeof file, "%s_bump", w.model_name);
        world_model_bumpmap_texture->loadTexture(folder, file, 0, -1, -1);
    }
    if (render->LoadWorldModel(world_model, loaded(world_model_bumpmap_texture))) {
        // This texture is named after the mod, while the bump map above is named after the model.
        world_model_texture->loadTexture(folder, mod.c_str(), 0, -1, -1);
        return 0;
    }
    forget_model(world_model, world_model_texture, world_model_bumpmap_texture);
    w.use_model = 0;
    return 1;
}

// Loads a script's model into its slot; name is a path without ".obj". The old textures go before
// the name is checked, so a failed load can leave the slot without them.
int dsLoadLuaobjModel(int slot, const char *name)
{
    // The cast turns a negative slot into a very large number, so one comparison covers both ends:
    // -1 becomes 4294967295.
    if ((unsigned)slot >= 128 || !render || !name)
        return 1;
    Texture2 *texture = luaobj_model_texture[slot], *bump = luaobj_model_bumpmap_texture[slot];
    TinyOBJ *model = luaobj_model[slot];
    unload(texture);
    unload(bump);
    if (!safe_name("model", name, false))
        return 1;
    char path[520];
    snprintf(path, sizeof path, "%s.obj", name);
    char digest[33];
    if (!file_digest(path, digest)) {
        fprintf(stderr, "Model not found (%s), %i\n", path, slot);
        return 1;
    }
    if (strcmp(digest, model->checksum) != 0) {
        TinyOBJ *same = nullptr;
        for (int k = 0; k < 128 && !same; k++)
            if (k != slot && has_checksum(luaobj_model[k]) &&
                strcmp(luaobj_model[k]->checksum, digest) == 0)
                same = luaobj_model[k];
        if (same) {
            // Copied into this slot, where dsLoadEnvobjModel would upload the other slot's model
            // directly.
            model->Copy(same);
        } else {
            // Material files are looked for beside the model: "data/x/ball.obj" gives "data/x",
            // and a path without a slash gives ".".
            std::string dir(path);
            size_t cut = dir.rfind('/');
            dir = cut == std::string::npos ? "." : dir.substr(0, cut);
            if (!parse_into(model, path, dir.c_str(), digest)) {
                fprintf(stderr, "Failed to load %s, %i\n", path, slot);
                return 1;
            }
        }
    }
    char file[320];
    if (options[OPT_BUMPMAPPING].value) {
        snprintf(file, sizeof file, "%s_bumpmap_obj", name);
        bump->loadTexture(".", file, 0, -1, -1);
    }
    if (render->LoadLuaobjModel(slot, model, loaded(bump))) {
        snprintf(file, sizeof file, "%s_obj", name);
        texture->loadTexture(".", file, 0, -1, -1);
        // Set only after the renderer took the model, so dsReloadLuaObj is given names that have
        // loaded before.
        luaobj_name[slot] = name;
        return 0;
    }
    forget_model(model, texture, bump);
    fprintf(stderr, "Lua: Error loading model (%s)\n", path);
    return 1;
}

void dsUnloadLuaobjModel(int slot)
{
    if (!in_range(slot, 128))
        return;
    forget_model(luaobj_model[slot], luaobj_model_texture[slot],
                 luaobj_model_bumpmap_texture[slot]);
    // Without this, dsReloadLuaObj would bring the unloaded model back after the next graphics
    // restart.
    luaobj_name[slot].clear();
}
