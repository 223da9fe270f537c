// The console's file and world commands: world and rules exports, the
// world shader, the model objects, ray-tracer and screen shots, blood.
#include "kv_console.h"
#include "kv_console_commands.h"

#include <cstdio>
#include <cstring>

#include "drawstuff.h"
#include "kv_chat.h"
#include "load_mod.h"
#include "options.h"
#include "povray.h"
#include "screenshot.h"
#include "string_util.h"
#include "struct.h"
#include "util.h"
#include "world_shader.h"

using namespace console;

namespace
{

// The three object commands differ in the slot kind only.
struct obj_kind_t {
    // The command word without its slash; usage and help lines are built from it.
    const char *cmd;
    // A count, not the last index: 23 slots are numbered 0 to 22.
    int slots;
    // True when "load" takes all eight numbers, false when it takes only the player and the slot.
    bool full_values;
    const char *slot_word;  // "body", "jointid", "floorid"
    // Used as a format by valid_slot, so it must hold exactly one %i, for the last valid slot.
    const char *slot_error; // "Invalid bodypart (0 to %i)" ...
    const char *load_help;
    const char *loadfull_help;
    const char *loadfull_usage;
    const char *unloadall_msg;
};

// The three records are told apart by their address, not their contents, so they must be passed by
// reference. A copy would match neither comparison in obj_load or obj_unload and be handled as a
// floor.
const obj_kind_t obj_body = {
    "obj",
    23,
    true,
    "body",
    "Invalid bodypart (0 to %i)",
    "/obj load custom/uke/head.obj [playerid bodyid colorid alpha textured dynamic partless "
    "shading]",
    "/obj loadfull custom/uke/head.obj - load on all bodyparts",
    "Usage: /obj loadfull custom/uke/head.obj",
    "Unloaded all objects",
};
const obj_kind_t obj_joint = {
    "objjoint",
    20,
    true,
    "jointid",
    "Invalid jointid (0 to %i)",
    "/objjoint load custom/uke/head.obj [playerid jointid colorid alpha textured dynamic "
    "partless shading]",
    "/objjoint loadfull custom/uke/head.obj - load on all joints",
    "Usage: /objjoint loadfull custom/uke/neck.obj",
    "Unloaded all joint objects",
};
// With full_values false, "load" stops reading after the player and the slot, and the report
// leaves out colour, alpha and the rest.
const obj_kind_t obj_floor = {
    "objfloor",
    4,
    false,
    "floorid",
    "Invalid floorid (0 to %i)",
    "/objfloor load custom/uke/head.obj [playerid floorid]",
    "/objfloor loadfull custom/uke/head.obj - load on all floors",
    "Usage: /objfloor loadfull custom/uke/neck.obj",
    "Unloaded all floor objects",
};

// Hands the load to the loader of the kind and returns its result, where 0 is success. The floor
// loader takes no appearance values, so those arguments are dropped for it.
int obj_load(const obj_kind_t &k, int player, int slot, const char *file, int color, int alpha,
             int textured, int dynamic, int partless, int shading)
{
    if (&k == &obj_body)
        return dsLoadBodyObjFile(player, slot, file, color, alpha, textured, dynamic, partless,
                                 shading);
    if (&k == &obj_joint)
        return dsLoadJointObjFile(player, slot, file, color, alpha, textured, dynamic, partless,
                                  shading);
    return dsLoadFloorObjFile(player, slot, file);
}

void obj_unload(const obj_kind_t &k, int player, int slot)
{
    if (&k == &obj_body)
        dsUnloadBodyObj(player, slot);
    else if (&k == &obj_joint)
        dsUnloadJointObj(player, slot);
    else
        dsUnloadFloorObj(player, slot);
}

void obj_usage(const obj_kind_t &k)
{
    chat(va("Usage: /%s <load|unload|unloadall|loadfull|help>", k.cmd));
}

// Player 0 or 1 and a slot of the kind; else the chat says which is wrong.
bool valid_slot(const obj_kind_t &k, int player, int slot)
{
    if (player < 0 || player > 1) {
        chat("Invalid playerid (0 or 1)");
        return false;
    }
    if (slot < 0 || slot >= k.slots) {
        chat(va(k.slot_error, k.slots - 1));
        return false;
    }
    return true;
}

// Runs one object command: the first word is the action and rest holds its operands. Player and
// slot are checked before a single slot is loaded or unloaded, while the loops over all slots stay
// in range by themselves.
void obj_command(const obj_kind_t &k, const char *arg)
{
    char word[256] = "";
    if (!arg || sscanf(arg, "%255s", word) < 1) {
        obj_usage(k);
        return;
    }
    // Only blanks can stand before the word, so strstr finds the word itself and not a later
    // repeat of it.
    const char *rest = skip_blanks(strstr(arg, word) + strlen(word));
    if (!strcmp(word, "help")) {
        chat(k.load_help);
        // The body kind's slot_word is "body", worded for the reports, so the help line spells
        // "bodyid" itself.
        chat(va("/%s unload <playerid %s>", k.cmd, &k == &obj_body ? "bodyid" : k.slot_word));
        chat(va("/%s unloadall", k.cmd));
        chat(k.loadfull_help);
        return;
    }
    if (!strcmp(word, "load")) {
        char file[256] = "";
        // The defaults, in typing order: player, slot, colour, alpha, textured, dynamic, partless,
        // shading. Typed numbers replace them from the front, so "load a.obj 1 5 30" gives 1, 5,
        // 30, 255, 1, -1, -1, 1.
        int v[8] = {0, 0, 26, 255, 1, -1, -1, 1};
        int got = 0;
        // With no file name, file stays empty and the numbers keep their defaults; the ".obj" test
        // further down then refuses it.
        if (sscanf(rest, "%255s", file) == 1) {
            const char *p = skip_blanks(strstr(rest, file) + strlen(file));
            int max = k.full_values ? 8 : 2;
            while (got < max) {
                int failed = 0, value = 0;
                const char *next = readInt(p, &value, &failed);
                // Leaving before the store keeps the default for this value and for all behind it.
                if (failed)
                    break;
                v[got++] = value;
                p = next;
            }
        }
        // This must precede the load and the report, since the same two numbers index the player's
        // object records below.
        if (!valid_slot(k, v[0], v[1]))
            return;
        if (k.full_values && v[2] >= 140) {
            chat(va("Invalid colorid (0 to %i)", 139));
            return;
        }
        // A model file comes from a path the player, a script or a server
        // typed: it must stay in the game folder.
        if (!strstr(file, ".obj") || !path_is_safe(file, false)) {
            chat("Invalid filename");
            return;
        }
        int r = obj_load(k, v[0], v[1], file, v[2], v[3], v[4], v[5], v[6], v[7]);
        // For joints a result of 2 still counts as loaded, with only the texture missing, and is
        // reported at the end. For the other kinds it is a failure.
        if (r != 0 && !(r == 2 && &k == &obj_joint)) {
            chat(va("Unable to load %s", file));
            return;
        }
        // Floors end here, because the record picked below is either a body or a joint one.
        if (!k.full_values) {
            chat(va("loaded %s on player %i floorid %i", file, v[0], v[1]));
            return;
        }
        // The last four values are reported from the player's record and not from v, so the line
        // shows what is stored there after the load; colour and alpha are echoed as typed.
        const custom_obj_t &slot = &k == &obj_body ? get_player(v[0])->custom.objs[v[1]]
                                                   : get_player(v[0])->custom.obj_joints[v[1]];
        chat(va("loaded %s on player %i %s %i colorid %i alpha %i textured %i dynamic %i "
                "partless %i shading %i",
                file, v[0], k.slot_word, v[1], v[2], v[3], slot.textured, slot.dynamic,
                slot.partless, slot.shading));
        if (r == 2)
            chat(va("Unable to load texture for %s", file));
        return;
    }
    if (!strcmp(word, "unload")) {
        // Numbers left out stay 0: "unload" alone clears slot 0 of player 0, and "unload 1" slot 0
        // of player 1.
        int v[2] = {0, 0};
        sscanf(rest, "%i %i", &v[0], &v[1]);
        if (!valid_slot(k, v[0], v[1]))
            return;
        obj_unload(k, v[0], v[1]);
        chat(va("Unloaded player %i %s %i", v[0], k.slot_word, v[1]));
        return;
    }
    if (!strcmp(word, "unloadall")) {
        // Visits every slot of both players, loaded or not: 2 x 23 = 46 unloads for the body kind.
        for (int p = 0; p < 2; p++)
            for (int s = 0; s < k.slots; s++)
                obj_unload(k, p, s);
        chat(k.unloadall_msg);
        return;
    }
    if (!strcmp(word, "loadfull")) {
        char file[256] = "";
        if (sscanf(rest, "%255s", file) < 1) {
            chat(k.loadfull_usage);
            return;
        }
        if (!path_is_safe(file, false))
            return;
        // Puts the one model on every slot of both players. Body slots get colours that rise with
        // the slot, 26 for slot 0 up to 48 for slot 22, which stays under the limit of 140; the
        // other kinds use 26 throughout.
        for (int p = 0; p < 2; p++)
            for (int s = 0; s < k.slots; s++)
                obj_load(k, p, s, file, &k == &obj_body ? 26 + s : 26, &k == &obj_body ? 255 : 1, 1,
                         -1, -1, 1);
        return;
    }
    chat("Invalid option");
    obj_usage(k);
}

} // namespace

