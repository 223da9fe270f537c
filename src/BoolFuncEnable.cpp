/*
 * Draws a player's item models and hair at the current poses of the physics objects. For body
 * parts and joints, a look function first decides whether a model appears and with which colour
 * and opacity; the drawing loop then finds the pose, sets the colour and draws the model. That
 * order matters, because the colour is set by a separate call before the model's own. Live and
 * replay joints share one routine, told apart by a flag, while the ghost method gets its pose from
 * its caller.
 */
#include "BoolFuncEnable.h"

#include <ode/ode.h>

#include "beatdown.h"
#include "drawstuff.h"
#include "hair.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_math.h"
#include "options.h"
#include "palette.h"
#include "sdl.h"
#include "struct.h"
#include "world.h"

namespace
{

// Physics poses are doubles and the drawing calls take floats. Passing ODE's own pointers here
// requires an ODE built with double precision.
void to_floats(const double *in, float *out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = (float)in[i];
}

// hand is 0 for left and 1 for right, so hand 1 tests entries 1 and 3. A pending grip counts as
// much as an applied one.
bool gripping(const player_t *p, int hand)
{
    // grips: pending left, pending right, applied left, applied right.
    return p->grips[hand] == 1 || p->grips[2 + hand] == 1;
}

// A bleed_color of 0 means pure red here, not palette entry 0.
void bruise_colour(const custom_t &c, float *out)
{
    if (c.bleed_color == 0) {
        out[0] = 1.0f;
        out[1] = out[2] = 0.0f;
    } else {
        get_color(c.bleed_color, out);
    }
}

// The world file's colour for a body part or joint of this player, while a
// trigger shows it (null: none).
// tables: the world's body or joint tables, one a player slot.
template <class Row> const trigger_t *world_colour(Row *const *tables, const player_t *p, int index)
{
    int slot = p->index;
    if (slot < 0 || slot >= MAX_PLAYERS || !tables[slot])
        return nullptr;
    // Points into the world's table, not at a copy, so it holds only as long as that table does.
    const trigger_t *t = &tables[slot][index].trigger;
    return t->color_active ? t : nullptr;
}

// Mixes in place, 70% world to 30% own: world 1 over own 0.5 gives 0.85. Opacity is left to the
// caller.
void world_mix(const float *world, float *colour)
{
    for (int k = 0; k < 3; k++)
        colour[k] = 0.7f * world[k] + 0.3f * colour[k];
}

void draw_joints(int player, float alpha, bool shadow, bool replay)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    for (int j = 0; j < 20; j++) {
        // Must be fresh for each joint: joint_item_look sets reset_highlight to true but never
        // back to false.
        ItemLook look;
        if (!joint_item_look(player, j, alpha, replay, look))
            continue;
        if (look.reset_highlight)
            dsSetHighlightColor(1.0f, 1.0f, 1.0f);
        dsSetColorAlpha(look.colour[0], look.colour[1], look.colour[2], look.alpha);
        const custom_obj_t &e = p->custom.obj_joints[j];
        // Only dynamic items follow the joint's radius; the others keep the size of their model.
        float scale[3] = {1, 1, 1};
        if (e.dynamic)
            scale[0] = scale[1] = scale[2] = look.radius;
        int status = p->joint_info[j].status;
        double pos[3], R[12];
        dGeomID geom = p->joint_geoms[j];
        // A live joint with a status other than 1 or 2 sits at its hinge anchor and turns with the
        // body part that get_body_from_joint names. The remaining cases take the pose from the
        // joint's geom, and a plain sphere serves only live drawing.
        if (!replay && status != 1 && status != 2) {
            dVector3 anchor;
            dJointGetHingeAnchor(p->hinges[j], anchor);
            for (int k = 0; k < 3; k++)
                pos[k] = anchor[k];
            const dReal *rot = dGeomGetRotation(p->body_geoms[get_body_from_joint(j)]);
            // ODE stores a rotation as three rows of four, hence 12 values.
            for (int k = 0; k < 12; k++)
                R[k] = rot[k];
        } else if (geom && dGeomGetClass(geom) == dGeomTransformClass) {
            dGeomTransGet(geom, pos, R);
        } else if (!replay && geom && dGeomGetClass(geom) == dSphereClass) {
            const dReal *gp = dGeomGetPosition(geom), *gr = dGeomGetRotation(geom);
            for (int k = 0; k < 3; k++)
                pos[k] = gp[k];
            for (int k = 0; k < 12; k++)
                R[k] = gr[k];
        } else {
            // No source for a pose: skip the joint, as pos and R are still unset.
            continue;
        }
        float fpos[3], fR[12];
        to_floats(pos, fpos, 3);
        to_floats(R, fR, 12);
        dsDrawJointObj(player, j, fpos, fR, scale, joint_obj_texture[player][j],
                       joint_obj_bumpmap_texture[player][j], false, shadow);
    }
}

} // namespace

