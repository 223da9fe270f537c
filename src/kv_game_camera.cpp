/*
 * Places the camera for each step of a match. set_camera gives a script callback the first say,
 * then a recorded camera path, and otherwise picks a view by camera_mode. Modes 0 and 7 go through
 * the director, which chooses a point to frame, eases towards it, may zoom to fit the figures and
 * may swing the yaw at the start of a match. That easing rests on values kept from the step
 * before, so init_camera has to reset them when a match starts.
 */
#include "kv_game_camera.h"

#include <cmath>
#include <cstdlib>

#include <ode/ode.h>

#include "camera.h"
#include "camera_keyframe.h"
#include "drawstuff.h"
#include "lua_wrapper.h"
#include "options.h"
#include "render.h"
#include "struct.h"

int camera_mode = 0;
bool camera_look_down = false;
// A pending request: smart_zoom clears it when it next runs, which may be long after init_camera
// raised it.
bool resetsmartcam = true;
bool initrotatecam = true;
double prev_angle = 0.0;
// Degrees; 0 also means that opening_swing has yet to work out its target.
double target_angle = 0.0;

// Kept between director steps.
static double prev_lookat[3] = {0.0, 0.0, 0.0};
// The eye as it stood when the latest set_camera began, before that call could move it.
static float prev_lookfrom[3] = {0.0f, 0.0f, 0.0f};
// Change of smart_distance per step: positive zooms out, negative zooms in.
static float smart_speed = 0.0f;
static float smart_distance = 0.0f;
static bool smart_distance_set = false;

static const double RAD2DEG = 57.29577951308232;
static const double DEG2RAD = 0.017453292519943295;

enum { BODY_HEAD = 0, BODY_CHEST = 2, BODY_STOMACH = 3 };

// No game mode raises the pitch flag, so the pitch view's height stays 0.
static const double PITCH_HEIGHT = 0.0;

// A figure's body part position; false while the figure has no bodies.
static bool body_position(const player_t *p, int body, double out[3])
{
    // On failure out is left untouched; director_target relies on this to keep its zeros.
    if (!p || !p->body_ids[body])
        return false;
    const dReal *pos = dBodyGetPosition(p->body_ids[body]);
    for (int i = 0; i < 3; i++)
        out[i] = pos[i];
    return true;
}

// The average position of one body part over the match's figures.
static void average_body(const worldstate_t *ws, int body, double out[3])
{
    double sum[3] = {0.0, 0.0, 0.0};
    // Figures without bodies don't count towards the average; with none at all the result is the
    // origin.
    int count = 0;
    for (int i = 0; i < ws->num_players; i++) {
        double pos[3];
        if (!body_position(get_player(i), body, pos))
            continue;
        for (int k = 0; k < 3; k++)
            sum[k] += pos[k];
        count++;
    }
    for (int k = 0; k < 3; k++)
        out[k] = count ? sum[k] / count : 0.0;
}

// Distance between the chests of figures 0 and 1; 0 without two figures.
static double chest_distance(const worldstate_t *ws)
{
    double a[3], b[3];
    if (ws->num_players < 2 || !body_position(get_player(0), BODY_CHEST, a) ||
        !body_position(get_player(1), BODY_CHEST, b))
        return 0.0;
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return sqrt(dx * dx + dy * dy + dz * dz);
}

