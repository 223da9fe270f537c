/*
 * Sweeps a flat contour along a path and produces the side triangles and end caps of the tube.
 * walk does the geometry: it gives each segment a local frame, cuts the transformed contour with
 * the planes that halve the angles at both ends, and hands the loops to a Sink. BufferSink turns
 * them into world-space vertices in an array, ImmediateSink into OpenGL calls. Texture coordinates
 * come from the row of the mode table that texMode selects; its state lives on between calls, so
 * two walks must not run at once. The first and last path points only set the angle of the ends.
 */
#include "hair_tube.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "MATRIX4X4.h"
#include "VECTOR3D.h"

namespace
{

// Relative: the tests scale it by the sizes they compare.
const double TOL = 2e-6;

// ---- Texture coordinates

// The state the thirteen modes share within one extrusion.
struct TexState {
    bool first = true; // no vertex of the segment yet
    // The length of the segment begun last; accum is the path length in front of it.
    double seg_len = 0.0;
    double accum = 0.0;
    // The coordinates handed out last, which unwrap compares with the next ones.
    double prev_u = 0.0, prev_v = 0.0;
    // Written by save_normal for the modes that map by normal.
    double normal[3] = {0.0, 0.0, 0.0};
    int ncp = 0;
    // Borrowed from the caller of the extrusion and set anew by walk; not to be used after it
    // returns.
    double (*contour)[2] = nullptr;
    double (*cont_normal)[2] = nullptr;
    double up[3] = {0.0, 0.0, 1.0};
};

// Called once before the side facets of a segment that ends at path point t.
typedef void (*BeginFn)(TexState &, int t, double len);
// Computes (u, v) for a vertex p (segment coordinates) of contour index
// k at side 1 (front loop) or 2 (back loop); false: no coordinate.
typedef bool (*VertexFn)(TexState &, const double p[3], int k, int side, double uv[2]);
typedef void (*NormalFn)(TexState &, const double n[3]);

// One row of the mode table. For the sides, begin runs per segment, normal before the six vertices
// of a facet, and vertex for each of these.
struct TexMode {
    BeginFn begin;
    VertexFn vertex;
    NormalFn normal;
    TexState state;
};

void bgn_null(TexState &, int, double) {}
bool v3d_null(TexState &, const double *, int, int, double *)
{
    return false;
}
void n3d_null(TexState &, const double *) {}

// Adds the previous length before it stores the new one; a t of 2 or less restarts the sum, which
// would otherwise go on from the last extrusion. Segments of length 3, 4 and 5 that end at points
// 2, 3 and 4 start at 0, 3 and 7.
void bgn_z_texgen(TexState &s, int t, double len)
{
    s.accum += s.seg_len;
    s.seg_len = len;
    if (t <= 2)
        s.accum = 0.0;
    s.first = true;
}

// Sphere modes take both coordinates from a direction, so they keep no path length.
void bgn_sphere_texgen(TexState &s, int, double len)
{
    s.seg_len = len;
    s.first = true;
}

void save_normal(TexState &s, const double n[3])
{
    s.normal[0] = n[0];
    s.normal[1] = n[1];
    s.normal[2] = n[2];
}

double path_length(const TexState &s, int side)
{
    return side == 2 ? s.accum + s.seg_len : s.accum;
}

// Keeps a coordinate continuous across the atan2 seam within a segment.
double unwrap(TexState &s, double u, double &prev)
{
    // The first vertex of a segment is taken as it is. After 0.95, a value of 0.05 becomes 1.05,
    // so the triangle does not run backwards through the whole texture. prev keeps the shifted
    // value, and coordinates may leave the range 0 to 1.
    if (!s.first) {
        if (prev - u > 0.6)
            u += 1.0;
        else if (prev - u < -0.6)
            u -= 1.0;
    }
    prev = u;
    return u;
}

void cylinder_uv(TexState &s, double x, double y, int side, double uv[2])
{
    // The arguments are x, then y, so the angle is measured from the y axis: (0, 1) gives 0.5 and
    // (1, 0) gives 0.75.
    double u = atan2(x, y) / (2.0 * M_PI) + 0.5;
    uv[0] = unwrap(s, u, s.prev_u);
    uv[1] = path_length(s, side);
    s.first = false;
}

void sphere_uv(TexState &s, double x, double y, double z, double uv[2])
{
    double u = atan2(x, y) / (2.0 * M_PI) + 0.5;
    // Rounding can push a unit vector's z just past 1, where acos would return NaN.
    if (z > 1.0)
        z = 1.0;
    else if (z < -1.0)
        z = -1.0;
    // z of 1 gives v = 1, z of 0 gives 0.5 and z of -1 gives 0.
    double v = 1.0 - acos(z) / M_PI;
    uv[0] = unwrap(s, u, s.prev_u);
    uv[1] = unwrap(s, v, s.prev_v);
    // Cleared after both calls: v of the first vertex must not be compared with the previous
    // segment either.
    s.first = false;
}

void norm2(double &x, double &y)
{
    double l = sqrt(x * x + y * y);
    if (l != 0.0) {
        x /= l;
        y /= l;
    }
}

void norm3(double v[3])
{
    double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l != 0.0) {
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
    }
}

