// Ray-traced reflections of the shader renderer: the set of traced shapes
// the figure primitives record each frame, the merged environment mesh each
// opaque figure part mirrors, and the pass that draws them.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RenderShader.h"

#include "kv_shaderloader.h"
#include "palette.h"
#include "ZudiColor.h"

// Records one shape for the reflection pass: 0 a sphere, 1 a cylinder, 2 a box. The columns of m
// are the shape's axes, and their lengths its size. Only a cylinder uses half_length.
void RenderShader::raytracer_addObj(int type, const VECTOR &position, const MATRIX &m,
                                    float half_length, const float *colour)
{
    if (translucent || type < 0 || type > 2)
        return;
    // Past a full frame's figures the set is dropped, never grown mid-frame.
    if (raytrace_objects.size() >= raytrace_objects.capacity())
        return;
    RayTraceObj o;
    // Each type fills only part of planes, so the rest must start at zero.
    memset(&o, 0, sizeof o);
    o.type = type;
    o.position[0] = position.x;
    o.position[1] = position.y;
    o.position[2] = position.z;
    memcpy(o.color, colour, sizeof o.color);
    // Copies column c of the row-major matrix into out and returns its length, the scale along
    // that axis.
    auto column = [&](int c, float *out) {
        out[0] = m.m[c];
        out[1] = m.m[3 + c];
        out[2] = m.m[6 + c];
        return sqrtf(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    };
    float axis[3];
    if (type == 0) {
        float r = column(2, axis);
        // The traced sphere is one percent smaller than the real one, while the bound used to pick
        // neighbours keeps the full radius.
        o.radius = 0.99f * r;
        o.bound_radius = r;
    } else if (type == 1) {
        float r = column(2, axis);
        // A column of zero length stays zero instead of being divided by zero.
        if (r != 0.0f)
            for (float &a : axis)
                a /= r;
        o.radius = r;
        memcpy(o.planes, axis, sizeof axis);
        // The unit axis and the half length share one group of four floats, which the pass sends
        // as a single uniform.
        o.planes[3] = half_length;
        // The distance from the centre to the rim of an end cap: half length 3 and radius 4 give
        // 5.
        o.bound_radius = sqrtf(half_length * half_length + r * r);
    } else {
        // Each column gives two opposite faces, stored as an outward normal and an offset, with
        // points inside where normal · point <= offset. For an axis (1,0,0), centre x = 5 and half
        // extent 2, the faces are (1,0,0,7) and (-1,0,0,-3), so x runs from 3 to 7.
        float h2 = 0.0f;
        for (int i = 0; i < 3; i++) {
            float u[3];
            float h = column(i, u);
            if (h != 0.0f)
                for (float &a : u)
                    a /= h;
            float d = u[0] * position.x + u[1] * position.y + u[2] * position.z;
            float *p = o.planes + 8 * i;
            p[0] = u[0];
            p[1] = u[1];
            p[2] = u[2];
            p[3] = d + h;
            p[4] = -u[0];
            p[5] = -u[1];
            p[6] = -u[2];
            p[7] = -d + h;
            h2 += h * h;
        }
        // Half the box's diagonal: half extents 1, 2 and 2 give 3.
        o.radius = o.bound_radius = sqrtf(h2);
    }
    raytrace_objects.push_back(o);
}

// ---- the pass ----

namespace
{

struct SharedColours {
    float global[4], fog[4], floor[4];
};

// Works out the colours anew from zudiColor at each call. The sunlight on the floor is weighted by
// the z part of the unit sun direction: (3,0,4) gives k = 0.8. A zero direction gives 0, so the
// floor gets ambient light alone.
SharedColours shared_colours()
{
    const ZudiColor &z = zudiColor;
    SharedColours c;
    const float *s = z.sun_light_dir;
    const float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    const float k = len > 0 ? s[2] / len : 0.0f;
    for (int i = 0; i < 3; i++) {
        c.global[i] = z.ambient_color[i] + z.sunshine_color[i];
        c.fog[i] = z.background_color[i];
        c.floor[i] = (z.ambient_color[i] + k * z.sunshine_color[i]) * z.floor_color[i];
    }
    c.global[3] = c.floor[3] = 1.0f;
    // The fourth fog value is a negative falloff rate: a distance of 1000 gives about -0.00144. A
    // distance of zero or less gives 0, which also avoids the division.
    c.fog[3] = z.fog_distance > 0 ? -1.0f / (z.fog_distance * std::log(2.0f)) : 0.0f;
    return c;
}

void set4(unsigned p, const char *name, const float *v)
{
    glUniform4fv(glGetUniformLocation(p, name), 1, v);
}

void set4(unsigned p, const char *name, float x, float y, float z, float w)
{
    glUniform4f(glGetUniformLocation(p, name), x, y, z, w);
}

} // namespace

// The stencil ties the steps together. The first drawing tags the pixels of each opaque part, the
// reflections are then confined to matching tags, and the last lighting goes over the same pixels.
// Moving a step breaks this, since each relies on the tags, depth or blend state left before it.
void RenderShader::drawRayTracedCharacters_and_noraytraceSpecialObj()
{
    const SharedColours colours = shared_colours();

    // 1.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The alpha test comes before the stencil and depth tests, so a fragment of alpha 0.5 or less
    // leaves neither tag nor depth.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    // The tag is written only where the depth test passes, so where parts overlap the nearest one
    // owns the pixel.
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);

    // 2.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sky_texture);
    glUseProgram(sh_refbackground);
    set4(sh_refbackground, "fogcolor", colours.fog);
    set4(sh_refbackground, "floorcolor", colours.floor);

    // 3. Sky and floor in every opaque figure part; its pixels tagged.
    floor_alpha = zudiColor.floor_color[3];
    int counter = 0;
    drawObjsSub(sh_refbackground, stored_characters, stored_characters_end, &counter, false,
                false);

    // 4.
    glEnable(GL_BLEND);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // 5.
    for (unsigned p : {sh_reflection, sh_capsulereflection}) {
        // EnvScene::render sets only the values that differ from part to part, so the matrices and
        // global colour must be in both programs before it runs.
        glUseProgram(p);
        setMatrices(p);
        set4(p, "globalcolor", colours.global);
    }

    // 6, 7. The environment, then the other figure parts.
    envscene.build(stored_characters, stored_characters_end, stored_objects, stored_objects_end);
    envscene.render(stored_characters, stored_characters_end);
    reflection_raytrace_pass_optimized();

    // 8, 9. Each part lit again over its reflections, on its own pixels.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The stencil decides visibility here instead of depth, so a part's second drawing is not
    // rejected by depth the reflection passes wrote.
    glDepthFunc(GL_ALWAYS);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Numbering starts again from 0 because this walk covers the same range as the first and has
    // to meet the same tags.
    counter = 0;
    drawObjsSub(0, stored_characters, stored_characters_end, &counter, false, true);

    // 10, 11.
    glDepthFunc(GL_LEQUAL);
    // The remaining objects are not bound to figure pixels, so the stencil goes off and the
    // ordinary depth comparison returns.
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    drawObjsSub(0, stored_objects, stored_objects_end, &counter, false, false);
    unsetvbos();
}

