// The shader renderer's stored objects: the recording slots of the figure
// and environment primitives fill the frame's lists and occluders, and the
// drawing runs of the passes draw the lists with the program each object
// needs. Also the primitives drawn at once (overlay shapes, lines, rings).
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "RenderShader.h"

#include "kv_shaderloader.h"
#include "options.h"
#include "TinyOBJ.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

// A row-major 3 x 3 matrix from the physics engine's 3 x 4 rotation with
// each column scaled.
void scaled_rotation(const float *R, float sx, float sy, float sz, float *m)
{
    // R has four floats per row and the fourth is skipped: m[5] is R[6] * sz. Scaling the columns
    // stretches the shape along its own axes before it is turned.
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m[r * 3 + c] = R[r * 4 + c] * s[c];
}

bool loaded(const Texture2 *t)
{
    return t && t->isLoaded();
}

// Leaves the given unit active, so callers switch back to unit 0 afterwards. A missing or unloaded
// texture is replaced by the fallback.
void bind_on(GLenum unit, const Texture2 *t, GLuint fallback)
{
    glActiveTexture(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, loaded(t) ? t->id : fallback);
}

} // namespace

// What a primitive records: its placement, meshes and reflection size.
struct RenderShader::Shape {
    // Borrowed from the caller. record copies the three floats, so the pointer only has to last as
    // long as the recording or immediate drawing call.
    const float *pos;
    float matrix[9];
    // Zero for everything except capsules, whose value comes from capsule_konstant.
    float konstant;
    // 0 for spheres and half spheres, 1 for capsules, 2 for boxes, 3 for loaded models.
    int shape;
    float reflect_radius;
    // drawObjsSub draws mirror_mesh in a mirrored pass and mesh otherwise, and skips a null one. A
    // shape without an environment mesh leaves env_mesh null.
    RENDEROBJECT *env_mesh, *mesh, *mirror_mesh;
};

void RenderShader::overflow(const char *message)
{
    // A full list drops the object; the line is said once a frame.
    if (!overflow_told)
        fprintf(stderr, "%s", message);
    // One flag serves the occluders and the stored objects alike, so after one of them has
    // overflowed the other's message is held back too.
    overflow_told = true;
}

void RenderShader::add_occluder(float x, float y, float z, float radius)
{
    if (occluders_end >= occluders + MAX_OCCLUDERS) {
        overflow("Error: Maximum number of occluders drawn already\n");
        return;
    }
    *occluders_end++ = {x, y, z, radius};
}

// Appends one object to the translucent, character or plain object list and returns it for further
// changes, or null when that list is full. Colour and highlight are copied as they stand now; the
// texture and effect pointers are not followed and must stay valid until the lists are drawn.
STOREDOBJECT *RenderShader::record(const Shape &s, Kind kind, bool flag, int type, Texture2 *texture,
                          Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    // A figure is translucent by its alpha, an environment object by its flag. The member keeps
    // this value after the call; record_item and DrawWorldModel save and restore it around theirs.
    if (kind == FIGURE)
        translucent = !(drawing_color[3] == 1.0f);
    else
        translucent = flag;
    STOREDOBJECT *list = translucent ? stored_translucent
                         : kind == FIGURE ? stored_characters
                                          : stored_objects;
    // A reference to the list's end pointer, so the increment below moves the member itself.
    STOREDOBJECT *&end = translucent ? stored_translucent_end
                         : kind == FIGURE ? stored_characters_end
                                          : stored_objects_end;
    if (end >= list + MAX_STORED) {
        overflow("Error: Maximum number of objects drawn already\n");
        return nullptr;
    }
    STOREDOBJECT &o = *end++;
    memcpy(o.position, s.pos, sizeof o.position);
    memcpy(o.model_matrix, s.matrix, sizeof o.model_matrix);
    memcpy(o.color, drawing_color, sizeof o.color);
    memcpy(o.highlight, highlight_color, sizeof o.highlight);
    o.texture_mode = type;
    o.translucent = translucent;
    o.konstant = s.konstant;
    o.shape = s.shape;
    o.reflect_radius = s.reflect_radius;
    // Environment objects get 3 when opaque and 0 when flagged; model recorders replace this with
    // 4 afterwards. zorudu_select_shader picks its programs by this number.
    o.material = kind == FIGURE ? 0 : (flag ? 0 : 3);
    o.env_mesh = s.env_mesh;
    o.mesh = s.mesh;
    o.mirror_mesh = s.mirror_mesh;
    o.texture = texture;
    o.bump_texture = bumpmap;
    o.effects = effects;
    return &o;
}

// ---- shapes ----

static float capsule_konstant(float length, float radius)
{
    // The part of the half length beyond one radius, measured in radii. Length 3 and radius 0.5
    // give 2, and (1 + 2) * 0.5 is the half length 1.5. The radius must not be zero.
    return length / (2.0f * radius) - 1.0f;
}

// Expects pos, R, length and radius under these names where it is used. Slots 19 to 22 hold the
// capsules of createcapsule from level 1 to 4: the finest is drawn, the next one mirrored, and the
// coarsest serves as the environment mesh.
#define CAPSULE_SHAPE(s)                                                                           \
    Shape s = {pos, {}, capsule_konstant(length, radius), 1, radius, &primitive_meshes[19].mesh, \
               &primitive_meshes[22].mesh, &primitive_meshes[21].mesh};                            \
    scaled_rotation(R, radius, radius, radius, s.matrix)
// Reads pos, R and radius from the place of use. Slots 1 to 4 are the globes by level, so the
// normal view gets the finest and the mirror the one below it.
#define SPHERE_SHAPE(s)                                                                            \
    Shape s = {pos,                                                                                \
               {},                                                                                 \
               0.0f,                                                                               \
               0,                                                                                  \
               radius,                                                                             \
               &primitive_meshes[2].mesh,                                                          \
               &primitive_meshes[4].mesh,                                                          \
               &primitive_meshes[3].mesh};                                                         \
    scaled_rotation(R, radius, radius, radius, s.matrix)
