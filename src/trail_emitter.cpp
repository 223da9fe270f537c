/*
 * Keeps a pool of ribbon quads per limb for up to four players and draws them as fading trails.
 * Each simulated frame, update_trails passes two body positions per limb to addParticle, which
 * takes a slot from the free stack; update then ages live segments, returns expired slots and
 * packs the rest into vertices for draw. Colours and textures come separately: player_trail_setup
 * works them out from an item record and apply_trail_setup copies them into the emitters. Until
 * init_trails has run, the emitters are null and get skipped.
 */
#include <GL/glew.h>

#include "trail_emitter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kv_custom.h"
#include "options.h"
#include "palette.h"
#include "string_util.h"
#include "struct.h"
#include "texture.h"
#include "util.h"

TrailEmitter *trail_emitters[16] = {};
Texture2 *trail_textures[16] = {};
const char *const TRAIL_NAMES[4] = {"l_arm", "r_arm", "l_leg", "r_leg"};
const int TRAIL_PARTS[4][2] = {{12, 10}, {11, 7}, {20, 17}, {19, 18}};

static const trail_vertex_t WHITE_VERTEX = {1, 1, 1, 1, 0, 0, 0, 0, 0};

TrailEmitter::TrailEmitter(int max, int life)
    : max_segments(0), num_drawn(0), lifetime(life), segments(nullptr), vertices(nullptr),
      last_a(WHITE_VERTEX), last_b(WHITE_VERTEX), num_free(0), free_slots(nullptr), moving(false),
      enabled(false), start_color{1, 1, 1, 1}, end_color{1, 1, 1, 1}, texture(nullptr),
      visible(true)
{
    init(max, life);
    reset();
}

TrailEmitter::~TrailEmitter()
{
    delete[] segments;
    delete[] vertices;
    delete[] free_slots;
}

// Replaces the whole pool, so live segments are lost. A negative max becomes 0, which leaves no
// free slot and makes addParticle return at once.
void TrailEmitter::init(int max, int life)
{
    if (max < 0)
        max = 0;
    delete[] segments;
    delete[] vertices;
    delete[] free_slots;
    max_segments = max;
    lifetime = life;
    segments = new trail_segment_t[max];
    vertices = new trail_vertex_t[4 * max];
    free_slots = new int[max];
    for (int i = 0; i < max; i++) {
        for (trail_vertex_t &c : segments[i].corners)
            c = WHITE_VERTEX;
        segments[i].life = 0;
        segments[i].weight = 0;
    }
    for (int i = 0; i < 4 * max; i++)
        vertices[i] = WHITE_VERTEX;
    reset();
}

void TrailEmitter::reset()
{
    for (int i = 0; i < max_segments; i++) {
        segments[i].life = 0;
        // Descending, so the stack hands out slot 0 first: with 256 slots, entry 0 holds 255 and
        // the top entry holds 0.
        free_slots[i] = max_segments - 1 - i;
    }
    num_free = max_segments;
    num_drawn = 0;
    // The next addParticle then only records the limb's ends, so no quad stretches from the old
    // position to the new one.
    moving = false;
    visible = true;
}

