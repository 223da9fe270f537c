// The item pass: floor objects, hair, body and joint models, belt, flag and
// user-group badge of every drawn figure.
#include <cstring>

#include <ode/ode.h>

#include "BoolFunc.h"
#include "beatdown.h"
#include "drawstuff.h"
#include "kv_bout.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "render.h"
#include "rules.h"
#include "struct.h"
#include "texture.h"

namespace
{

// Three rows of four, the layout of ODE's rotation matrices; the fourth number of a row is
// padding.
const float IDENTITY[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
// Half a turn about z: x and y change sign, z stays. Player 1's floor objects use it to face the
// other way.
const float TURNED[12] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};

// dReal may be float or double depending on how ODE was built, so the values are converted one by
// one and not copied as memory.
void to_floats(const dReal *in, float *out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = (float)in[i];
}

// Where a belt, flag or badge sits: attach point 0..20 a body part, 21..40
// joint 0..19. False for any other point (the value comes from item lines).
bool attach_transform(player_t *p, const custom_obj_t &item, float pos[3], float R[12],
                      float scale[3])
{
    const int at = item.extra;
    // Set before any other step because later ones may leave it alone: an item that is not dynamic
    // keeps scale 1, as does one on a geom of a class geom_object_scale does not handle.
    scale[0] = scale[1] = scale[2] = 1.0f;
    if (at < 0 || at > 40)
        return false;
    if (at > 20) {
        // Point 25, for example, is joint 4. The place is the hinge's anchor, but a hinge gives no
        // full rotation, so that comes from the body get_body_from_joint names, which must exist
        // too.
        const int j = at - 21;
        const int b = get_body_from_joint(j);
        if (!p->hinges[j] || b < 0 || b >= NUM_BODIES || !p->body_ids[b])
            return false;
        dVector3 anchor;
        dJointGetHingeAnchor(p->hinges[j], anchor);
        to_floats(anchor, pos, 3);
        to_floats(dBodyGetRotation(p->body_ids[b]), R, 12);
        // A dynamic item grows with the joint's sphere. A joint geom that is null or holds no
        // sphere gives radius 0, and so scale 0.
        if (item.dynamic)
            scale[0] = scale[1] = scale[2] = joint_sphere_radius(p->joint_geoms[j]);
        return true;
    }
    // Both are needed: the position is read from the body and the rotation from the geom.
    if (!p->body_ids[at] || !p->body_geoms[at])
        return false;
    dGeomID g = p->body_geoms[at];
    to_floats(dBodyGetPosition(p->body_ids[at]), pos, 3);
    to_floats(dGeomGetRotation(g), R, 12);
    // Null for the box sides makes the helper read them from the geom itself.
    if (item.dynamic)
        geom_object_scale(g, nullptr, scale);
    return true;
}

// The alpha and colour of a belt, flag or badge; false when not drawn.
bool attached_item(int player, const custom_obj_t &item, float alpha, bool coloured,
                   bool needs_not_partless, float pos[3], float R[12], float scale[3])
{
    // draw_player_items writes its own value into this option for the length of the pass, so the
    // test follows the pass's choice as well as the user's.
    if (!options[OPT_OBJ].value || !item.enabled)
        return false;
    player_t *p = get_player(player);
    if (!p || !attach_transform(p, item, pos, R, scale))
        return false;
    const gamestate_t *gs = get_gamestate();
    // An item on the selected body part is dimmed to 66 percent. Flags and badges marked partless
    // are exempt, belts are not. With figure alpha 1 and item alpha 0.5 the result is 0.33.
    if (item.extra == gs->selected_body && player == gs->selected_player &&
        (!needs_not_partless || !item.partless))
        alpha *= 0.66f;
    // An uncoloured figure keeps the colour already set, so neither the dimming nor the item's own
    // alpha reaches it here.
    if (coloured) {
        float c[3];
        get_color(item.colorid, c);
        dsSetColorAlpha(c[0], c[1], c[2], alpha * item.alpha);
    }
    return true;
}

// The player count held to 0..MAX_FIGHTERS, so that loops over it stay within the figure arrays.
int fighters(const worldstate_t *ws)
{
    const int n = ws->num_players;
    return n < 0 ? 0 : (n > MAX_FIGHTERS ? MAX_FIGHTERS : n);
}

bool visible(int i)
{
    return figure_visible(i);
}

// One figure to draw this frame: who, how solid, whether items set their own colours, and whether
// joint models go through DrawReplayJointObj.
struct Figure {
    int index;
    float alpha;
    bool coloured;
    bool replay_joints;
};

// The figures of this frame in drawing order, as the figure pass draws them.
int drawn_figures(Figure *out)
{
    // Writes each figure at most once, so out needs room for MAX_FIGHTERS entries. The order
    // matters, since the items are drawn in it.
    const worldstate_t *ws = get_worldstate();
    const gamestate_t *gs = get_gamestate();
    const int n = fighters(ws);
    int count = 0;
    auto add = [&](int i, float a, bool c, bool r) { out[count++] = Figure{i, a, c, r}; };
    if (gs->replay_mode != 0) {
        for (int i = 0; i < n; i++)
            if (visible(i))
                add(i, 1.0f, true, true);
    } else if (gs->game_type == 1) {
        // In a network game num_bouts decides who is solid. At 0 or less every visible figure is a
        // faint 0.15 without colour. With two players and one bout, figure 0 is solid and figure 1
        // faint.
        const int b = gs->num_bouts;
        if (b <= 0) {
            for (int i = 0; i < n; i++)
                if (visible(i))
                    add(i, 0.15f, false, false);
        } else if (b < n) {
            for (int i = 0; i < n; i++)
                if (visible(i))
                    add(i, i < b ? 1.0f : 0.15f, i < b, false);
        } else {
            // Once all bouts are filled, the bout player comes first, without the visibility test,
            // and the others follow with replay joints. An index out of range, as for someone who
            // only watches, treats all figures alike.
            const int c0 = get_bout_player();
            if (c0 < 0 || c0 >= n) {
                for (int i = 0; i < n; i++)
                    if (visible(i))
                        add(i, 1.0f, true, false);
            } else {
                add(c0, 1.0f, true, false);
                for (int i = 0; i < n; i++)
                    if (i != c0 && visible(i))
                        add(i, 1.0f, true, true);
            }
        }
    } else {
        for (int i = 0; i < n; i++)
            if (visible(i))
                add(i, 1.0f, true, false);
    }
    return count;
}

} // namespace

