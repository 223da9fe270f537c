/*
 * Draws shapes and loaded models with fixed-function OpenGL, from display lists or, when bump
 * mapping is on, from bump-mapped geometry. Loading compiles a model into a list slot and can fill
 * a bump-mapped copy beside it; drawing sets the pose and colour state, then replays one of the
 * two. For the basic shapes and indexed models, type 1 means a flattened shadow, type 2 a textured
 * surface, and other values a plain one. The methods share drawing_color, bumpy_enabled and the GL
 * state, so they put back what they change for the next call, such as blending and lighting.
 * Loading, drawing and destruction need a current GL context.
 */
#include <GL/glew.h>
#include <GL/glu.h>

#include <vector>

#include <cstdio>

#include "RenderBasic.h"

#include "blood.h"
#include "camera.h"
#include "kv_bumpy.h"
#include "obj_export.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"
#include "TinyOBJ.h"

// Makes no GL calls. List name 0 and a null copy mark an empty slot, which delete_list, compile
// and fill_bumpy_copy test before they delete or create anything, so the slots must hold these
// values before the first load.
RenderBasic::RenderBasic()
{
    bumpy_enabled = false;
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    for (int i = 0; i < 128; i++) {
        envobj_bumpy[i] = luaobj_bumpy[i] = nullptr;
        envobj_model_list[i] = luaobj_model_list[i] = 0;
    }
    for (int p = 0; p < 4; p++) {
        for (int i = 0; i < 23; i++) {
            body_obj_bumpy[p][i] = nullptr;
            body_obj_list[p][i] = 0;
        }
        for (int i = 0; i < 20; i++) {
            joint_obj_bumpy[p][i] = nullptr;
            joint_obj_list[p][i] = 0;
        }
        for (int i = 0; i < 4; i++) {
            floor_obj_bumpy[p][i] = nullptr;
            floor_obj_list[p][i] = 0;
        }
        belt_obj_bumpy[p] = flag_obj_bumpy[p] = usergroup_obj_bumpy[p] = nullptr;
        belt_obj_list[p] = flag_obj_list[p] = usergroup_obj_list[p] = 0;
        orb_model_list[p] = 0;
    }
    world_model_bumpy = nullptr;
    world_model_list = 0;
    // The value equals the nearest step of NearDepthCorrection, so the two compare equal until the
    // view moves away. The projection matrix itself is set when SetFov runs.
    near_plane = 0.1f;
    fov = 50.0f;
}

// glGenLists does not hand out 0 as a list name, so 0 can stand for no list. Taking the slot by
// reference and zeroing it makes a second call on the same slot do nothing.
static void delete_list(unsigned int &list)
{
    if (list)
        glDeleteLists(list, 1);
    list = 0;
}

// The lists belong to the GL context, so it must still be current while this runs. They are
// released before DeleteRender is called.
RenderBasic::~RenderBasic()
{
    for (int p = 0; p < 4; p++) {
        for (unsigned int &l : body_obj_list[p])
            delete_list(l);
        for (unsigned int &l : floor_obj_list[p])
            delete_list(l);
        for (unsigned int &l : joint_obj_list[p])
            delete_list(l);
        delete_list(belt_obj_list[p]);
        delete_list(flag_obj_list[p]);
        delete_list(usergroup_obj_list[p]);
        delete_list(orb_model_list[p]);
    }
    for (int i = 0; i < 128; i++) {
        delete_list(envobj_model_list[i]);
        delete_list(luaobj_model_list[i]);
    }
    delete_list(world_model_list);
    DeleteRender();
}

// Rebuilds the projection from the stored near plane, which is why NearDepthCorrection calls it
// with an unchanged angle. The casts give a fractional aspect ratio, for example 1280 by 720 gives
// about 1.78. The matrix mode must end on GL_MODELVIEW, because the drawing methods push, scale
// and pop the current matrix.
void RenderBasic::SetFov(float new_fov)
{
    fov = new_fov;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fov, (float)options[OPT_WIDTH].value / (float)options[OPT_HEIGHT].value,
                   near_plane, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}

// Succeeds even when bump mapping is unavailable, since drawing then falls back to the display
// lists. It must run before models are loaded with bump mapping, because GenerateBumpyMaps empties
// the slots of their copies.
bool RenderBasic::Start()
{
    GenerateBumpyMaps();
    return true;
}

void RenderBasic::Stop()
{
    DestroyBumpyMaps();
}

// Pointers are overwritten here, not deleted. If an earlier start made shapes or copies,
// DestroyBumpyMaps must have run first, or their memory is lost.
void RenderBasic::GenerateBumpyMaps()
{
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    // One failing condition is enough to switch bump mapping off. The tests run left to right, so
    // with OPT_GLEEINIT at 0 BumpmappingSupported is not called.
    if (options[OPT_GLEEINIT].value == 0 || !BUMPY_GEOM::BumpmappingSupported() ||
        options[OPT_BUMPMAPPING].value == 0 || options[OPT_BODYTEXTURES].value == 0) {
        bumpy_enabled = false;
        // Each start says why it draws without bump maps, also when the
        // options merely switched them off.
        fprintf(stderr, "Extensions for bump mapping unsupported\n");
        // Clearing the option makes the rest of the program see bump mapping as off. It also means
        // that a later start stays off until something sets the option again, even if another
        // condition caused this failure.
        options[OPT_BUMPMAPPING].value = 0;
        return;
    }
    bumpy_enabled = true;
    BUMPY_GEOM::CreateNormalisationCubeMapTexture();
    bumpy_sphere = new BUMPY_SPHERE();
    bumpy_box = new BUMPY_BOX();
    bumpy_capped_cylinder = new BUMPY_CAPPED_CYLINDER();
    for (int i = 0; i < 128; i++)
        envobj_bumpy[i] = luaobj_bumpy[i] = nullptr;
    for (int p = 0; p < 4; p++) {
        for (BUMPY_OBJ *&b : body_obj_bumpy[p])
            b = nullptr;
        for (BUMPY_OBJ *&b : floor_obj_bumpy[p])
            b = nullptr;
        for (BUMPY_OBJ *&b : joint_obj_bumpy[p])
            b = nullptr;
        belt_obj_bumpy[p] = flag_obj_bumpy[p] = usergroup_obj_bumpy[p] = nullptr;
    }
    world_model_bumpy = nullptr;
}