// For each opaque part, collects the recorded shapes near it, kind by kind, and draws the part's
// mesh once for each batch. The depth function is the caller's GL_LEQUAL, which lets later batches
// draw over equal depth.
void RenderShader::reflection_raytrace_pass_optimized()
{
    const SharedColours colours = shared_colours();
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);

    // The most spheres, cylinders and boxes one program takes. Each table is indexed by batch
    // size, so 14 spheres go as 6, 6 and 2, using entries 6 and 2.
    static const int most[3] = {6, 4, 2};
    const unsigned *tables[3] = {sh_raytracespheres, sh_raytracecylinders, sh_raytraceboxes};
    const RayTraceObj *near[256];
    int index = 0;
    // The index advances for skipped parts too, so it stays a part's place in the list, as in
    // EnvScene::render.
    for (STOREDOBJECT *o = stored_characters; o < stored_characters_end; o++, index++) {
        if (o->material != 0)
            continue;
        // Only the low eight bits make the tag, so part 300 compares with 44.
        glStencilFunc(GL_EQUAL, index & 255, 255);
        MATRIX m;
        memcpy(m.m, o->model_matrix, sizeof m.m);
        o_SetCameraforObject(m, {o->position[0], o->position[1], o->position[2]});
        for (int kind = 0; kind < 3; kind++) {
            int count = 0;
            for (const RayTraceObj &t : raytrace_objects) {
                if (t.type != kind || count == 256)
                    continue;
                float d2 = 0.0f;
                for (int i = 0; i < 3; i++) {
                    const float e = t.position[i] - o->position[i];
                    d2 += e * e;
                }
                const float d = std::sqrt(d2);
                // With reflect_radius 1 and a bound of 0.5, shapes closer than 2.5 count. The
                // lower limit leaves out a shape at the part's own centre, which is normally the
                // part itself.
                if (d < 2.0f * o->reflect_radius + t.bound_radius && d > 0.001f)
                    near[count++] = &t;
            }
            for (int first = 0; first < count;) {
                const int j = std::min(count - first, most[kind]);
                const unsigned p = tables[kind][j];
                glUseProgram(p);
                setMatrices(p);
                set4(p, "konstant", o->konstant, 0, 0, 0);
                set4(p, "globalcolor", colours.global);
                set4(p, "fogcolor", colours.fog);
                set4(p, "floorcolor", colours.floor);
                for (int k = 0; k < j; k++) {
                    const RayTraceObj &t = *near[first + k];
                    char name[3] = {0, 0, 0};
                    // Uniform names are a letter and a digit: sphere 0 fills s0 (centre and
                    // radius) and c0 (colour). A cylinder adds a0, its axis and half length.
                    if (kind < 2) {
                        name[1] = (char)('0' + k);
                        name[0] = 's';
                        set4(p, name, t.position[0], t.position[1], t.position[2], t.radius);
                        name[0] = 'c';
                        set4(p, name, t.color[0], t.color[1], t.color[2], 1.0f);
                        if (kind == 1) {
                            name[0] = 'a';
                            set4(p, name, t.planes);
                        }
                    } else {
                        name[0] = 's';
                        // Each box takes eight names in a row. Box 0 has its colour in sa, centre
                        // and radius in sb and six faces in sc to sh; box 1 runs from si to sp.
                        const char base = (char)('a' + 8 * k);
                        name[1] = base;
                        set4(p, name, t.color[0], t.color[1], t.color[2], 1.0f);
                        name[1] = (char)(base + 1);
                        set4(p, name, t.position[0], t.position[1], t.position[2], t.radius);
                        for (int f = 0; f < 6; f++) {
                            name[1] = (char)(base + 2 + f);
                            set4(p, name, t.planes + 4 * f);
                        }
                    }
                }
                if (o->mesh) {
                    o->mesh->set();
                    o->mesh->draw();
                }
                first += j;
            }
        }
    }
    glDisable(GL_STENCIL_TEST);
}