// The box of half sides hx, hy, hz; gradient: the meshes of the shaded
// gradient look.
#define BOX_SHAPE(s, gradient)                                                                     \
    Shape s = {pos,                                                                                \
               {},                                                                                 \
               0.0f,                                                                               \
               2,                                                                                  \
               0.8f * sqrtf(hx * hx + hy * hy + hz * hz),                                          \
               &primitive_meshes[(gradient) ? 14 : 8].mesh,                                        \
               &primitive_meshes[(gradient) ? 13 : 7].mesh,                                        \
               &primitive_meshes[(gradient) ? 13 : 7].mesh};                                       \
    scaled_rotation(R, hx, hy, hz, s.matrix)

// The ray tracer's copy of a figure's part: kind 0 sphere, 1 capsule side,
// 2 box, at p with the shape's matrix.
static void trace_part(RenderShader &r, int kind, const VECTOR &p, const float *matrix, float h)
{
    // The colour is the current drawing colour, the same that record has just copied, so this must
    // run before the colour changes.
    MATRIX m;
    memcpy(m.m, matrix, sizeof m.m);
    r.raytracer_addObj(kind, p, m, h, drawing_color);
}

void RenderShader::CappedCylinder(const float *pos, const float *, const float *, const float *R,
                                  float length, float radius, int type, Texture2 *texture,
                                  Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    if (type == 1) {
        // The third column of R, the capsule's own long axis in world space.
        const float z[3] = {R[2], R[6], R[10]};
        // Two spheres stand in for the capsule, at 0.4 of its length one way along the axis and
        // 0.2 the other, so they are not symmetric about the centre. An occluder is all that type
        // 1 leaves; nothing is stored or traced.
        add_occluder(pos[0] + 0.4f * length * z[0], pos[1] + 0.4f * length * z[1],
                     pos[2] + 0.4f * length * z[2], radius);
        add_occluder(pos[0] - 0.2f * length * z[0], pos[1] - 0.2f * length * z[1],
                     pos[2] - 0.2f * length * z[2], radius);
        return;
    }
    if (type != 0 && type != 2)
        return;
    CAPSULE_SHAPE(s);
    if (!record(s, FIGURE, false, type, texture, bumpmap, effects))
        return; // dropped: not traced either
    const VECTOR p = {pos[0], pos[1], pos[2]};
    const float h = length - radius;
    trace_part(*this, 1, p, s.matrix, h);
    // For the tracer a capsule is its side plus a sphere at each end, h away from the centre along
    // the axis.
    const VECTOR a = {pos[0] + h * R[2], pos[1] + h * R[6], pos[2] + h * R[10]};
    const VECTOR b = {pos[0] - h * R[2], pos[1] - h * R[6], pos[2] - h * R[10]};
    trace_part(*this, 0, a, s.matrix, 0.0f);
    trace_part(*this, 0, b, s.matrix, 0.0f);
}

// A shape of type 1 only occludes; types other than 0 and 2 are not drawn.
// True when the shape is to be recorded. The box's occluder is sized by
// hx, hy, hz, the sphere's by its radius.
bool RenderShader::box_recorded(int type, const float *pos, float hx, float hy, float hz)
{
    if (type == 1) {
        // Averages the square roots and squares the mean, which favours the short sides: half
        // sides 1, 4 and 9 give ((1 + 2 + 3) / 3) squared = 4, below their plain mean of 4.67. The
        // sides must not be negative.
        float r = (sqrtf(hx) + sqrtf(hy) + sqrtf(hz)) / 3.0f;
        add_occluder(pos[0], pos[1], pos[2], r * r);
        return false;
    }
    return type == 0 || type == 2;
}

bool RenderShader::sphere_recorded(int type, const float *pos, float radius)
{
    if (type == 1) {
        add_occluder(pos[0], pos[1], pos[2], radius);
        return false;
    }
    return type == 0 || type == 2;
}

void RenderShader::Box(const float *pos, const float *, const float *, const float *R,
                       const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                       RENDEREFFECTS *effects, bool gradient)
{
    // The cube meshes reach from -1 to 1, so the scale is half the side.
    const float hx = sides[0] / 2, hy = sides[1] / 2, hz = sides[2] / 2;
    if (!box_recorded(type, pos, hx, hy, hz))
        return;
    BOX_SHAPE(s, gradient);
    if (!record(s, FIGURE, false, type, texture, bumpmap, effects))
        return; // dropped: not traced either
    trace_part(*this, 2, {pos[0], pos[1], pos[2]}, s.matrix, 0.0f);
}

void RenderShader::Sphere(const float *pos, const float *, const float *, const float *R,
                          float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                          RENDEREFFECTS *effects)
{
    if (!sphere_recorded(type, pos, radius))
        return;
    SPHERE_SHAPE(s);
    if (!record(s, FIGURE, false, type, texture, bumpmap, effects))
        return; // dropped: not traced either
    trace_part(*this, 0, {pos[0], pos[1], pos[2]}, s.matrix, 0.0f);
}

