// Blood of the shader renderer: the floor's stains, painted splat by splat
// into one large texture that covers the stained floor tiles, and the fluid
// drops of the frame, drawn as screen-facing quads whose program melts each
// drop with its neighbours in the stream.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "RenderShader.h"

#include "kv_shaderloader.h"
#include "options.h"
#include "palette.h"
#include "ZudiColor.h"

namespace
{

// A floor tile is 32 texels of 0.0075 units; the stain texture holds
// 128 x 128 cells of 32 x 32 texels, one cell a stained tile.
const float TEXEL = 0.0075f;
const float TILE = 0.24f;
const float CELL = 1.0f / 128.0f;
const float STAIN_SIZE = 4096.0f;
const int TILE_LIMIT = 16384;

// Packs a tile's indices into one number, j in the high 16 bits and i in the low 16, both shifted
// by TILE_LIMIT to make them non-negative. Tile (-1, 0) gives 16383 below and 16384 above.
// build_floor_filling_vertices undoes this, so the two must change together.
long tile_key(int i, int j)
{
    return (long)(unsigned)((unsigned)(j + TILE_LIMIT) * 65536u | (unsigned)(i + TILE_LIMIT));
}

// Has to hold before tile_key is used: farther out, an index can spill from its 16 bits and two
// tiles would share a key. Inside the range the key stays below 2^31, so it is positive even where
// long has 32 bits.
bool tile_in_range(int i, int j)
{
    return i >= -TILE_LIMIT && i < TILE_LIMIT && j >= -TILE_LIMIT && j < TILE_LIMIT;
}

// Sets the uniform on the program in use, so glUseProgram(program) must come first. GL silently
// ignores location -1, which makes the log line the only sign of a wrong or optimised-out name.
void uniform_checked(unsigned program, const char *name, float x, float y, float z)
{
    const GLint at = glGetUniformLocation(program, name);
    if (at < 0) {
        debuglog("missing uniform location: %s", name);
        return;
    }
    glUniform3f(at, x, y, z);
}

// The world direction (1, 1, 0) / sqrt 2 in eye space.
void eye_light_direction(float d[3])
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float h = std::sqrt(0.5f);
    // The matrix is stored by columns, so this adds the x and y columns and leaves the translation
    // out, as suits a direction. Normalising afterwards removes any scale in the view; a zero
    // result is left as zero.
    d[0] = (m[0] + m[4]) * h;
    d[1] = (m[1] + m[5]) * h;
    d[2] = (m[2] + m[6]) * h;
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0)
        for (int i = 0; i < 3; i++)
            d[i] /= len;
}

// Both ends are included. It finishes on client unit 0, so a glTexCoordPointer that follows
// without choosing a unit applies to unit 0.
void disable_texcoord_units(int first, int last)
{
    for (int u = first; u <= last; u++) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE0);
}

} // namespace

// ---- stains ----