// ---- the merged environment ----

EnvScene::EnvScene()
{
    // Room is reserved once, and the clear calls in build keep it, so frames up to this size
    // allocate nothing here.
    indices.reserve(17476);
    vertices.reserve(17476);
}

// Joins the environment meshes of both ranges into one mesh in world space, so that render can
// draw the whole surroundings with one call per mirroring part.
void EnvScene::build(const STOREDOBJECT *first, const STOREDOBJECT *end,
                     const STOREDOBJECT *first2, const STOREDOBJECT *end2)
{
    indices.clear();
    vertices.clear();
    unsigned base = 0;
    auto add = [&](const STOREDOBJECT &o) {
        const RENDEROBJECT *e = o.env_mesh;
        // An object without environment data adds nothing and leaves base as it was.
        if (!e || !e->env_vertices || !e->env_indices)
            return;
        unsigned c;
        convertColor(o.color, &c);
        const float *m = o.model_matrix;
        for (int i = 0; i < e->vertex_count; i++) {
            const ENVVERT &v = e->env_vertices[i];
            ENVVERT w;
            // The matrix is row-major, so row r gives component r. Normals are turned without the
            // position and not normalized, so they keep any scale in the matrix.
            for (int r = 0; r < 3; r++) {
                w.position[r] = o.position[r] + m[3 * r] * v.position[0] +
                                m[3 * r + 1] * v.position[1] + m[3 * r + 2] * v.position[2];
                w.normal[r] = m[3 * r] * v.normal[0] + m[3 * r + 1] * v.normal[1] +
                              m[3 * r + 2] * v.normal[2];
            }
            memcpy(w.color, &c, sizeof w.color);
            vertices.push_back(w);
        }
        // Indices count from their own mesh's first vertex, so they are shifted by the vertices
        // already added: after a mesh of 24, index 0 becomes 24.
        for (int i = 0; i < e->index_count; i++)
            indices.push_back(e->env_indices[i] + base);
        base += (unsigned)e->vertex_count;
    };
    for (const STOREDOBJECT *o = first; o < end; o++)
        add(*o);
    // Translucent objects are left out of this second range only; the first range goes in whole.
    for (const STOREDOBJECT *o = first2; o < end2; o++)
        if (!o->translucent)
            add(*o);
    if (vertices.empty())
        return; // last frame's mesh is not drawn: render checks the count
    mesh.initdata((const char *)vertices.data(), sizeof(ENVVERT), (int)vertices.size(),
                  indices.data(), (int)indices.size(), false);
}

