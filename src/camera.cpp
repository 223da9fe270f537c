/*
 * Holds the eye point, target point, angles and distance of the 3D view and moves them for four
 * camera modes that share these globals. Setters, mouse drags and held keys change the values;
 * place_orbit or the mode's update function then turns angles and distance into points. In orbit
 * and free orbit the eye is placed around the target, in free flight the target is placed ahead of
 * the eye, and the turntable places both around its own centre. Yaw is read in two ways: orbit
 * measures it from +x towards +y, the other modes from +y towards +x, so a change of mode needs
 * the yaw derived again from the points.
 */
#include "camera.h"

#include <cmath>

#include "kv_math.h"
#include "options.h"
#include "struct.h"

float lookat[3] = {0.0f, 0.0f, 0.0f};
float lookfrom[3] = {0.0f, 0.0f, 0.0f};
float camera_angle[3] = {0.0f, 0.0f, 0.0f};
float camera_hyp = 4.0f;
float camera_hyp_target = 4.0f;
float camera_height = 2.1f;
float camera_height_offset = 0.0f;
// Recomputed by dsUpdateCamera from the viewing distance; this value serves until its first call.
float height_limit = 2.5f;
float camera_smooth_yaw = 0.0f, camera_smooth_zoom = 0.0f, camera_smooth_pitch = 0.0f;
float camera_smooth_raise = 0.0f, camera_smooth_strafe = 0.0f;
float camera_front[3] = {0.0f, 0.0f, 0.0f};
float camera_side[3] = {0.0f, 0.0f, 0.0f};
float camera_up[3] = {0.0f, 0.0f, 0.0f};
bool lookAt = false;
bool init_camera_angle = false;
float ts_ratio = 0.0f;

// Turntable centre (x, y).
static float target[2] = {0.0f, 0.0f};

static const double DEG2RAD = 0.017453292519943295;
static const double RAD2DEG = 57.29577951308232;

// Bits of the held-key mask; the SHIFT_ ones are the same keys with Shift.
enum {
    // Each key has its own bit, so several can be joined into one mask, as the turntable does with
    // KEY_W | SHIFT_Q.
    KEY_W = 0x001,
    KEY_S = 0x002,
    KEY_A = 0x004,
    KEY_D = 0x008,
    KEY_Q = 0x010,
    KEY_E = 0x020,
    SHIFT_W = 0x040,
    SHIFT_S = 0x080,
    SHIFT_A = 0x100,
    SHIFT_D = 0x200,
    SHIFT_Q = 0x400,
    SHIFT_E = 0x800,
};

static float clampf(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    return v > hi ? hi : v;
}

// Corrects by a single turn, which is enough because it runs after every small step. A yaw of 361
// becomes 1 and -2 becomes 358; exactly 360 stays.
static void wrap_yaw()
{
    if (camera_angle[0] > 360.0f)
        camera_angle[0] -= 360.0f;
    else if (camera_angle[0] < 0.0f)
        camera_angle[0] += 360.0f;
}

// Short of 90 degrees the view keeps a horizontal part, so the side vector taken from it has a
// length.
static void clamp_pitch()
{
    camera_angle[1] = clampf(camera_angle[1], -80.0f, 80.0f);
}

// One opposing pair of keys: both held stop the motion, one held sets its
// value, neither leaves the velocity to decay.
static void apply_pair(float &v, int keys, int low_keys, int high_keys, float low_value,
                       float high_value)
{
    // Each side is a mask, and one held key of it is enough. With neither side held v is left
    // untouched, so the caller's decay lets the motion run out.
    bool low = (keys & low_keys) != 0;
    bool high = (keys & high_keys) != 0;
    if (low && high)
        v = 0.0f;
    else if (low)
        v = low_value;
    else if (high)
        v = high_value;
}