// Leaves out untouched when it returns false.
bool body_item_look(int player, int part, float alpha, ItemLook &out)
{
    player_t *p = get_player(player);
    if (!p || part < 0 || part > 20)
        return false;
    gamestate_t *gs = get_gamestate();
    const custom_t &c = p->custom;
    // s is the model slot and part stays the body part. Item colour and opacity go by s;
    // selection, bruise and world colour go by part, so a grab item still shows the state of its
    // hand.
    int s = part;
    // A hand with a grab item shows it while it grips.
    if (part == 11 && c.objs[22].enabled)
        s = gripping(p, 1) ? 22 : 11;
    else if (part == 12 && c.objs[21].enabled)
        s = gripping(p, 0) ? 21 : 12;
    else if (!c.objs[part].enabled)
        return false;
    const custom_obj_t &e = c.objs[s];
    out.slot = s;
    float colour[3];
    get_color(e.colorid, colour);
    float a = alpha;
    if (!e.partless && gs->selected_body == part && gs->selected_player == player)
        a = 0.66f * alpha;
    for (int k = 0; k < 3; k++)
        out.colour[k] = colour[k];
    out.alpha = a * e.alpha;
    // The bruise goes into out.colour and leaves colour as it was, which the world colour below
    // needs.
    if (options[OPT_BRUISE].value && e.shading && p->limb_fade[part] > 0.001f) {
        float bruise[3];
        bruise_colour(c, bruise);
        mix_color(bruise, colour, p->limb_fade[part], out.colour);
    }
    // A world colour replaces the bruised one: it mixes with the item's own.
    if (const trigger_t *t = world_colour(kv_world.body_tables, p, part)) {
        for (int k = 0; k < 3; k++)
            out.colour[k] = colour[k];
        world_mix(t->trig_color, out.colour);
        // The trigger's opacity replaces the caller's alpha and the selection's dimming: item 0.5
        // and trigger 0.8 give 0.4.
        out.alpha = e.alpha * t->trig_color[3];
    }
    return true;
}