// radius x R x Rx(a) x Ry(b) of a joint_param row.
static void half_sphere_matrix(const float *R, float radius, int joint, float *m)
{
    // The row is read unchecked; record_half_sphere lets only joints 0 to 3 through. The angles
    // are in radians.
    const joint_param_t &row = joint_param[joint];
    const float ca = cosf(row.a), sa = sinf(row.a), cb = cosf(row.b), sb = sinf(row.b);
    const float rx[9] = {1, 0, 0, 0, ca, -sa, 0, sa, ca};
    const float ry[9] = {cb, 0, sb, 0, 1, 0, -sb, 0, cb};
    float rr[9], t[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            rr[r * 3 + c] = R[r * 4 + c] * radius;
    // The product is built from left to right, so a vertex is turned by the b angle first, then by
    // a, and last by the body's own rotation. The radius scales evenly and could stand anywhere in
    // the product.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            t[r * 3 + c] = rr[r * 3] * rx[c] + rr[r * 3 + 1] * rx[3 + c] + rr[r * 3 + 2] * rx[6 + c];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m[r * 3 + c] = t[r * 3] * ry[c] + t[r * 3 + 1] * ry[3 + c] + t[r * 3 + 2] * ry[6 + c];
}

void RenderShader::record_half_sphere(const float *pos, const float *R, float radius, int type,
                                      int joint, Kind kind, bool flag, Texture2 *texture,
                                      Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    // Handled before the joint is checked, so the occluder form works with any joint number. Its
    // radius is cut to 0.7.
    if (type == 1) {
        add_occluder(pos[0], pos[1], pos[2], 0.7f * radius);
        return;
    }
    if (joint < 0 || joint > 3)
        return;
    // Both meshes come from the joint's row, and there is no environment mesh. A type other than 1
    // is stored as it is, without the limit to 0 and 2 that whole spheres have.
    Shape s = {pos, {}, 0.0f, 0, radius, nullptr, joint_param[joint].mesh, joint_param[joint].mesh2};
    half_sphere_matrix(R, radius, joint, s.matrix);
    record(s, kind, flag, type, texture, bumpmap, effects);
}

void RenderShader::SphereHalf(const float *pos, const float *R, float radius, int type, int joint,
                              Texture2 *texture, Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    record_half_sphere(pos, R, radius, type, joint, FIGURE, false, texture, bumpmap, effects);
}

void RenderShader::CappedCylinderEnv(const float *pos, const float *, const float *,
                                     const float *R, float length, float radius, int type,
                                     Texture2 *texture, Texture2 *bumpmap, bool flag,
                                     RENDEREFFECTS *effects)
{
    if (type == 1) {
        // The occluder path of CappedCylinder reads only the position, rotation, length and
        // radius, so null will do for the rest.
        CappedCylinder(pos, nullptr, nullptr, R, length, radius, 1, nullptr, nullptr, nullptr);
        return;
    }
    if (type != 0 && type != 2)
        return;
    CAPSULE_SHAPE(s);
    // Unlike the figure version, environment shapes are only recorded and not handed to the ray
    // tracer. The same holds for the box and the sphere below.
    record(s, ENVIRONMENT, flag, type, texture, bumpmap, effects);
}

void RenderShader::BoxEnv(const float *pos, const float *, const float *, const float *R,
                          const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                          bool flag, RENDEREFFECTS *effects)
{
    const float hx = sides[0] / 2, hy = sides[1] / 2, hz = sides[2] / 2;
    if (!box_recorded(type, pos, hx, hy, hz))
        return;
    // Environment boxes use the plain brick meshes, not the gradient ones.
    BOX_SHAPE(s, false);
    record(s, ENVIRONMENT, flag, type, texture, bumpmap, effects);
}

void RenderShader::SphereEnv(const float *pos, const float *, const float *, const float *R,
                             float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                             bool flag, RENDEREFFECTS *effects)
{
    if (!sphere_recorded(type, pos, radius))
        return;
    SPHERE_SHAPE(s);
    record(s, ENVIRONMENT, flag, type, texture, bumpmap, effects);
}

void RenderShader::SphereHalfEnv(const float *pos, const float *R, float radius, int type,
                                 int joint, Texture2 *texture, Texture2 *bumpmap, bool flag,
                                 RENDEREFFECTS *effects)
{
    record_half_sphere(pos, R, radius, type, joint, ENVIRONMENT, flag, texture, bumpmap, effects);
}

// ---- drawing the lists ----

unsigned RenderShader::zorudu_select_shader(STOREDOBJECT *o)
{
    const bool model = o->material == 4;
    unsigned p;
    // Bump mapping needs texture mode 2, the option and a loaded bump map. If one is lacking, the
    // object falls back to the plain textured or untextured program.
    if (o->texture_mode == 2 && options[OPT_BUMPMAPPING].value && loaded(o->bump_texture)) {
        p = model ? vir_objdifftex_bump : vir_difftex_bump;
        glUseProgram(p);
        // The bump map goes to unit 0 and the colour texture to unit 1, so the samplers are set
        // crosswise: texture1 reads unit 0 and texture0 reads unit 1. In the textured path below,
        // texture0 reads unit 0.
        bind_on(GL_TEXTURE0, o->bump_texture, white_texture);
        bind_on(GL_TEXTURE1, o->texture, white_texture);
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(glGetUniformLocation(p, "texture1"), 0);
        glUniform1i(glGetUniformLocation(p, "texture0"), 1);
        return p;
    }
    const bool textured = o->texture_mode == 2 && loaded(o->texture);
    p = textured ? (model ? vir_objdifftex : vir_difftex) : (model ? vir_objdiff : vir_diff);
    // Only material 0, which means figures and flagged environment objects, changes to the ray
    // tracing programs. Models with material 4 and opaque environment shapes with 3 keep theirs.
    if (options[OPT_RAYTRACING].value && o->material == 0)
        p = textured ? sh_difftex_ao12_shiny : sh_diff_ao12_shiny;
    // The program must be in use before the glUniform calls below, as those act on the current
    // program.
    glUseProgram(p);
    if (textured) {
        bind_on(GL_TEXTURE0, o->texture, white_texture);
        glUniform1i(glGetUniformLocation(p, "texture0"), 0);
        glUniform1i(glGetUniformLocation(p, "texture1"), 1);
    }
    return p;
}

void RenderShader::set_occluder_constants(const VECTOR &position, unsigned program)
{
    const float *ld = zudiColor.ambient_light_dir;
    float l = sqrtf(ld[0] * ld[0] + ld[1] * ld[1] + ld[2] * ld[2]);
    // A zero light direction stays zero instead of being divided by its length, and every occluder
    // then gets the same facing value of 0.6.
    const float L[3] = {l > 0 ? ld[0] / l : 0, l > 0 ? ld[1] / l : 0, l > 0 ? ld[2] / l : 0};

    // A binary min-heap, smallest key at the root. add_occluder does not let the list grow past
    // MAX_OCCLUDERS, so the fixed array has room for all.
    struct Entry {
        float key;
        const OCCLUDER *o;
    } heap[MAX_OCCLUDERS];
    int n = 0;
    for (const OCCLUDER *o = occluders; o < occluders_end; o++) {
        float d[3] = {o->x - position.x, o->y - position.y, o->z - position.z};
        float dist2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // An occluder whose centre is closer than a fifth of its radius is taken for the object's
        // own and left out, since otherwise the object would darken itself. With radius 1 that
        // means closer than 0.2.
        if (dist2 < (0.2f * o->radius) * (0.2f * o->radius))
            continue;
        float len = sqrtf(dist2);
        float u[3] = {len > 0 ? d[0] / len : 0, len > 0 ? d[1] / len : 0, len > 0 ? d[2] / len : 0};
        // Between 0.5 for an occluder opposite to the light direction and 0.7 for one along it.
        // Dividing by its square ranks the latter as nearer: at distance 1 and radius 1 the keys
        // are 4 and about 2.04.
        float facing = 0.1f * (u[0] * L[0] + u[1] * L[1] + u[2] * L[2]) + 0.6f;
        float key = dist2 / (facing * facing) * o->radius * o->radius;
        int i = n++;
        heap[i] = {key, o};
        // Moves the new entry up while its parent at (i - 1) / 2 has a larger key.
        while (i > 0 && heap[(i - 1) / 2].key > heap[i].key) {
            Entry t = heap[i];
            heap[i] = heap[(i - 1) / 2];
            heap[(i - 1) / 2] = t;
            i = (i - 1) / 2;
        }
    }
    // The last letter is replaced in turn, so the uniforms are named occa to occl.
    char name[5] = "occa";
    for (int j = 0; j < 12; j++) {
        name[3] = (char)('a' + j);
        GLint loc = glGetUniformLocation(program, name);
        // Slots without an occluder are set to zero, because a uniform keeps its value and would
        // otherwise still hold the occluder of an object drawn earlier.
        if (n == 0) {
            glUniform4f(loc, 0, 0, 0, 0);
            continue;
        }
        const OCCLUDER *o = heap[0].o;
        // The last entry moves to the root and sinks below its smaller child until the order
        // holds. Twelve such steps are enough, so the whole list need not be sorted.
        heap[0] = heap[--n];
        for (int i = 0;;) {
            int c = 2 * i + 1;
            if (c >= n)
                break;
            if (c + 1 < n && heap[c + 1].key < heap[c].key)
                c++;
            if (!(heap[i].key > heap[c].key))
                break;
            Entry t = heap[i];
            heap[i] = heap[c];
            heap[c] = t;
            i = c;
        }
        glUniform4f(loc, o->x, o->y, o->z, o->radius);
    }
}

void RenderShader::drawObjsSub(unsigned program, STOREDOBJECT *first, STOREDOBJECT *end,
                               int *stencil_counter, bool mirrored, bool stencil_equal)
{
    // Program 0 means that each object chooses its own; any other program is used for all of them.
    if (program)
        glUseProgram(program);
    for (STOREDOBJECT *o = first; o < end; o++) {
        unsigned p = program ? program : zorudu_select_shader(o);
        // Each object gets its own stencil reference. A later run over the same lists in the same
        // order and from the same starting count meets the same numbers, which is what lets
        // GL_EQUAL pick out an object's own pixels.
        if (stencil_counter)
            glStencilFunc(stencil_equal ? GL_EQUAL : GL_ALWAYS, *stencil_counter, 255);
        glUniform1f(glGetUniformLocation(p, "floorAlpha"), floor_alpha);
        glUniform4f(glGetUniformLocation(p, "konstant"), o->konstant, 0.0f, -0.0f, 0.0f);
        MATRIX m;
        memcpy(m.m, o->model_matrix, sizeof m.m);
        o_SetCameraforObject(m, {o->position[0], o->position[1], o->position[2]});
        setMatrices(p);
        // Worked on as a copy, so the stored colour stays as recorded when another pass draws the
        // list again.
        float c[4] = {o->color[0], o->color[1], o->color[2], o->color[3]};
        for (int i = 0; i < 3; i++) {
            // The ghost program takes the colour without ambient light. Mirror tint applies to
            // every program, so red 0.8 under ambient 0.5 and mirror 0.5 becomes 0.2; alpha is not
            // touched.
            if (p != vir_ghost)
                c[i] *= zudiColor.ambient_color[i];
            if (mirrored)
                c[i] *= zudiColor.mirror_color[i];
        }
        glColor4fv(c);
        glUniform4fv(glGetUniformLocation(p, "globalcolor"), 1, c);
        glUniform3fv(glGetUniformLocation(p, "highlightcolor"), 1, o->highlight);
        SetEffectUniforms(p, o->effects);
        set_occluder_constants({o->position[0], o->position[1], o->position[2]}, p);
        if (wireframe_player)
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        RENDEROBJECT *mesh = mirrored ? o->mirror_mesh : o->mesh;
        if (mesh) {
            mesh->set();
            mesh->draw();
        }
        // Set back after every object, whether or not it was drawn as wireframe, so the mode does
        // not leak into later drawing.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (options[OPT_BUMPMAPPING].value && o->texture_mode == 2) {
            glUseProgram(p);
            glActiveTexture(GL_TEXTURE1);
            glDisable(GL_TEXTURE_2D);
            glActiveTexture(GL_TEXTURE0);
        }
        // Wraps from 255 to 0 to stay within the 8 bits of the mask above, so after 256 objects
        // the numbers repeat. A skipped mesh still uses up a number.
        if (stencil_counter)
            *stencil_counter = (*stencil_counter + 1) % 256;
    }
}