// The step factor of the free-flight, free-orbit and turntable keys.
static float frame_step()
{
    // At 30 frames a second each frame counts as two steps: moves double and decays are squared,
    // so 0.8 becomes 0.64, the same as two single steps.
    return options[OPT_FRAMERATE].value == 30 ? 2.0f : 1.0f;
}

// camera_hyp is the horizontal distance only, and the eye height does not depend on the target's
// height. With the target at the origin, yaw 90, distance 4, height 2.1 and no offset, the eye
// lands at (0, 4, 2.1).
static void place_orbit()
{
    double yaw = camera_angle[0] * DEG2RAD;
    lookfrom[0] = (float)(lookat[0] + camera_hyp * cos(yaw));
    lookfrom[1] = (float)(lookat[1] + camera_hyp * sin(yaw));
    lookfrom[2] = camera_height + camera_height_offset;
}

// The view direction of the free cameras and the turntable.
static void direction(float out[3])
{
    // Yaw 0 looks along +y and yaw 90 along +x, unlike the orbit yaw in place_orbit. The result
    // has length 1.
    double yaw = camera_angle[0] * DEG2RAD;
    double pitch = camera_angle[1] * DEG2RAD;
    out[0] = (float)(sin(yaw) * cos(pitch));
    out[1] = (float)(cos(yaw) * cos(pitch));
    out[2] = (float)sin(pitch);
}

// Writes v / |v| into out; a zero vector leaves out as it was.
static void normalize_into(float out[3], const float v[3])
{
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f)
        return;
    out[0] = v[0] / len;
    out[1] = v[1] / len;
    out[2] = v[2] / len;
}

// camera_front and the level side vector: front x (0, 0, 1).
static void update_front_side()
{
    // The front vector keeps the full distance from eye to target; only the side is made unit
    // length. Looking along (0, 1, 0) gives the side (1, 0, 0), to the right. For a vertical view
    // the side keeps its previous value.
    for (int i = 0; i < 3; i++)
        camera_front[i] = lookat[i] - lookfrom[i];
    float side[3] = {camera_front[1], -camera_front[0], 0.0f};
    normalize_into(camera_side, side);
}

float *dsGetLookAt()
{
    return lookat;
}

float *dsGetLookFrom()
{
    return lookfrom;
}

// Moves the eye as well, through place_orbit, so an eye set by dsSetLookFrom before this call is
// overwritten. To fix both points, set the target first.
void dsSetLookAt(const float *p)
{
    lookat[0] = p[0];
    lookat[1] = p[1];
    lookat[2] = p[2];
    lookAt = true;
    place_orbit();
}

void dsSetLookAt(const double *p)
{
    float f[3] = {(float)p[0], (float)p[1], (float)p[2]};
    dsSetLookAt(f);
}

void dsSetLookFrom(const float *p)
{
    lookfrom[0] = p[0];
    lookfrom[1] = p[1];
    lookfrom[2] = p[2];
    camera_height = p[2];
}

void dsSetCameraAngle(float yaw)
{
    camera_angle[0] = yaw;
    place_orbit();
}

// Setting both distances keeps dsUpdateCamera from easing away from d. place_orbit also rewrites
// the eye height, hence the saved z.
void dsSetCameraHyp(float d)
{
    camera_hyp = camera_hyp_target = d;
    float z = lookfrom[2];
    place_orbit();
    lookfrom[2] = z;
}

// The distance changes in dsUpdateCamera: gradually with the smooth camera option on, at once with
// it off.
void dsSetCameraHypSmooth(float d)
{
    camera_hyp_target = d;
}

// The new values show at the next call that runs place_orbit.
void dsSetCamera(int yaw, float height_offset, float hyp)
{
    camera_hyp = camera_hyp_target = hyp;
    camera_angle[0] = (float)yaw;
    camera_height_offset = height_offset;
}

void dsResetCamera()
{
    init_camera_angle = false;
}