// Deleting null does nothing, so empty slots need no test. The null left behind makes
// fill_bumpy_copy create a new object on the next bump-mapped load.
static void delete_bumpy(BUMPY_OBJ *&b)
{
    delete b;
    b = nullptr;
}

// Frees the shared shapes and the copies in the slots, but leaves the display lists alone. The
// loaded models can therefore still be drawn without bump maps after this.
void RenderBasic::DestroyBumpyMaps()
{
    BUMPY_GEOM::DestroyCubeMapTexture();
    delete bumpy_sphere;
    delete bumpy_box;
    delete bumpy_capped_cylinder;
    bumpy_sphere = nullptr;
    bumpy_box = nullptr;
    bumpy_capped_cylinder = nullptr;
    for (int i = 0; i < 128; i++)
        delete_bumpy(envobj_bumpy[i]);
    for (int i = 0; i < 128; i++)
        delete_bumpy(luaobj_bumpy[i]);
    for (int p = 0; p < 4; p++) {
        for (BUMPY_OBJ *&b : body_obj_bumpy[p])
            delete_bumpy(b);
        for (BUMPY_OBJ *&b : floor_obj_bumpy[p])
            delete_bumpy(b);
        delete_bumpy(belt_obj_bumpy[p]);
        delete_bumpy(flag_obj_bumpy[p]);
        delete_bumpy(usergroup_obj_bumpy[p]);
        for (BUMPY_OBJ *&b : joint_obj_bumpy[p])
            delete_bumpy(b);
    }
    delete_bumpy(world_model_bumpy);
}

void RenderBasic::BeginAll()
{
    worldstate_t *ws = get_worldstate();
    // Wireframe covers the environment boxes and draw_textures. Filling is restored before the
    // ground and the dojo, which would otherwise be drawn as lines too.
    if (wireframe_player)
        glPolygonMode(GL_FRONT, GL_LINE);
    draw_env_aabb(ws);
    draw_textures();
    glPolygonMode(GL_FRONT, GL_FILL);
    // A display without a row is treated like one whose row has no world: the ground texture is
    // skipped, while the dojo and the impact marks are still drawn.
    const display_t *row = display_row(get_game_display());
    if (row && row->world)
        draw_ground_texture();
    draw_dojo(&game_rules);
    draw_ground_impact(ws);
}

void RenderBasic::EndAll()
{
    if (options[OPT_BLOOD].value != 0)
        draw_blood();
    // The near plane moves after the blood has been drawn, so a new projection first applies to
    // what is drawn next and does not split this drawing between two depth ranges.
    NearDepthCorrection();
}

// Depth precision improves as the near plane moves out, so the plane is pushed away as far as the
// nearest body allows. The tests go from far to near and are strict: a distance of 60 gives plane
// 2, exactly 40 gives 1, and exactly 1.7 gives 0.1. Each plane stays closer than the distances
// that select it, down to 1.7, so the nearest body is not cut off.
void RenderBasic::NearDepthCorrection()
{
    float d = dsGetNearestBodyDistToCamera();
    float plane;
    if (d > 150.0f)
        plane = 5.0f;
    else if (d > 100.0f)
        plane = 4.0f;
    else if (d > 75.0f)
        plane = 3.0f;
    else if (d > 40.0f)
        plane = 2.0f;
    else if (d > 1.7f)
        plane = 1.0f;
    else
        plane = 0.1f;
    // Exact float comparison works here because both sides come from the same few constants. The
    // projection is rebuilt when the step changes, not on each call.
    if (plane != near_plane) {
        near_plane = plane;
        SetFov(fov);
    }
}

void RenderBasic::InitSky()
{
    int display = get_game_display();
    if (display == 0 || display == 16 || display == 18)
        colorset_nomenus();
    else
        colorset_menus();
}

// ---- primitives ----


// ---- OBJ export of the primitives ----

namespace
{

// A triangle list, one vertex per corner, 8 floats a vertex.
struct ObjMesh {
    std::vector<float> vertices;
    std::vector<unsigned> indices;

    void corner(const BUMPY_VERTEX &v)
    {
        // The index is taken before the floats are appended, so it names the vertex about to be
        // added: with 16 floats stored it is 2. Corners are not shared, so the indices simply
        // count up from 0.
        indices.push_back((unsigned)(vertices.size() / 8));
        vertices.insert(vertices.end(), {v.x, v.y, v.z, v.normal[0], v.normal[1], v.normal[2], v.s, v.t});
    }
    // One triangle when keep says so of its three corners.
    template <typename Keep>
    void triangle(const BUMPY_VERTEX &a, const BUMPY_VERTEX &b, const BUMPY_VERTEX &c, Keep keep)
    {
        // A triangle is dropped as a whole when one corner fails. Shapes are therefore cut along
        // existing mesh edges and no new vertices are made on the cutting plane.
        if (!keep(a) || !keep(b) || !keep(c))
            return;
        corner(a);
        corner(b);
        corner(c);
    }
    // Quad strips of n vertices each from g's vertices.
    template <typename Keep> void strips(const BUMPY_GEOM &g, int n, Keep keep)
    {
        // A tail shorter than n vertices is ignored. Within a strip, vertices k and k + 1 form one
        // rung and k + 2 and k + 3 the next, so n = 42 gives 20 quads and 40 triangles. Stepping
        // by n starts a new strip, and no quad joins the end of one to the start of the next.
        for (int first = 0; first + n <= g.vertex_count; first += n) {
            const BUMPY_VERTEX *v = g.vertices + first;
            for (int k = 0; k + 3 < n; k += 2) {
                // Both triangles share the diagonal from k to k + 3 and run in the same direction
                // around the quad. Changing the order of one would turn its face the other way.
                triangle(v[k], v[k + 1], v[k + 3], keep);
                triangle(v[k], v[k + 3], v[k + 2], keep);
            }
        }
    }
    void write(const char *path) const
    {
        export_mesh_obj(vertices.data(), (int)(vertices.size() / 8), indices.data(),
                        (int)indices.size(), path);
    }
};

} // namespace

