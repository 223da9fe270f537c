// Picking and dragging in the world editor's 3D view: the left button
// picks the nearest body part, joint, object or object joint under the
// cursor and opens the page that edits it; moving with the button held
// moves it 0.01 world units a pixel; a double click on empty space adds a
// box there.
#include <cmath>
#include <cstring>

#include <SDL2/SDL.h>
#include <guichan/mouseinput.hpp>

#include "camera.h"
#include "drawstuff.h"
#include "environment.h"
#include "events.h"
#include "gui/explorer.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "kv_math.h"
#include "world.h"

namespace
{
// A null geom gives -1, which the callers' d > 0 test drops as a miss, so they need no null check
// of their own.
double distance_to(dGeomID ray, dGeomID geom, const double *from)
{
    if (!geom)
        return -1;
    return get_ray_distance(ray, geom, from[0], from[1], from[2]);
}

float tri(float t)
{
    // A triangle wave over 0 to 360 degrees that stands in for a negated cosine: 0 gives -1, 90
    // gives 0, 180 gives 1, 270 gives 0 and 360 gives -1 again.
    return t <= 180 ? t / 90 - 1 : (t - 180) / -90 + 1;
}

// A dragged position (an object's doubles or a joint's floats) moved by the
// mouse offset turned into the camera's ground directions.
template <class T> void move_by(T *p, float s, float c, float dx, float dv, float dz)
{
    p[0] -= s * dx - dv;
    p[1] -= c * dx - dv;
    p[2] -= dz;
}
} // namespace

// The event comes from one of the editor's own fields (never a pick).
bool ModMaker::fromEditorField(gcn::Widget *src)
{
    return src && src != viewField && dynamic_cast<gcn::TextField *>(src) != nullptr;
}

// Sets the visible tab area and page together, so the two stay in step.
void ModMaker::showArea(int area)
{
    for (int i = 0; i < 3; i++)
        tabbedAreas[i]->setVisible(i == area);
    page = area;
}