void recalc_default_cam()
{
    float dx = lookfrom[0] - lookat[0];
    float dy = lookfrom[1] - lookat[1];
    // An eye straight above the target has no direction: the yaw stays.
    if (dx != 0.0f) {
        // The arctangent covers only -90 to 90 degrees, so the other quadrants are shifted into 0
        // to 360. An offset of (-1, 1) gives -45 + 180 = 135; (1, -1) gives -45 + 360 = 315.
        double yaw = atan(dy / dx) * RAD2DEG;
        if (dx < 0.0f)
            yaw += 180.0;
        else if (dy < 0.0f)
            yaw += 360.0;
        camera_angle[0] = (float)yaw;
    } else if (dy != 0.0f) {
        camera_angle[0] = dy > 0.0f ? 90.0f : 270.0f;
    }
    camera_height = 1.69f;
    camera_height_offset = 0.0f;
    // The eye keeps its bearing but moves to camera_hyp from the target, whatever its distance was
    // before.
    place_orbit();
}

// Yaw and pitch of the free cameras from the eye towards the target. When
// the two points coincide the angles stay as they were.
static void angles_from_points()
{
    // The inverse of direction(), so x is divided by y. For v = (1, -1, 0) the arctangent is -45,
    // and the negative y adds 180, giving 135. The yaw can come out negative, down to -90, until
    // wrap_yaw next runs.
    float v[3] = {lookat[0] - lookfrom[0], lookat[1] - lookfrom[1], lookat[2] - lookfrom[2]};
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f)
        return;
    if (v[1] != 0.0f) {
        double yaw = atan(v[0] / v[1]) * RAD2DEG;
        if (v[1] < 0.0f)
            yaw += 180.0;
        camera_angle[0] = (float)yaw;
    } else if (v[0] != 0.0f) {
        camera_angle[0] = v[0] > 0.0f ? 90.0f : -90.0f;
    }
    camera_angle[1] = (float)(asin(v[2] / len) * RAD2DEG);
}

void dsSetLookAtF(const float *p)
{
    lookat[0] = p[0];
    lookat[1] = p[1];
    lookat[2] = p[2];
    angles_from_points();
    lookAt = true;
}

// Does not set lookAt, so unless that flag is already up, the next dsUpdateCameraF puts the target
// one unit ahead of the eye in the same direction.
void dsSetLookFromF(const float *p)
{
    lookfrom[0] = p[0];
    lookfrom[1] = p[1];
    lookfrom[2] = p[2];
    angles_from_points();
}

void dsSetupCameraTS(float angle)
{
    player_t *p = get_player(0);
    // Without the player or this joint, the turntable keeps its previous centre.
    if (p && p->joint_geoms[1]) {
        double pos[3], R[12];
        dGeomTransGet(p->joint_geoms[1], pos, R);
        target[0] = (float)pos[0];
        target[1] = (float)pos[1];
    }
    ts_ratio = (float)tan(angle * DEG2RAD);
    camera_height_offset = 0.0f;
    camera_angle[0] = 150.0f;
    camera_hyp = 5.0f;
    dsUpdateCameraTS();
}

void dsGetCameraLookAtFocus(float *out, float length)
{
    float v[3] = {lookat[0] - lookfrom[0], lookat[1] - lookfrom[1], lookat[2] - lookfrom[2]};
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // With the eye on the target there is no view direction: the eye itself.
    float scale = len == 0.0f ? 0.0f : length / len;
    for (int i = 0; i < 3; i++)
        out[i] = lookfrom[i] + v[i] * scale;
}

// Refreshes camera_front and camera_side on the way, so it is correct after either point has
// moved.
void dsGetCameraVectorPerp(float *out)
{
    update_front_side();
    out[0] = camera_side[0];
    out[1] = camera_side[1];
    out[2] = camera_side[2];
}