// The unit box, the unit sphere, its four half kinds and a capsule of
// radius 0.5 and length 1, as the bump-mapped shapes build them, in the
// working folder.
void RenderBasic::PrimitiveObjDump()
{
    auto all = [](const BUMPY_VERTEX &) { return true; };
    ObjMesh cube;
    BUMPY_BOX box;
    const float unit[3] = {1, 1, 1};
    box.SetSides(unit);
    for (int f = 0; f < 6; f++) {
        // The box holds four vertices a face, in order around the face, so face 5 starts at vertex
        // 20. The quad is split along the diagonal from vertex 0 to vertex 2.
        const BUMPY_VERTEX *v = box.vertices + 4 * f;
        cube.triangle(v[0], v[1], v[2], all);
        cube.triangle(v[0], v[2], v[3], all);
    }
    cube.write("cube.obj");

    BUMPY_SPHERE sphere;
    ObjMesh globe;
    globe.strips(sphere, 42, all);
    globe.write("sphere.obj");
    for (int kind = 0; kind < 4; kind++) {
        const double *p = joint_param[kind].plane;
        ObjMesh half;
        half.strips(sphere, 42, [p](const BUMPY_VERTEX &v) {
            // Keeps the side of the plane that glClipPlane keeps in SphereHalf, using the same
            // table. The small negative limit lets in vertices that lie on the plane but come out
            // just below zero by rounding; without it a whole ring of triangles could vanish. The
            // disk that closes the cut is not part of the file.
            return p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3] >= -1e-4;
        });
        char name[32];
        // File names count from 1, so kind 0 becomes halfsphere1.obj.
        snprintf(name, sizeof name, "halfsphere%i.obj", kind + 1);
        half.write(name);
    }

    BUMPY_CAPPED_CYLINDER capsule;
    const float size[3] = {0.5f, 0.5f, 1.0f};
    capsule.SetSize(size);
    ObjMesh cap;
    cap.strips(capsule, 26, all);
    cap.write("capsule.obj");
}

// Accepts null, so callers can pass an optional texture directly. A texture's id is used after
// this test has passed; otherwise the callers bind name 0 or skip texturing.
static bool loaded(const Texture2 *t)
{
    return t && t->isLoaded();
}

// The state of the textured type after the transform: blending only for a
// translucent colour, and the alpha test at half the drawing alpha.
static void begin_textured()
{
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    if (drawing_color[3] < 1.0f)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    // The limit follows the colour so that a fading shape does not disappear at once. With texture
    // and colour alpha multiplied, a colour alpha of 0.6 gives a limit of 0.3, which still cuts
    // the texels whose own alpha is 0.5 or less, just as at full opacity.
    glAlphaFunc(GL_GREATER, drawing_color[3] * 0.5f);
}

static void bind_colour_texture(const Texture2 *texture)
{
    glEnable(GL_TEXTURE_2D);
    // Binding name 0 when there is no loaded texture keeps the texture of the previously drawn
    // shape from showing on this one.
    glBindTexture(GL_TEXTURE_2D, loaded(texture) ? texture->id : 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Blending goes back on even if begin_textured or Box turned it off for an opaque colour, because
// the untextured paths do not enable it themselves.
static void end_textured()
{
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
}

// A shape's shadow: the shape drawn at its pose through the shadow
// projection, in the shadow state, which is left again afterwards.
template <typename Shape>
static void draw_shadow(RenderBasic *r, const float *pos, const float *R, Shape shape)
{
    r->setShadowDrawingMode();
    // The shadow projection goes on the matrix stack before the pose. GL applies the last matrix
    // first, so the shape is placed in the world and then flattened; the reverse order would
    // flatten it in its own axes.
    r->setShadowTransform();
    r->SetTransform(pos, R);
    shape();
    // Two pops, one for the matrix pushed by setShadowTransform and one for that of SetTransform.
    // The shape callback must leave the stack as deep as it found it.
    glPopMatrix();
    glPopMatrix();
    glEnable(GL_BLEND);
    glEnable(GL_LIGHTING);
}

// The length is that of the straight part, without the caps: length 2 and radius 0.5 put the cap
// centres at z = 1 and z = -1 and make the whole capsule 3 long. The three parts are scaled
// separately, because stretching the caps with the side would make them egg-shaped.
void RenderBasic::drawCappedCylinder(float length, float radius)
{
    const float half = length / 2;
    // The side is scaled unevenly: only a full normalisation keeps its
    // normals unit length (a rescale assumes one factor for all axes).
    glEnable(GL_NORMALIZE);
    glPushMatrix();
    glScalef(radius, radius, half);
    glCallList(display_lists[DL_CAPSULE_SIDE]);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, half);
    glScalef(radius, radius, radius);
    glCallList(display_lists[DL_CAPSULE_TOP]);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -half);
    glScalef(radius, radius, radius);
    glCallList(display_lists[DL_CAPSULE_BOTTOM]);
    glPopMatrix();
    glDisable(GL_NORMALIZE);
}