void RenderShader::storestainsub(const VECTOR &position, const VECTOR &direction, float size,
                                 const float *colour)
{
    const float s2 = 2.0f * size;
    const long c = getlongcolor_noalpha(colour);
    const size_t count0 = prestain_vertices.size();
    const float per_tile = 0.03125f / TEXEL;
    // The square reaches s2 to each side of the centre, and floor keeps negative coordinates in
    // the right tile, where a plain cast would round towards zero. With x = 0.5 and size = 0.1 it
    // spans 0.3 to 0.7, divided by 0.24 that is 1.25 to 2.92, so tiles 1 and 2.
    const int j0 = (int)std::floor((position.y - s2) * per_tile);
    const int j1 = (int)std::floor((position.y + s2) * per_tile);
    const int i0 = (int)std::floor((position.x - s2) * per_tile);
    const int i1 = (int)std::floor((position.x + s2) * per_tile);
    if (j0 > j1 || i0 > i1)
        return;
    bool added = false;
    for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
            if (!tile_in_range(i, j))
                continue; // past the floor the stain texture can map
            // The colour is part of the key, so a tile stained in two colours takes two patches. A
            // new entry starts at 0, which means no patch yet; that is why numbering begins at 1
            // and patch 0 is not handed out.
            int &patch = stain_map[HASH_VALUE{tile_key(i, j), c}];
            if (patch == 0) {
                if (stained_patch_count == FLOOR_PATCHES - 1) {
                    // The lookup has just created this entry with patch 0. It must go, or the next
                    // rebuild would draw a floor tile from patch 0. The pieces already queued for
                    // this splat are dropped as well, so it is not painted in part.
                    stain_map.erase(HASH_VALUE{tile_key(i, j), c});
                    prestain_vertices.resize(count0);
                    debuglog("floor patch buffer full");
                    return;
                }
                patch = ++stained_patch_count;
                added = true;
            }
            FLOORPATCH &fp = floor_patches[patch];
            fp.colour = c;
            // From floor units to clip coordinates of the stain texture: offset in the tile, to
            // texels, to a fraction of the texture, to -1..1. A point 0.12 into a tile whose patch
            // has u = 0 lies 16 texels in, 16 / 4096 = 0.0039, which gives -0.9922.
            auto X = [&](float x) {
                return 2.0f * (fp.u + (x - TILE * (float)i) / TEXEL / STAIN_SIZE) - 1.0f;
            };
            auto Y = [&](float y) {
                return 2.0f * (fp.v + (y - TILE * (float)j) / TEXEL / STAIN_SIZE) - 1.0f;
            };
            // Clipping to the cell is essential: the neighbouring cell in the texture may belong
            // to a tile elsewhere on the floor, and blood running over the edge would show up
            // there.
            const float left = std::max(X(position.x - s2), 2.0f * fp.u - 1.0f);
            const float right = std::min(X(position.x + s2), 2.0f * (fp.u + CELL) - 1.0f);
            const float bottom = std::max(Y(position.y - s2), 2.0f * fp.v - 1.0f);
            const float top = std::min(Y(position.y + s2), 2.0f * (fp.v + CELL) - 1.0f);
            // Happens when the square ends exactly on a tile border, since floor then counts the
            // next tile too, with no width left in it.
            if (right <= left || top <= bottom)
                continue;
            const float xc = X(position.x), yc = Y(position.y);
            // Turns a clip-space distance back into a fraction of s2, so splat runs from -1 to 1
            // over the uncut square. Clipped corners keep their true fraction, and the pieces on
            // adjoining tiles therefore fit together.
            const float back = 0.5f * TEXEL * STAIN_SIZE / s2;
            const float corners[6][2] = {{left, bottom}, {right, bottom}, {right, top},
                                         {right, top},   {left, top},     {left, bottom}};
            for (const auto &k : corners) {
                PRESTAINVERTEX v;
                v.position[0] = k[0];
                v.position[1] = k[1];
                v.position[2] = 0.5f;
                v.direction[0] = direction.x;
                v.direction[1] = direction.y;
                v.direction[2] = direction.z;
                v.splat[0] = (k[0] - xc) * back;
                v.splat[1] = (k[1] - yc) * back;
                v.splat[2] = 0.03f;
                prestain_vertices.push_back(v);
            }
        }
    // The floor quads depend only on which patches exist. A splat on known patches changes just
    // the texture, so the rebuild is skipped.
    if (added)
        build_floor_filling_vertices();
}

