/*
 * Writes the current game scene as calls of POV-Ray macros, either as one still or as an animation
 * whose frames are cases of one #switch on frame_number. Both ways check the resolved path, open a
 * SaveFile, write the opening lines and print the scene through export_scene, which takes
 * positions, velocities and colours from the physics geoms and player records as they stand at
 * that moment. An animation keeps its SaveFile in one shared pointer between calls, so the order
 * is pov_open, then pov_print_frame for each frame, then pov_close, which ends the #switch and
 * commits the file.
 */
#include "povray.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include <ode/ode.h>

#include "beatdown.h"
#include "blood.h"
#include "camera.h"
#include "dirfiles.h"
#include "environment.h"
#include "figure.h"
#include "kv_custom.h"
#include "kv_draw.h"
#include "kv_math.h"
#include "palette.h"
#include "render.h"
#include "save_file.h"
#include "struct.h"
#include "util.h"

namespace
{

// Non-null exactly while an animation is open: pov_open sets it only after the head is written,
// and pov_close empties it even when the commit fails.
std::unique_ptr<SaveFile> povfile;

// Only "raytrace/<name>" with one plain name, the folder a real folder and
// neither the file nor its temporary copy a symbolic link: the name comes
// from typed commands and scripts.
bool pov_path_ok(const char *path)
{
    // sizeof counts the closing zero, 10 for these 9 characters, hence the - 1 in the comparison
    // and in the step to the name.
    static const char prefix[] = "raytrace/";
    if (!path || strncmp(path, prefix, sizeof prefix - 1) != 0)
        return false;
    const char *name = path + sizeof prefix - 1;
    if (!path_is_safe(name, true))
        return false;
    struct stat st;
    // lstat does not follow links, so a link named raytrace shows up as a link and fails S_ISDIR
    // even when it points to a folder.
    if (lstat("raytrace", &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A failing lstat is fine here: the file usually does not exist yet. Only an existing link is
    // refused.
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    std::string tmp = std::string(path) + ".tmp";
    if (lstat(tmp.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return false;
    return true;
}

// ODE keeps a rotation as three rows of four numbers, the fourth being padding, while the macros
// take nine. R[5], row 1 and column 2, therefore comes from r[6].
void rotation9(dGeomID g, double R[9])
{
    const dReal *r = dGeomGetRotation(g);
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            R[3 * row + col] = r[4 * row + col];
}

// Velocity of a geom without a body, so that the export lines can print three numbers without a
// special case.
const dReal ZERO3[3] = {0, 0, 0};

// The pointer leads into ODE's body or to ZERO3 and is not a copy, so it has to be read before the
// body changes or goes away.
const dReal *lin_vel(dBodyID b)
{
    return b ? dBodyGetLinearVel(b) : ZERO3;
}
const dReal *ang_vel(dBodyID b)
{
    return b ? dBodyGetAngularVel(b) : ZERO3;
}

// Cuts the text at size - 1 characters and ends it with a zero, so size must be at least 1; a null
// name gives an empty text. The cast keeps toupper defined for bytes above 127.
void upper(const char *in, char *out, size_t size)
{
    size_t i = 0;
    for (; in && in[i] && i + 1 < size; i++)
        out[i] = (char)toupper((unsigned char)in[i]);
    out[i] = 0;
}

// Writes one line for each of the MAX_BLOOD slots, used or not. A slot without a geom is printed
// at the origin, one without a body with zero velocities.
void export_blood(FILE *f)
{
    fprintf(f, "blob {\n");
    const worldstate_t *ws = get_worldstate();
    for (int i = 0; i < MAX_BLOOD; i++) {
        const blood_t &b = blood[i];
        double pos[3] = {0, 0, 0};
        // Copies the first three of ODE's numbers as raw bytes into doubles, which relies on dReal
        // being double.
        if (b.geom)
            memcpy(pos, dGeomGetPosition(b.geom), sizeof pos);
        const dReal *lv = lin_vel(b.body), *av = ang_vel(b.body);
        int colour = 0;
        // The owner is checked against both the match and the player table before it is used as an
        // index; a drop without a valid owner takes colour 0.
        if (b.owner >= 0 && b.owner < ws->num_players && b.owner < MAX_FIGHTERS)
            colour = get_player(b.owner)->custom.blood_color;
        float rgb[3];
        get_color_default(colour, 20, rgb);
        fprintf(f, "Blood (%f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %.2f, %.2f, %.2f)\n", pos[0],
                pos[1], pos[2], b.size, lv[0], lv[1], lv[2], av[0], av[1], av[2], rgb[0], rgb[1],
                rgb[2]);
    }
    fprintf(f, "}\n");
}

// Writes a line for each joint, even one without a geom, which gets radius 0 at the origin. The
// macro calls are thus the same in number for every fighter.
void export_joints(FILE *f, int pi)
{
    player_t *p = get_player(pi);
    const custom_t &c = p->custom;
    const bool replay = get_gamestate()->replay_mode == 1;
    for (int j = 0; j < NUM_JOINTS; j++) {
        dGeomID g = p->joint_geoms[j];
        double pos[3] = {0, 0, 0}, R[12];
        float radius = 0.0f;
        dBodyID carrier = nullptr;
        if (g) {
            dGeomID sphere = g;
            // A joint may be a sphere wrapped in a geom transform. The radius then has to come
            // from the inner geom, but the body still comes from the outer one, because in ODE the
            // wrapped geom carries none.
            if (dGeomGetClass(g) == dGeomTransformClass)
                sphere = dGeomTransGet(g, pos, R);
            else
                memcpy(pos, dGeomGetPosition(g), sizeof pos);
            if (sphere && dGeomGetClass(sphere) == dSphereClass)
                radius = (float)dGeomSphereGetRadius(sphere);
            carrier = dGeomGetBody(g);
        }
        const dReal *lv = lin_vel(carrier), *av = ang_vel(carrier);
        // Replay mode 1 overrides the joint's state; otherwise a held joint takes the force colour
        // and any other state the relax colour.
        int entry = replay                                   ? c.replay_colors[j]
                    : p->joint_states[j] == JOINT_STATE_HOLD ? c.force_colors[j]
                                                             : c.relax_colors[j];
        float rgb[3];
        get_color_default(entry, 1, rgb);
        char name[64];
        upper(get_joint_name(j), name, sizeof name);
        fprintf(f, "Joint (%f, %f, %f, %f, %f, %f, %f, %f, %f, %f, %.1f, %.1f, %.1f)// %s\n",
                pos[0], pos[1], pos[2], (double)radius, lv[0], lv[1], lv[2], av[0], av[1], av[2],
                rgb[0], rgb[1], rgb[2], name);
    }
}

// Parts 1, 2, 5 and 8 take one solid colour, the others white or a blend. A part counts as
// gradient when either of its two entries is nonzero: part 3 with entries 0 and 0 is white, with 5
// and 0 it blends colours 5 and 0. Without a gradient, part 2 prefers body_colors[1] and falls
// back to the player's colour when that is 0.
void body_colour(worldstate_t *ws, player_t *p, int b, float rgb[3])
{
    const custom_t &c = p->custom;
    const bool gradient = c.grad_pri_colors[b] || c.grad_sec_colors[b];
    if (b == 1 || b == 2 || b == 5 || b == 8) {
        int id;
        if (!gradient)
            id = (b == 2 && c.body_colors[1]) ? c.body_colors[1] : p->color;
        else
            id = c.body_colors[b];
        get_color(id, rgb);
    } else if (!gradient) {
        rgb[0] = rgb[1] = rgb[2] = 1.0f;
    } else {
        float a[3], d[3];
        get_color(c.grad_pri_colors[b], a);
        get_color(c.grad_sec_colors[b], d);
        mix_color(a, d, 0.6f, rgb);
    }
    // Has to come last, since it works on the same rgb that the branches above assign.
    if (p->limb_fade[b] > 0.001f)
        get_player_body_color_damage(ws, p, b, rgb);
}

// Unlike the joints, a part with no geom or with another shape gets no line. In each format the
// arguments follow the parameter order of the macro, so a change here needs the same change in
// glossy.inc.
void export_bodies(FILE *f, int pi)
{
    worldstate_t *ws = get_worldstate();
    player_t *p = get_player(pi);
    for (int b = 0; b < NUM_BODIES; b++) {
        dGeomID g = p->body_geoms[b];
        if (!g)
            continue;
        const int cls = dGeomGetClass(g);
        if (cls != dBoxClass && cls != dCapsuleClass && cls != dSphereClass)
            continue;
        float rgb[3];
        body_colour(ws, p, b, rgb);
        double R[9];
        rotation9(g, R);
        const dReal *pos = dGeomGetPosition(g);
        dBodyID body = dGeomGetBody(g);
        const dReal *lv = lin_vel(body), *av = ang_vel(body);
        char name[64];
        upper(get_body_name(b), name, sizeof name);
        if (cls == dBoxClass) {
            dVector3 s;
            dGeomBoxGetLengths(g, s);
            fprintf(f,
                    "Body (%f, %f, %f,  %f, %f, %f,    %f, %f, %f,   %f, %f, %f,   %f, %f, %f,   "
                    "%f,  %f,  %f, %f, %f, %f, %f, %f, %f) //%s sides, pos, rot, vel, angvel\n",
                    rgb[0], rgb[1], rgb[2], s[0], s[1], s[2], R[0], R[1], R[2], R[3], R[4], R[5],
                    R[6], R[7], R[8], pos[0], pos[1], pos[2], lv[0], lv[1], lv[2], av[0], av[1],
                    av[2], name);
        } else if (cls == dCapsuleClass) {
            // ODE's capsule length is that of the cylinder alone, without the two round caps.
            dReal r, l;
            dGeomCapsuleGetParams(g, &r, &l);
            fprintf(f,
                    "BodyCapsule (%f, %f, %f,  %f, %f,  %f, %f, %f,  %f, %f, %f,  %f, %f, %f,  "
                    "%f, %f, %f,  %f, %f, %f, %f, %f, %f) //%s sides, pos, rot, vel, angvel\n",
                    rgb[0], rgb[1], rgb[2], r, l, R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7],
                    R[8], pos[0], pos[1], pos[2], lv[0], lv[1], lv[2], av[0], av[1], av[2], name);
        } else {
            fprintf(f,
                    "BodySphere (%f , %f , %f, %f,  %f, %f, %f,  %f, %f, %f,  %f, %f, %f,  %f, "
                    "%f, %f, %f, %f, %f, %f, %f, %f) //%s sides, pos, rot, vel, angvel\n",
                    rgb[0], rgb[1], rgb[2], dGeomSphereGetRadius(g), R[0], R[1], R[2], R[3], R[4],
                    R[5], R[6], R[7], R[8], pos[0], pos[1], pos[2], lv[0], lv[1], lv[2], av[0],
                    av[1], av[2], name);
        }
    }
}

// Like the body parts but without velocities. The number in the trailing comment is the slot in
// envObj, so it can have gaps where slots are skipped.
void export_env(FILE *f)
{
    for (int k = 0; k < MAX_ENV_OBJECTS; k++) {
        const GeomObj *o = envObj[k];
        if (!o || !o->geom)
            continue;
        const int cls = dGeomGetClass(o->geom);
        if (cls != dBoxClass && cls != dCapsuleClass && cls != dSphereClass)
            continue;
        const float *c = o->data.color;
        // The macros take the complement of the stored fourth component: 0.25 is written as 0.75,
        // and 1 as 0.
        const double a = 1.0 - c[3];
        double R[9];
        rotation9(o->geom, R);
        const dReal *pos = dGeomGetPosition(o->geom);
        if (cls == dBoxClass) {
            dVector3 s;
            dGeomBoxGetLengths(o->geom, s);
            fprintf(f,
                    "EnvBox (%f, %f, %f, %f,  %f, %f, %f,    %f, %f, %f,   %f, %f, %f,   %f, %f, "
                    "%f,   %f,  %f,  %f) //env %i sides, pos, rot\n",
                    c[0], c[1], c[2], a, s[0], s[1], s[2], R[0], R[1], R[2], R[3], R[4], R[5], R[6],
                    R[7], R[8], pos[0], pos[1], pos[2], k);
        } else if (cls == dCapsuleClass) {
            dReal r, l;
            dGeomCapsuleGetParams(o->geom, &r, &l);
            fprintf(f,
                    "EnvCapsule (%f, %f, %f, %f,  %f, %f,  %f, %f, %f,  %f, %f, %f,  %f, %f, %f,  "
                    "%f, %f, %f) //env %i sides, pos, rot\n",
                    c[0], c[1], c[2], a, r, l, R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8],
                    pos[0], pos[1], pos[2], k);
        } else {
            fprintf(f,
                    "EnvSphere (%f, %f, %f, %f,  %f,  %f, %f, %f,  %f, %f, %f,  %f, %f, %f,  %f, "
                    "%f, %f) //env %i sides, pos, rot\n",
                    c[0], c[1], c[2], a, dGeomSphereGetRadius(o->geom), R[0], R[1], R[2], R[3],
                    R[4], R[5], R[6], R[7], R[8], pos[0], pos[1], pos[2], k);
        }
    }
}

void export_impacts(FILE *f)
{
    const worldstate_t *ws = get_worldstate();
    for (int i = 0; i < ws->num_players && i < MAX_GROUND_IMPACTS; i++) {
        const ground_impact_t &g = ground_impacts[i];
        const float t = g.fade;
        // An impact still at full fade (100) is written only in the frame it was made; below 100
        // it is written until the fade reaches 0.
        if (!(t > 0 && (t != 100 || g.frame == ws->match_frame)))
            continue;
        float rgb[3];
        get_color(g.color, rgb);
        // The mark grows and thins out as the fade falls: at t = 100 the radius is 0 and the alpha
        // 1, at t = 50 they are 50 x 0.2 = 10 and 0.5 cubed = 0.125.
        const float s = t / 100.0f;
        fprintf(f,
                "Impact (%f, %f, %f, %f, %f, %f, %f, %f, %f) // DQ impact, pos3, radius, time, r, "
                "g, b, a\n",
                g.pos[0], g.pos[1], 0.01, (100 - t) * 0.2, (double)t, rgb[0], rgb[1], rgb[2],
                (double)(s * s * s));
    }
}

} // namespace

void export_scene(FILE *f)
{
    if (!f)
        return;
    float eye[3], at[3];
    // Copies, so that the fallback below moves the exported camera and leaves the game's own
    // alone.
    memcpy(eye, dsGetLookFrom(), sizeof eye);
    memcpy(at, dsGetLookAt(), sizeof at);
    // Before the first drawn frame the camera has no place yet (eye and
    // target both at the origin), and POV-Ray refuses an eye on its
    // target: the scene is then seen as the orbit camera sees it, from
    // its distance and height in front of the target.
    bool finite = true;
    for (int k = 0; k < 3; k++)
        finite = finite && std::isfinite(eye[k]) && std::isfinite(at[k]);
    const float dx = eye[0] - at[0], dy = eye[1] - at[1], dz = eye[2] - at[2];
    // The distance is compared squared: 1e-6 means eye and target closer than 0.001.
    if (!finite || dx * dx + dy * dy + dz * dz < 1e-6f) {
        if (!finite)
            at[0] = at[1] = at[2] = 0.0f;
        // With the target at the origin and both camera settings at 0, the eye lands at (0, -4,
        // 2.1).
        auto usable = [](float v, float fallback) {
            return std::isfinite(v) && v > 0.1f && v < 1e4f ? v : fallback;
        };
        eye[0] = at[0];
        eye[1] = at[1] - usable(camera_hyp, 4.0f);
        eye[2] = at[2] + usable(camera_height, 2.1f);
    }
    fprintf(f, "Camera(%f, %f, %f,  %f, %f, %f)\n", eye[0], eye[1], eye[2], at[0], at[1], at[2]);
    export_blood(f);
    const int n = get_worldstate()->num_players;
    if (n >= 1) {
        for (int i = 0; i < n && i < MAX_FIGHTERS; i++)
            export_joints(f, i);
        for (int i = 0; i < n && i < MAX_FIGHTERS; i++)
            export_bodies(f, i);
    }
    export_env(f);
    export_impacts(f);
}

// The language version comes first (POV-Ray warns about any declaration
// before it), then the game's vertical field of view for the camera macro.
static void write_opening(FILE *f)
{
    fprintf(f, "#version 3.7;\n");
    // Without a renderer there is no field of view to read, so 50 degrees stands in.
    fprintf(f, "#declare CameraFov = %f;\n", render ? render->fov : 50.0f);
    fprintf(f, "#include \"glossy.inc\"\n");
}

int povshot(const char *path)
{
    const char *resolved = path ? kvdata(path, 1) : nullptr;
    SaveFile out;
    if (!pov_path_ok(resolved)) {
        fprintf(stderr, "Unable to open %s\n", path ? path : "(null)");
        return 1;
    }
    if (!out.open(resolved, "w")) {
        // The first message may change errno, so it is kept for perror.
        const int err = errno;
        fprintf(stderr, "Unable to open %s\n", path);
        errno = err;
        perror(resolved);
        return 1;
    }
    write_opening(out.fp());
    export_scene(out.fp());
    // A full disk or a failed close is a failed export, not a saved file.
    return out.commit() ? 0 : 1;
}

int pov_open(const char *path)
{
    const char *resolved = path ? kvdata(path, 1) : nullptr;
    std::unique_ptr<SaveFile> out(new SaveFile());
    // A second animation is refused while one is open, and the open one goes on undisturbed.
    if (povfile || !pov_path_ok(resolved) || !out->open(resolved, "w")) {
        fprintf(stderr, "Unable to open %s\n", path ? path : "(null)");
        return 1;
    }
    write_opening(out->fp());
    fprintf(out->fp(), "#switch (frame_number)\n");
    povfile = std::move(out);
    return 0;
}

void pov_print_frame(int n)
{
    if (!povfile)
        return;
    // n is what POV-Ray compares with frame_number: after n = 12, rendering frame 12 sees only the
    // scene between this case and its #break.
    fprintf(povfile->fp(), "#case (%i)\n", n);
    export_scene(povfile->fp());
    fprintf(povfile->fp(), "#break\n\n");
}

int pov_close()
{
    if (!povfile)
        return 0;
    fprintf(povfile->fp(), "#end\n");
    const bool ok = povfile->commit();
    // Reset whatever the commit returned, so that a new animation can be opened after a failure.
    povfile.reset();
    return ok ? 0 : 1;
}