void RenderBasic::CappedCylinder(const float *pos, const float *, const float *, const float *R,
                                 float length, float radius, int type, Texture2 *texture,
                                 Texture2 *bumpmap, RENDEREFFECTS *)
{
    if (type == 1) {
        draw_shadow(this, pos, R, [&] { drawCappedCylinder(length, radius); });
        return;
    }
    setupDrawingMode();
    SetTransform(pos, R);
    if (type == 2) {
        begin_textured();
        if (bumpy_enabled && loaded(bumpmap)) {
            // The bump-mapped capsule is given the full length, whereas drawCappedCylinder halves
            // it for its lists.
            const float scale[3] = {radius, radius, length};
            bumpy_capped_cylinder->Render(pos, R, scale, bumpmap->id,
                                          loaded(texture) ? texture->id : 0);
        } else {
            bind_colour_texture(texture);
            drawCappedCylinder(length, radius);
        }
        end_textured();
    } else {
        glEnable(GL_DEPTH_TEST);
        glShadeModel(GL_SMOOTH);
        drawCappedCylinder(length, radius);
    }
    glShadeModel(GL_FLAT);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

// Corners are signs that draw_box_faces multiplies by the half sides, listed counter-clockwise as
// seen from outside so that culling keeps the outer faces. The four faces along x take strips of
// 0.8 by 0.25 in the texture, and the two x ends take squares of 0.2 in the column right of them.
// The second coordinate set is pulled in by 0.02 in u, which keeps texture filtering away from the
// neighbouring picture.
const RenderBasic::BoxFace RenderBasic::box_faces[6] = {
    {{0, 0, 1},
     {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
     {{0, 0}, {0.8f, 0}, {0.8f, 0.25f}, {0, 0.25f}},
     {{0.02f, 0.01f}, {0.78f, 0.01f}, {0.78f, 0.24f}, {0.02f, 0.24f}}},
    {{0, 0, -1},
     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
     {{0, 0.75f}, {0, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.75f}},
     {{0.02f, 0.74f}, {0.02f, 0.51f}, {0.78f, 0.51f}, {0.78f, 0.74f}}},
    {{0, 1, 0},
     {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
     {{0, 0.5f}, {0, 0.25f}, {0.8f, 0.25f}, {0.8f, 0.5f}},
     {{0.02f, 0.49f}, {0.02f, 0.26f}, {0.78f, 0.26f}, {0.78f, 0.49f}}},
    {{0, -1, 0},
     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
     {{0, 0.75f}, {0.8f, 0.75f}, {0.8f, 1}, {0, 1}},
     {{0.02f, 0.76f}, {0.78f, 0.76f}, {0.78f, 0.99f}, {0.02f, 0.99f}}},
    {{1, 0, 0},
     {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
     {{1, 0.2f}, {1, 0}, {0.8f, 0}, {0.8f, 0.2f}},
     {{0.98f, 0.2f}, {0.98f, 0}, {0.82f, 0}, {0.82f, 0.2f}}},
    {{-1, 0, 0},
     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
     {{0.8f, 0.4f}, {1, 0.4f}, {1, 0.2f}, {0.8f, 0.2f}},
     {{0.82f, 0.4f}, {0.98f, 0.4f}, {0.98f, 0.22f}, {0.82f, 0.22f}}},
};

static void draw_box_faces(const float *sides, bool gradient)
{
    // Sizes go into the vertices and not into the matrix, so the unit normals stay unit length and
    // GL_NORMALIZE is not needed. Sides 2, 1, 1 give half sides 1, 0.5, 0.5, and corner (1, -1, 1)
    // lands on (1, -0.5, 0.5).
    const float h[3] = {sides[0] / 2, sides[1] / 2, sides[2] / 2};
    glBegin(GL_QUADS);
    for (const auto &f : RenderBasic::box_faces) {
        glNormal3fv(f.normal);
        for (int k = 0; k < 4; k++) {
            glTexCoord2fv(gradient ? f.gradient_tex[k] : f.tex[k]);
            glVertex3f(f.corner[k][0] * h[0], f.corner[k][1] * h[1], f.corner[k][2] * h[2]);
        }
    }
    glEnd();
}

void RenderBasic::drawBox(const float *sides)
{
    draw_box_faces(sides, false);
}

void RenderBasic::drawBoxGradient(const float *sides)
{
    draw_box_faces(sides, true);
}

void RenderBasic::Box(const float *pos, const float *, const float *, const float *R,
                      const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                      RENDEREFFECTS *, bool gradient)
{
    if (type == 1) {
        draw_shadow(this, pos, R, [&] { drawBox(sides); });
        return;
    }
    setupDrawingMode();
    // Plain boxes are drawn white and untextured, and return before the blending, depth and alpha
    // test choices below are reached.
    if (type != 2) {
        glColor3f(1.0f, 1.0f, 1.0f);
        SetTransform(pos, R);
        glEnable(GL_DEPTH_TEST);
        drawBox(sides);
        glPopMatrix();
        glEnable(GL_LIGHTING);
        return;
    }
    SetTransform(pos, R);
    glEnable(GL_DEPTH_TEST);
    // A translucent box also passes where the stored depth is equal, so it can blend over a
    // surface at the same place. An opaque one must be strictly nearer, and it drops texels with
    // low alpha through the alpha test instead of blending them.
    if (drawing_color[3] < 1.0f) {
        glEnable(GL_BLEND);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_BLEND);
        glDepthFunc(GL_LESS);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, drawing_color[3] * 0.5f);
    }
    if (bumpy_enabled && loaded(bumpmap)) {
        bumpy_box->Render(pos, R, sides, bumpmap->id, loaded(texture) ? texture->id : 0);
    } else {
        // Null leaves texturing as it is and draws in the plain colour. A texture object that is
        // not loaded enables texturing with name 0 instead, so the two cases take different paths.
        if (texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, loaded(texture) ? texture->id : 0);
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (gradient)
            drawBoxGradient(sides);
        else
            drawBox(sides);
    }
    end_textured();
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void RenderBasic::Sphere(const float *pos, const float *, const float *, const float *R,
                         float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                         RENDEREFFECTS *)
{
    if (type == 1) {
        // The sphere's shadow along (1, 0.4, 1) is an ellipse on the floor:
        // the long half axis along (1, 0.4), the short one across it.
        setShadowDrawingMode();
        // Follows the ray from the centre down to z = 0: for each unit of height the shadow moves
        // back by 1 in x and 0.4 in y. A centre at (2, 1, 1) gives (1, 0.6). The points are
        // already on the floor, so setShadowTransform is not called and there is no matrix to pop.
        const float cx = pos[0] - pos[2], cy = pos[1] - 0.4f * pos[2];
        const float norm = sqrtf(1.16f);
        const float ux = 1.0f / norm, uy = 0.4f / norm;
        // A slanted ray stretches the shadow by its length over its height, which is the root of 1
        // + 0.16 + 1, about 1.47. Radius 0.5 gives half axes of about 0.73 and 0.5.
        const float a = radius * sqrtf(2.16f), b = radius;
        glBegin(GL_TRIANGLE_FAN);
        for (int k = 0; k < 24; k++) {
            // 24 points at steps of 15 degrees. The fan starts from a rim point, not the centre,
            // which still fills the ellipse because it is convex; GL closes the outline from the
            // last point to the first.
            double t = k * 15.0 * M_PI / 180.0;
            float ca = (float)cos(t) * a, sb = (float)sin(t) * b;
            glVertex3f(cx + ca * ux - sb * uy, cy + ca * uy + sb * ux, 0.0f);
        }
        glEnd();
        glEnable(GL_BLEND);
        glEnable(GL_LIGHTING);
        return;
    }
    setupDrawingMode();
    SetTransform(pos, R);
    glScalef(radius, radius, radius);
    // The radius scale also changes the length of the normals, so they must be normalised again or
    // the lighting would vary with the size of the sphere.
    glEnable(GL_NORMALIZE);
    if (type == 2) {
        begin_textured();
        if (bumpy_enabled && loaded(bumpmap)) {
            const float scale[3] = {radius, radius, radius};
            bumpy_sphere->Render(pos, R, scale, bumpmap->id, loaded(texture) ? texture->id : 0);
        } else {
            bind_colour_texture(texture);
            glCallList(display_lists[DL_SPHERE24]);
        }
        end_textured();
    } else {
        glEnable(GL_DEPTH_TEST);
        glShadeModel(GL_SMOOTH);
        glCallList(display_lists[DL_ICOSPHERE]);
    }
    glShadeModel(GL_FLAT);
    glDisable(GL_NORMALIZE);
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void RenderBasic::SphereHalf(const float *pos, const float *R, float radius, int type, int joint,
                             Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *)
{
    // The half-sphere kind indexes the table; callers outside it draw
    // nothing rather than read past it.
    if (joint < 0 || joint > 3)
        return;
    glShadeModel(GL_FLAT);
    setupDrawingMode();
    SetTransform(pos, R);
    glScalef(radius, radius, radius);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // GL transforms the plane by the modelview matrix at the moment of this call. It must come
    // after the pose and the scale, so that the plane is read in the unit sphere's own axes, and
    // before the disk's rotation, which then leaves it alone.
    glClipPlane(GL_CLIP_PLANE0, joint_param[joint].plane);
    glEnable(GL_CLIP_PLANE0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (bumpy_enabled && loaded(bumpmap)) {
        const float scale[3] = {radius, radius, radius};
        // The bump-mapped path does not look at type, while the textured one needs type 2. What
        // remains, type 1 included, is drawn as an untextured solid, so this method has no shadow
        // form.
        bumpy_sphere->Render(pos, R, scale, bumpmap->id, loaded(texture) ? texture->id : 0);
    } else if (loaded(texture) && type == 2) {
        glShadeModel(GL_SMOOTH);
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glCallList(display_lists[DL_SPHERE24]);
    } else {
        glShadeModel(GL_FLAT);
        glDisable(GL_TEXTURE_2D);
        glCallList(display_lists[DL_SPHERE12]);
    }
    // The disk lies in the cutting plane itself, so with clipping still on rounding would decide
    // which parts of it survive.
    glDisable(GL_CLIP_PLANE0);
    const int *rot = joint_param[joint].rotation;
    // The entry holds an angle in degrees followed by its axis. Angle 0 means the disk list
    // already lies in the cut. The rotation is added to the sphere's matrix and goes away with the
    // pop below.
    if (rot[0] != 0)
        glRotatef((float)rot[0], (float)rot[1], (float)rot[2], (float)rot[3]);
    glDisable(GL_TEXTURE_2D);
    glCallList(display_lists[DL_DISK_XZ24]);
    glPopMatrix();
    glDisable(GL_NORMALIZE);
    glShadeModel(GL_FLAT);
    glEnable(GL_LIGHTING);
}

void RenderBasic::Line(const float *from, const float *to, float width)
{
    glDisable(GL_LIGHTING);
    glColor4fv(drawing_color);
    draw_line_segment(from, to, width);
}

void RenderBasic::Square(float x, float y, float z, float, float, float size)
{
    const float h = size / 2;
    glPushMatrix();
    setupDrawingMode();
    glColor4fv(drawing_color);
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTranslatef(x, y, 0.0f);
    // GL_LINES takes vertices in pairs, so each corner appears twice, as the end of one side and
    // the start of the next. Size 2 puts the corners 1 away from x and y; the height is in the
    // vertices, which is why the translation leaves z at 0.
    glBegin(GL_LINES);
    glVertex3f(-h, -h, z);
    glVertex3f(h, -h, z);
    glVertex3f(h, -h, z);
    glVertex3f(h, h, z);
    glVertex3f(h, h, z);
    glVertex3f(-h, h, z);
    glVertex3f(-h, h, z);
    glVertex3f(-h, -h, z);
    glEnd();
    glPopMatrix();
    glEnable(GL_LIGHTING);
}

void RenderBasic::Disk3d(const float *pos, float inner, float outer, int slices, int, float, float,
                         int blend, Texture2 *texture)
{
    // The identity rotation as three rows of four floats, the layout SetTransform is given; the
    // fourth of each row is padding.
    static const float no_rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // The ring is flat and may be seen from either side, so culling is off while it is drawn and
    // on again afterwards.
    glDisable(GL_CULL_FACE);
    SetTransform(pos, no_rotation);
    glDisable(GL_LIGHTING);
    glColor4fv(drawing_color);
    // A nonzero blend adds the ring's light to the picture behind it; zero mixes the two by alpha.
    glBlendFunc(GL_SRC_ALPHA, blend ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glEnable(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBegin(GL_QUAD_STRIP);
    const float step = 2.0f * (float)M_PI / slices;
    float t = 0.0f;
    // Runs to slices inclusive, because the last pair of vertices repeats the first position to
    // close the ring. With 32 slices that is 33 pairs, and u falls by 0.5 a slice to reach -16.
    // slices must be positive, as it divides the full turn.
    for (int k = 0; k <= slices; k++) {
        // The texture repeats 16 times around the ring.
        const float u = -8.0f * t / (float)M_PI;
        const float s = sinf(t), c = cosf(t);
        glTexCoord2f(u, 1.0f);
        glVertex3f(s * inner, c * inner, 0.0f);
        glTexCoord2f(u, 0.0f);
        glVertex3f(s * outer, c * outer, 0.0f);
        t += step;
    }
    glEnd();
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
}

void RenderBasic::Blob(const double *pos, const double *, float radius, int)
{
    draw_blob(pos, radius, display_lists[DL_SQUARE]);
}

void RenderBasic::draw3d(const Texture2 &texture, float x, float y, float z, float scale,
                         bool multiply)
{
    draw_image3d(texture, x, y, z, scale, multiply);
}

// The Ortho and Env forms of the shapes draw exactly like the plain ones and ignore their extra
// flag or number. The boxes pass false for gradient and so use the full texture coordinates.
void RenderBasic::CappedCylinderOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                                      const float *R, float length, float radius, int type,
                                      Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    CappedCylinder(pos, lin_vel, ang_vel, R, length, radius, type, texture, bumpmap, effects);
}

void RenderBasic::BoxOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                           const float *R, const float *sides, int type, Texture2 *texture,
                           Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    Box(pos, lin_vel, ang_vel, R, sides, type, texture, bumpmap, effects, false);
}

void RenderBasic::SphereOrtho(const float *pos, const float *lin_vel, const float *ang_vel,
                              const float *R, float radius, int type, Texture2 *texture,
                              Texture2 *bumpmap, int, RENDEREFFECTS *effects)
{
    Sphere(pos, lin_vel, ang_vel, R, radius, type, texture, bumpmap, effects);
}

void RenderBasic::CappedCylinderEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                                    const float *R, float length, float radius, int type,
                                    Texture2 *texture, Texture2 *bumpmap, bool,
                                    RENDEREFFECTS *effects)
{
    CappedCylinder(pos, lin_vel, ang_vel, R, length, radius, type, texture, bumpmap, effects);
}

void RenderBasic::BoxEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                         const float *R, const float *sides, int type, Texture2 *texture,
                         Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    Box(pos, lin_vel, ang_vel, R, sides, type, texture, bumpmap, effects, false);
}

void RenderBasic::SphereEnv(const float *pos, const float *lin_vel, const float *ang_vel,
                            const float *R, float radius, int type, Texture2 *texture,
                            Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    Sphere(pos, lin_vel, ang_vel, R, radius, type, texture, bumpmap, effects);
}

void RenderBasic::SphereHalfEnv(const float *pos, const float *R, float radius, int type, int joint,
                                Texture2 *texture, Texture2 *bumpmap, bool, RENDEREFFECTS *effects)
{
    SphereHalf(pos, R, radius, type, joint, texture, bumpmap, effects);
}

void RenderBasic::BlobD(const double *pos, const double *vel, float radius, int flag)
{
    Blob(pos, vel, radius, flag);
}

// ---- model slots

namespace
{

// How a slot's texture coordinates are moved: the belt and user-group
// models show one row of a strip, the flag model one cell of an atlas.
struct UvMap {
    enum { FILE_UV, ROW, CELL } kind = FILE_UV;
    float row = 0, row_height = 0;
    int cell = 0;
    void apply(float &u, float &v) const
    {
        if (kind == ROW) {
            // Squeezes v from 0 to 1 into the band of the given row, counted up from v = 0. Row 2
            // with height 0.25 takes v = 0.5 to 0.625, and u is unchanged.
            v = v * row_height + row * row_height;
        } else if (kind == CELL) {
            // Cells are numbered along rows of 16, starting at the top edge where v is 1. Cell 17
            // is column 1, row 1, so u = 0.5 becomes 0.09375 and v = 0.5 becomes 0.90625. Cells 0
            // to 255 stay within the texture.
            float column = (float)(cell % 16), r = (float)(cell / 16);
            u = u / 16.0f + column / 16.0f;
            v = v / 16.0f + 1.0f - (r + 1.0f) / 16.0f;
        }
    }
};

UvMap row_map(int row, float row_height)
{
    UvMap m;
    // -1 keeps the coordinates from the model file. Row 0 is a real row, so zero cannot serve as
    // the mark for none; cell_map follows the same rule.
    if (row != -1) {
        m.kind = UvMap::ROW;
        m.row = (float)row;
        m.row_height = row_height;
    }
    return m;
}

UvMap cell_map(int cell)
{
    UvMap m;
    if (cell != -1) {
        m.kind = UvMap::CELL;
        m.cell = cell;
    }
    return m;
}

// Replaces the slot's display list with the model's triangles.
void compile(unsigned int &list, const TinyOBJ *model, const UvMap &uv = UvMap())
{
    // The old list is deleted first, so a slot can be reloaded without leaking. The new name is
    // written back through the reference.
    if (list)
        glDeleteLists(list, 1);
    list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for_each_corner(model, [&](const mesh_t &m, size_t i) {
        // Corner i needs floats 3i to 3i + 2, so corner 4 needs at least 15. A corner whose
        // position is incomplete adds no vertex, instead of reading past the array.
        if (m.positions.size() < 3 * i + 3)
            return;
        // Normals and texture coordinates are optional. GL keeps the last value set, so a corner
        // without its own takes that of the corner before, or whatever was current when the list
        // was called. Both must be set before glVertex3f, which emits the vertex with the current
        // values.
        if (m.normals.size() > 3 * i)
            glNormal3f(m.normals[3 * i], m.normals[3 * i + 1], m.normals[3 * i + 2]);
        if (m.texcoords.size() > 2 * i + 1) {
            float u = m.texcoords[2 * i], v = m.texcoords[2 * i + 1];
            uv.apply(u, v);
            glTexCoord2f(u, v);
        }
        glVertex3f(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]);
    });
    glEnd();
    glEndList();
}

} // namespace

// A slot's bump-mapped copy is made on its first bump-mapped load and
// refilled by later ones; a model too large for it leaves it empty.
static void fill_bumpy_copy(BUMPY_OBJ *&bumpy, TinyOBJ *model)
{
    if (!bumpy)
        bumpy = new BUMPY_OBJ();
    bumpy->InitBumpyObj(model);
}

// The list is compiled even when a bump-mapped copy is wanted, because shadows and draws without a
// loaded bump map still use it.
void RenderBasic::compile_slot(unsigned int &list, BUMPY_OBJ *&bumpy, TinyOBJ *model, bool bump)
{
    compile(list, model);
    if (bump)
        fill_bumpy_copy(bumpy, model);
}

void RenderBasic::draw_item_slot(unsigned int list, BUMPY_OBJ *bumpy, const float *pos,
                                 const float *R, const float *scale, Texture2 *texture,
                                 Texture2 *bumpmap, bool shadow)
{
    // An empty slot draws neither shadow nor model, so callers need not know whether a model was
    // loaded.
    if (!list)
        return;
    // The shadow is an extra pass: the model itself is still drawn below. This differs from
    // draw_env_slot, where type 1 draws the shadow alone.
    if (shadow) {
        setShadowDrawingMode();
        setShadowTransform();
        SetTransform(pos, R);
        glScalef(scale[0], scale[1], scale[2]);
        glCallList(list);
        glEnable(GL_BLEND);
        glPopMatrix();
        glPopMatrix();
        glEnable(GL_LIGHTING);
    }
    setupDrawingMode();
    glEnable(GL_DEPTH_TEST);
    // The scale can differ by axis, so the normals need a full normalisation to stay unit length.
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    SetTransform(pos, R);
    glScalef(scale[0], scale[1], scale[2]);
    if (bumpy_enabled && loaded(bumpmap) && bumpy) {
        bumpy->Render(pos, R, scale, bumpmap->id, loaded(texture) ? texture->id : 0);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (loaded(texture)) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture->id);
        }
        glCallList(list);
    }
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
}