float dsGetNearestBodyDistToCamera()
{
    // The starting value is also the cap: bodies farther away than this do not change the result.
    double nearest = 1000.0;
    worldstate_t *w = get_worldstate();
    for (int i = 0; i < w->num_players; i++) {
        player_t *p = get_player(i);
        if (!p)
            continue;
        for (int b = 0; b < NUM_BODIES; b++) {
            if (!p->body_ids[b])
                continue;
            const dReal *pos = dBodyGetPosition(p->body_ids[b]);
            double dx = pos[0] - lookfrom[0];
            double dy = pos[1] - lookfrom[1];
            double dz = pos[2] - lookfrom[2];
            double d = sqrt(dx * dx + dy * dy + dz * dz);
            if (d < nearest)
                nearest = d;
        }
    }
    return (float)nearest;
}

// ---- Mouse drags

void dsMotion(int shift, int dx, int dy)
{
    // Horizontal movement always turns the view, while shift chooses what vertical movement does:
    // 2 changes the eye height, 1 the distance. Smart camera is switched off so that the option
    // does not stay on during manual control.
    camera_angle[0] += 0.2f * dx;
    wrap_yaw();
    if (shift == 2) {
        camera_height_offset = clampf(camera_height_offset - 0.01f * dy, -1.0f, height_limit);
    } else if (shift == 1) {
        camera_hyp = fmaxf(0.3f, camera_hyp + 0.01f * dy);
        // The easing target follows, or dsUpdateCamera would draw the distance back.
        camera_hyp_target = camera_hyp;
    }
    options[OPT_SMARTCAM].value = 0;
    place_orbit();
    if (dx || dy)
        init_camera_angle = false;
}

// Changes the angles only; dsUpdateCameraF derives the target from them.
void dsMouseMotionF(int dx, int dy)
{
    camera_angle[0] += 0.2f * dx;
    wrap_yaw();
    camera_angle[1] -= 0.2f * dy;
    clamp_pitch();
}

// The eye is moved afterwards by dsUpdateCameraFO, from the new angles and distance.
void dsMouseMotionFO(int shift, int dx, int dy)
{
    camera_angle[0] += 0.2f * dx;
    wrap_yaw();
    if (shift == 2) {
        camera_angle[1] -= 0.2f * dy;
        clamp_pitch();
    } else if (shift == 1) {
        camera_hyp = clampf(camera_hyp + 0.01f * dy, 0.5f, 15.0f);
    }
}

// Room left below and above the turntable's eye height, at most 1.
static float ts_room_below()
{
    // Equals the eye height minus 0.3. Used as a speed factor, it slows the motion over the last
    // unit before the limit.
    return fminf(1.0f, camera_height_offset - (0.3f - camera_height));
}

static float ts_room_above()
{
    return fminf(1.0f, camera_height - 0.5f - camera_height_offset);
}

// Bounds the offset so that the eye stays between 0.3 and twice camera_height minus 0.5. With a
// camera_height of 2.1 the offset runs from -1.8 to 1.6, the eye from 0.3 to 3.7.
static void ts_clamp()
{
    camera_hyp = clampf(camera_hyp, 2.0f, 15.0f);
    camera_height_offset = clampf(camera_height_offset, 0.3f - camera_height, camera_height - 0.5f);
}

void dsMouseMotionTS(int shift, int dx, int dy)
{
    camera_angle[0] += 0.2f * dx;
    wrap_yaw();
    if (shift == 2) {
        float f = dy > 0 ? ts_room_below() : dy < 0 ? ts_room_above() : 1.0f;
        camera_height_offset += -0.005f * dy * f;
        // The slowing factor alone does not stop a large drag from overshooting: dy = -300 with a
        // full unit of room moves 1.5.
        ts_clamp();
    } else if (shift == 1) {
        // At distance 2.4 a drag of dy = -10 has the factor 0.4 and moves 0.04 closer instead of
        // 0.1.
        float f = dy < 0   ? fminf(1.0f, camera_hyp - 2.0f)
                  : dy > 0 ? fminf(1.0f, 15.0f - camera_hyp)
                           : 1.0f;
        camera_hyp += 0.01f * dy * f;
        camera_hyp = clampf(camera_hyp, 2.0f, 15.0f);
    }
}