bool vertex_flat_texgen_v(TexState &s, const double p[3], int, int side, double uv[2])
{
    // The local x goes out unscaled, so the texture repeats with the tube's size.
    uv[0] = p[0];
    uv[1] = path_length(s, side);
    return true;
}
bool normal_flat_texgen_v(TexState &s, const double *, int, int side, double uv[2])
{
    uv[0] = s.normal[0];
    uv[1] = path_length(s, side);
    return true;
}
bool vertex_cylinder_texgen_v(TexState &s, const double p[3], int, int side, double uv[2])
{
    double x = p[0], y = p[1];
    norm2(x, y);
    cylinder_uv(s, x, y, side, uv);
    return true;
}
bool normal_cylinder_texgen_v(TexState &s, const double *, int, int side, double uv[2])
{
    cylinder_uv(s, s.normal[0], s.normal[1], side, uv);
    return true;
}
bool vertex_sphere_texgen_v(TexState &s, const double p[3], int, int, double uv[2])
{
    double q[3] = {p[0], p[1], p[2]};
    norm3(q);
    sphere_uv(s, q[0], q[1], q[2], uv);
    return true;
}
bool normal_sphere_texgen_v(TexState &s, const double *, int, int, double uv[2])
{
    sphere_uv(s, s.normal[0], s.normal[1], s.normal[2], uv);
    return true;
}
// The vertex modes on a model: the texgen mode at the contour's point k,
// the vertex's own z.
template <VertexFn texgen>
bool vertex_model_v(TexState &s, const double p[3], int k, int side, double uv[2])
{
    // The contour point before the path transform is used, so a texture keeps its place on the
    // contour when the tube is scaled or twisted.
    if (!s.contour)
        return false;
    const double q[3] = {s.contour[k][0], s.contour[k][1], p[2]};
    return texgen(s, q, k, side, uv);
}
bool normal_flat_model_v(TexState &s, const double *, int k, int side, double uv[2])
{
    // Without contour normals there is nothing to map by, and the vertex gets no coordinate.
    if (!s.cont_normal)
        return false;
    uv[0] = s.cont_normal[k][0];
    uv[1] = path_length(s, side);
    return true;
}
bool normal_cylinder_model_v(TexState &s, const double *, int k, int side, double uv[2])
{
    if (!s.cont_normal)
        return false;
    cylinder_uv(s, s.cont_normal[k][0], s.cont_normal[k][1], side, uv);
    return true;
}
bool normal_sphere_model_v(TexState &s, const double *, int k, int, double uv[2])
{
    if (!s.cont_normal)
        return false;
    // Contour normals are flat, so z is 0 and v stays at 0.5.
    sphere_uv(s, s.cont_normal[k][0], s.cont_normal[k][1], 0.0, uv);
    return true;
}