// The three branches exclude each other. Type 2 without a loaded texture falls through to the
// plain branch. The list is not tested: GL ignores a call to list 0, so an empty slot draws
// nothing. The bump scale is read when a copy and a loaded bump map are both present.
void RenderBasic::draw_env_slot(unsigned int list, BUMPY_OBJ *bumpy, const float *pos,
                                const float *R, const float *list_scale,
                                const float *bumpy_scale, int type,
                                Texture2 *texture, Texture2 *bumpmap)
{
    if (type == 2 && loaded(texture)) {
        setupDrawingMode();
        glEnable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glShadeModel(GL_SMOOTH);
        if (drawing_color[3] < 1.0f)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, drawing_color[3] * 0.5f);
        SetTransform(pos, R);
        glScalef(list_scale[0], list_scale[1], list_scale[2]);
        if (bumpy_enabled && loaded(bumpmap) && bumpy) {
            bumpy->Render(pos, R, bumpy_scale, bumpmap->id, texture->id);
        } else {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture->id);
            glCallList(list);
        }
        glPopMatrix();
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glShadeModel(GL_FLAT);
        glEnable(GL_LIGHTING);
    } else if (type == 1) {
        setShadowDrawingMode();
        setShadowTransform();
        SetTransform(pos, R);
        glScalef(list_scale[0], list_scale[1], list_scale[2]);
        glCallList(list);
        glEnable(GL_BLEND);
        glPopMatrix();
        glPopMatrix();
        glEnable(GL_LIGHTING);
    } else {
        setupDrawingMode();
        glEnable(GL_DEPTH_TEST);
        glShadeModel(GL_SMOOTH);
        SetTransform(pos, R);
        glScalef(list_scale[0], list_scale[1], list_scale[2]);
        glCallList(list);
        glPopMatrix();
        glShadeModel(GL_FLAT);
        glEnable(GL_LIGHTING);
    }
}