// ---- Keyboard steps

void dsWASDMotion(int keys)
{
    // A frame_delta of 16 counts as one step. Moves scale with p and decays are raised to the
    // power p, so at 32 the 0.7 decay becomes 0.49.
    float p = get_worldstate()->frame_delta / 16.0f;

    if (keys & (KEY_W | KEY_S))
        options[OPT_SMARTCAM].value = 0;
    apply_pair(camera_smooth_zoom, keys, KEY_W, KEY_S, -1.0f, 1.0f);
    if (keys & (SHIFT_W | SHIFT_S))
        options[OPT_SMARTCAM].value = 0;
    apply_pair(camera_smooth_pitch, keys, SHIFT_W, SHIFT_S, 1.0f, -1.0f);
    apply_pair(camera_smooth_yaw, keys, KEY_A, KEY_D, -2.0f, 2.0f);

    // The shifted pair overrides the plain one and turns at half its speed, 1.5 degrees a step
    // against 3.
    float yaw_v = camera_smooth_yaw;
    if ((keys & SHIFT_A) && (keys & SHIFT_D))
        yaw_v = 0.0f;
    else if (keys & SHIFT_A)
        yaw_v = -1.0f;
    else if (keys & SHIFT_D)
        yaw_v = 1.0f;

    camera_angle[0] += 1.5f * p * yaw_v;
    camera_hyp += 0.2f * p * camera_smooth_zoom;
    camera_height_offset += 0.1f * p * camera_smooth_pitch;
    camera_smooth_yaw = powf(0.8f, p) * yaw_v;
    camera_smooth_pitch *= powf(0.7f, p);
    camera_smooth_zoom *= powf(0.7f, p);

    wrap_yaw();
    camera_height_offset = clampf(camera_height_offset, -1.0f, height_limit);
    if (camera_hyp < 0.3f)
        camera_hyp = 0.3f;

    place_orbit();
    if (keys)
        init_camera_angle = false;
    // While the user zooms, the easing must not pull the distance back.
    if (fabsf(camera_smooth_zoom) > 0.0001f)
        camera_hyp_target = camera_hyp;
}

// The free modes' motion dies away over a step of p frames: moving by
// `move` a frame, turning by 0.7, tilting by 0.6.
static void slow_free_motion(float p, float move)
{
    camera_smooth_zoom *= powf(move, p);
    camera_smooth_strafe *= powf(move, p);
    camera_smooth_raise *= powf(move, p);
    camera_smooth_yaw *= powf(0.7f, p);
    camera_smooth_pitch *= powf(0.6f, p);
}

void dsWASDMotionF(int keys)
{
    float p = frame_step();

    apply_pair(camera_smooth_zoom, keys, KEY_W, KEY_S, 1.0f, -1.0f);
    apply_pair(camera_smooth_strafe, keys, KEY_A, KEY_D, -1.0f, 1.0f);
    apply_pair(camera_smooth_raise, keys, KEY_Q, KEY_E, -1.0f, 1.0f);
    apply_pair(camera_smooth_pitch, keys, SHIFT_W, SHIFT_S, 1.0f, -1.0f);
    apply_pair(camera_smooth_yaw, keys, SHIFT_A, SHIFT_D, -1.0f, 1.0f);
    // Drives the same velocity as plain Q and E. With neither shifted key held, the value set by
    // the plain pair stands.
    apply_pair(camera_smooth_raise, keys, SHIFT_Q, SHIFT_E, -1.0f, 1.0f);

    camera_angle[0] += 1.5f * p * camera_smooth_yaw;
    camera_angle[1] += 1.5f * p * camera_smooth_pitch;
    wrap_yaw();
    clamp_pitch();

    // Must follow the angle changes and precede the move, because it rebuilds the front, side and
    // up vectors that the move is made of.
    dsUpdateCameraF();
    for (int i = 0; i < 3; i++) {
        float move = 0.1f * p *
                     (camera_smooth_zoom * camera_front[i] + camera_smooth_strafe * camera_side[i] +
                      camera_smooth_raise * camera_up[i]);
        // Both points shift by the same amount, so the move does not turn the view.
        lookat[i] += move;
        lookfrom[i] += move;
    }

    slow_free_motion(p, 0.8f);
}