// The position in the table is the mode number. Rows 1 to 6 map by the finished geometry, rows 7
// to 12 by the contour as given. A vertex function that reads the saved normal needs save_normal
// beside it, as in rows 2, 4 and 6.
TexMode texcoordFunc[13] = {
    {bgn_null, v3d_null, n3d_null, {}},
    {bgn_z_texgen, vertex_flat_texgen_v, n3d_null, {}},
    {bgn_z_texgen, normal_flat_texgen_v, save_normal, {}},
    {bgn_z_texgen, vertex_cylinder_texgen_v, n3d_null, {}},
    {bgn_z_texgen, normal_cylinder_texgen_v, save_normal, {}},
    {bgn_sphere_texgen, vertex_sphere_texgen_v, n3d_null, {}},
    {bgn_sphere_texgen, normal_sphere_texgen_v, save_normal, {}},
    {bgn_z_texgen, vertex_model_v<vertex_flat_texgen_v>, n3d_null, {}},
    {bgn_z_texgen, normal_flat_model_v, n3d_null, {}},
    {bgn_z_texgen, vertex_model_v<vertex_cylinder_texgen_v>, n3d_null, {}},
    {bgn_z_texgen, normal_cylinder_model_v, n3d_null, {}},
    {bgn_sphere_texgen, vertex_model_v<vertex_sphere_texgen_v>, n3d_null, {}},
    {bgn_sphere_texgen, normal_sphere_model_v, n3d_null, {}},
};

// Applies to the extrusions that follow, until set_texture_mode changes it.
int texMode = 0;

TexMode &current_mode()
{
    // A mode beyond the table (it may come from an item line) draws plain.
    return texcoordFunc[texMode >= 0 && texMode <= 12 ? texMode : 0];
}

// ---- Geometry

inline double len3(const double v[3])
{
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
inline double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Point i + 1 lies on point i within the tolerance.
bool degenerate(double (*pts)[3], int i)
{
    double d[3], s[3];
    for (int a = 0; a < 3; a++) {
        d[a] = pts[i + 1][a] - pts[i][a];
        s[a] = pts[i + 1][a] + pts[i][a];
    }
    // The sum makes the limit grow with the distance from the origin: for points near (100, 0, 0)
    // it is about 0.0004. The equals sign lets two points at the origin count as one.
    return len3(d) <= TOL * len3(s);
}

// The next kept point after i: skips points that lie on their
// predecessor, never past npoints - 1.
int next_kept(double (*pts)[3], int npoints, int i)
{
    // i must be below npoints - 1, as the first test already reads point i + 1. If points 3 and 4
    // coincide, starting from 3 gives 5.
    bool deg;
    do {
        deg = degenerate(pts, i);
        i++;
    } while (deg && i < npoints - 1);
    return i;
}

// The plane through B that bisects the angle A, B, C (its normal).
void bisecting_plane(const double A[3], const double B[3], const double C[3], double n[3])
{
    double a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = B[i] - A[i];
        b[i] = C[i] - B[i];
    }
    double la = len3(a), lb = len3(b);
    // A first leg without length leaves the direction to the second; if both are zero, so is the
    // normal.
    if (lb * TOL >= la) {
        for (int i = 0; i < 3; i++)
            n[i] = lb != 0.0 ? b[i] / lb : 0.0;
        return;
    }
    for (int i = 0; i < 3; i++)
        a[i] /= la;
    if (lb <= TOL * la) {
        for (int i = 0; i < 3; i++)
            n[i] = a[i];
        return;
    }
    for (int i = 0; i < 3; i++)
        b[i] /= lb;
    const double c = dot3(a, b);
    // Straight on or straight back, the sum or difference of the legs is close to zero and useless
    // as a direction, so the first leg serves.
    if (c >= 0.999998 || c <= -0.999998) {
        for (int i = 0; i < 3; i++)
            n[i] = a[i];
        return;
    }
    // This is (c - 1)(a + b), which points against the path: legs along x and y give (-1, -1, 0)
    // before scaling. The straight cases point along the path, so callers must not rely on the
    // sign.
    for (int i = 0; i < 3; i++)
        n[i] = c * (a[i] + b[i]) - (a[i] + b[i]);
    norm3(n);
}

