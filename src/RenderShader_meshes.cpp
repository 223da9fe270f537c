// The shader renderer's built-in unit meshes and the builders that turn
// plain triangle lists into indexed GPU meshes and shadow-volume meshes.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "RenderShader.h"

namespace
{

const float PI = 3.1415927f;

struct V3 {
    float x, y, z;
};

V3 sub(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// Swapping the arguments negates the result, and build_shadow relies on this order so that its
// face vector follows the triangle's winding: edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
V3 cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float len(V3 a)
{
    return sqrtf(a.x * a.x + a.y * a.y + a.z * a.z);
}
V3 pos_of(const VERTEX &v)
{
    return {v.position[0], v.position[1], v.position[2]};
}

bool near3(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz <= 1.0000001e-6f;
}

// Only bits 1 and 2 of the rule are read. Rule 0 merges by position alone, bit 1 also wants equal
// normals, bit 2 also equal texture coordinates; higher bits change nothing here, so 130 acts like
// 2.
bool same_vertex(const VERTEX &a, const VERTEX &b, int rule)
{
    if (!near3(a.position, b.position))
        return false;
    if ((rule & 1) && !near3(a.normal, b.normal))
        return false;
    // Exact comparison, unlike the two tests above. The two sides of a texture seam share a
    // position but differ in texcoord, for example 0.02 and 1.02, and must stay separate vertices.
    if ((rule & 2) && (a.texcoord[0] != b.texcoord[0] || a.texcoord[1] != b.texcoord[1]))
        return false;
    return true;
}

// Merges `count` input vertices into `unique` (room for `count`), writing
// one index per input vertex; the number of unique vertices.
int merge_vertices(const VERTEX *in, int count, int rule, VERTEX *unique, unsigned *indices)
{
    int n = 0;
    // Indices come out in input order, so triangles keep their winding and sequence. The six
    // corners A B C C D A of a quad give the unique list A B C D and the indices 0 1 2 2 3 0.
    for (int i = 0; i < count; i++) {
        int found = -1;
        // A linear search, so the cost grows with the square of the vertex count. The first vertex
        // of a group is the one stored, and its attributes stand for all later ones that the rule
        // lets merge with it.
        for (int j = 0; j < n; j++)
            if (same_vertex(unique[j], in[i], rule)) {
                found = j;
                break;
            }
        if (found < 0) {
            unique[n] = in[i];
            found = n++;
        }
        indices[i] = (unsigned)found;
    }
    return n;
}

// The shadow-volume mesh of a triangle list: each triangle's own corners
// with its face vector, then a degenerate quad along every shared edge.
struct ShadowMesh {
    // Three per triangle and not merged, because corners at one position carry the face vectors of
    // different triangles.
    std::vector<SHADOWVERTEX> vertices;
    // A closed mesh takes 12 indices per triangle: 3 for the triangle itself and 6 for each of its
    // three edges, halved because two triangles share an edge. A cube of 12 triangles has 18 edges
    // and gives 36 + 108 = 144.
    std::vector<unsigned> indices;
};

// False when memory ran out. `open_edge_message` is printed for an edge
// without exactly one neighbour (null: skipped silently).
bool build_shadow(const VERTEX *in, int triangles, const char *open_edge_message,
                  const char *count_message, ShadowMesh &out)
{
    try {
        const int n = triangles * 3;
        // Gives each corner the number of the first corner at the same position, so edges can be
        // matched even where normals or texture coordinates differ. The corners A B C C D A become
        // 0 1 2 2 4 0.
        std::vector<int> ident(n);
        for (int i = 0; i < n; i++) {
            ident[i] = i;
            for (int j = 0; j < i; j++)
                if (near3(in[j].position, in[i].position)) {
                    // Takes the identity of j rather than j itself: j may already belong to an
                    // earlier corner that lies just out of reach of i, and copying its identity
                    // keeps the whole chain in one group.
                    ident[i] = ident[j];
                    break;
                }
        }
        out.vertices.resize(n);
        out.indices.clear();
        out.indices.reserve((size_t)triangles * 12);
        for (int t = 0; t < triangles; t++) {
            V3 p0 = pos_of(in[3 * t]), p1 = pos_of(in[3 * t + 1]), p2 = pos_of(in[3 * t + 2]);
            V3 f = cross(sub(p1, p0), sub(p2, p0));
            // The divisor is the length of the edge from p0 to p2, so f points along the normal
            // but is not a unit vector: (0,0,0), (3,0,0), (0,4,0) give (0,0,12) / 4 = (0,0,3).
            // When p0 and p2 coincide, the cross product is already zero and the division is
            // skipped.
            float l = len(sub(p2, p0));
            if (l > 0.0f)
                f = {f.x / l, f.y / l, f.z / l};
            for (int c = 0; c < 3; c++) {
                SHADOWVERTEX &s = out.vertices[3 * t + c];
                memcpy(s.position, in[3 * t + c].position, sizeof s.position);
                s.face[0] = f.x;
                s.face[1] = f.y;
                s.face[2] = f.z;
            }
        }
        for (int i = 0; i < n; i++)
            out.indices.push_back((unsigned)i);

        // Every triangle's edges in its own winding, by the identities of
        // their end positions.
        auto key = [&](int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; };
        // The three directed edges of a triangle as it is wound. The map stores the first corner
        // of each edge under the identities of both ends, so a corner number also tells the
        // triangle (divide by 3) and the place in it (remainder).
        static const int wind[3][2] = {{2, 0}, {0, 1}, {1, 2}};
        std::unordered_map<uint64_t, std::vector<int>> edges;
        for (int t = 0; t < triangles; t++)
            for (const auto &e : wind)
                edges[key(ident[3 * t + e[0]], ident[3 * t + e[1]])].push_back(3 * t + e[0]);

        // The same three edges walked backwards. Two neighbours with the same winding run along
        // their shared edge in opposite directions, so looking up the reversed edge finds the
        // neighbour's own entry.
        static const int against[3][2] = {{0, 2}, {1, 0}, {2, 1}};
        for (int t = 0; t < triangles; t++) {
            for (const auto &e : against) {
                int a = 3 * t + e[0], b = 3 * t + e[1];
                // A shared edge is met once from either side, with its ends swapped. Keeping only
                // the sense with the smaller identity first adds its quad once instead of twice,
                // and equality drops edges whose ends coincide.
                if (ident[a] >= ident[b])
                    continue;
                int neighbour = -1, count = 0;
                auto it = edges.find(key(ident[a], ident[b]));
                if (it != edges.end())
                    for (int first : it->second)
                        if (first / 3 != t) {
                            count++;
                            neighbour = first;
                        }
                // Zero means the edge lies on an open border, two or more that several triangles
                // meet there or are wound alike. No single partner exists then, and the edge gets
                // no quad.
                if (count != 1) {
                    if (open_edge_message)
                        fprintf(stderr, "%s", open_edge_message);
                    continue;
                }
                // The neighbour's corner at A's position, and the next one
                // in its winding at B's.
                int u = neighbour / 3, ca = neighbour % 3;
                int a2 = 3 * u + ca, b2 = 3 * u + (ca + 1) % 3;
                // The corners coincide in pairs, a with a2 and b with b2, but carry the two
                // triangles' different face vectors. For triangles over positions 0 1 2 and 2 1 3,
                // the second one's corners 4 and 3 meet the first one's 1 and 2, giving 4 3 2, 2 1
                // 4.
                unsigned quad[6] = {(unsigned)a, (unsigned)b, (unsigned)b2,
                                    (unsigned)b2, (unsigned)a2, (unsigned)a};
                out.indices.insert(out.indices.end(), quad, quad + 6);
            }
        }
        // Fewer indices than 12 per triangle show that edges were left without a quad. This is
        // only reported, and the mesh is still returned. The message serves as the format string,
        // so it must take exactly two ints.
        if ((int)out.indices.size() != triangles * 12)
            fprintf(stderr, count_message, (int)out.indices.size(), triangles * 12);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Appends the triangle (a, b, c) subdivided `level` times onto the unit
// sphere, each vertex with position corner + offset and normal corner.
void globe_sub(std::vector<VERTEX> &out, V3 a, V3 b, V3 c, int level, V3 offset)
{
    // Each level above 1 splits a triangle into four, so level 4 gives 64 triangles per starting
    // one. The corners must already be unit vectors, because they are written out unchanged as
    // normals; a level of 0 or less acts like 1.
    if (level <= 1) {
        for (V3 p : {a, b, c}) {
            VERTEX v = {};
            v.position[0] = p.x + offset.x;
            v.position[1] = p.y + offset.y;
            v.position[2] = p.z + offset.z;
            v.normal[0] = p.x;
            v.normal[1] = p.y;
            v.normal[2] = p.z;
            out.push_back(v);
        }
        return;
    }
    // Normalising the sum puts the midpoint back on the sphere and makes halving unnecessary:
    // (1,0,0) and (0,1,0) give (0.707, 0.707, 0). Opposite points sum to zero and are left there
    // instead of being divided by zero.
    auto mid = [](V3 p, V3 q) {
        V3 m = {p.x + q.x, p.y + q.y, p.z + q.z};
        float l = len(m);
        if (l > 0.0f)
            m = {m.x / l, m.y / l, m.z / l};
        return m;
    };
    V3 ab = mid(a, b), bc = mid(b, c), ac = mid(a, c);
    // All four children keep the parent's winding. The offset is passed down untouched and added
    // only when a vertex is written, since midpoints would leave the sphere if they were taken
    // from shifted corners.
    globe_sub(out, a, ab, ac, level - 1, offset);
    globe_sub(out, ab, b, bc, level - 1, offset);
    globe_sub(out, bc, c, ac, level - 1, offset);
    globe_sub(out, ac, ab, bc, level - 1, offset);
}

// The eight faces of an octahedron, each wound counter-clockwise seen from outside. The first four
// are the ones with z >= 0; half_sphere takes just those, so the order of the rows matters.
const V3 octants[8][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
};

// Texture coordinates that jump by more than half across a triangle are
// brought together by adding 1 to the smaller.
void fixtexcoords(VERTEX *first, VERTEX *end)
{
    // The pairs are worked through in order and on references, so a later pair sees what an
    // earlier one raised. Coordinates 0.9, 0.1, 0.95 become 0.9, 1.1, 0.95. Results above 1 rely
    // on the texture repeating.
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (VERTEX *t = first; t + 3 <= end; t += 3)
        for (int c = 0; c < 2; c++)
            for (const auto &p : pairs) {
                float &a = t[p[0]].texcoord[c], &b = t[p[1]].texcoord[c];
                if (fabsf(a - b) > 0.5f) {
                    if (a < b)
                        a += 1.0f;
                    else
                        b += 1.0f;
                }
            }
}

// Wraps the texture once around the z axis, with v going from 0 at the lower pole to 1 at the
// upper: (1, 0, 0) maps to (0.75, 0.5). The coordinate u jumps between 0 and 1 where x changes
// sign at positive y, which is why callers run fixtexcoords afterwards.
void spherical_map(VERTEX &v)
{
    float x = v.position[0], y = v.position[1], z = v.position[2];
    v.texcoord[0] = 0.5f - atan2f(-x, -y) / (2.0f * PI);
    v.texcoord[1] = 0.5f + atan2f(z, sqrtf(x * x + y * y)) / PI;
}

// Lays the texture over each half as seen along the z axis: the pole takes the centre, the equator
// the circle of radius 0.5 around it, and distance from the centre grows evenly with the angle
// from the pole. Both halves share the image through fabsf. Only texcoords change, so the list can
// be reused.
void polar_map(std::vector<VERTEX> &tris)
{
    for (VERTEX &v : tris) {
        float x = v.position[0], y = v.position[1], z = v.position[2];
        float l = sqrtf(x * x + y * y + z * z);
        if (l > 0.0f) {
            x /= l;
            y /= l;
            z /= l;
        }
        // The small term keeps r above zero at the poles, where the next line divides by it.
        float r = sqrtf(x * x + y * y + 0.0001f);
        float a = atan2f(r, fabsf(z)) / (r * PI);
        v.texcoord[0] = 0.5f + x * a;
        v.texcoord[1] = 0.5f + y * a;
    }
}

struct Face {
    float normal[3];
    // The edge from corner 0 to 1 is the s direction and that from 1 to 2 the t direction.
    // face_vertex reads only these three corners, so the face has to be a parallelogram.
    float corner[4][3];
    float tex[2][4][2]; // box, gradient cube
};

const Face cube_faces[6] = {
    {{0, 0, 1},
     {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
     {{{0, 0}, {0.8f, 0}, {0.8f, 0.25f}, {0, 0.25f}},
      {{0.02f, 0.01f}, {0.78f, 0.01f}, {0.78f, 0.24f}, {0.02f, 0.24f}}}},
    {{0, 0, -1},
     {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
     {{{0, 0.75f}, {0, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.75f}},
      {{0.02f, 0.74f}, {0.02f, 0.51f}, {0.78f, 0.51f}, {0.78f, 0.74f}}}},
    {{0, 1, 0},
     {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
     {{{0, 0.5f}, {0, 0.25f}, {0.8f, 0.25f}, {0.8f, 0.5f}},
      {{0.02f, 0.49f}, {0.02f, 0.26f}, {0.78f, 0.26f}, {0.78f, 0.49f}}}},
    {{0, -1, 0},
     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
     {{{0, 0.75f}, {0.8f, 0.75f}, {0.8f, 1}, {0, 1}},
      {{0.02f, 0.76f}, {0.78f, 0.76f}, {0.78f, 0.99f}, {0.02f, 0.99f}}}},
    {{1, 0, 0},
     {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
     {{{1, 0.2f}, {1, 0}, {0.8f, 0}, {0.8f, 0.2f}},
      {{0.98f, 0.2f}, {0.98f, 0}, {0.82f, 0}, {0.82f, 0.2f}}}},
    {{-1, 0, 0},
     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
     {{{0.8f, 0.4f}, {1, 0.4f}, {1, 0.2f}, {0.8f, 0.2f}},
      {{0.82f, 0.4f}, {0.98f, 0.4f}, {0.98f, 0.22f}, {0.82f, 0.22f}}}},
};

// Walks s along the first edge and t along the second, for position and texture alike. On the
// first face s = 0, t = 1 gives (-1,-1,1) + (0,2,0) = (-1,1,1), which is the fourth corner.
VERTEX face_vertex(const Face &f, int atlas, float s, float t)
{
    VERTEX v = {};
    const float(*c)[3] = f.corner;
    const float(*uv)[2] = f.tex[atlas];
    for (int i = 0; i < 3; i++)
        v.position[i] = c[0][i] + (c[1][i] - c[0][i]) * s + (c[2][i] - c[1][i]) * t;
    for (int i = 0; i < 2; i++)
        v.texcoord[i] = uv[0][i] + (uv[1][i] - uv[0][i]) * s + (uv[2][i] - uv[1][i]) * t;
    memcpy(v.normal, f.normal, sizeof v.normal);
    return v;
}

// The cube of -1..1, each face as 1 x 1 or 3 x 3 cells of two triangles.
std::vector<VERTEX> cube(int atlas, int cells)
{
    std::vector<VERTEX> out;
    // A value other than 1 uses thirds, so only 1 and 3 cells cover a face exactly. Three cells
    // give 6 x 9 x 2 = 108 triangles.
    const float step = cells == 1 ? 1.0f : 0.33333334f;
    for (const Face &f : cube_faces)
        for (int j = 0; j < cells; j++)
            for (int i = 0; i < cells; i++) {
                // Neighbouring cells compute their common border from the same product, (i + 1) *
                // step here and i * step in the next one, so the corners agree exactly and can
                // merge.
                float s = i * step, t = j * step, s2 = (i + 1) * step, t2 = (j + 1) * step;
                out.push_back(face_vertex(f, atlas, s, t));
                out.push_back(face_vertex(f, atlas, s2, t));
                out.push_back(face_vertex(f, atlas, s2, t2));
                out.push_back(face_vertex(f, atlas, s2, t2));
                out.push_back(face_vertex(f, atlas, s, t2));
                out.push_back(face_vertex(f, atlas, s, t));
            }
    return out;
}

VERTEX flat_vertex(float x, float y, float z, float nx, float ny, float nz)
{
    VERTEX v = {};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[0] = nx;
    v.normal[1] = ny;
    v.normal[2] = nz;
    return v;
}

// A unit dome over z >= 0 mapped by kind, closed by a flat disc.
std::vector<VERTEX> half_sphere(int kind, int level)
{
    std::vector<VERTEX> out;
    for (int o = 0; o < 4; o++)
        globe_sub(out, octants[o][0], octants[o][1], octants[o][2], level, {0, 0, 0});
    for (VERTEX &v : out) {
        float x = v.position[0], y = v.position[1], z = v.position[2];
        float *uv = v.texcoord;
        // Kinds 1 and 2 measure the angle around the z axis, the others around the y axis. Kind 2
        // mirrors u and lets v run from 1.5 at the rim to 1 at the pole, where kind 1 runs from
        // 0.5 to 1.
        switch (kind) {
        case 1:
            uv[0] = 0.5f - atan2f(-x, -y) / (2.0f * PI);
            uv[1] = 0.5f + atan2f(z, sqrtf(x * x + y * y)) / PI;
            break;
        case 2:
            uv[0] = 0.5f + atan2f(-x, -y) / (2.0f * PI);
            uv[1] = 0.5f + atan2f(z, -sqrtf(x * x + y * y)) / PI;
            break;
        case 3:
            uv[0] = 0.25f + atan2f(z, -x) / (2.0f * PI);
            uv[1] = 0.5f + atan2f(y, sqrtf(x * x + z * z)) / PI;
            break;
        default:
            uv[0] = 0.25f - atan2f(z, -x) / (2.0f * PI);
            uv[1] = 0.5f + atan2f(-y, sqrtf(x * x + z * z)) / PI;
            break;
        }
    }
    // The other kinds need no repair: with z >= 0 their atan2f(z, -x) stays between 0 and pi, so u
    // spans half the texture at most and does not cross the seam.
    if (kind <= 2)
        fixtexcoords(out.data(), out.data() + out.size());

    // As many rim points as the subdivided dome has along its edge: 4 at level 1, 32 at level 4.
    // With the same count the disc's edges meet the dome's within the tolerance of near3, and
    // build_shadow can pair them. The level must be at least 1.
    const int n = 4 << (level - 1);
    auto rim = [&](int k) {
        float a = 2.0f * PI * (float)k / (float)n;
        VERTEX v = flat_vertex(sinf(a), cosf(a), 0.0f, 0.0f, 0.0f, -1.0f);
        float x = v.position[0], y = v.position[1], z = v.position[2];
        if (kind == 3) {
            v.texcoord[0] = 0.15f - atan2f(z, -x) / 7.853982f;
            v.texcoord[1] = 0.5f + atan2f(y, 0.5f) / PI;
        } else if (kind == 4) {
            v.texcoord[0] = 0.5f + 0.5f * x;
            v.texcoord[1] = 0.5f - 0.5f * y;
        } else {
            v.texcoord[0] = v.texcoord[1] = 0.5f;
        }
        return v;
    };
    for (int k = 0; k < n; k++) {
        VERTEX centre = flat_vertex(0, 0, 0, 0, 0, -1);
        centre.texcoord[0] = centre.texcoord[1] = 0.5f;
        // Starting at (0, 1) and turning towards (1, 0) winds the disc to face down, in agreement
        // with its normal of (0, 0, -1).
        out.push_back(rim(k));
        out.push_back(rim(k + 1));
        out.push_back(centre);
    }
    return out;
}

} // namespace

// ---- builders ----

void RenderShader::upload(RENDEROBJECT *mesh, const char *data, size_t stride, int vcount,
                          const unsigned *idx, int icount, bool keep)
{
    // A true result from initdata is a failure. Both flags are only raised here and never lowered,
    // so one bad mesh among many remains visible to whoever checks them afterwards.
    if (mesh->initdata(data, stride, vcount, idx, icount, keep))
        upload_failed = true;
    if (mesh->no_buffer_name)
        buffer_name_failed = true;
}

void CalculateTangentArray(long vertex_count, const VERTEX *vertices, long index_count,
                           const unsigned *indices, BUMPVERTEX *out);
bool CalculateTangentArraySafe(long vertex_count, const VERTEX *vertices, long index_count,
                               const unsigned *indices, BUMPVERTEX *out);

// The tangent accumulation of both variants; `safe` skips triangles whose
// texture mapping is degenerate instead of dividing by zero.
static void tangents(long vertex_count, const VERTEX *v, long index_count, const unsigned *idx,
                     BUMPVERTEX *out, V3 *acc, bool safe)
{
    for (long i = 0; i < vertex_count; i++)
        acc[i] = {0, 0, 0};
    // Indices are used without a range check and must be below vertex_count. One or two left over
    // after the last whole triangle are ignored.
    for (long t = 0; t + 2 < index_count; t += 3) {
        unsigned i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
        V3 e1 = sub(pos_of(v[i1]), pos_of(v[i0])), e2 = sub(pos_of(v[i2]), pos_of(v[i0]));
        float s1 = v[i1].texcoord[0] - v[i0].texcoord[0];
        float s2 = v[i2].texcoord[0] - v[i0].texcoord[0];
        float t1 = v[i1].texcoord[1] - v[i0].texcoord[1];
        float t2 = v[i2].texcoord[1] - v[i0].texcoord[1];
        // The tangent is the direction in which the first texture coordinate grows. With edges
        // (1,0,0) and (0,1,0) mapped to (1,0) and (0,1), den is 1 and d becomes (1,0,0).
        float den = s1 * t2 - s2 * t1;
        float r = (safe && den == 0.0f) ? 0.0f : 1.0f / den;
        V3 d = {(e1.x * t2 - e2.x * t1) * r, (e1.y * t2 - e2.y * t1) * r,
                (e1.z * t2 - e2.z * t1) * r};
        // The sum is shared by all triangles at a vertex, so merged vertices get a blended tangent
        // while unmerged ones keep that of their own triangle.
        for (unsigned i : {i0, i1, i2}) {
            acc[i].x += d.x;
            acc[i].y += d.y;
            acc[i].z += d.z;
        }
    }
    for (long i = 0; i < vertex_count; i++) {
        BUMPVERTEX &b = out[i];
        memcpy(b.position, v[i].position, sizeof b.position);
        memcpy(b.normal, v[i].normal, sizeof b.normal);
        memcpy(b.texcoord, v[i].texcoord, sizeof b.texcoord);
        const float *n = v[i].normal;
        V3 t = acc[i];
        // Removes the part of the tangent that lies along the normal, which takes a unit normal:
        // with normal (0,0,1), a sum of (1,0,1) becomes (1,0,0). A zero result, as for a vertex
        // that no triangle uses, is left as zero.
        float nd = n[0] * t.x + n[1] * t.y + n[2] * t.z;
        t = {t.x - n[0] * nd, t.y - n[1] * nd, t.z - n[2] * nd};
        float l = len(t);
        if (l != 0.0f)
            t = {t.x / l, t.y / l, t.z / l};
        b.tangent[0] = t.x;
        b.tangent[1] = t.y;
        b.tangent[2] = t.z;
    }
}

void CalculateTangentArray(long vertex_count, const VERTEX *vertices, long index_count,
                           const unsigned *indices, BUMPVERTEX *out)
{
    std::vector<V3> acc((size_t)vertex_count);
    tangents(vertex_count, vertices, index_count, indices, out, acc.data(), false);
}

bool CalculateTangentArraySafe(long vertex_count, const VERTEX *vertices, long index_count,
                               const unsigned *indices, BUMPVERTEX *out)
{
    // Reports a lack of memory through the result, where the vector in CalculateTangentArray would
    // throw. At least one element is requested, so an empty mesh is not a special case.
    V3 *acc = new (std::nothrow) V3[vertex_count > 0 ? vertex_count : 1];
    if (!acc)
        return false;
    tangents(vertex_count, vertices, index_count, indices, out, acc, true);
    delete[] acc;
    return true;
}

void RenderShader::createelementbuffer(RENDEROBJECT *mesh, const void *vertices, size_t stride,
                                       int triangles, int rule)
{
    const VERTEX *in = (const VERTEX *)vertices;
    (void)stride; // every caller passes VERTEX records
    // Rule 32 is no merge rule but asks for the shadow-volume mesh. It is uploaded from local
    // vectors, and the mesh's own arrays are left alone.
    if (rule == 32) {
        ShadowMesh s;
        build_shadow(in, triangles, "Bug: create elementbuffer\n",
                     "Bug: 2 create elementbuffer %i != %i\n", s);
        upload(mesh, (const char *)s.vertices.data(), sizeof(SHADOWVERTEX),
               (int)s.vertices.size(), s.indices.data(), (int)s.indices.size(), false);
        return;
    }
    const int n = triangles * 3;
    mesh->unique_vertex_count = 0;
    delete[] mesh->vertices;
    delete[] mesh->indices;
    // Sized for the worst case in which nothing merges. The unique count is known only after
    // merge_vertices has run, so the array is usually longer than unique_vertex_count.
    mesh->vertices = new unsigned char[(size_t)(n > 0 ? n : 1) * sizeof(VERTEX)];
    mesh->indices = new unsigned[n > 0 ? n : 1];
    // Capacities have different units: vertices and tangents are counted in bytes, indices in
    // elements. hold compares against them in these same units, so they must be kept that way.
    mesh->vertex_capacity = n * (int)sizeof(VERTEX);
    mesh->index_capacity = n;
    VERTEX *unique = (VERTEX *)mesh->vertices;
    mesh->unique_vertex_count = merge_vertices(in, n, rule, unique, mesh->indices);
    delete[] mesh->tangent_vertices;
    mesh->tangent_vertices = new BUMPVERTEX[mesh->unique_vertex_count > 0 ? mesh->unique_vertex_count : 1];
    mesh->tangent_capacity = mesh->unique_vertex_count * (int)sizeof(BUMPVERTEX);
    CalculateTangentArray(mesh->unique_vertex_count, unique, n, mesh->indices,
                          mesh->tangent_vertices);
    upload(mesh, (const char *)mesh->tangent_vertices, sizeof(BUMPVERTEX),
           mesh->unique_vertex_count, mesh->indices, n, true);
}

// Keeps buf while it is there and its capacity (in the caller's unit) is at
// least need; else replaces it with count elements (one at least). False
// when the new array could not be made: buf is then left as it was.
template <class T> static bool hold(T *&buf, int &capacity, int need, int count)
{
    if (capacity >= need && buf)
        return true;
    // The new array is made before the old one goes, which is what leaves buf usable on failure.
    // Old contents are not carried over; the caller has to fill the array again.
    T *fresh = new (std::nothrow) T[count > 0 ? count : 1];
    if (!fresh)
        return false;
    delete[] buf;
    buf = fresh;
    capacity = need;
    return true;
}

bool RenderShader::createelementbufferobj(RENDEROBJECT *mesh, const VERTEX *vertices,
                                          int triangles, int type)
{
    if (type == 4) {
        ShadowMesh s;
        if (!build_shadow(vertices, triangles, nullptr,
                          "Bug: 2 create elementbuffer obj %i != %i\n", s))
            return false;
        upload(mesh, (const char *)s.vertices.data(), sizeof(SHADOWVERTEX),
               (int)s.vertices.size(), s.indices.data(), (int)s.indices.size(), false);
        return true;
    }
    if (type != 3)
        return false;
    const int n = triangles * 3;
    const int vbytes = n * (int)sizeof(VERTEX);
    const int tbytes = n * (int)sizeof(BUMPVERTEX);
    // Each array's capacity is updated together with its pointer, so if a later one cannot be
    // made, those already grown remain consistent and another call can go on from there. Nothing
    // has been uploaded at that point.
    if (!hold(mesh->vertices, mesh->vertex_capacity, vbytes, vbytes) ||
        !hold(mesh->indices, mesh->index_capacity, n, n) ||
        !hold(mesh->tangent_vertices, mesh->tangent_capacity, tbytes, n))
        return false;
    // An array kept from a larger model is longer than this one needs; clearing the full capacity
    // leaves no old vertices behind the new ones.
    memset(mesh->vertices, 0, (size_t)mesh->vertex_capacity);
    if (n > 0)
        memcpy(mesh->vertices, vertices, (size_t)vbytes);
    // Models are not merged: vertex i is simply index i. That avoids the quadratic search of
    // merge_vertices at the price of three vertices for every triangle.
    for (int i = 0; i < n; i++)
        mesh->indices[i] = (unsigned)i;
    mesh->unique_vertex_count = n;
    // The variant for degenerate mappings is needed here, because load_model leaves the texture
    // coordinates at zero for models without them, which makes den zero in every triangle.
    if (!CalculateTangentArraySafe(n, (const VERTEX *)mesh->vertices, n, mesh->indices,
                                   mesh->tangent_vertices))
        return false;
    upload(mesh, (const char *)mesh->tangent_vertices, sizeof(BUMPVERTEX), n, mesh->indices, n,
           true);
    return true;
}

// Hair meshes keep arrays of this many vertices and indices for life.
static const int HAIR_CAPACITY = 714;

// Bounds a hair's vertex count to its fixed arrays; the surplus is dropped
// and said once.
static int hair_vertex_count(int wanted)
{
    static bool told = false;
    // The result bounds both the reading of the input and the writing to the fixed arrays. A
    // request for 720 vertices gives 714, which is 238 whole triangles, and a negative one gives
    // 0.
    if (wanted <= HAIR_CAPACITY)
        return wanted < 0 ? 0 : wanted;
    if (!told) {
        fprintf(stderr, "Hair mesh of %i vertices cut to %i\n", wanted, HAIR_CAPACITY);
        told = true;
    }
    return HAIR_CAPACITY - HAIR_CAPACITY % 3;
}

static void hair_arrays(RENDEROBJECT *mesh)
{
    // Each array is made once, zeroed, and kept for later refills. They are tested one by one, so
    // a mesh that has only some of them gets the rest.
    if (!mesh->vertices) {
        mesh->vertices = new unsigned char[HAIR_CAPACITY * sizeof(VERTEX)]();
        mesh->vertex_capacity = HAIR_CAPACITY * (int)sizeof(VERTEX);
    }
    if (!mesh->indices) {
        mesh->indices = new unsigned[HAIR_CAPACITY]();
        mesh->index_capacity = HAIR_CAPACITY;
    }
    if (!mesh->tangent_vertices) {
        mesh->tangent_vertices = new BUMPVERTEX[HAIR_CAPACITY]();
        mesh->tangent_capacity = HAIR_CAPACITY * (int)sizeof(BUMPVERTEX);
    }
}

void RenderShader::createhairbuffer(RENDEROBJECT *mesh, const void *vertices, size_t stride,
                                    int triangles, int rule)
{
    (void)stride;
    hair_arrays(mesh);
    const int n = hair_vertex_count(triangles * 3);
    VERTEX *unique = (VERTEX *)mesh->vertices;
    mesh->unique_vertex_count = merge_vertices((const VERTEX *)vertices, n, rule, unique,
                                               mesh->indices);
    CalculateTangentArray(mesh->unique_vertex_count, unique, n, mesh->indices,
                          mesh->tangent_vertices);
    upload(mesh, (const char *)mesh->tangent_vertices, sizeof(BUMPVERTEX),
           mesh->unique_vertex_count, mesh->indices, n, true);
}

void RenderShader::updatehairbuffer(RENDEROBJECT *mesh, const VERTEX *vertices, int rule)
{
    (void)rule; // refills merge by position alone
    hair_arrays(mesh);
    // The call passes no count, so the mesh's own index_count decides how many vertices are read;
    // the caller must supply at least that many.
    const int n = hair_vertex_count(mesh->index_count);
    VERTEX *unique = (VERTEX *)mesh->vertices;
    mesh->unique_vertex_count = merge_vertices(vertices, n, 0, unique, mesh->indices);
    CalculateTangentArray(mesh->unique_vertex_count, unique, n, mesh->indices,
                          mesh->tangent_vertices);
    upload(mesh, (const char *)mesh->tangent_vertices, sizeof(BUMPVERTEX),
           mesh->unique_vertex_count, mesh->indices, n, true);
}

void RenderShader::updatehairbuffershadow(RENDEROBJECT *mesh, const SHADOWVERTEX *vertices,
                                          int rule)
{
    hair_arrays(mesh);
    const int n = hair_vertex_count(mesh->index_count);
    // The array sized for VERTEX records is reused for SHADOWVERTEX ones, which fits only as long
    // as SHADOWVERTEX is not the larger type.
    SHADOWVERTEX *unique = (SHADOWVERTEX *)mesh->vertices;
    int count = 0;
    for (int i = 0; i < n; i++) {
        int found = -1;
        // With bit 2 set, nothing merges and every corner keeps its own face vector. Otherwise
        // corners merge by position and the first one's face vector is kept for all.
        if (!(rule & 2))
            for (int j = 0; j < count; j++)
                if (near3(unique[j].position, vertices[i].position)) {
                    found = j;
                    break;
                }
        if (found < 0) {
            unique[count] = vertices[i];
            found = count++;
        }
        mesh->indices[i] = (unsigned)found;
    }
    mesh->unique_vertex_count = count;
    upload(mesh, (const char *)unique, sizeof(SHADOWVERTEX), count, mesh->indices, n, true);
}

// ---- built-in meshes ----

void RenderShader::build_pair(MESHPAIR &pair, std::vector<VERTEX> &tris, int rule)
{
    // The shadow mesh is built from the same triangles but matches corners by position only, so
    // the rule affects the drawn mesh alone.
    const int triangles = (int)tris.size() / 3;
    createelementbuffer(&pair.mesh, tris.data(), sizeof(VERTEX), triangles, rule);
    createelementbuffer(&pair.shadow, tris.data(), sizeof(VERTEX), triangles, 32);
}

void RenderShader::createglobe()
{
    // The level is also the slot number. The levels have 8, 32, 128 and 512 triangles.
    for (int level = 1; level <= 4; level++) {
        std::vector<VERTEX> tris;
        for (const auto &o : octants)
            globe_sub(tris, o[0], o[1], o[2], level, {0, 0, 0});
        for (VERTEX &v : tris)
            spherical_map(v);
        // Has to come before the merge in build_pair: once vertices are shared, raising one
        // corner's coordinate would also change the neighbouring triangles.
        fixtexcoords(tris.data(), tris.data() + tris.size());
        build_pair(primitive_meshes[level], tris, 2);
        polar_map(tris);
        build_pair(globe_meshes_polar[level], tris, 2);
    }
}

void RenderShader::createbrick()
{
    std::vector<VERTEX> plain = cube(0, 1), fine = cube(0, 3);
    // Rule 1 keeps the faces apart by their normals while merging within a face: the plain cube
    // goes from 36 corners to 24, the fine one from 324 to 96.
    build_pair(primitive_meshes[7], plain, 1);
    build_pair(primitive_meshes[8], fine, 1);
}

void RenderShader::creategradientcube()
{
    std::vector<VERTEX> plain = cube(1, 1), fine = cube(1, 3);
    build_pair(primitive_meshes[13], plain, 1);
    build_pair(primitive_meshes[14], fine, 1);
}

void RenderShader::createcapsule()
{
    for (int level = 1; level <= 4; level++) {
        std::vector<VERTEX> tris;
        for (int j = 0; j < 8; j++) {
            V3 a = {(j & 1) ? -1.0f : 1.0f, 0, 0};
            V3 b = {0, (j & 2) ? -1.0f : 1.0f, 0};
            V3 c = {0, 0, (j & 4) ? -1.0f : 1.0f};
            // These are the octants with an odd number of negative axes. Each negation mirrors the
            // triangle, so b and c are swapped to turn the winding outward again.
            if (j == 1 || j == 2 || j == 4 || j == 7) {
                V3 t = b;
                b = c;
                c = t;
            }
            // The caps are unit hemispheres moved to z = 1 and z = -1, where the wall below ends,
            // so the whole capsule reaches from -2 to 2. Their normals are not moved.
            globe_sub(tris, a, b, c, level, {0, 0, j < 4 ? 1.0f : -1.0f});
        }
        const int n = 4 << (level - 1);
        // The negated sine runs the angle backwards, which makes the wall triangles below face
        // outward. The number of steps equals that of the cap's rim, so wall and caps meet edge to
        // edge.
        auto q = [&](int k, float z) {
            float ang = 2.0f * PI * (float)k / (float)n;
            float x = cosf(ang), y = -sinf(ang);
            return flat_vertex(x, y, z, x, y, 0.0f);
        };
        for (int k = 0; k < n; k++) {
            tris.push_back(q(k, 1.0f));
            tris.push_back(q(k + 1, 1.0f));
            tris.push_back(q(k + 1, -1.0f));
            tris.push_back(q(k + 1, -1.0f));
            tris.push_back(q(k, -1.0f));
            tris.push_back(q(k, 1.0f));
        }
        for (VERTEX &v : tris) {
            float x = v.position[0], y = v.position[1], z = v.position[2];
            // Measured from the capsule's centre on the shifted positions: u is 0 at the upper
            // tip, 0.25 at the upper end of the wall and 1 at the lower tip.
            v.texcoord[0] = 1.0f - (0.5f + atan2f(z, sqrtf(x * x + y * y)) / PI);
            v.texcoord[1] = 0.25f - atan2f(x, y) / (2.0f * PI);
        }
        fixtexcoords(tris.data(), tris.data() + tris.size());
        build_pair(primitive_meshes[18 + level], tris, 2);
    }
}

static void make_half_spheres(RenderShader *r, int kind)
{
    for (int level = 1; level <= 4; level++) {
        std::vector<VERTEX> tris = half_sphere(kind, level);
        const int triangles = (int)tris.size() / 3;
        MESHPAIR &pair = r->halfsphere_meshes[kind - 1][level];
        r->createelementbuffer(&pair.mesh, tris.data(), sizeof(VERTEX), triangles, 2);
        r->createelementbuffer(&pair.shadow, tris.data(), sizeof(VERTEX), triangles, 32);
        // Overwrites the texture coordinates of the list just uploaded. The positions are the
        // same, so both pairs have the same shape.
        polar_map(tris);
        MESHPAIR &polar = r->halfsphere_meshes_polar[kind - 1][level];
        r->createelementbuffer(&polar.mesh, tris.data(), sizeof(VERTEX), triangles, 2);
        r->createelementbuffer(&polar.shadow, tris.data(), sizeof(VERTEX), triangles, 32);
    }
}

void RenderShader::createhalfsphere()
{
    make_half_spheres(this, 1);
}
void RenderShader::createhalfsphere2()
{
    make_half_spheres(this, 2);
}
void RenderShader::createhalfsphere3()
{
    make_half_spheres(this, 3);
}
void RenderShader::createhalfsphere4()
{
    make_half_spheres(this, 4);
}

void RenderShader::createsky()
{
    auto p = [](int w, int r) {
        float a = (float)w * 0.24166098f, b = (float)r * 0.1308997f;
        float x = cosf(a) * cosf(b), y = cosf(a) * sinf(b), z = sinf(a);
        VERTEX v = flat_vertex(x, y, z, x, y, z);
        float l = sqrtf(x * x + y * y + z * z);
        float px = x / l, py = y / l, pz = z / l;
        // The horizon falls on a circle of radius 0.5 around the texture's centre and the zenith
        // on the centre itself: (1, 0, 0) maps to (1, 0.5).
        v.texcoord[0] = 0.5f + 0.5f * px * (1.0f - fabsf(pz));
        v.texcoord[1] = 0.5f + 0.5f * py * (1.0f - fabsf(pz));
        return v;
    };
    std::vector<VERTEX> tris;
    // The 48 steps of r make one full turn, so the last column ends where the first began. In all
    // there are 12 x 48 x 2 = 1152 triangles.
    for (int w = 0; w < 12; w++)
        for (int r = 0; r < 48; r++) {
            tris.push_back(p(w, r));
            tris.push_back(p(w, r + 1));
            tris.push_back(p(w + 1, r + 1));
            tris.push_back(p(w + 1, r + 1));
            tris.push_back(p(w + 1, r));
            tris.push_back(p(w, r));
        }
    fixtexcoords(tris.data(), tris.data() + tris.size());
    // 130 is 128 + 2, and merging reads only its texture bit. The sky gets no shadow mesh.
    createelementbuffer(&sky_mesh.mesh, tris.data(), sizeof(VERTEX), (int)tris.size() / 3, 130);
}