void dsWASDMotionFO(int keys)
{
    float p = frame_step();

    apply_pair(camera_smooth_zoom, keys, KEY_W, KEY_S, 1.0f, -1.0f);
    apply_pair(camera_smooth_strafe, keys, KEY_A, KEY_D, 1.0f, -1.0f);
    apply_pair(camera_smooth_raise, keys, KEY_Q, KEY_E, 1.0f, -1.0f);
    apply_pair(camera_smooth_pitch, keys, SHIFT_W, SHIFT_S, -1.0f, 1.0f);
    apply_pair(camera_smooth_yaw, keys, SHIFT_A, SHIFT_D, 2.0f, -2.0f);
    bool closer = (keys & SHIFT_Q) != 0;
    bool farther = (keys & SHIFT_E) != 0;
    // Distance changes by a fixed amount per call here, without a velocity that decays.
    if (closer && !farther)
        camera_hyp -= 0.1f;
    else if (farther && !closer)
        camera_hyp += 0.1f;
    camera_hyp = clampf(camera_hyp, 0.5f, 15.0f);

    camera_angle[0] += 1.5f * p * camera_smooth_yaw;
    camera_angle[1] += 1.5f * p * camera_smooth_pitch;
    wrap_yaw();
    clamp_pitch();

    // Forward is (sin, cos) of the yaw without the pitch, so W, S, A and D slide level with the
    // floor even when the view is tilted. At yaw 0, W moves along +y and A along -x.
    double yaw = camera_angle[0] * DEG2RAD;
    float s = (float)sin(yaw), c = (float)cos(yaw);
    float move[3] = {0.025f * p * (camera_smooth_zoom * s - camera_smooth_strafe * c),
                     0.025f * p * (camera_smooth_zoom * c + camera_smooth_strafe * s),
                     0.025f * p * camera_smooth_raise};
    for (int i = 0; i < 3; i++) {
        lookat[i] += move[i];
        lookfrom[i] += move[i];
    }

    // dsUpdateCameraFO will rebuild the eye from the pitch, so raising the eye alone would not
    // last. The pitch is solved for an eye height of 0.31: a target at 1.31 and a distance of 2
    // give a sine of 0.5, so 30 degrees.
    if (lookfrom[2] < 0.3f) {
        lookfrom[2] = 0.31f;
        // Held to -1..1 so that a distance shortened this step gives no NaN.
        float sine = clampf((lookat[2] - 0.31f) / camera_hyp, -1.0f, 1.0f);
        camera_angle[1] = (float)(asin(sine) * RAD2DEG);
    }
    if (lookat[2] < 0.3f)
        lookat[2] = 0.3f;

    slow_free_motion(p, 0.7f);
}