// Rebuilds all floor quads from stain_map, two triangles for each entry, so the result does not
// depend on what the buffer held before.
void RenderShader::build_floor_filling_vertices()
{
    stain_vertices.resize(6 * stain_map.size());
    STAINVERTEX *out = stain_vertices.data();
    const float in = 1.0f / STAIN_SIZE;
    for (const auto &entry : stain_map) {
        const unsigned key = (unsigned)entry.first.tile;
        const int i = (int)(key & 0xffff) - TILE_LIMIT;
        const int j = (int)(key >> 16) - TILE_LIMIT;
        const FLOORPATCH &fp = floor_patches[entry.second];
        const float x = TILE * (float)i, y = TILE * (float)j;
        // The quad samples one texel inside its cell on every side, so that filtering at the
        // tile's edge does not pick up blood from the adjoining cell.
        const float u0 = fp.u + in, u1 = fp.u + CELL - in;
        const float v0 = fp.v + in, v1 = fp.v + CELL - in;
        const float corners[6][4] = {{x, y, u0, v0},
                                     {x + TILE, y, u1, v0},
                                     {x + TILE, y + TILE, u1, v1},
                                     {x + TILE, y + TILE, u1, v1},
                                     {x, y + TILE, u0, v1},
                                     {x, y, u0, v0}};
        for (const auto &k : corners) {
            memset(out, 0, sizeof *out);
            out->position[0] = k[0];
            out->position[1] = k[1];
            out->position[2] = 0.0f;
            // Unpacks the colour with the lowest byte first, the order in which glColorPointer
            // later reads the four bytes.
            for (int b = 0; b < 4; b++)
                out->color[b] = (unsigned char)((unsigned long)fp.colour >> (8 * b));
            out->texcoord[0] = k[2];
            out->texcoord[1] = k[3];
            out++;
        }
    }
}

void RenderShader::drawBloodStains()
{
    if (!options[OPT_BLOODSTAINS].value || !options[OPT_BLOOD].value)
        return;
    const bool have_target = stain_target >= 0 && stain_target < render_target_count;

    // 1. The pending splats add up into the stain texture.
    if (!prestain_vertices.empty() && have_target) {
        p_SetRenderTarget(stain_target);
        push_identity_matrices();
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glUseProgram(vir_stain);
        glColor4f(1.0f, 0.3f, 0.2f, 1.0f);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        // Splats add to what the texture already holds, and it is not cleared between frames. Each
        // splat must therefore be painted once only, which is why the queue is emptied after this
        // pass.
        glBlendFunc(GL_ONE, GL_ONE);

        // The pointers below are addresses in client memory. With a vertex buffer still bound GL
        // would take them as offsets into it. The vector must also stay unchanged until
        // glDrawArrays has read it.
        unsetvbos();
        const PRESTAINVERTEX *v = prestain_vertices.data();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof *v, v->position);
        glClientActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, sizeof *v, v->splat);
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, sizeof *v, v->direction);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)prestain_vertices.size());

        disable_texcoord_units(0, 1);
        glDisableClientState(GL_VERTEX_ARRAY);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // Back to the window: the viewport had been that of the stain texture, and
        // current_render_target = -1 records that no target is bound.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        current_render_target = -1;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    prestain_vertices.clear(); // a target the start could not make paints nowhere

    // 2. The stained patches on the floor, darkened by the occlusion mask.
    if (stain_vertices.empty() || stain_map.empty() || !have_target)
        return;
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glUseProgram(vir_staincopy);
    glUniform1i(glGetUniformLocation(vir_staincopy, "texture0"), 0);
    glUniform1i(glGetUniformLocation(vir_staincopy, "texture1"), 1);
    unsetvbos();
    uniform_checked(vir_staincopy, "colorscaler", 1, 0, 0);
    const STAINVERTEX *s = stain_vertices.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof *s, s->position);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof *s, s->color);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof *s, s->texcoord);
    glColor4f(1, 0, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glEnable(texture_target);
    // Unit 0 reads the accumulated stains, unit 1 the first render target as the mask.
    glBindTexture(texture_target, render_targets[stain_target].texture);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glEnable(texture_target);
    glBindTexture(texture_target, render_target_count > 0 ? render_targets[0].texture : 0);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)stain_vertices.size());
    glBindTexture(texture_target, 0);
    glDisable(texture_target);
    glActiveTexture(GL_TEXTURE0);
    unsetvbos();
    glUseProgram(0);
}