namespace console
{

// The count of numbers read decides: one shows the setting, two or more write it. Values left out
// are 0, so "3 0.5" sets setting 3 to 0.5 0 0 0.
void api_shader(const char *arg)
{
    int id = 0, reload = 1;
    float v[4] = {0, 0, 0, 0};
    int n = sscanf(arg, "%i %f %f %f %f %i", &id, &v[0], &v[1], &v[2], &v[3], &reload);
    if (n < 6)
        reload = 1;
    // Text that gives no number would wipe setting 0: show the usage.
    if (n < 1) {
        chat("Usage: /worldshader <id x y z w>");
        return;
    }
    if (n == 1) {
        float out[4] = {0, 0, 0, 0};
        get_world_shader(id, out);
        chat(va("%.2f %.2f %.2f %.2f", out[0], out[1], out[2], out[3]));
        return;
    }
    // A sixth number other than 1 picks the variant without a reload, as in "3 1 0 0 1 0"; with
    // fewer than six numbers the reload is done.
    int r = reload == 1 ? set_world_shader(id, v[0], v[1], v[2], v[3])
                        : set_world_shader_noreload(id, v[0], v[1], v[2], v[3]);
    if (r == 2)
        chat(va("World shader values refused: each must be finite and within %.0f",
                WORLD_VALUE_LIMIT));
}
// The name is checked first and the || stops there, so a refused name never reaches the export.
// Both failures give the same message.
void api_export_world_shader(const char *arg)
{
    // One bare file name: the export creates or truncates it.
    if (!path_is_safe(arg, true) || export_world_shader(va("data/shader/%s", arg)) != 0)
        chat(va("unable to export to data/shader/%s", arg));
}

// Here the path check is called with false, unlike the shader export above, which insists on a
// bare file name. The output path is always put below raytrace/.
void api_povshot(const char *arg)
{
    if (!path_is_safe(arg, false) || povshot(va("raytrace/%s", arg)) != 0) {
        chat(va("unable to create file raytrace/%s", arg));
        return;
    }
    chat(va("saved file to raytrace/%s", arg));
}

void api_screenshot(const char *)
{
    dsWriteScreenshots();
}

// Does nothing, and says nothing, while the shader option is off.
void api_clearblood(const char *)
{
    if (options[OPT_SHADERS].value)
        dsClearBloodStains();
}
void api_obj(const char *arg)
{
    obj_command(obj_body, arg);
}
void api_obj_joint(const char *arg)
{
    obj_command(obj_joint, arg);
}
void api_obj_floor(const char *arg)
{
    obj_command(obj_floor, arg);
}

} // namespace console