// Colour is settled in layers: the item's own, then selection or world colour, then status or
// bruise. A status of 1 or 2 overwrites what came before; a bruise is added to it.
bool joint_item_look(int player, int joint, float alpha, bool replay, ItemLook &out)
{
    player_t *p = get_player(player);
    if (!p || joint < 0 || joint > 19)
        return false;
    const custom_obj_t &e = p->custom.obj_joints[joint];
    if (!e.enabled)
        return false;
    worldstate_t *ws = get_worldstate();
    gamestate_t *gs = get_gamestate();
    const custom_t &c = p->custom;
    out.slot = joint;
    float r = joint_sphere_radius(p->joint_geoms[joint]);
    // The realtime ghost flashes a joint whose state just changed.
    int changed = p->realtime_state_time[joint];
    // For 999 ticks after the change the radius gets an offset scaled by a fifth of itself, 0.02
    // for a radius of 0.1. It shows only on dynamic items, since draw_joints ignores the radius
    // for others.
    if (ws->rt_ghost && ws->last_tick - changed <= 999)
        r += get_piong(changed, 10.0f, 0.2f * r);
    out.radius = r;
    float *colour = out.colour;
    get_color(e.colorid, colour);
    float a = alpha;
    if (gs->selected_player == player && gs->selected_joint == joint) {
        // Pulls each channel towards 1.25, so black becomes 0.875 and full white 1.175, above 1.
        for (int k = 0; k < 3; k++)
            colour[k] = 0.7f * 1.25f + 0.3f * colour[k];
        if (e.partless)
            a = 0.66f * alpha;
    } else if (const trigger_t *t = world_colour(kv_world.joint_tables, p, joint)) {
        world_mix(t->trig_color, colour);
    } else {
        out.reset_highlight = true;
    }
    // The option is a percentage: at 50, a selected partless item drawn with alpha 1 comes to 0.33
    // before its own opacity.
    if (e.partless && !replay)
        a *= options[OPT_JOINTOBJOPACITY].value / 100.0f;
    // A blood_color of 0 falls back to palette entry 2. In limb_fade the 21 body parts come first,
    // so joint 0 is entry 21 and joint 19 entry 40.
    int status = p->joint_info[joint].status;
    if (status == 2)
        get_color(25, colour);
    else if (status == 1)
        get_color(c.blood_color ? c.blood_color : 2, colour);
    else if (options[OPT_BRUISE].value && e.shading && p->limb_fade[21 + joint] > 0.001f)
        add_blood_to_color(c.bleed_color, colour, p->limb_fade[21 + joint]);
    out.alpha = a * e.alpha;
    return true;
}

void BoolFuncEnable::DrawBodyObj(int player, float alpha, bool shadow)
{
    player_t *p = get_player(player);
    if (!p)
        return;
    for (int i = 0; i < 21; i++) {
        ItemLook look;
        if (!body_item_look(player, i, alpha, look))
            continue;
        // The pose comes from body part i but model and textures from slot s, which puts a grab
        // item at the gripping hand.
        const int s = look.slot;
        float pos[3], R[12];
        to_floats(dBodyGetPosition(p->body_ids[i]), pos, 3);
        to_floats(dGeomGetRotation(p->body_geoms[i]), R, 12);
        float scale[3] = {1, 1, 1};
        if (p->custom.objs[s].dynamic)
            geom_object_scale(p->body_geoms[i], nullptr, scale);
        dsSetColorAlpha(look.colour[0], look.colour[1], look.colour[2], look.alpha);
        dsDrawBodyObj(player, s, pos, R, scale, body_obj_texture[player][s],
                      body_obj_bumpmap_texture[player][s], false, shadow);
    }
}

void BoolFuncEnable::DrawHair(int player, float alpha, bool shadow)
{
    // Four heads of hair at most; the range test guards the index into hairs.
    if (!hairs || player < 0 || player >= 4)
        return;
    Hair *hair = &hairs[player];
    // A hair never started has no strands on this head.
    if (hair->mode == 0)
        return;
    VECTOR position;
    MATRIX rotation;
    float radius = 0.0f;
    // position, rotation and radius are used only once the head's transform was found.
    if (!hair->getHeadTrans(player, &rotation, &position, radius))
        return;
    player_t *p = get_player(player);
    dsDrawHair(hair->getHairPoints(), p->custom.hair_slots, p->custom.hair_color, alpha, player,
               position, rotation, hair->getResX(), hair->getResY(), shadow);
}

void BoolFuncEnable::DrawBodyObjGhost(player_t *player, int index, int body, float *position,
                                      float *rotation, const float *sides, dxGeom *)
{
    draw_body_obj_ghost(player, index, body, position, rotation, sides);
    // The part's own shape is drawn too unless the item is partless. It uses the player's geom for
    // that part, not the one passed in.
    if (!player->custom.objs[body].partless)
        draw_geom_pos_rot_sides(player->body_geoms[body], position, rotation, sides);
}

void BoolFuncEnable::DrawJointObj(int player, float alpha, bool shadow)
{
    draw_joints(player, alpha, shadow, false);
}

void BoolFuncEnable::DrawReplayJointObj(int player, float alpha, bool shadow)
{
    // With replay set, poses come from transform geoms alone, so a joint whose geom is a plain
    // sphere is not drawn.
    draw_joints(player, alpha, shadow, true);
}