// Turns one drop's hit into a large central splat and eight small ones around it. rands must hold
// 16 values: 0 to 7 shift the small splats in x, 8 to 15 in y.
void RenderShader::BloodImpact(const float *pos, const float *vel, float size, float *colour,
                               float *rands)
{
    if (!options[OPT_BLOODSTAINS].value)
        return;
    float v[3] = {0.2f * vel[0], 0.2f * vel[1], 0.2f * vel[2]};
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Caps the scaled velocity at length 2, reached at a speed of 10. For vel = (20, 0, 0), v is 4
    // long and is halved to 2, so h becomes 2 * size; a drop at rest gives h = size.
    if (len * len > 4.0f) {
        for (float &x : v)
            x *= 2.0f / len;
        len = 2.0f;
    }
    const float h = (len * 0.5f + 1.0f) * size;
    // The fall speed is part of len and so widens the splat, but z is left out of the direction. A
    // drop falling straight down leaves a larger stain without a lean.
    storestainsub({pos[0], pos[1], pos[2]}, {v[0], v[1], 0.0f}, 1.2f * h, colour);
    for (int k = 0; k < 8; k++) {
        // Adding v moves the whole ring of small splats along the flight direction, and the same
        // offset, doubled, serves as each one's direction.
        const float ox = rands[k] - 0.5f + v[0], oy = rands[k + 8] - 0.5f + v[1];
        storestainsub({pos[0] + 2.5f * h * ox, pos[1] + 2.5f * h * oy, pos[2]},
                      {2.0f * ox, 2.0f * oy, 0.0f}, 0.4f * h, colour);
    }
}

// Writes 16 values, the even slots first and then the odd ones. The order of the draws decides
// which number lands where: slots 0 and 8, for instance, get the first and the fifth. Merging the
// loops would change the stains a given random sequence produces.
void RenderShader::GetBloodRand(float *out)
{
    for (int k = 0; k < 8; k++)
        out[2 * k] = random.ranmar();
    for (int k = 0; k < 8; k++)
        out[2 * k + 1] = random.ranmar();
}