// The name of the world shader loaded last through api_load_world_shader, relative to data/shader/
// and cut to 127 characters.
char world_shader_in_use[128];

// The name is recorded only after the load has succeeded, so a refused or failed load keeps the
// previous one in world_shader_in_use.
void api_load_world_shader(const char *arg)
{
    if (!path_is_safe(arg, false) || load_world_shader(va("data/shader/%s", arg)) != 0) {
        chat(va("unable to load data/shader/%s", arg));
        return;
    }
    n_strncpyz(world_shader_in_use, arg, sizeof world_shader_in_use);
    reload_chat();
}

namespace
{

// World exports go below data/mod/ as ".kvm" files; a bare name goes
// there. The path is written to out; false when refused.
bool export_path(const char *name, char *out, size_t size)
{
    // The null test has to stand first, since the checks behind it read the name.
    if (!name || !path_is_safe(name, false) || !ends_with(name, ".kvm"))
        return false;
    // 9 is the length of "data/mod/". A name that already has this prefix is kept as it is, so the
    // folder is not added twice.
    if (!strncmp(name, "data/mod/", 9)) {
        if (!name[9])
            return false;
        snprintf(out, size, "%s", name);
        return true;
    }
    // Any other folder is refused: "a.kvm" becomes "data/mod/a.kvm", but "data/a.kvm" has a slash
    // without the prefix and fails.
    if (strchr(name, '/'))
        return false;
    snprintf(out, size, "data/mod/%s", name);
    return true;
}

} // namespace

// An export through one of the world writers; what names what it wrote.
static int export_to(const char *name, int (*write)(world_t *, const char *), const char *what)
{
    char path[512];
    // A refused name ends here, before any folder is made or the writer is called. The name may be
    // null, so the message puts an empty text in its place.
    if (!export_path(name, path, sizeof path)) {
        chat(va("unable to export to %s", name ? name : ""));
        return 1;
    }
    // The folder has to exist before the writer opens its file in it.
    mkdir_ifneeded(path);
    if (write(get_kv_world(), path) != 0) {
        chat(va("unable to export to %s", name));
        return 1;
    }
    chat(va("%s exported to %s", what, path));
    return 0;
}

// Returns 0 when the file was written and 1 when the name was refused or the writer failed; the
// chat message has been given by then.
int api_export_world(const char *name)
{
    return export_to(name, export_world, "World information");
}

int api_export_rules(const char *name)
{
    return export_to(name, export_gamerules, "Game rules");
}