void RenderShader::drawObjs(bool mirrored)
{
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_ALPHA_TEST);
    // Fragments with an alpha of 0.05 or less are discarded, so nearly invisible pixels do not
    // write depth.
    glAlphaFunc(GL_GREATER, 0.05f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // drawObjsSub hands this to the programs as floorAlpha. It has to be set before the first run,
    // and it also decides whether the characters are drawn with blending.
    floor_alpha = mirrored ? 0.0f : zudiColor.floor_color[3];
    if (floor_alpha != 1.0f)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    // One counter runs through both lists: after ten characters numbered 0 to 9, the first object
    // gets 10. The translucent list is not drawn here.
    int counter = 0;
    drawObjsSub(0, stored_characters, stored_characters_end, &counter, mirrored, false);
    glEnable(GL_BLEND);
    // Objects at exactly the depth of something already drawn now pass as well. This depth
    // function stays set on return.
    glDepthFunc(GL_LEQUAL);
    drawObjsSub(0, stored_objects, stored_objects_end, &counter, mirrored, false);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Releases the vertex buffers so that later drawing from client memory is not read as offsets
    // into them.
    unsetvbos();
}

// ---- immediate slots ----

void RenderShader::immediate(const Shape &s, int type, Texture2 *texture, Texture2 *bumpmap,
                             RENDEREFFECTS *effects, bool with_effects)
{
    // Type 1 is the occluder form, and an occluder has no picture of its own.
    if (type == 1)
        return;
    unsigned p;
    if (type == 2 && options[OPT_BUMPMAPPING].value && loaded(bumpmap)) {
        p = vir_difftex_bump;
        glUseProgram(p);
        bind_on(GL_TEXTURE0, bumpmap, white_texture);
        // As in zorudu_select_shader, the sampler numbers are crossed here because the bump map
        // sits on unit 0.
        glUniform1i(glGetUniformLocation(p, "texture1"), 0);
        glUniform1i(glGetUniformLocation(p, "texture0"), 1);
        bind_on(GL_TEXTURE1, texture, white_texture);
        glActiveTexture(GL_TEXTURE0);
    } else if (type == 2 && loaded(texture)) {
        p = vir_difftex;
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "texture0"), 0);
        glUniform1i(glGetUniformLocation(p, "texture1"), 1);
        bind_on(GL_TEXTURE0, texture, white_texture);
        bind_on(GL_TEXTURE1, texture, white_texture);
        glActiveTexture(GL_TEXTURE0);
    } else {
        p = vir_diff;
        glUseProgram(p);
    }
    glEnable(GL_DEPTH_TEST);
    glUniform4f(glGetUniformLocation(p, "konstant"), s.konstant, 0.0f, -0.0f, 0.0f);
    MATRIX m;
    memcpy(m.m, s.matrix, sizeof m.m);
    o_SetCameraforObject(m, {s.pos[0], s.pos[1], s.pos[2]});
    setMatrices(p);
    const float *a = zudiColor.ambient_color;
    glUniform4f(glGetUniformLocation(p, "globalcolor"), drawing_color[0] * a[0],
                drawing_color[1] * a[1], drawing_color[2] * a[2], drawing_color[3]);
    glUniform3f(glGetUniformLocation(p, "lightdir"), 0.0f, -1.0f, 0.8f);
    // Without this the program keeps whatever effect uniforms it was last given. Only the sphere
    // and script model callers ask for effects; the capsule and box ones pass false.
    if (with_effects)
        SetEffectUniforms(p, effects);
    if (s.mesh) {
        s.mesh->set();
        s.mesh->draw();
    }
    // From here on the fixed-function state is put back: both texture units off, the texture
    // matrix reset, no program and no buffers bound. Drawing that follows without shaders depends
    // on it.
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glUseProgram(0);
    unsetvbos();
}