void RenderShader::ClearBloodStains()
{
    debuglog("ClearBloodStains: %d", options[OPT_SHADERS].value);
    if (!options[OPT_SHADERS].value)
        return;
    // Patch numbers start again from 1, so the cells get reused. The texture has to be blanked
    // along with the map, or old blood would reappear under new tiles.
    stain_map.clear();
    stained_patch_count = 0;
    stain_vertices.clear();
    if (stain_target >= 0 && stain_target < render_target_count) {
        p_SetRenderTarget(stain_target);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (current_render_target != -1) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        current_render_target = -1;
    }
    glViewport(0, 0, options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
    prestain_vertices.clear();
}

// Drops only the splats not yet painted. Patches they claimed stay in stain_map, and the painted
// texture is untouched.
void RenderShader::ClearStainVertex()
{
    prestain_vertices.clear();
}

// ---- fluid drops ----

void RenderShader::Blob(const double *pos, const double *, float radius, int)
{
    draw_blob(pos, radius, display_lists[DL_DISK8]);
}

// Stores a drop for drawblood and links it to the stream it most likely belongs to. Each of the
// five slots remembers the last two drops of a stream and where the newest one was.
void RenderShader::BlobD(const double *pos, const double *vel, float radius, int flag)
{
    if (!options[OPT_FLUID].value) {
        Blob(pos, vel, radius, flag);
        return;
    }
    if (blood_blobs_end == blood_blobs + MAX_BLOBS) {
        fputs("Blood buffer full\n", stderr);
        return;
    }
    const float p[3] = {(float)pos[0], (float)pos[1], (float)pos[2]};
    int chosen = 0;
    float best = 1e36f;
    for (int s = 0; s < 5; s++) {
        // An unused slot keeps distance 0 and so beats any slot whose last drop lies elsewhere.
        // New drops thus open the free slots first and join the nearest stream once all five are
        // taken. On a tie the lower slot wins.
        float d = 0.0f;
        if (blob_slots[s].newest)
            for (int i = 0; i < 3; i++) {
                const float e = p[i] - blob_slots[s].position[i];
                d += e * e;
            }
        if (d < best) {
            best = d;
            chosen = s;
        }
    }
    BLOBSLOT &slot = blob_slots[chosen];
    BLOODBLOB *b = blood_blobs_end++;
    memset(b, 0, sizeof *b);
    // Neighbours 0 and 1 are the previous drop and the one before it, 2 and 3 the next and the one
    // after. When C follows A and B, C gets B and A, B gets C as 2, and A gets C as 3. These are
    // pointers into blood_blobs, so the entries must stay in place until drawblood has run.
    b->neighbours[0] = slot.newest;
    b->neighbours[1] = slot.second;
    if (slot.newest)
        slot.newest->neighbours[2] = b;
    if (slot.second)
        slot.second->neighbours[3] = b;
    // The order matters: newest has to move to second before b replaces it.
    slot.second = slot.newest;
    slot.newest = b;
    for (int i = 0; i < 3; i++) {
        slot.position[i] = p[i];
        b->position[i] = p[i];
        b->velocity[i] = (float)vel[i];
    }
    b->radius = radius;
    const long c = getlongcolor(drawing_color);
    for (int i = 0; i < 4; i++)
        b->color[i] = (unsigned char)((unsigned long)c >> (8 * i));
}

void RenderShader::bloodVertexSetup()
{
    unsetvbos();
    disable_texcoord_units(0, 7);
    const BLOODVERTEX *v = blood_particles;
    glNormalPointer(GL_FLOAT, sizeof *v, v->corner);
    glVertexPointer(3, GL_FLOAT, sizeof *v, v->position);
    // Note the order: unit 2 carries neighbour2, the following drop, and unit 3 carries
    // neighbour1. The blood program's texture coordinates have to match this.
    const float *units[4] = {v->velocity_radius, v->neighbour0, v->neighbour2, v->neighbour1};
    // Counts down so that unit 0 is the client unit left selected, which the enable after the loop
    // relies on.
    for (int u = 3; u >= 0; u--) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        glTexCoordPointer(4, GL_FLOAT, sizeof *v, units[u]);
        if (u > 0)
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof *v, v->color);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY); // unit 0, still the client unit
    glEnableClientState(GL_COLOR_ARRAY);
}