// The point the director frames in modes 0 and 7.
static void director_target(const worldstate_t *ws, const player_t *focus, int part, double t[3])
{
    const gamestate_t *gs = get_gamestate();
    int focuscam = options[OPT_FOCUSCAM].value;
    t[0] = t[1] = t[2] = 0.0;
    if (!focus) {
        average_body(ws, BODY_STOMACH, t);
        return;
    }
    if (focuscam == 1 || focuscam == 2) {
        // Parts 21 to 40 are joints and 0 to 20 are bodies, so part 25 is hinge 4. A missing hinge
        // or body falls through to the chest.
        if (focuscam == 2 && part >= 21 && part <= 40) {
            dJointID h = focus->hinges[part - 21];
            if (h) {
                dVector3 anchor;
                dJointGetHingeAnchor(h, anchor);
                for (int i = 0; i < 3; i++)
                    t[i] = anchor[i];
                return;
            }
        } else if (focuscam == 2 && part >= 0 && part <= 20) {
            if (body_position(focus, part, t))
                return;
        }
        body_position(focus, BODY_CHEST, t);
        return;
    }
    // Figures without chests give 0 here, which counts as close. In a local game in mode 0, up to
    // 7 apart frames the average of the chests; beyond 7 only the focused figure is framed.
    double d = chest_distance(ws);
    if (gs->game_type == 0 && d <= 7.0 && camera_mode == 0)
        average_body(ws, BODY_CHEST, t);
    else if (gs->game_type == 1 || d > 7.0 || camera_mode == 7)
        body_position(focus, BODY_CHEST, t);
    else
        t[2] = PITCH_HEIGHT;
}

// The figures reach past an edge: the zoom out speeds up, by more when
// they reach far.
static void zoom_out_faster(bool far, bool farther)
{
    // A zoom in is braked first, then dropped to 0 once the figures reach far: -0.02 becomes
    // -0.015, then 0.003. With neither flag set, only the braking happens.
    if (smart_speed < 0)
        smart_speed += 0.005f;
    float s = fmaxf(0.0f, smart_speed);
    if (farther)
        smart_speed = s + 0.005f;
    else if (far)
        smart_speed = s + 0.003f;
}

// Zooms the orbit out while the figures reach the edges of the window and
// in while they stay near its centre.
static void smart_zoom(const worldstate_t *ws)
{
    if (!smart_distance_set) {
        smart_distance = camera_hyp;
        smart_distance_set = true;
    }
    // Projection needs a renderer; without one the distance stays put.
    if (render) {
        const int w = options[OPT_WIDTH].value, h = options[OPT_HEIGHT].value;
        double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
        bool any = false;
        for (int i = 0; i < ws->num_players; i++) {
            const player_t *p = get_player(i);
            for (int b = 0; b < NUM_BODIES; b++) {
                double pos[3], s[3];
                if (!body_position(p, b, pos))
                    continue;
                dsScreenCoords((float)pos[0], (float)pos[1], (float)pos[2], s);
                if (!any || s[0] < min_x)
                    min_x = s[0];
                if (!any || s[0] > max_x)
                    max_x = s[0];
                if (!any || s[1] < min_y)
                    min_y = s[1];
                if (!any || s[1] > max_y)
                    max_y = s[1];
                any = true;
            }
        }
        if (any) {
            // Largest offset from the window's centre, so one figure near an edge is enough to
            // zoom out. In an 800 by 600 window, over 280 across or 170 up or down zooms out;
            // under 180 and 110 together zooms in.
            double o = fmax(fabs(min_x - w / 2), fabs(max_x - w / 2));
            double v = fmax(fabs(min_y - h / 2), fabs(max_y - h / 2));
            if (o > w * 280 / 800) {
                zoom_out_faster(o > w * 380 / 800, o > w * 450 / 800);
            } else if (v > h * 170 / 600) {
                zoom_out_faster(v > h * 250 / 600, v > h * 350 / 600);
            } else if (o < w * 180 / 800 && v < h * 110 / 600) {
                smart_speed -= 0.005f;
            } else {
                // Between the two zones the speed dies away, 0.05 to 0.03 to 0.018, so the zoom
                // doesn't flip back and forth at a single threshold.
                smart_speed *= 0.6f;
            }
            if (smart_speed < -0.1f)
                smart_speed = -0.1f;
            smart_distance += smart_speed;
            if (smart_distance < 0.1f) {
                smart_distance = 0.1f;
                smart_speed = 0.0f;
            }
        }
    }
    // Comes after the zoom step so that it overrides it, and works without a renderer. The
    // division is on integers: 100 gives 5.0, 101 gives 6.5 and 500 gives 8.5.
    if (resetsmartcam) {
        resetsmartcam = false;
        int e = abs(get_gamerules()->engagedistance);
        smart_distance = e < 101 ? 5.0f : (float)(e / 200) + 6.5f;
        smart_speed = 0.0f;
    }
    dsSetCameraHyp(smart_distance);
}