static float dist2(const float *a, const float *b)
{
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

static void corner(trail_vertex_t &v, const float *rgba, float u, float tv, const float *pos)
{
    v.r = rgba[0];
    v.g = rgba[1];
    v.b = rgba[2];
    v.a = rgba[3];
    v.u = u;
    v.v = tv;
    v.x = pos[0];
    v.y = pos[1];
    v.z = pos[2];
}

void TrailEmitter::addParticle(const float *a, const float *b, float weight)
{
    if (num_free == 0 || !enabled)
        return;
    const float pa[3] = {last_a.x, last_a.y, last_a.z};
    const float pb[3] = {last_b.x, last_b.y, last_b.z};
    // These are squared distances: when both ends are within 0.01 of their last place, no segment
    // is added. The else branch sets moving again, so the pause covers this call only.
    if (dist2(a, pa) < 0.0001f && dist2(b, pb) < 0.0001f)
        moving = false;
    if (moving) {
        int s = free_slots[num_free - 1];
        trail_segment_t &seg = segments[s];
        seg.life = lifetime;
        seg.weight = weight;
        // The texture coordinate grows by twice the distance end A travelled, so the image keeps
        // its scale at any speed: from u 1.0, a move of 0.25 gives 1.5.
        float len = last_a.u + 2.0f * sqrtf(dist2(a, pa));
        // The corners run round the quad (new A, new B, old B, old A) as GL_QUADS needs; swapping
        // two neighbours would make its edges cross.
        corner(seg.corners[0], start_color, len, 1, a);
        corner(seg.corners[1], end_color, len, 0, b);
        corner(seg.corners[2], end_color, last_a.u, 0, pb);
        corner(seg.corners[3], start_color, last_a.u, 1, pa);
        free_slots[num_free - 1] = -1;
        num_free--;
        last_a.u = last_b.u = len;
    } else {
        moving = true;
    }
    last_a.x = a[0];
    last_a.y = a[1];
    last_a.z = a[2];
    last_b.x = b[0];
    last_b.y = b[1];
    last_b.z = b[2];
}

void TrailEmitter::update(int frames)
{
    num_drawn = 0;
    for (int i = 0; i < max_segments; i++) {
        trail_segment_t &seg = segments[i];
        if (seg.life <= 0)
            continue;
        seg.life -= frames;
        if (seg.life <= 0) {
            seg.life = 0;
            // Each live slot was popped once, so pushing it back cannot run past max_segments.
            // With a lifetime of 50 and one frame per call, the 50th update frees the slot.
            free_slots[num_free++] = i;
            continue;
        }
        for (trail_vertex_t &c : seg.corners) {
            double a = c.a;
            // With a texture, the gap below 1.00001 grows by half per call, whatever frames is:
            // from 1.0, alpha stays above 0.96 for twenty calls and reaches 0 near the 29th.
            // Without one it falls linearly, by 0.02 a frame at a lifetime of 50.
            if (texture)
                a = a - (1.00001 - a) * 0.5;
            else
                a = a - (double)frames / lifetime;
            // Steps of 1/lifetime leave a few millionths of rounding where
            // the edge should have faded out.
            c.a = (float)(a > 1e-5 ? a : 0);
        }
        memcpy(&vertices[4 * num_drawn], seg.corners, sizeof seg.corners);
        num_drawn++;
    }
}

void TrailEmitter::draw()
{
    if (num_drawn <= 1 || !enabled || !visible)
        return;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program)
        glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.14f);
    glEnable(GL_BLEND);
    glDepthMask(options[OPT_SHADERS].value ? GL_FALSE : GL_TRUE);
    if (texture) {
        glEnable(GL_TEXTURE_2D);
        texture->bind(1);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);

    const GLsizei stride = sizeof(trail_vertex_t);
    // Saves the caller's array pointers and enables for the matching pop. The pointers set below
    // are addresses in program memory, which OpenGL takes as such only while no buffer is bound to
    // GL_ARRAY_BUFFER.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glColorPointer(4, GL_FLOAT, stride, &vertices[0].r);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].u);
    glVertexPointer(3, GL_FLOAT, stride, &vertices[0].x);
    glDrawArrays(GL_QUADS, 0, 4 * num_drawn);
    glPopClientAttrib();

    glShadeModel(GL_FLAT);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    if (program)
        glUseProgram(program);
}

void TrailEmitter::setColors(const float *start, const float *end)
{
    memcpy(start_color, start, sizeof start_color);
    memcpy(end_color, end, sizeof end_color);
}

void TrailEmitter::getColors(float *start, float *end)
{
    memcpy(start, start_color, sizeof start_color);
    memcpy(end, end_color, sizeof end_color);
}

void TrailEmitter::resetColor(const float *rgb)
{
    // Alpha is kept so the fade still shows. The next update copies the segments over vertices
    // again, which ends the recolouring.
    for (int i = 0; i < 4 * num_drawn; i++) {
        vertices[i].r = rgb[0];
        vertices[i].g = rgb[1];
        vertices[i].b = rgb[2];
    }
}

// ---- The sixteen trails

void init_trails()
{
    for (int i = 0; i < 16; i++) {
        if (!trail_emitters[i])
            trail_emitters[i] = new TrailEmitter(256, 50);
        if (!trail_textures[i])
            trail_textures[i] = new Texture2();
    }
}