void reflect(double up[3], const double n[3])
{
    // n must have length 1. Mirrored in a bisecting plane, the old direction becomes the reverse
    // of the new one, so an up vector across the old segment comes out across the new one.
    const double d = dot3(up, n);
    for (int i = 0; i < 3; i++)
        up[i] -= 2.0 * d * n[i];
}

bool collinear(const double p[3], const double q[3], const double r[3])
{
    double a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = q[i] - p[i];
        b[i] = r[i] - q[i];
    }
    const double l1 = dot3(a, a), l2 = dot3(b, b), g = dot3(a, b);
    // l1 * l2 - g * g is the squared cross product, which vanishes on a line. Written as a
    // negation so that a side without length, or a NaN, also counts as collinear.
    return !(l1 * TOL < l2 && l2 * TOL < l1 && l1 * l2 * TOL * TOL < l1 * l2 - g * g);
}

// One segment's frame: axes X, Y, Z and origin P; the segment runs from
// local z 0 to -L.
struct Frame {
    double X[3], Y[3], Z[3], P[3];
    // Turns only and does not subtract P, so it is meant for directions such as plane normals.
    void to_local(const double w[3], double out[3]) const
    {
        out[0] = dot3(w, X);
        out[1] = dot3(w, Y);
        out[2] = dot3(w, Z);
    }
};

