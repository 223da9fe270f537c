// Hair of the shader renderer: each strand is a tube mesh, rebuilt only in
// the frames in which one of its points moved, and recorded as a stored
// object drawn with the figures (or with the translucent objects).
#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "RenderShader.h"

#include "hair.h"
#include "hair_setting.h"
#include "hair_tube.h"
#include "palette.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

// The tube of the largest strand: (10 x 11 + 10) x 6 - 6 vertices.
const int MAX_TUBE = 714;

bool moved(const HairPoint &p)
{
    const float *now = p.pos, *drawn = p.drawn_pos;
    for (int i = 0; i < 6; i++) {
        // pos and vel lie together, as do their drawn copies.
        const float a = i < 3 ? now[i] : p.vel[i - 3];
        const float b = i < 3 ? drawn[i] : p.drawn_vel[i - 3];
        if (std::isnan(a) || std::isnan(b) || a != b)
            return true;
    }
    return false;
}

bool strand_in_range(const custom_hair_t &h)
{
    // Settings arrive in item lines from outside: beyond their ranges the
    // strand is not built, so no array is read or written past its end.
    return h.segments <= 10 && h.slices >= 3 && h.slices <= 10 && h.texture_mode >= 0 &&
           h.texture_mode <= 12;
}

// The radius at strand point n (1 to N). With two points the taper has no
// length: both keep the root radius.
float strand_radius(const custom_hair_t &h, int n)
{
    const int N = h.segments;
    if (N <= 2)
        return h.radius_start;
    return (float)(n - 1) / (float)(N - 2) * (h.radius_end - h.radius_start) + h.radius_start;
}

} // namespace

void RenderShader::DrawSingleHair(HairPoint *points, custom_hair_t *hair, int colour, float alpha,
                                  int player, VECTOR origin, MATRIX, int index, bool)
{
    // 1.
    const int N = hair->segments;
    if (N < 2 || !strand_in_range(*hair) || player < 0 || player >= 4 || index < 0 ||
        index >= 16)
        return;

    // 2.
    const float *rgb = strand_colour(colour, *hair);
    if (!rgb)
        return;
    SetColorAlpha(rgb[0], rgb[1], rgb[2], alpha);

    // 3. An unmoved strand keeps its mesh.
    bool any = false;
    for (int n = 0; n < N && !any; n++)
        any = moved(points[n]);
    if (!any)
        return;

    // 4. The path relative to the origin; the first two points orient the
    // root's cap.
    double path[12][3] = {};
    double xform[12][2][3] = {};
    for (int k = 0; k < 2; k++) {
        xform[k][0][0] = hair->radius_start;
        xform[k][1][1] = hair->radius_start;
    }
    for (int n = 1; n <= N; n++) {
        HairPoint &p = points[n - 1];
        path[n + 1][0] = (double)p.pos[0] - origin.x;
        path[n + 1][1] = (double)p.pos[1] - origin.y;
        path[n + 1][2] = (double)p.pos[2] - origin.z;
        const float rho = strand_radius(*hair, n);
        xform[n + 1][0][0] = rho;
        xform[n + 1][1][1] = rho;
        memcpy(p.drawn_pos, p.pos, sizeof p.pos);
        memcpy(p.drawn_vel, p.vel, sizeof p.vel);
    }

    // 5, 6.
    set_texture_mode((unsigned)hair->texture_mode);
    const int slices = hair->slices;
    double contour[11][2];
    for (int k = 0; k < slices; k++) {
        const double a = 2.0 * M_PI * k / slices;
        contour[k][0] = std::cos(a);
        contour[k][1] = std::sin(a);
    }
    contour[slices][0] = contour[0][0];
    contour[slices][1] = contour[0][1];
    double up[3] = {0, 0, 1};

    // 7, 8.
    const int V = (N * (slices + 1) + slices) * 6 - 6;
    if (V < 3)
        return;
    VERTEX tube[MAX_TUBE];
    memset(tube, 0, sizeof tube);
    int made = extrusion_angle_join2(slices + 1, contour, contour, up, N + 2, path, xform, tube,
                                     MAX_TUBE);
    if (made > MAX_TUBE)
        made = MAX_TUBE;
    made -= made % 3;
    if (made < 3)
        return;

    // 9, 10.
    MESHPAIR &pair = hair_meshes[player][index];
    if (made == pair.mesh.index_count)
        updatehairbuffer(&pair.mesh, tube, 129);
    else
        createhairbuffer(&pair.mesh, tube, sizeof(VERTEX), made / 3, 129);
    if (zudiColor.sharp_shadow) {
        if (made == pair.shadow.index_count) {
            SHADOWVERTEX flat[MAX_TUBE];
            for (int i = 0; i < made; i++) {
                memcpy(flat[i].position, tube[i].position, sizeof flat[i].position);
                memcpy(flat[i].face, tube[i].normal, sizeof flat[i].face);
            }
            updatehairbuffershadow(&pair.shadow, flat, 32);
        } else {
            createhairbuffer(&pair.shadow, tube, sizeof(VERTEX), made / 3, 34);
        }
    }
}

void RenderShader::Hair(HairPoint *points, custom_hair_t *hair, int colour, float alpha,
                        int player, VECTOR origin, MATRIX m, int stride, int count, bool shadow)
{
    // 1.
    if (!hair[0].enabled || count < 1 || player < 0 || player >= 4)
        return;
    // 2.
    const bool see_through = alpha < 1.0f;
    STOREDOBJECT *list = see_through ? stored_objects : stored_characters;
    STOREDOBJECT *&end = see_through ? stored_objects_end : stored_characters_end;
    const int material = see_through ? 4 : 1;
    Texture2 *texture = hair_texture[player];
    const bool texture_loaded = texture && texture->isLoaded();

    // 3.
    for (int k = 0; k < count && k < 16; k++) {
        custom_hair_t &h = hair[k];
        if (!h.enabled)
            continue;
        DrawSingleHair(points + k * stride, &h, colour, alpha, player, origin, m, k, shadow);
        MESHPAIR &pair = hair_meshes[player][k];
        if (pair.mesh.index_count < 3)
            continue;
        if (end >= list + MAX_STORED) {
            overflow("Error: Maximum number of objects drawn already\n");
            return;
        }
        STOREDOBJECT &o = *end++;
        memset(&o, 0, sizeof o);
        o.position[0] = origin.x;
        o.position[1] = origin.y;
        o.position[2] = origin.z;
        o.model_matrix[0] = o.model_matrix[4] = o.model_matrix[8] = 1.0f;
        o.texture_mode = h.texture_mode != 0 && texture_loaded ? 2 : 0;
        memcpy(o.color, drawing_color, sizeof o.color);
        memcpy(o.highlight, highlight_color, sizeof o.highlight);
        const int N = h.segments;
        o.reflect_radius = N > 2 ? h.radius_start + (float)(N - 1) / (float)(N - 2) *
                                                        (h.radius_end - h.radius_start)
                                 : h.radius_start;
        o.mesh = o.mirror_mesh = &pair.mesh;
        o.texture = texture;
        o.bump_texture = empty_texture;
        o.material = material;
    }
}