// The swing round to a side view at the start of a match.
static void opening_swing(const player_t *focus, float d)
{
    if (target_angle == 0.0) {
        target_angle = prev_angle;
        double c[3];
        if (body_position(focus, BODY_CHEST, c)) {
            double ex = lookfrom[0] - c[0], ey = lookfrom[1] - c[1];
            double lx = prev_lookat[0] - c[0], ly = prev_lookat[1] - c[1];
            double a2 = ex * ex + ey * ey, b2 = lx * lx + ly * ly;
            // Law of cosines on the ground plane, for the angle at the chest between the eye and
            // the look-at point. A side of length zero would divide by zero, and acos has no
            // result outside -1 to 1; in both cases the target stays at prev_angle and the swing
            // ends at once.
            if (a2 != 0.0 && b2 != 0.0) {
                double gx = lookfrom[0] - prev_lookat[0], gy = lookfrom[1] - prev_lookat[1];
                double c2 = gx * gx + gy * gy;
                double cosine = (a2 + b2 - c2) / (2.0 * sqrt(a2) * sqrt(b2));
                if (cosine >= -1.0 && cosine <= 1.0) {
                    // An angle of 60 gives -30, or 30 when the current yaw is negative.
                    target_angle = acos(cosine) * RAD2DEG - 90.0;
                    if (prev_angle < 0.0)
                        target_angle = -target_angle;
                }
            }
        }
    }
    // d is the share of the gap that remains: at 0.97 a gap of 30 degrees shrinks to 29.1. At 0
    // the yaw jumps to the target.
    double yaw = target_angle - d * (target_angle - prev_angle);
    dsSetCameraAngle((float)yaw);
    if (fabs(target_angle - prev_angle) < 0.1)
        init_camera_angle = false;
    prev_angle = yaw;
}

static void director(const worldstate_t *ws, const player_t *focus, int part, float d)
{
    double t[3];
    director_target(ws, focus, part, t);
    // With focus setting 3 prev_lookat isn't updated, so the view stays on the last point framed.
    if (options[OPT_FOCUSCAM].value != 3) {
        if (d != 0.0f)
            for (int i = 0; i < 3; i++)
                t[i] = t[i] - (t[i] - prev_lookat[i]) * d;
        for (int i = 0; i < 3; i++)
            prev_lookat[i] = t[i];
    }
    double look[3] = {prev_lookat[0], prev_lookat[1], prev_lookat[2] - 0.5};

    if (options[OPT_SMARTCAM].value && get_gamestate()->replay_mode != 0)
        smart_zoom(ws);

    // Works out as the framed point's own height, but never below 1.1.
    camera_height = (float)fmax(1.1, look[2] + 0.5);
    dsSetLookAt(look);

    if (focus && init_camera_angle)
        opening_swing(focus, d);
    dsUpdateCamera();
}

// Looks out of the head of figure 0 or 1.
static void head_view(int figure)
{
    const player_t *p = get_player(figure);
    if (!p || !p->body_ids[BODY_HEAD])
        return;
    dBodyID head = p->body_ids[BODY_HEAD];
    const dReal *pos = dBodyGetPosition(head);
    dVector3 ahead;
    // A point 100 units along the head's negative y axis serves as the look-at point.
    dBodyGetRelPointPos(head, 0, -100, 0, ahead);
    const dReal *r = dBodyGetRotation(head);
    double a;
    // ODE stores rotations as rows of four. The roll normally comes from r[9] and r[10], but both
    // approach zero when the head's x axis is vertical, so other elements are used there.
    if (sqrt(r[0] * r[0] + r[4] * r[4]) < 1e-6)
        a = atan2(-r[6], r[5]) * RAD2DEG;
    else
        a = atan2(r[9], r[10]) * RAD2DEG;
    camera_look_down = (a > 90.0 && a < 180.0) || (a > -180.0 && a < -90.0);
    double look[3] = {ahead[0], ahead[1], ahead[2]};
    float eye[3] = {(float)pos[0], (float)pos[1], (float)pos[2]};
    dsSetLookAt(look);
    dsSetLookFrom(eye);
    dsResetCamera();
}