void RenderShader::CappedCylinderOrtho(const float *pos, const float *, const float *,
                                       const float *R, float length, float radius, int type,
                                       Texture2 *texture, Texture2 *bumpmap,
                                       RENDEREFFECTS *effects)
{
    // Slot 20 is the capsule of level 2. Only the mesh drawn is filled in, since immediate reads
    // neither of the other two.
    Shape s = {pos, {}, capsule_konstant(length, radius), 1, radius, nullptr,
               &primitive_meshes[20].mesh, nullptr};
    scaled_rotation(R, radius, radius, radius, s.matrix);
    immediate(s, type, texture, bumpmap, effects, false);
}

void RenderShader::BoxOrtho(const float *pos, const float *, const float *, const float *R,
                            const float *sides, int type, Texture2 *texture, Texture2 *bumpmap,
                            RENDEREFFECTS *effects)
{
    Shape s = {pos, {}, 0.0f, 2, 0.0f, nullptr, &primitive_meshes[7].mesh, nullptr};
    scaled_rotation(R, sides[0] / 2, sides[1] / 2, sides[2] / 2, s.matrix);
    immediate(s, type, texture, bumpmap, effects, false);
}

void RenderShader::SphereOrtho(const float *pos, const float *, const float *, const float *R,
                               float radius, int type, Texture2 *texture, Texture2 *bumpmap,
                               int detail, RENDEREFFECTS *effects)
{
    // The detail is the globe's level and slot number, so anything outside 1 to 4 falls back to
    // the finest.
    if (detail < 1 || detail > 4)
        detail = 4;
    Shape s = {pos, {}, 0.0f, 0, radius, nullptr, &primitive_meshes[detail].mesh, nullptr};
    scaled_rotation(R, radius, radius, radius, s.matrix);
    immediate(s, type, texture, bumpmap, effects, true);
}