void dsWASDMotionTS(int keys)
{
    float p = frame_step();

    // Plain and shifted keys are joined in one mask per direction, so either moves the turntable.
    apply_pair(camera_smooth_zoom, keys, KEY_W | SHIFT_Q, KEY_S | SHIFT_E, -0.5f, 0.5f);
    apply_pair(camera_smooth_yaw, keys, KEY_A | SHIFT_A, KEY_D | SHIFT_D, 2.0f, -2.0f);
    apply_pair(camera_smooth_raise, keys, KEY_Q | SHIFT_W, KEY_E | SHIFT_S, 0.5f, -0.5f);

    // Zoom and height slow down within the last unit before their limits.
    float fz = 1.0f;
    if (camera_smooth_zoom < 0.0f)
        fz = fminf(1.0f, camera_hyp - 2.0f);
    else if (camera_smooth_zoom > 0.0f)
        fz = fminf(1.0f, 15.0f - camera_hyp);
    float fr = 1.0f;
    if (camera_smooth_raise < 0.0f)
        fr = ts_room_below();
    else if (camera_smooth_raise > 0.0f)
        fr = ts_room_above();

    // At distance 2.5 with W just pressed and p = 1, fz is 0.5 and the distance shrinks by 0.2 *
    // 0.5 * 0.5 = 0.05. dsUpdateCameraTS then places the points.
    camera_angle[0] += 1.5f * p * camera_smooth_yaw;
    camera_hyp += 0.2f * p * camera_smooth_zoom * fz;
    camera_height_offset += 0.1f * p * camera_smooth_raise * fr;
    wrap_yaw();
    ts_clamp();

    camera_smooth_yaw *= powf(0.7f, p);
    camera_smooth_zoom *= powf(0.7f, p);
    camera_smooth_raise *= powf(0.7f, p);
}

// ---- Per-frame updates

void dsUpdateCamera()
{
    // Updates the height limit and the distance without moving the eye; the next place_orbit
    // applies them. The offset is taken out of the eye height so that raising the camera does not
    // raise its own limit.
    float dx = lookat[0] - lookfrom[0];
    float dy = lookat[1] - lookfrom[1];
    float dz = lookat[2] - (lookfrom[2] - camera_height_offset);
    // The factor is the tangent of 30 degrees: a distance of 4 allows an offset of about 2.31.
    height_limit = (float)(0.5773502691896256 * sqrt(dx * dx + dy * dy + dz * dz));
    // Each call closes 3 percent of the gap, so going from 4 towards 5 the first call gives 4.03.
    if (options[OPT_SMOOTHCAM].value)
        camera_hyp = camera_hyp_target + 0.97f * (camera_hyp - camera_hyp_target);
    else
        camera_hyp = camera_hyp_target;
}

void dsUpdateCameraF()
{
    if (lookfrom[2] < 0.3f)
        lookfrom[2] = 0.3f;
    // The flag works once: a target just set survives this update, and later ones put it one unit
    // ahead of the eye.
    if (lookAt) {
        lookAt = false;
    } else {
        float d[3];
        direction(d);
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] + d[i];
    }
    update_front_side();
    const float *f = camera_front, *s = camera_side;
    // Front x side points down for a level view: (0, 1, 0) and (1, 0, 0) give (0, 0, -1). This is
    // why dsWASDMotionF gives Q a negative value to rise.
    float up[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
    normalize_into(camera_up, up);
}

void dsUpdateCameraFO()
{
    float d[3];
    direction(d);
    for (int i = 0; i < 3; i++)
        lookfrom[i] = lookat[i] - camera_hyp * d[i];
}

void dsUpdateCameraTS()
{
    // Eye and target share one height, so the view stays level and the pitch only shortens the
    // eye's horizontal distance.
    double yaw = camera_angle[0] * DEG2RAD;
    double side = (camera_angle[0] + 90.0) * DEG2RAD;
    double h = cos(camera_angle[1] * DEG2RAD) * camera_hyp;
    float z = camera_height + camera_height_offset;
    lookfrom[0] = (float)(target[0] + sin(yaw) * h);
    lookfrom[1] = (float)(target[1] + cos(yaw) * h);
    lookfrom[2] = z;
    // The sideways shift grows with the distance, so at pitch 0 the centre keeps its angle off the
    // view axis while zooming. With ts_ratio 1, distance 5 and yaw 0, the eye is 5 along +y from
    // the centre and the target 5 along +x, a 45 degree turn.
    lookat[0] = (float)(target[0] + ts_ratio * camera_hyp * sin(side));
    lookat[1] = (float)(target[1] + ts_ratio * camera_hyp * cos(side));
    lookat[2] = z;
}