// The indices go straight into the arrays unchecked. The player must be 0 to 3 and the body 0 to
// 22; for the slots below, floors run from 0 to 3 and joints from 0 to 19.
void RenderBasic::LoadBodyObj(int player, int body, TinyOBJ *model, bool bump)
{
    compile_slot(body_obj_list[player][body], body_obj_bumpy[player][body], model, bump);
}
void RenderBasic::DrawBodyObj(int player, int body, const float *pos, const float *R,
                              const float *scale, Texture2 *texture, Texture2 *bumpmap, bool,
                              bool shadow)
{
    draw_item_slot(body_obj_list[player][body], body_obj_bumpy[player][body], pos, R, scale,
                   texture, bumpmap, shadow);
}
void RenderBasic::LoadFloorObj(int player, int slot, TinyOBJ *model, bool bump)
{
    compile_slot(floor_obj_list[player][slot], floor_obj_bumpy[player][slot], model, bump);
}
void RenderBasic::DrawFloorObj(int player, int slot, const float *pos, const float *R,
                               const float *scale, Texture2 *texture, Texture2 *bumpmap,
                               bool shadow)
{
    draw_item_slot(floor_obj_list[player][slot], floor_obj_bumpy[player][slot], pos, R, scale,
                   texture, bumpmap, shadow);
}
void RenderBasic::LoadJointObj(int player, int joint, TinyOBJ *model, bool bump)
{
    compile_slot(joint_obj_list[player][joint], joint_obj_bumpy[player][joint], model, bump);
}
void RenderBasic::DrawJointObj(int player, int joint, const float *pos, const float *R,
                               const float *scale, Texture2 *texture, Texture2 *bumpmap, bool,
                               bool shadow)
{
    draw_item_slot(joint_obj_list[player][joint], joint_obj_bumpy[player][joint], pos, R, scale,
                   texture, bumpmap, shadow);
}
void RenderBasic::LoadBeltObj(int player, TinyOBJ *model, int row, float row_height, bool bump)
{
    // Calls compile directly because compile_slot has no way to pass a texture mapping. The flag
    // and user-group loads do the same for that reason.
    compile(belt_obj_list[player], model, row_map(row, row_height));
    if (bump)
        fill_bumpy_copy(belt_obj_bumpy[player], model);
}
void RenderBasic::DrawBeltObj(int player, const float *pos, const float *R, const float *scale,
                              Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    draw_item_slot(belt_obj_list[player], belt_obj_bumpy[player], pos, R, scale, texture, bumpmap,
                   shadow);
}
void RenderBasic::LoadFlagObj(int player, TinyOBJ *model, int cell, bool bump)
{
    compile(flag_obj_list[player], model, cell_map(cell));
    if (bump)
        fill_bumpy_copy(flag_obj_bumpy[player], model);
}
void RenderBasic::DrawFlagObj(int player, const float *pos, const float *R, const float *scale,
                              Texture2 *texture, Texture2 *bumpmap, bool shadow)
{
    draw_item_slot(flag_obj_list[player], flag_obj_bumpy[player], pos, R, scale, texture, bumpmap,
                   shadow);
}
void RenderBasic::LoadUsergroupObj(int player, TinyOBJ *model, int row, float row_height, bool bump)
{
    compile(usergroup_obj_list[player], model, row_map(row, row_height));
    if (bump)
        fill_bumpy_copy(usergroup_obj_bumpy[player], model);
}
void RenderBasic::DrawUsergroupObj(int player, const float *pos, const float *R,
                                   const float *scale, Texture2 *texture, Texture2 *bumpmap,
                                   bool shadow)
{
    draw_item_slot(usergroup_obj_list[player], usergroup_obj_bumpy[player], pos, R, scale, texture,
                   bumpmap, shadow);
}
// The index must be 0 to 127. The result is true whatever the model contained, so it says nothing
// about whether there were triangles to draw.
bool RenderBasic::LoadEnvobjModel(int index, TinyOBJ *model, bool bump)
{
    compile_slot(envobj_model_list[index], envobj_bumpy[index], model, bump);
    return true;
}
void RenderBasic::CappedCylinderEnvModel(int index, const float *pos, const float *,
                                         const float *, const float *R, float length, float radius,
                                         int type, Texture2 *texture, Texture2 *bumpmap, bool)
{
    // Stretches the list to the capsule's outer size, both caps included: radius 0.5 and length 1
    // give 1 by 1 by 2. A model one unit across in its file then fills the capsule's bounding box.
    const float s[3] = {2 * radius, 2 * radius, length + 2 * radius};
    const float copy[3] = {2 * radius, 2 * radius, length};
    draw_env_slot(envobj_model_list[index], envobj_bumpy[index], pos, R, s, copy, type, texture,
                  bumpmap);
}
void RenderBasic::BoxEnvModel(int index, const float *pos, const float *, const float *,
                              const float *R, const float *sides, int type, Texture2 *texture,
                              Texture2 *bumpmap, bool)
{
    draw_env_slot(envobj_model_list[index], envobj_bumpy[index], pos, R, sides, sides, type,
                  texture, bumpmap);
}
void RenderBasic::SphereEnvModel(int index, const float *pos, const float *, const float *,
                                 const float *R, float radius, int type, Texture2 *texture,
                                 Texture2 *bumpmap, bool)
{
    // The scale is the diameter, so a model one unit across fits the sphere.
    const float s[3] = {2 * radius, 2 * radius, 2 * radius};
    draw_env_slot(envobj_model_list[index], envobj_bumpy[index], pos, R, s, s, type, texture,
                  bumpmap);
}
bool RenderBasic::LoadWorldModel(TinyOBJ *model, bool bump)
{
    compile_slot(world_model_list, world_model_bumpy, model, bump);
    return true;
}
void RenderBasic::DrawWorldModel(Texture2 *texture, bool shadow)
{
    if (!world_model_list)
        return;
    if (shadow) {
        setShadowDrawingMode();
        setShadowTransform();
        // The world model is already in world coordinates and needs no pose. This push takes the
        // place of the one SetTransform makes elsewhere, which is why two pops follow here as
        // well. As with draw_item_slot, the model is drawn after its shadow.
        glPushMatrix();
        glCallList(world_model_list);
        glEnable(GL_BLEND);
        glPopMatrix();
        glPopMatrix();
    }
    setupDrawingMode();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (loaded(texture)) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->id);
    }
    glPushMatrix();
    glCallList(world_model_list);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_NORMALIZE);
}
bool RenderBasic::LoadLuaobjModel(int index, TinyOBJ *model, bool bump)
{
    compile_slot(luaobj_model_list[index], luaobj_bumpy[index], model, bump);
    return true;
}
bool RenderBasic::LoadOrbModel(int orb, TinyOBJ *model)
{
    // Orb slots are counted from 0 to 3 and have a list alone, with no bump-mapped copy to fill.
    compile(orb_model_list[orb], model);
    return true;
}
void RenderBasic::BoxLuaModel(int index, const float *pos, const float *, const float *,
                              const float *R, const float *sides, int type, Texture2 *texture,
                              Texture2 *bumpmap, bool, RENDEREFFECTS *)
{
    draw_env_slot(luaobj_model_list[index], luaobj_bumpy[index], pos, R, sides, sides, type,
                  texture, bumpmap);
}
void RenderBasic::BoxLuaModelOrtho(int index, const float *pos, const float *, const float *,
                                   const float *R, const float *sides, int type,
                                   Texture2 *texture, Texture2 *bumpmap, bool, RENDEREFFECTS *)
{
    const float half[3] = {sides[0] * 0.5f, sides[1] * 0.5f, sides[2] * 0.5f};
    draw_env_slot(luaobj_model_list[index], luaobj_bumpy[index], pos, R, half, sides, type,
                  texture, bumpmap);
}
void RenderBasic::OrbModel(int orb, const float *pos, const float *, const float *,
                           const float *R, const float *sides, int type, Texture2 *texture,
                           bool)
{
    unsigned int list = type == 1 ? orb_model_list[orb] : luaobj_model_list[orb];
    // With a null copy and a null bump map, draw_env_slot cannot enter its bump-mapped path, so
    // the null bump scale is not read.
    draw_env_slot(list, nullptr, pos, R, sides, nullptr, type, texture, nullptr);
}