Frame segment_frame(const double P[3], const double Q[3], const double up[3])
{
    Frame f;
    double d[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    norm3(d);
    for (int i = 0; i < 3; i++) {
        // Z points back along the path, which is why the segment runs to negative z.
        f.Z[i] = -d[i];
        f.P[i] = P[i];
    }
    // Removes the part of up along the segment; what remains is the Y axis.
    const double u = dot3(up, d);
    for (int i = 0; i < 3; i++)
        f.Y[i] = up[i] - u * d[i];
    // Rounding leaves a trace of an up vector along the segment: below the
    // tolerance it counts as parallel.
    if (len3(f.Y) <= TOL * len3(up)) {
        // up along the segment: any axis across it serves.
        const double ax[3] = {fabs(d[0]) < 0.9 ? 1.0 : 0.0, fabs(d[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        // The x axis is taken unless the segment runs nearly along it, then the y axis, so the
        // remainder has a usable length.
        const double v = dot3(ax, d);
        for (int i = 0; i < 3; i++)
            f.Y[i] = ax[i] - v * d[i];
    }
    norm3(f.Y);
    f.X[0] = f.Y[1] * f.Z[2] - f.Y[2] * f.Z[1];
    f.X[1] = f.Y[2] * f.Z[0] - f.Y[0] * f.Z[2];
    f.X[2] = f.Y[0] * f.Z[1] - f.Y[1] * f.Z[0];
    norm3(f.X);
    // Y again from Z and X: the frame stays orthonormal.
    f.Y[0] = f.Z[1] * f.X[2] - f.Z[2] * f.X[1];
    f.Y[1] = f.Z[2] * f.X[0] - f.Z[0] * f.X[2];
    f.Y[2] = f.Z[0] * f.X[1] - f.Z[1] * f.X[0];
    return f;
}

// What the two outputs do with the walked geometry. Loops and normals are
// in segment coordinates: front[k], back[k] (3 each), norms[k].
struct Sink {
    // For a segment walk calls segment_begin, the caps if it is an end, facets and segment_end.
    // The loops are buffers that the next segment overwrites, so a sink must not keep pointers to
    // them.
    virtual ~Sink() = default;
    virtual void segment_begin(const Frame &) {}
    virtual void front_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) = 0;
    virtual void back_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) = 0;
    virtual void facets(const Frame &, double (*front)[3], double (*back)[3], double (*norms)[3],
                        int ncp) = 0;
    virtual void segment_end() {}
};

void walk(int ncp, double contour[][2], double cont_normal[][2], const double up_in[3], int npoints,
          double pts[][3], double xform[][2][3], Sink &sink)
{
    // Four points are the least that give a tube: with points 0 to 3, the segment from 1 to 2 is
    // drawn.
    if (ncp < 1 || npoints < 4 || !contour || !pts || !xform)
        return;
    TexMode &mode = current_mode();
    mode.state.ncp = ncp;
    mode.state.contour = contour;
    mode.state.cont_normal = cont_normal;
    double up[3] = {up_in[0], up_in[1], up_in[2]};
    for (int i = 0; i < 3; i++)
        mode.state.up[i] = up[i];

    // 1. The up vector across the first segment that has a length.
    for (int i = 0; i <= npoints - 3; i++) {
        double d[3] = {pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1],
                       pts[i + 1][2] - pts[i][2]};
        const double l = len3(d);
        if (l == 0.0)
            continue;
        for (int a = 0; a < 3; a++)
            d[a] /= l;
        // Leaves up perpendicular to the segment, which the mirroring at the joins then preserves.
        const double u = dot3(up, d);
        for (int a = 0; a < 3; a++)
            up[a] -= u * d[a];
        if (len3(up) == 0.0) {
            // A strand rooted straight above the head centre meets this
            // every frame: one report in a thousand keeps stderr.txt small.
            static unsigned parallel_count = 0;
            if (parallel_count++ % 1000 == 0)
                fprintf(stderr,
                        "Extrusion: Warning: contour up vector parallel to tubing direction \n");
            // A zero vector would carry no direction on. One along the path makes segment_frame
            // choose an axis of its own.
            for (int a = 0; a < 3; a++)
                up[a] = d[a];
        }
        break;
    }

    // One working buffer: two loops and two normal arrays.
    std::vector<double> work(12 * (size_t)ncp);
    // The loops are views into one vector, which must not be resized while they are in use.
    double(*front)[3] = reinterpret_cast<double(*)[3]>(work.data());
    double(*back)[3] = front + ncp;
    double(*norms)[3] = back + ncp;
    double(*scratch)[3] = norms + ncp;
    (void)scratch;

    // 2. The first segment and its front plane.
    int t = next_kept(pts, npoints, 1);
    double front_n[3];
    bisecting_plane(pts[0], pts[1], pts[t], front_n);
    reflect(up, front_n);
    int start = 1;
    bool first_segment = true;

    // 3. The segments.
    while (t < npoints - 1) {
        double dl[3] = {pts[t][0] - pts[t - 1][0], pts[t][1] - pts[t - 1][1],
                        pts[t][2] - pts[t - 1][2]};
        const double L = len3(dl);
        // The point after the segment is needed to know the bend at its end.
        const int k = next_kept(pts, npoints, t);
        double back_n[3];
        bisecting_plane(pts[start], pts[t], pts[k], back_n);
        const Frame f = segment_frame(pts[start], pts[t], up);
        double nf[3], nb[3];
        f.to_local(front_n, nf);
        f.to_local(back_n, nb);

        // A contour parallel to an end plane has no cut: the segment is
        // left out.
        if (nf[2] != 0.0 && nb[2] != 0.0) {
            // The front loop uses the transform of point t - 1 and the back loop that of t, so a
            // tube can taper within a segment.
            const double *ta = xform[t - 1][0], *td = xform[t - 1][1];
            const double *ba = xform[t][0], *bd = xform[t][1];
            for (int c = 0; c < ncp; c++) {
                const double cx = contour[c][0], cy = contour[c][1];
                double x = ta[0] * cx + ta[1] * cy + ta[2];
                double y = td[0] * cx + td[1] * cy + td[2];
                front[c][0] = x;
                front[c][1] = y;
                // Slides the point along the segment until it lies on the plane through the
                // origin: with normal (0.6, 0, 0.8) and x = 1, z is -0.75. The sign of the normal
                // cancels out.
                front[c][2] = -(nf[0] * x + nf[1] * y) / nf[2];
                x = ba[0] * cx + ba[1] * cy + ba[2];
                y = bd[0] * cx + bd[1] * cy + bd[2];
                back[c][0] = x;
                back[c][1] = y;
                // The same cut with the plane moved to the segment's far end at -L.
                back[c][2] = -L - (nb[0] * x + nb[1] * y) / nb[2];
                double mx = cont_normal ? cont_normal[c][0] : 0.0;
                double my = cont_normal ? cont_normal[c][1] : 0.0;
                // Equal scaling without shear leaves normal directions alone.
                const bool uniform = ba[1] == 0.0 && bd[0] == 0.0 && ba[0] == bd[1];
                if (!uniform) {
                    // Normals need the cofactors of the transform, not the transform itself, to
                    // stay perpendicular to the surface. Doubling x turns (0.6, 0.8) into (0.6,
                    // 1.6), which norm2 shortens to about (0.35, 0.94).
                    const double nx = bd[1] * mx - bd[0] * my, ny = ba[0] * my - ba[1] * mx;
                    mx = nx;
                    my = ny;
                    norm2(mx, my);
                }
                norms[c][0] = mx;
                norms[c][1] = my;
                norms[c][2] = 0.0;
            }
            sink.segment_begin(f);
            if (first_segment) {
                double n[3] = {nf[0], nf[1], nf[2]};
                // The bisecting normal may point either way; a front cap has to face +z, away from
                // the segment.
                if (n[2] < 0.0)
                    for (double &v : n)
                        v = -v;
                mode.normal(mode.state, n);
                sink.front_cap(f, n, front, ncp);
            }
            if (t == npoints - 2) {
                double n[3] = {nb[0], nb[1], nb[2]};
                // The back cap faces the other way, -z.
                if (n[2] > 0.0)
                    for (double &v : n)
                        v = -v;
                mode.normal(mode.state, n);
                sink.back_cap(f, n, back, ncp);
            }
            // Comes right before the facets, whose first vertex must find the unwrapping
            // restarted.
            mode.begin(mode.state, t, L);
            sink.facets(f, front, back, norms, ncp);
            sink.segment_end();
        }
        // Cleared even when the segment was left out, so the front cap cannot move on to a later
        // one.
        first_segment = false;

        // The next segment is cut by the same plane, so the two loops meet at the join. up has to
        // be mirrored in that plane as well before the next frame is built.
        for (int i = 0; i < 3; i++)
            front_n[i] = back_n[i];
        reflect(up, front_n);
        start = t;
        t = k;
    }
}

// ---- Buffered output

struct BufferSink : Sink {
    VERTEX *out;
    int capacity;
    // Counts the vertices produced, also those beyond capacity or without an array.
    int count = 0;
    MATRIX4X4 m;

    BufferSink(VERTEX *o, int cap) : out(o), capacity(cap) {}

    void segment_begin(const Frame &f) override
    {
        // The axes and then the origin, so that the matrix takes segment coordinates to the world.
        m = MATRIX4X4((float)f.X[0], (float)f.X[1], (float)f.X[2], 0.0f, (float)f.Y[0],
                      (float)f.Y[1], (float)f.Y[2], 0.0f, (float)f.Z[0], (float)f.Z[1],
                      (float)f.Z[2], 0.0f, (float)f.P[0], (float)f.P[1], (float)f.P[2], 1.0f);
    }

    void emit(const double p[3], const double n[3], double u, double v)
    {
        if (out && count < capacity) {
            VECTOR3D w = m * VECTOR3D((float)p[0], (float)p[1], (float)p[2]);
            const float *e = m.entries;
            const float nx = (float)n[0], ny = (float)n[1], nz = (float)n[2];
            VERTEX &o = out[count];
            o.position[0] = w.x;
            o.position[1] = w.y;
            o.position[2] = w.z;
            // Only the turning part is applied; a normal must not pick up the translation.
            o.normal[0] = e[0] * nx + e[4] * ny + e[8] * nz;
            o.normal[1] = e[1] * nx + e[5] * ny + e[9] * nz;
            o.normal[2] = e[2] * nx + e[6] * ny + e[10] * nz;
            o.texcoord[0] = (float)u;
            o.texcoord[1] = (float)v;
        }
        count++;
    }

    void front_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) override
    {
        // A fan around the last loop point. The first triangle uses C twice and has no area but
        // still counts, so a square gives nine vertices. Points in line with their neighbours are
        // skipped.
        const double *C = loop[ncp - 1];
        const double *prev = C;
        for (int k = 0; k + 1 <= ncp - 1; k++) {
            if (collinear(prev, loop[k], loop[k + 1]))
                continue;
            emit(C, n, 0, 0);
            emit(prev, n, 0, 0);
            emit(loop[k], n, 0, 0);
            prev = loop[k];
        }
    }

    void back_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) override
    {
        // A fan around the first point in descending order, so that it winds opposite to the front
        // cap.
        const double *C = loop[0];
        const double *prev = C;
        for (int k = ncp - 1; k >= 1; k--) {
            if (collinear(prev, loop[k], loop[k - 1]))
                continue;
            emit(C, n, 0, 0);
            emit(prev, n, 0, 0);
            emit(loop[k], n, 0, 0);
            prev = loop[k];
        }
    }

    void vertex(TexMode &mode, const double p[3], int k, int side, const double n[3])
    {
        // A mode without a coordinate leaves the zeros, so a buffered vertex has defined values in
        // any case.
        double uv[2] = {0.0, 0.0};
        mode.vertex(mode.state, p, k, side, uv);
        emit(p, n, uv[0], uv[1]);
    }

    void facets(const Frame &, double (*front)[3], double (*back)[3], double (*norms)[3],
                int ncp) override
    {
        TexMode &mode = current_mode();
        for (int k = 0; k < ncp; k++) {
            // The last facet joins back to point 0 and closes the tube.
            const int j = k + 1 < ncp ? k + 1 : 0;
            // Must come before the vertices, as the modes that map by normal read the saved one.
            mode.normal(mode.state, norms[k]);
            // The six vertices form two triangles with the same winding and share the normal of
            // point k. An eight-point contour takes 48 vertices per segment.
            vertex(mode, front[j], j, 1, norms[k]);
            vertex(mode, front[k], k, 1, norms[k]);
            vertex(mode, back[k], k, 2, norms[k]);
            vertex(mode, back[k], k, 2, norms[k]);
            vertex(mode, back[j], j, 2, norms[k]);
            vertex(mode, front[j], j, 1, norms[k]);
        }
    }
};