// Returns true when something editable was hit and a drag may follow. One pass over the fighters
// settles which fighter is meant, a second settles which of its parts, and then objects and object
// joints compete with that part on distance. The selection is written to the game state as well as
// to the picked fields.
bool ModMaker::pickRay(const double *P, const double *Q, int x, int y)
{
    gamestate_t *gs = get_gamestate();
    selectionChanged = false;
    dGeomID ray = get_ray();
    double dir[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    const double len = sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // The negated test also catches a NaN length; a zero length would turn the division below into
    // NaN directions.
    if (!ray || !(len > 0) || !std::isfinite(len))
        return false;
    for (double &d : dir)
        d /= len;
    dGeomRaySet(ray, P[0], P[1], P[2], dir[0], dir[1], dir[2]);
    // Only things within 100 units of P can be hit.
    dGeomRaySetLength(ray, 100);

    // The fighter nearest along the ray; after the first hit only joints
    // and hands are tried.
    pickedPlayer = 0;
    const int n = get_num_fighters();
    if (n > 0) {
        double best = 100000;
        bool hit = false;
        for (int p = 0; p < n; p++) {
            player_t *pl = get_player(p);
            if (!pl)
                continue;
            for (int j = 0; j < NUM_JOINTS; j++) {
                const double d = distance_to(ray, pl->joint_geoms[j], P);
                if (d > 0 && d < best) {
                    pickedPlayer = p;
                    best = d;
                    hit = true;
                }
            }
            for (int b = 0; b < NUM_BODIES; b++) {
                if (hit && b != 11 && b != 12)
                    continue;
                const double d = distance_to(ray, pl->body_geoms[b], P);
                if (d > 0 && d < best) {
                    pickedPlayer = p;
                    best = d;
                    hit = true;
                }
            }
        }
    }
    gs->selected_player = pickedPlayer;
    const int chosen = pickedPlayer;
    // Cleared again because the first pass only names a candidate, which is 0 even when it hit
    // nothing. It is set back once a part of that fighter is really hit.
    pickedPlayer = -1;
    // Starts afresh, since the second pass measures the same geoms again and the strict d < best
    // would reject the very part that won the first pass.
    double best = 1000000;
    if (player_t *pl = get_player(chosen)) {
        // The nearest joint or body part of the chosen player; the other
        // selections are cleared.
        auto consider = [&](dGeomID geom, int *chosen_one, int *other, int index) {
            // Each hit clears the other kind of selection, so after both loops at most one of
            // joint and body comes from this pick. At equal distances the joint wins, because
            // joints are tried first.
            const double d = distance_to(ray, geom, P);
            if (d > 0 && d < best) {
                *chosen_one = index;
                *other = gs->selected_object = gs->selected_env_joint = -1;
                pickedPlayer = chosen;
                best = d;
            }
        };
        for (int j = 0; j < NUM_JOINTS; j++)
            consider(pl->joint_geoms[j], &gs->selected_joint, &gs->selected_body, j);
        for (int b = 0; b < NUM_BODIES; b++)
            consider(pl->body_geoms[b], &gs->selected_body, &gs->selected_joint, b);
    }
    world_t *w = get_kv_world();
    pickedObject = -1;
    pickedObjectJoint = -1;
    // A nearer object or object joint takes the pick from everything else.
    auto consider_env = [&](dGeomID geom, int object, int joint) {
        // Shares best with the fighter's parts, so an object has to be strictly nearer than the
        // part already found. Both picked fields are written on each hit, which lets a nearer
        // joint undo an object picked before it.
        const double d = distance_to(ray, geom, P);
        if (d > 0 && d < best) {
            gs->selected_player = gs->selected_joint = gs->selected_body = -1;
            gs->selected_object = pickedObject = object;
            gs->selected_env_joint = pickedObjectJoint = joint;
            pickedPlayer = -1;
            best = d;
        }
    };
    for (int i = 0; i < MAX_ENV_OBJECTS; i++)
        if (w->env_objects[i].defined && envObj[i])
            consider_env(envObj[i]->geom, i, -1);
    for (int i = 0; i < MAX_ENV_JOINTS; i++)
        if (w->env_joints[i].defined && envJointObj[i])
            consider_env(envJointObj[i]->geom, -1, i);
    // Every distance test has to come before this, as the ray has no reach afterwards.
    dGeomRaySetLength(ray, 0);

    const int body = gs->selected_body, joint = gs->selected_joint;
    if (pickedPlayer >= 0 && pickedPlayer < 2 && body >= 0 && body < NUM_BODIES) {
        bodyRadios[pickedPlayer]->setSelected(true);
        showArea(1);
        // A press on a part other than the current one only selects it: dragBy and mouseDragged do
        // nothing while selectionChanged is set, so moving it takes another press. The comparison
        // is made before the page is loaded with the new part.
        selectionChanged = body != currentBody;
        if (selectedTab(1) != 0 && selectedTab(1) != 1)
            tabbedAreas[1]->setSelectedTab(0u);
        getBodyValues(body);
        getJointValues(currentJoint);
    } else if (pickedPlayer >= 0 && pickedPlayer < 2 && joint >= 0 && joint < NUM_JOINTS) {
        bodyRadios[pickedPlayer]->setSelected(true);
        showArea(1);
        selectionChanged = joint != currentJoint;
        tabbedAreas[1]->setSelectedTab(2u);
        getJointValues(joint);
        getBodyValues(currentBody);
    } else if (pickedObject >= 0) {
        selectionChanged = pickedObject != currentObject;
        if (selectedTab(0) != 0 && selectedTab(0) != 3)
            tabbedAreas[0]->setSelectedTab(0u);
        showArea(0);
        getObjectValues(pickedObject);
    } else if (pickedObjectJoint >= 0) {
        selectionChanged = pickedObjectJoint != currentObjectJoint;
        showArea(0);
        tabbedAreas[0]->setSelectedTab(1u);
        getJointObjectValues(pickedObjectJoint);
    } else {
        // A fighter beyond the two the pages edit picks nothing.
        pickedPlayer = -1;
        // Empty space: a second click soon after the first adds a box.
        if (SDL_GetTicks() - lastReleaseTicks >= 301) {
            clickCount = 0;
            return false;
        }
        // A late press sets the count to 0 and its release makes it 1, so a press within 300 ms of
        // that release passes here. Adding the box sets -1, which the next release turns into 0,
        // so a third quick click adds nothing.
        if (clickCount != 1)
            return false;
        // dir has length 1, so the box lands 3 units from P along the ray.
        addObjectAt(P[0] + 3 * dir[0], P[1] + 3 * dir[1], P[2] + 3 * dir[2]);
        clickCount = -1;
        return false;
    }
    // mouseDragged measures its offsets from this point and puts the cursor back on it.
    pressX = x;
    pressY = y;
    mod_state = 2;
    clickCount = 0;
    return true;
}

void ModMaker::addObjectAt(double x, double y, double z)
{
    world_t *w = get_kv_world();
    // Takes the first free slot; when all are in use nothing is added.
    int i = 0;
    while (i < MAX_ENV_OBJECTS && w->env_objects[i].defined)
        i++;
    if (i == MAX_ENV_OBJECTS) {
        clickCount = -1;
        return;
    }
    envObj_data_t &o = w->env_objects[i];
    o.defined = 1;
    o.pos[0] = x;
    o.pos[1] = y;
    o.pos[2] = z;
    // Sets flag to 0, so the static bit has to be added after this call.
    mmtext::default_object_look(o);
    // Objects past the first 17 never move.
    if (i > MM_LAST_DYNAMIC_OBJECT)
        o.flag |= ENV_FLAG_STATIC;
    currentObject = i;
    refreshWorld();
    getObjectValues(i);
}

void ModMaker::dragBy(int mx, int my)
{
    if (selectionChanged)
        return;
    float a = camera_angle[0];
    const float c = tri(a);
    // The second factor is the same wave a quarter turn on, wrapped to stay within its range: a =
    // 300 gives b = 30, not 390.
    float b = a + 90;
    if (b > 360)
        b -= 360;
    const float s = tri(b);
    const float hx = lookfrom[0] - lookat[0], hy = lookfrom[1] - lookat[1],
                hz = lookfrom[2] - lookat[2];
    const float horiz = sqrtf(hx * hx + hy * hy), dist = sqrtf(hx * hx + hy * hy + hz * hz);
    // Rounding can push the ratio just above 1, where acosf would give NaN, hence the cap. A
    // camera sitting on its target counts as level.
    const float pitch = dist > 0 ? acosf(fminf(1.0f, horiz / dist)) : 0;
    // e runs from 0 for a level view to 1 for a vertical one and shares the vertical mouse offset
    // between height and ground. At 45 degrees e is 0.5, so 20 pixels give dz = 0.1 and dv = 0.1.
    const float e = 2 * pitch / (float)M_PI;
    float dx = mx * 0.01f;
    const float dz = (1 - e) * my * 0.01f;
    float dv = e * my * 0.01f;
    if (a > 90 && a < 270)
        dv = -dv;
    world_t *w = get_kv_world();
    // The picked field tells which kind is being dragged, while the current index tells which
    // entry of the world moves.
    if (pickedObject >= 0 && currentObject >= 0 && currentObject < MAX_ENV_OBJECTS) {
        move_by(w->env_objects[currentObject].pos, s, c, dx, dv, dz);
        refreshWorldFast();
        getObjectValues(currentObject);
    } else if (pickedObjectJoint >= 0 && currentObjectJoint >= 0 &&
               currentObjectJoint < MAX_ENV_JOINTS) {
        move_by(w->env_joints[currentObjectJoint].pos, s, c, dx, dv, dz);
        refreshWorldFast();
        getJointObjectValues(currentObjectJoint);
    } else if (pickedPlayer >= 0 && pickedPlayer < 2) {
        // The second fighter's ground offsets are negated; dz keeps its sign.
        if (pickedPlayer == 1) {
            dx = -dx;
            dv = -dv;
        }
        if (tabbedAreas[2]->isVisible())
            return;
        // The open tab decides what moves: 0 the body part, 2 the joint. On tab 1 the pointer
        // stays null and the drag does nothing.
        float *p = nullptr;
        if (selectedTab(1) == 0 && currentBody >= 0 && currentBody < NUM_BODIES)
            p = w->body_tables[pickedPlayer][currentBody].pos;
        else if (selectedTab(1) == 2 && currentJoint >= 0 && currentJoint < NUM_JOINTS)
            p = w->joint_tables[pickedPlayer][currentJoint].pos;
        if (!p)
            return;
        move_by(p, s, c, dx, dv, dz);
        refreshWorldFast();
        if (selectedTab(1) == 0)
            getBodyValues(currentBody);
        else
            getJointValues(currentJoint);
    }
}

void ModMaker::mousePressed(gcn::MouseEvent &event)
{
    if (explorer->isVisible())
        return;
    selectionChanged = false;
    if (event.getButton() != gcn::MouseInput::LEFT || fromEditorField(event.getSource()) ||
        tabbedAreas[2]->isVisible() || event.getSource() != viewField) {
        clickCount = -1;
        return;
    }
    double P[3], Q[3];
    dsWorldCoords((float)event.getX(), (float)event.getY(), P, Q);
    pickRay(P, Q, event.getX(), event.getY());
}

void ModMaker::mouseDragged(gcn::MouseEvent &event)
{
    if (explorer->isVisible() || event.getButton() != gcn::MouseInput::LEFT ||
        event.getSource() != viewField)
        return;
    SDL_ShowCursor(SDL_DISABLE);
    if (selectionChanged)
        return;
    if (pickedObject < 0 && pickedObjectJoint < 0 && pickedPlayer < 0)
        return;
    // As the cursor is put back after each step, the offset is the movement since the last event,
    // not the total since the press. The event caused by putting it back has offset zero and moves
    // nothing.
    dragBy(event.getX() - pressX, event.getY() - pressY);
    dsSetMouseCursorPos(pressX, pressY);
}

void ModMaker::mouseReleased(gcn::MouseEvent &event)
{
    if (explorer->isVisible())
        return;
    // Comes before the button and source checks, so a drag that ends over another widget still
    // gets its cursor back.
    SDL_ShowCursor(SDL_ENABLE);
    if (event.getButton() != gcn::MouseInput::LEFT || tabbedAreas[2]->isVisible() ||
        fromEditorField(event.getSource())) {
        clickCount = -1;
        return;
    }
    if (event.getSource() != viewField)
        return;
    selectionChanged = false;
    // pickRay times a double click from this release, not from the press before it.
    lastReleaseTicks = SDL_GetTicks();
    clickCount++;
    mod_state = 0;
}