void set_camera(worldstate_t *ws, float smooth)
{
    float d = options[OPT_SMOOTHCAM].value ? smooth : 0.0f;
    const gamestate_t *gs = get_gamestate();
    const player_t *focus = nullptr;
    if (options[OPT_FOCUSCAM].value != 3 && !(gs->game_type == 1 && gs->own_player == -1))
        focus = get_player(gs->selected_player);
    int part = gs->hover_target;

    // Must precede the callback and the cache, since either may move the eye;
    // prev_lookfrom_to_default_camera needs the old position.
    for (int i = 0; i < 3; i++)
        prev_lookfrom[i] = lookfrom[i];

    DIRodAvoruvo *lua = get_lua_wrapper();
    if (lua && lua->camera_callback())
        return;

    if (camera_cache_mode == 3) {
        float target[3], eye[3];
        // A non-zero result leaves the view as it was.
        if (get_camera_cache(ws->match_frame, target, eye) == 0) {
            dsSetLookAt(target);
            dsSetLookFrom(eye);
        }
        return;
    }

    camera_look_down = false;
    switch (camera_mode) {
    case 0:
    case 7:
        director(ws, focus, part, d);
        break;
    case 1:
    case 2:
        head_view(camera_mode - 1);
        break;
    case 3:
        dsUpdateCameraF();
        dsResetCamera();
        break;
    case 4:
    case 5:
        dsUpdateCameraFO();
        dsResetCamera();
        break;
    case 6:
        dsUpdateCameraTS();
        dsResetCamera();
        break;
    default:
        break;
    }
}

void init_camera(worldstate_t *ws, int angle)
{
    resetsmartcam = true;
    if (options[OPT_SMOOTHCAM].value)
        init_camera_angle = initrotatecam;
    int e = get_gamerules()->engagedistance;
    // 500 gives 7.0; outside 401 to 690 the distance is 4.5.
    float distance = (e >= 401 && e <= 690) ? (float)(e * 0.014) : 4.5f;
    dsSetCamera(angle, 1.0f, distance);
    // The last match's finished swing must not end this one before it starts.
    prev_angle = angle;
    target_angle = 0.0;
    // A smooth value of 0 puts the look-at point straight on its target, with no drift from the
    // last match's view. This call may already run a swing step, so both angles are set again
    // afterwards.
    set_camera(ws, 0.0f);
    prev_angle = angle;
    target_angle = 0.0;
}

void prev_lookfrom_to_default_camera()
{
    double dx = prev_lookfrom[0] - lookat[0];
    double dy = prev_lookfrom[1] - lookat[1];
    double yaw = atan2(dy, dx) * RAD2DEG;
    if (yaw < 0.0)
        yaw += 360.0;
    camera_angle[0] = (float)yaw;
    // Ground distance from the eye to the look-at point: dx 3 and dy 4 give a yaw of about 53.13
    // and 4 / 0.8 = 5. With dy at 0 the sine can't be used, so the cosine takes over.
    double distance = dy != 0.0 ? dy / sin(yaw * DEG2RAD) : dx / cos(yaw * DEG2RAD);
    camera_hyp = (float)distance;
    camera_height = prev_lookfrom[2] - camera_height_offset;
    dsSetCameraHypSmooth((float)distance);
}

void reset_camera_from_cache()
{
    if (camera_cache_mode != 3)
        return;
    // Must be cleared first, or set_camera would return from its cache branch. That call also
    // saves the last recorded eye, from which the orbit is then rebuilt.
    camera_cache_mode = 0;
    set_camera(get_worldstate(), 0.97f);
    prev_lookfrom_to_default_camera();
}

void enable_camera_angle()
{
    // Read by init_camera only, so it takes effect at the next match start and not on a swing
    // under way.
    initrotatecam = true;
}

void disable_camera_angle()
{
    initrotatecam = false;
}

int get_camera_mode()
{
    return camera_mode;
}