// Draws the whole merged mesh once for each opaque part, cut to that part's stencil tag. Parts of
// shape 0 use the first program and shape 1 the second; other shapes get no environment here.
void EnvScene::render(const STOREDOBJECT *first, const STOREDOBJECT *end)
{
    if (!sh_reflection || vertices.empty() || mesh.index_count == 0)
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColor4f(0.8f, 0.0f, 0.0f, 1.0f);
    mesh.setenvvert();
    // A mirrored image reverses the winding, so clockwise triangles count as front faces until the
    // end of this method.
    glFrontFace(GL_CW);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const unsigned programs[2] = {sh_reflection, sh_capsulereflection};
    for (int shape = 0; shape < 2; shape++) {
        const unsigned p = programs[shape];
        glUseProgram(p);
        int index = 0;
        for (const STOREDOBJECT *o = first; o < end; o++, index++) {
            if (o->material != 0 || o->shape != shape)
                continue;
            glStencilFunc(GL_EQUAL, index & 255, 255);
            const float *m = o->model_matrix;
            // The length of the first row, which equals the part's scale when the matrix is a
            // rotation with uniform scale.
            const float radius = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            glUniform4f(glGetUniformLocation(p, "reflectorsphere"), o->position[0],
                        o->position[1], o->position[2], radius);
            // The third column is the capsule's direction, the same column raytracer_addObj takes
            // for a cylinder's axis.
            float axis[3] = {m[2], m[5], m[8]};
            const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            if (len > 0)
                for (float &a : axis)
                    a /= len;
            glUniform4f(glGetUniformLocation(p, "capsule"), axis[0], axis[1], axis[2],
                        o->konstant + 1.0f);
            mesh.draw();
        }
    }
    glFrontFace(GL_CCW);
    glDisable(GL_STENCIL_TEST);
}