void RenderShader::Line(const float *from, const float *to, float width)
{
    debuglog("line %f", width);
    SetMaterialColor(drawing_color[0], drawing_color[1], drawing_color[2], drawing_color[3]);
    // The segment takes the material colour set just above, which is the drawing colour of the
    // moment.
    draw_line_segment(from, to, width);
}

void RenderShader::Square(float x, float y, float z, float, float border, float size)
{
    // The size is the full outer side. The border grows inward by 0.05 per unit: size 2 and border
    // 1 put the outer edge 1 from the centre and make the frame 0.05 thick.
    const float h = size / 2, d = border * 0.05f;
    // Four thin quads in the order bottom, right, top, left. Each spans the full side, so they
    // overlap at the corners, which shows when the colour is translucent.
    const float v[16][3] = {
        {x - h, y - h, z},     {x + h, y - h, z},     {x + h, y - h + d, z}, {x - h, y - h + d, z},
        {x + h, y - h, z},     {x + h, y + h, z},     {x + h - d, y + h, z}, {x + h - d, y - h, z},
        {x + h, y + h, z},     {x - h, y + h, z},     {x - h, y + h - d, z}, {x + h, y + h - d, z},
        {x - h, y + h, z},     {x - h, y - h, z},     {x - h + d, y - h, z}, {x - h + d, y + h, z},
    };
    glUseProgram(0);
    // With a buffer still bound, glVertexPointer would take v as an offset into that buffer rather
    // than as an address.
    unsetvbos();
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, v);
    glDrawArrays(GL_QUADS, 0, 16);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Lighting is switched on whatever its state was before the call.
    glEnable(GL_LIGHTING);
}

void RenderShader::Disk3d(const float *pos, float inner, float outer, int slices, int, float,
                          float, int blend, Texture2 *texture)
{
    // Three rows of four floats, the rotation layout that the other primitives use as well.
    static const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    SetTransform(pos, identity);
    SetMaterialColor(drawing_color[0], drawing_color[1], drawing_color[2], drawing_color[3]);
    // A nonzero blend adds the ring's light to what is behind it; zero mixes the two by alpha.
    glBlendFunc(GL_SRC_ALPHA, blend ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glRotatef(90.0f, 0, 0, 1);
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->id);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBegin(GL_TRIANGLE_STRIP);
    if (slices >= 0) {
        const float step = 2.0f * 3.1415927f / (float)slices;
        float t = 0.0f;
        // Runs one step past the last slice so that the strip closes at the starting angle: n
        // slices need n + 1 pairs of vertices and give 2n triangles.
        for (int i = 0; i <= slices; i++) {
            // Makes the texture repeat around the ring: a full turn of 2 pi gives -16, so it is
            // laid sixteen times. Across the ring it goes from 1 at the inner edge to 0 at the
            // outer.
            float u = -8.0f * t / 3.1415927f;
            glTexCoord2f(u, 1);
            glVertex3f(sinf(t) * inner, cosf(t) * inner, 0);
            glTexCoord2f(u, 0);
            glVertex3f(sinf(t) * outer, cosf(t) * outer, 0);
            t += step;
        }
    }
    glEnd();
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glUseProgram(0);
}

// ---- OBJ models ----

// The model as a triangle list; the texture coordinates a vertex has are
// moved into a belt or badge row (row not -1) or a flag's atlas cell (cell
// not -1). Then the slot's mesh and, when shadows are wanted, its shadow
// volume.
bool RenderShader::load_model(MESHPAIR &pair, TinyOBJ *model, int row, float row_height, int cell)
{
    if (!model)
        return false;
    size_t n = 0;
    for (const shape_t &shape : model->shapes)
        n += shape.mesh.indices.size();
    std::vector<VERTEX> v(n);
    // Attributes that the model lacks are skipped below and stay at zero because of this.
    memset(v.data(), 0, n * sizeof(VERTEX));
    size_t at = 0;
    for_each_corner(model, [&](const mesh_t &m, size_t i) {
        // One element was counted per index, so the walk may visit no more corners than that, or
        // this would write past the end.
        VERTEX &o = v[at++];
        if (3 * i + 2 < m.positions.size())
            memcpy(o.position, &m.positions[3 * i], sizeof o.position);
        if (3 * i + 2 < m.normals.size())
            memcpy(o.normal, &m.normals[3 * i], sizeof o.normal);
        if (2 * i + 1 < m.texcoords.size()) {
            float tu = m.texcoords[2 * i], tv = m.texcoords[2 * i + 1];
            // Rows are stacked along v, each row_height tall: row 2 with height 0.25 moves a v of
            // 0.5 to (0.5 + 2) * 0.25 = 0.625.
            if (row != -1)
                tv = (tv + (float)row) * row_height;
            // The atlas has 16 x 16 cells, numbered along the rows from the top, where v is 1.
            // Cell 35 is column 3 of row 2, so the middle of the model's texture lands at u =
            // 0.21875 and v = 0.84375.
            if (cell != -1) {
                tu = tu / 16.0f + (float)(cell % 16) / 16.0f;
                tv = tv / 16.0f + 1.0f - 1.0f / 16.0f - (float)(cell / 16) / 16.0f;
            }
            o.texcoord[0] = tu;
            o.texcoord[1] = tv;
        }
    });
    const int triangles = (int)(n / 3);
    if (!createelementbufferobj(&pair.mesh, v.data(), triangles, 3))
        return false;
    const int objshadow = options[OPT_OBJSHADOW].value;
    // Option value 1 builds the shadow mesh only when sharp shadows are on, any other nonzero
    // value in every case. The drawn mesh is uploaded by now, so false from here concerns the
    // shadow alone.
    if (objshadow != 0 && (objshadow != 1 || zudiColor.sharp_shadow))
        return createelementbufferobj(&pair.shadow, v.data(), triangles, 4);
    return true;
}