// ---- Immediate output

void GLAPIENTRY tess_begin(GLenum kind)
{
    glBegin(kind);
}
void GLAPIENTRY tess_vertex(void *data)
{
    // data is the pointer that was handed to gluTessVertex, here the point's three coordinates.
    glVertex3dv(static_cast<const GLdouble *>(data));
}
void GLAPIENTRY tess_end()
{
    glEnd();
}

GLUtesselator *cap_tess()
{
    // Created on first use and then kept. After a failure it stays null, so the next cap tries
    // again.
    static GLUtesselator *tess = nullptr;
    if (!tess) {
        tess = gluNewTess();
        if (!tess)
            return nullptr;
        gluTessCallback(tess, GLU_TESS_BEGIN, (_GLUfuncptr)tess_begin);
        gluTessCallback(tess, GLU_TESS_VERTEX, (_GLUfuncptr)tess_vertex);
        gluTessCallback(tess, GLU_TESS_END, (_GLUfuncptr)tess_end);
    }
    return tess;
}

struct ImmediateSink : Sink {
    void segment_begin(const Frame &f) override
    {
        // OpenGL reads this column by column: the axes X, Y, Z and the origin.
        const GLdouble m[16] = {f.X[0], f.X[1], f.X[2], 0.0, f.Y[0], f.Y[1], f.Y[2], 0.0,
                                f.Z[0], f.Z[1], f.Z[2], 0.0, f.P[0], f.P[1], f.P[2], 1.0};
        // Undone by segment_end, so the caps and facets in between can be given in segment
        // coordinates.
        glPushMatrix();
        glMultMatrixd(m);
    }
    void segment_end() override { glPopMatrix(); }