float joint_sphere_radius(dGeomID g)
{
    if (!g)
        return 0.0f;
    double pos[3], R[12];
    // A sphere may sit inside a transform geom, so that is unwrapped first. Anything but a sphere
    // gives 0.
    dGeomID inner = dGeomGetClass(g) == dGeomTransformClass ? dGeomTransGet(g, pos, R) : g;
    return inner && dGeomGetClass(inner) == dSphereClass ? (float)dGeomSphereGetRadius(inner)
                                                         : 0.0f;
}

void geom_object_scale(dxGeom *g, const float *box_sides, float scale[3])
{
    switch (dGeomGetClass(g)) {
    case dSphereClass:
        scale[0] = scale[1] = scale[2] = (float)dGeomSphereGetRadius(g);
        break;
    case dBoxClass:
        if (box_sides) {
            memcpy(scale, box_sides, 3 * sizeof *scale);
        } else {
            dVector3 s;
            dGeomBoxGetLengths(g, s);
            to_floats(s, scale, 3);
        }
        break;
    case dCapsuleClass: {
        dReal r, l;
        dGeomCapsuleGetParams(g, &r, &l);
        scale[0] = scale[1] = (float)r;
        // ODE's capsule length leaves out the round caps, so both radii are added: r 0.1 and l 0.3
        // make a full length of 0.5.
        scale[2] = (float)(2 * r + l);
        break;
    }
    // Other classes leave scale as the caller set it, so callers must fill it in beforehand.
    default:
        break;
    }
}

// Draws the player's four floor objects at one fixed spot. The caller's show array says which of
// them may appear, on top of each object's own enabled flag.
void draw_floor_obj(int player, float alpha, bool coloured, const bool *show)
{
    player_t *p = get_player(player);
    if (!options[OPT_OBJ].value || !p || player < 0 || player >= 4)
        return;
    const float pos[3] = {1.0f, -0.1f, 0.0f};
    const float *R = player == 1 ? TURNED : IDENTITY;
    const int dojo = get_gamerules()->dojosize;
    for (int k = 0; k < 4; k++) {
        const custom_obj_t &o = p->custom.obj_floors[k];
        if (!show[k] || !o.enabled)
            continue;
        float scale[3] = {1, 1, 1};
        // A dynamic object follows the dojo size: 400 gives scale 4. Size 0 would shrink it to
        // nothing, so the scale then stays 1.
        if (o.dynamic && dojo != 0)
            scale[0] = scale[1] = scale[2] = dojo * 0.01f;
        if (coloured) {
            float c[3];
            get_color(o.colorid, c);
            dsSetColorAlpha(c[0], c[1], c[2], alpha * o.alpha);
        }
        dsDrawFloorObj(player, k, pos, R, scale, floor_obj_texture[player][k],
                       floor_obj_bumpmap_texture[player][k], coloured);
    }
}

// The belt, flag or badge (a member of the customs) of figure 0..3 where
// and as it is drawn; false when it is not.
static bool placed_item(int player, custom_obj_t custom_t::*item, float alpha, bool coloured,
                        bool needs_not_partless, float pos[3], float R[12], float scale[3])
{
    // The range test comes first in the chain, so callers may index their four-entry texture
    // arrays after a true result. A true result also means the colour is set, if one is wanted.
    player_t *p = get_player(player);
    return player >= 0 && player < 4 && p &&
           attached_item(player, p->custom.*item, alpha, coloured, needs_not_partless, pos, R,
                         scale);
}