void RenderShader::drawblood()
{
    // Emptied before the early return, so that drawblood_up finds nothing to draw when the fluid
    // is off or the frame has no drops.
    blood_particles_end = blood_particles;
    if (!options[OPT_FLUID].value || blood_blobs_end == blood_blobs)
        return;

    // 1.
    glDisable(GL_LINE_SMOOTH);
    unsetvbos();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // 2. Six corners a drop.
    static const float table[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, -1}};
    BLOODVERTEX *out = blood_particles;
    for (const BLOODBLOB *b = blood_blobs; b != blood_blobs_end; b++) {
        // R grows to the largest radius among the drop and its four neighbours, which leaves the
        // quad room for the melted shape. With radius 0.02 and a neighbour of 0.03, the corners
        // lie 0.06 from the centre.
        float R = b->radius;
        float near[3][4];
        const BLOODBLOB *order[3] = {b->neighbours[0], b->neighbours[1], b->neighbours[2]};
        for (int n = 0; n < 3; n++) {
            const BLOODBLOB *o = order[n];
            if (o) {
                R = std::max(R, o->radius);
                memcpy(near[n], o->position, sizeof o->position);
                near[n][3] = o->radius;
            } else {
                // A missing neighbour is passed as a tiny drop at the origin, so its radius is
                // still above zero.
                near[n][0] = near[n][1] = near[n][2] = 0.0f;
                near[n][3] = 0.01f;
            }
        }
        if (b->neighbours[3])
            R = std::max(R, b->neighbours[3]->radius);
        float v[3] = {b->velocity[0], b->velocity[1], b->velocity[2]};
        const float sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // Speed is capped at 15, so (30, 0, 0) becomes (15, 0, 0). Below 0.01 a small fixed vector
        // along x takes over, so that a resting drop still has a direction.
        if (sq > 225.0f) {
            const float k = 15.0f / std::sqrt(sq);
            for (float &x : v)
                x *= k;
        } else if (sq < 0.0001f) {
            v[0] = 0.01f;
            v[1] = v[2] = 0.0f;
        }
        for (const auto &t : table) {
            memset(out, 0, sizeof *out);
            out->corner[0] = 2.0f * R * t[0];
            out->corner[1] = 2.0f * R * t[1];
            // All six vertices share the drop's centre; only corner differs, and it travels in the
            // normal array. blood_particles needs room for six vertices per drop.
            memcpy(out->position, b->position, sizeof out->position);
            memcpy(out->velocity_radius, v, sizeof v);
            out->velocity_radius[3] = b->radius;
            memcpy(out->neighbour0, near[0], sizeof near[0]);
            memcpy(out->neighbour1, near[1], sizeof near[1]);
            memcpy(out->neighbour2, near[2], sizeof near[2]);
            memcpy(out->color, b->color, sizeof out->color);
            out++;
        }
    }
    blood_particles_end = out;

    // 3.
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glUseProgram(vir_blood);
    bloodVertexSetup();

    // 4.
    float d[3];
    // Taken before the view is mirrored, so the light direction is that of the normal view.
    eye_light_direction(d);
    glUniform4f(glGetUniformLocation(vir_blood, "lightdir"), d[0], d[1], d[2], 0.0f);

    // 5, 6. Under the floor, seen in the mirror.
    glPushMatrix();
    mirrorViewMatrix();
    const float *mc = zudiColor.mirror_color;
    glUniform4f(glGetUniformLocation(vir_blood, "mirrorcolor"), mc[0], mc[1], mc[2], 0.0f);
    if (options[OPT_REFLECTION].value) {
        // Reflected drops are tested against depth but do not write it, so they cannot hide what
        // is drawn later. The vertices are built even with reflection off, because drawblood_up
        // uses them.
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(blood_particles_end - blood_particles));
        glDepthMask(GL_TRUE);
    }

    // 7.
    glPopMatrix();
    unsetvbos();
    glUseProgram(0);
    // Mirroring reverses the winding of triangles, so the usual front face is set again here.
    glFrontFace(GL_CCW);
    disable_texcoord_units(1, 7);
}

// Draws the drops above the floor from the vertices drawblood built, so it has to run after
// drawblood in the same frame. Blending is off and depth is written, unlike in the mirror pass.
void RenderShader::drawblood_up(float move)
{
    if (!options[OPT_FLUID].value || blood_particles_end == blood_particles)
        return;
    glUseProgram(vir_blood);
    bloodVertexSetup();
    setMatrices(vir_blood);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float d[3];
    eye_light_direction(d);
    glUniform1f(glGetUniformLocation(vir_blood, "move"), move);
    // move also goes into the fourth component of lightdir, where the mirror pass sends 0.
    glUniform4f(glGetUniformLocation(vir_blood, "lightdir"), d[0], d[1], d[2], move);
    glUniform4f(glGetUniformLocation(vir_blood, "mirrorcolor"), 1, 1, 1, 0);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(blood_particles_end - blood_particles));
    unsetvbos();
    disable_texcoord_units(1, 7);
    glUseProgram(0);
}