    // The cap polygon over the loop points, in the given order, without
    // repeated or collinear points.
    void cap(const double n[3], double (*loop)[3], int ncp, bool ascending)
    {
        std::vector<const double *> order;
        for (int i = 0; i < ncp; i++)
            order.push_back(loop[ascending ? i : ncp - 1 - i]);
        std::vector<const double *> kept;
        const int m = (int)order.size();
        for (int i = 0; i < m; i++) {
            // Neighbours wrap around the ends of the list; adding m keeps the index from going
            // negative at i = 0.
            const double *p = order[(i + m - 1) % m], *q = order[i], *r = order[(i + 1) % m];
            const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            if (dot3(d, d) == 0.0)
                continue; // the closing point repeats the first
            if (!collinear(p, q, r))
                kept.push_back(q);
        }
        GLUtesselator *tess = cap_tess();
        if (kept.size() < 3 || !tess)
            return;
        glNormal3dv(n);
        // With the normal given, GLU does not derive one, and the winding follows the side the cap
        // faces.
        gluTessNormal(tess, n[0], n[1], n[2]);
        gluTessBeginPolygon(tess, nullptr);
        gluTessBeginContour(tess);
        // The coordinates double as the vertex data. GLU may use the pointers until
        // gluTessEndPolygon, and the loops outlive that call.
        for (const double *p : kept)
            gluTessVertex(tess, const_cast<GLdouble *>(p), const_cast<double *>(p));
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
    }