void draw_belt_obj(int player, float alpha, bool coloured)
{
    float pos[3], R[12], scale[3];
    if (!placed_item(player, &custom_t::obj_belt, alpha, coloured, false, pos, R, scale))
        return;
    dsDrawBeltObj(player, pos, R, scale, belt_obj_texture[player], belt_obj_bumpmap_texture[player],
                  coloured);
}

void draw_flag_obj(int player, float alpha, bool coloured)
{
    float pos[3], R[12], scale[3];
    if (!placed_item(player, &custom_t::obj_flag, alpha, coloured, true, pos, R, scale))
        return;
    // No null test is needed, since placed_item returned true only for an existing player.
    const custom_obj_t &f = get_player(player)->custom.obj_flag;
    // A shaded flag shows the player's own texture, else an atlas cell.
    const int selector = f.shading ? -1 : f.extra2;
    // The value -1 picks the player's own texture, whether it comes from shading or from extra2.
    // Below 256 the first atlas is used, from 256 the second: 300 takes flag_atlas[1].
    Texture2 *tex = selector == -1   ? flag_obj_texture[player]
                    : selector < 256 ? flag_atlas[0]
                                     : flag_atlas[1];
    dsDrawFlagObj(player, pos, R, scale, tex, flag_obj_bumpmap_texture[player], coloured);
}

void draw_usergroup_obj(int player, float alpha, bool coloured)
{
    float pos[3], R[12], scale[3];
    if (!placed_item(player, &custom_t::obj_usergroup, alpha, coloured, true, pos, R, scale))
        return;
    dsDrawUsergroupObj(player, pos, R, scale, usergroup_obj_texture[player],
                       usergroup_obj_bumpmap_texture[player], coloured);
}

// Draws the items of all figures, with the hair and object options overridden for the length of
// the call. The draw functions read those options themselves, so they must be restored before
// returning.
void draw_player_items(bool objects, bool hair)
{
    option_t &hair_opt = options[OPT_HAIR], &obj_opt = options[OPT_OBJ];
    const int saved_hair = hair_opt.value, saved_obj = obj_opt.value;
    // Reduced to 0 or 1 because the value also indexes BoolFuncs just below. A part is on only if
    // both the user and the caller want it.
    hair_opt.value = (saved_hair != 0 && hair) ? 1 : 0;
    obj_opt.value = (saved_obj != 0 && objects) ? 1 : 0;
    BoolFunc *hair_fn = BoolFuncs[hair_opt.value];
    BoolFunc *obj_fn = BoolFuncs[obj_opt.value];

    // Everything starts hidden, and stays so when objects are off.
    bool show[MAX_FIGHTERS][4] = {};
    if (obj_opt.value == 1) {
        // Players 0 and 1 are settled together because their floor objects can form pairs. If both
        // enable slot k with pairing value 3, both halves show; with 0, or with different values,
        // only player 0's does.
        const custom_t &c0 = get_player(0)->custom, &c1 = get_player(1)->custom;
        for (int k = 0; k < 4; k++) {
            const custom_obj_t &a = c0.obj_floors[k], &b = c1.obj_floors[k];
            show[0][k] = a.enabled != 0;
            // A pair drawn by both players shows player 1's half only when
            // both carry the same non-zero pairing value.
            show[1][k] = a.enabled ? (b.enabled && a.partless == b.partless && a.partless != 0)
                                   : b.enabled != 0;
            // Figures from 2 on have no pairing and follow their own flag.
            for (int i = 2; i < MAX_FIGHTERS; i++)
                show[i][k] = get_player(i)->custom.obj_floors[k].enabled != 0;
        }
    }

    Figure figures[MAX_FIGHTERS + 1];
    const int n = drawn_figures(figures);
    for (int f = 0; f < n; f++) {
        const Figure &fig = figures[f];
        const int i = fig.index;
        draw_floor_obj(i, fig.alpha, fig.coloured, show[i]);
        // The strategies exist once the program has made them.
        if (hair_fn)
            hair_fn->DrawHair(i, fig.alpha, fig.coloured);
        if (obj_fn) {
            obj_fn->DrawBodyObj(i, fig.alpha, fig.coloured);
            if (fig.replay_joints)
                obj_fn->DrawReplayJointObj(i, fig.alpha, fig.coloured);
            else
                obj_fn->DrawJointObj(i, fig.alpha, fig.coloured);
        }
        draw_belt_obj(i, fig.alpha, fig.coloured);
        draw_flag_obj(i, fig.alpha, fig.coloured);
        draw_usergroup_obj(i, fig.alpha, fig.coloured);
    }

    // Puts back the user's exact values, which may be other than 0 and 1. An early return above
    // would leave the options changed.
    hair_opt.value = saved_hair;
    obj_opt.value = saved_obj;
}