void RenderShader::record_item(MESHPAIR &pair, const float *pos, const float *R,
                               const float *scale, Texture2 *texture, Texture2 *bumpmap,
                               bool ghost, bool ghost_translucent, bool env)
{
    Shape s = {pos,
               {},
               0.0f,
               3,
               0.8f * sqrtf(scale[0] * scale[0] + scale[1] * scale[1] + scale[2] * scale[2]),
               env ? &pair.mesh : nullptr,
               &pair.mesh,
               &pair.mesh};
    scaled_rotation(R, scale[0], scale[1], scale[2], s.matrix);
    // A ghost body goes with the translucent objects; a ghost joint stays
    // with the objects, marked translucent.
    const bool was = translucent;
    STOREDOBJECT *o = record(s, ENVIRONMENT, ghost && ghost_translucent, 0, texture, bumpmap,
                             nullptr);
    // record has overwritten the member with this item's list choice; putting the old value back
    // keeps an item from affecting what is recorded after it.
    translucent = was;
    if (!o)
        return;
    // Set only now because record was given type 0. A ghost is drawn untextured even when its
    // texture is loaded.
    o->texture_mode = loaded(texture) && !ghost ? 2 : 0;
    // The list was chosen inside record from ghost && ghost_translucent, so this mark does not
    // move the object. That is how a ghost joint can be marked yet stay among the opaque ones.
    o->translucent = ghost;
    o->material = 4;
}

// An environment or script model: its own list by the translucent flag,
// material 4 when opaque. Type 1 is the occluder form of a box.
void RenderShader::record_model(const Shape &s, bool flag, int type, Texture2 *texture,
                                Texture2 *bumpmap, RENDEREFFECTS *effects)
{
    // record gives an opaque environment object 3; replacing it with 4 makes zorudu_select_shader
    // take the model programs. A null result means that the list was full.
    if (STOREDOBJECT *o = record(s, ENVIRONMENT, flag, type, texture, bumpmap, effects))
        o->material = flag ? 0 : 4;
}

void RenderShader::record_box_model(RENDEROBJECT *mesh, bool env, const float *pos,
                                    const float *R, const float *sides, int type,
                                    Texture2 *texture, Texture2 *bumpmap, bool flag,
                                    RENDEREFFECTS *effects)
{
    // Full sides are passed here and used as the scale below, where BoxEnv halves them for a cube
    // reaching from -1 to 1. With side 2, a model reaching from -0.5 to 0.5 gets the same size as
    // that cube.
    if (!box_recorded(type, pos, sides[0], sides[1], sides[2]))
        return;
    Shape s = {pos,
               {},
               0.0f,
               3,
               0.8f * sqrtf(sides[0] * sides[0] + sides[1] * sides[1] + sides[2] * sides[2]),
               env ? mesh : nullptr,
               mesh,
               mesh};
    scaled_rotation(R, sides[0], sides[1], sides[2], s.matrix);
    record_model(s, flag, type, texture, bumpmap, effects);
}

void RenderShader::LoadBodyObj(int player, int body, TinyOBJ *model, bool)
{
    load_model(body_models[player][body], model, -1, 0, -1);
}

void RenderShader::DrawBodyObj(int player, int body, const float *pos, const float *R,
                               const float *scale, Texture2 *texture, Texture2 *bumpmap,
                               bool ghost, bool)
{
    // Ghost bodies go to the translucent list, as the first of the last two flags allows it;
    // DrawJointObj passes false in that place.
    record_item(body_models[player][body], pos, R, scale, texture, bumpmap, ghost, true, false);
}

void RenderShader::LoadFloorObj(int player, int slot, TinyOBJ *model, bool)
{
    load_model(floor_models[player][slot], model, -1, 0, -1);
}

void RenderShader::DrawFloorObj(int player, int slot, const float *pos, const float *R,
                                const float *scale, Texture2 *texture, Texture2 *bumpmap, bool)
{
    // The only item recorded with an environment mesh, through the last argument. It cannot be a
    // ghost.
    record_item(floor_models[player][slot], pos, R, scale, texture, bumpmap, false, false, true);
}

void RenderShader::LoadJointObj(int player, int joint, TinyOBJ *model, bool)
{
    load_model(joint_models[player][joint], model, -1, 0, -1);
}

void RenderShader::DrawJointObj(int player, int joint, const float *pos, const float *R,
                                const float *scale, Texture2 *texture, Texture2 *bumpmap,
                                bool ghost, bool)
{
    record_item(joint_models[player][joint], pos, R, scale, texture, bumpmap, ghost, false,
                false);
}

void RenderShader::LoadBeltObj(int player, TinyOBJ *model, int row, float row_height, bool)
{
    // Only v is moved, into the given row of the texture. The row is fixed into the mesh at
    // loading, so another row means loading the model again.
    load_model(belt_models[player], model, row, row_height, -1);
}

void RenderShader::DrawBeltObj(int player, const float *pos, const float *R, const float *scale,
                               Texture2 *texture, Texture2 *bumpmap, bool)
{
    record_item(belt_models[player], pos, R, scale, texture, bumpmap, false, false, false);
}

void RenderShader::LoadFlagObj(int player, TinyOBJ *model, int cell, bool)
{
    // Row -1 switches the row mapping off, so just the atlas cell applies. Like the belt's row, it
    // is built into the mesh.
    load_model(flag_models[player], model, -1, 0, cell);
}