void destroy_trails()
{
    for (int i = 0; i < 16; i++) {
        delete trail_emitters[i];
        trail_emitters[i] = nullptr;
        delete trail_textures[i];
        trail_textures[i] = nullptr;
    }
}

void reset_trails()
{
    for (TrailEmitter *t : trail_emitters)
        if (t)
            t->reset();
}

static int match_players()
{
    int n = get_worldstate()->num_players;
    // Four players with four limbs each fill the 16 entries, so the clamp keeps p * 4 + k at 15 or
    // below.
    return n < 0 ? 0 : n > 4 ? 4 : n;
}

void update_trails()
{
    const int n = match_players();
    for (int p = 0; p < n; p++) {
        player_t *pl = get_player(p);
        for (int k = 0; k < 4; k++) {
            TrailEmitter *t = trail_emitters[p * 4 + k];
            if (!t)
                continue;
            dBodyID ba = pl->body_ids[TRAIL_PARTS[k][0]], bb = pl->body_ids[TRAIL_PARTS[k][1]];
            if (ba && bb) {
                const dReal *pa = dBodyGetPosition(ba), *pb = dBodyGetPosition(bb);
                const float a[3] = {(float)pa[0], (float)pa[1], (float)pa[2]};
                const float b[3] = {(float)pb[0], (float)pb[1], (float)pb[2]};
                t->addParticle(a, b, 1.0f);
            }
            t->update(1);
        }
    }
}

void draw_trails()
{
    const int n = match_players();
    for (int p = 0; p < n; p++)
        for (int k = 0; k < 4; k++)
            if (TrailEmitter *t = trail_emitters[p * 4 + k])
                t->draw();
}

// ---- A player's trails from the item record

void player_trail_setup(int player, const custom_t &record, const char *dir, trail_setup_t out[4])
{
    for (int k = 0; k < 4; k++) {
        trail_setup_t &s = out[k];
        Texture2 *tex = player >= 0 && player < 4 ? trail_textures[player * 4 + k] : nullptr;
        char name[32];
        snprintf(name, sizeof name, "trail_%s", TRAIL_NAMES[k]);
        // A texture that loads wins over the colour. The tests run left to right, so loadTexture
        // is not called when tex_trail is 1, the player is out of range or dir is null.
        if (record.tex_trail[k] != 1 && tex && dir && tex->loadTexture(dir, name, 0, player, -1)) {
            for (int i = 0; i < 4; i++)
                s.start_color[i] = s.end_color[i] = 1.0f;
            s.texture = tex;
            s.enabled = true;
            continue;
        }
        s.texture = nullptr;
        int c = record.trail_colors[k];
        // Colours 1 to 139 are accepted; 0 or 140 turns the trail off.
        if (c <= 0 || c > 139) {
            s.enabled = false;
            for (int i = 0; i < 4; i++)
                s.start_color[i] = s.end_color[i] = 0.0f;
            continue;
        }
        float rgb[3];
        get_color(c, rgb);
        for (int i = 0; i < 3; i++)
            s.start_color[i] = s.end_color[i] = rgb[i];
        // End A starts stronger than end B. Losing 0.02 per update at a lifetime of 50, A reaches
        // 0 after 30 updates and B after 8.
        s.start_color[3] = 0.6f;
        s.end_color[3] = 0.15f;
        s.enabled = true;
    }
}

void apply_trail_setup(int player, const trail_setup_t setup[4])
{
    if (player < 0 || player >= 4)
        return;
    for (int k = 0; k < 4; k++) {
        TrailEmitter *t = trail_emitters[player * 4 + k];
        if (!t)
            continue;
        t->setColors(setup[k].start_color, setup[k].end_color);
        t->texture = setup[k].texture;
        t->enabled = setup[k].enabled;
    }
}

void player_load_trails(int player)
{
    player_t *p = get_player(player);
    if (!p || player >= 4)
        return;
    char lower[32];
    n_strncpyz(lower, p->nick, sizeof lower);
    charsToLower(lower);
    char dir[64];
    // A nick that fails the check gives a null dir, so its trails fall back to the colours in the
    // record.
    const bool safe = path_is_safe(lower, true);
    snprintf(dir, sizeof dir, "custom/%s", lower);
    trail_setup_t setup[4];
    player_trail_setup(player, p->custom, safe ? dir : nullptr, setup);
    apply_trail_setup(player, setup);
}