    void front_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) override
    {
        cap(n, loop, ncp, true);
    }
    void back_cap(const Frame &, const double n[3], double (*loop)[3], int ncp) override
    {
        cap(n, loop, ncp, false);
    }

    void vertex(TexMode &mode, const double p[3], int k, int side)
    {
        double uv[2];
        // Without a coordinate the current one of OpenGL stays in force.
        if (mode.vertex(mode.state, p, k, side, uv))
            glTexCoord2d(uv[0], uv[1]);
        glVertex3dv(p);
    }

    void facets(const Frame &, double (*front)[3], double (*back)[3], double (*norms)[3],
                int ncp) override
    {
        TexMode &mode = current_mode();
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < ncp; k++) {
            const int j = k + 1 < ncp ? k + 1 : 0;
            mode.normal(mode.state, norms[k]);
            glNormal3dv(norms[k]);
            vertex(mode, front[k], k, 1);
            vertex(mode, back[k], k, 2);
            vertex(mode, front[j], j, 1);
            vertex(mode, back[k], k, 2);
            vertex(mode, back[j], j, 2);
            vertex(mode, front[j], j, 1);
        }
        glEnd();
    }
};

} // namespace

int set_texture_mode(unsigned int mode)
{
    // Only the low byte counts: 259 selects mode 3. Values above 12 are stored and returned as
    // they are, but draw like mode 0.
    texMode = (int)(mode & 0xFF);
    return texMode;
}

void extrusion_angle_join(int ncp, double contour[][2], double cont_normal[][2], double up[3],
                          int npoints, double point_array[][3], float[][4],
                          double xform_array[][2][3])
{
    ImmediateSink sink;
    // Stands in for a null up vector: the z axis.
    const double zero_up[3] = {0.0, 0.0, 1.0};
    walk(ncp, contour, cont_normal, up ? up : zero_up, npoints, point_array, xform_array, sink);
}

int extrusion_angle_join2(int ncp, double contour[][2], double cont_normal[][2], double up[3],
                          int npoints, double point_array[][3], double xform_array[][2][3],
                          VERTEX *out, int capacity)
{
    // A negative capacity counts as none.
    BufferSink sink(out, capacity < 0 ? 0 : capacity);
    const double zero_up[3] = {0.0, 0.0, 1.0};
    walk(ncp, contour, cont_normal, up ? up : zero_up, npoints, point_array, xform_array, sink);
    // May exceed capacity; the vertices beyond it were counted but not written, so the caller must
    // compare before it draws.
    return sink.count;
}