void RenderShader::DrawFlagObj(int player, const float *pos, const float *R, const float *scale,
                               Texture2 *texture, Texture2 *bumpmap, bool)
{
    record_item(flag_models[player], pos, R, scale, texture, bumpmap, false, false, false);
}

void RenderShader::LoadUsergroupObj(int player, TinyOBJ *model, int row, float row_height, bool)
{
    load_model(usergroup_models[player], model, row, row_height, -1);
}

void RenderShader::DrawUsergroupObj(int player, const float *pos, const float *R,
                                    const float *scale, Texture2 *texture, Texture2 *bumpmap,
                                    bool)
{
    record_item(usergroup_models[player], pos, R, scale, texture, bumpmap, false, false, false);
}

bool RenderShader::LoadEnvobjModel(int index, TinyOBJ *model, bool)
{
    return load_model(envobj_models[index], model, -1, 0, -1);
}

void RenderShader::CappedCylinderEnvModel(int index, const float *pos, const float *,
                                          const float *, const float *R, float length,
                                          float radius, int type, Texture2 *texture,
                                          Texture2 *bumpmap, bool flag)
{
    if (type == 1) {
        const float z[3] = {R[2], R[6], R[10]};
        // Placed like those of CappedCylinder but with twice the radius.
        add_occluder(pos[0] + 0.4f * length * z[0], pos[1] + 0.4f * length * z[1],
                     pos[2] + 0.4f * length * z[2], 2.0f * radius);
        add_occluder(pos[0] - 0.2f * length * z[0], pos[1] - 0.2f * length * z[1],
                     pos[2] - 0.2f * length * z[2], 2.0f * radius);
        return;
    }
    if (type != 0 && type != 2)
        return;
    RENDEROBJECT *mesh = &envobj_models[index].mesh;
    Shape s = {pos, {}, 0.0f, 3, 2.0f * radius, mesh, mesh, mesh};
    // The scale is the box around the capsule, with a cap of one radius at each end: length 2 and
    // radius 0.5 give 1 x 1 x 3. A model one unit across therefore fills the capsule's extent.
    scaled_rotation(R, 2.0f * radius, 2.0f * radius, length + 2.0f * radius, s.matrix);
    record_model(s, flag, type, texture, bumpmap, nullptr);
}

void RenderShader::BoxEnvModel(int index, const float *pos, const float *, const float *,
                               const float *R, const float *sides, int type, Texture2 *texture,
                               Texture2 *bumpmap, bool flag)
{
    record_box_model(&envobj_models[index].mesh, true, pos, R, sides, type, texture, bumpmap,
                     flag, nullptr);
}

void RenderShader::SphereEnvModel(int index, const float *pos, const float *, const float *,
                                  const float *R, float radius, int type, Texture2 *texture,
                                  Texture2 *bumpmap, bool flag)
{
    if (type == 1) {
        add_occluder(pos[0], pos[1], pos[2], 2.0f * radius);
        return;
    }
    if (type != 0 && type != 2)
        return;
    RENDEROBJECT *mesh = &envobj_models[index].mesh;
    // No environment mesh is given here, unlike for the capsule and box models.
    Shape s = {pos, {}, 0.0f, 3, 2.0f * radius, nullptr, mesh, mesh};
    scaled_rotation(R, 2.0f * radius, 2.0f * radius, 2.0f * radius, s.matrix);
    record_model(s, flag, type, texture, bumpmap, nullptr);
}

bool RenderShader::LoadWorldModel(TinyOBJ *model, bool)
{
    return load_model(world_model_meshes, model, -1, 0, -1);
}

void RenderShader::DrawWorldModel(Texture2 *texture, bool)
{
    // The world model is drawn where its file puts it, unturned and at its own scale; the shared
    // record path still wants a position and a rotation.
    static const float origin[3] = {0, 0, 0};
    static const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const bool was = translucent;
    Shape s = {origin,
               {},
               0.0f,
               3,
               10000.0f,
               nullptr,
               &world_model_meshes.mesh,
               &world_model_meshes.mesh};
    scaled_rotation(identity, 1, 1, 1, s.matrix);
    // An unloaded texture lowers the type to 0, and the untextured model program is used.
    STOREDOBJECT *o = record(s, ENVIRONMENT, false, loaded(texture) ? 2 : 0, texture,
                             empty_texture, nullptr);
    // As in record_item, the choice made for this object must not carry over to the next one.
    translucent = was;
    if (o)
        o->material = 4;
}

bool RenderShader::LoadLuaobjModel(int index, TinyOBJ *model, bool)
{
    return load_model(luaobj_models[index], model, -1, 0, -1);
}

void RenderShader::BoxLuaModel(int index, const float *pos, const float *, const float *,
                               const float *R, const float *sides, int type, Texture2 *texture,
                               Texture2 *bumpmap, bool flag, RENDEREFFECTS *effects)
{
    // Script models share the box path of the environment models but have no environment mesh, and
    // they pass their effects on.
    record_box_model(&luaobj_models[index].mesh, false, pos, R, sides, type, texture, bumpmap,
                     flag, effects);
}

void RenderShader::BoxLuaModelOrtho(int index, const float *pos, const float *, const float *,
                                    const float *R, const float *sides, int type,
                                    Texture2 *texture, Texture2 *bumpmap, bool,
                                    RENDEREFFECTS *effects)
{
    Shape s = {pos, {}, 0.0f, 3, 0.0f, nullptr, &luaobj_models[index].mesh, nullptr};
    scaled_rotation(R, sides[0] / 2, sides[1] / 2, sides[2] / 2, s.matrix);
    // immediate sets no blending itself, so it is switched on here for translucent colours. It
    // stays on after the call.
    glEnable(GL_BLEND);
    immediate(s, type, texture, bumpmap, effects, true);
}
