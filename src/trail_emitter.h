// Limb trails: a fading ribbon behind each limb of each figure.
#pragma once

#include "noncopyable.h"

class Texture2;
struct custom_t;

// One corner of a ribbon quad, in the interleaved layout handed to OpenGL
// (colour, texture coordinates, position).
struct trail_vertex_t {
    float r, g, b, a;
    float u, v;
    float x, y, z;
};

// One quad of a ribbon: corners 0..3, frames left (0: free slot), and the
// weight it was added with.
struct trail_segment_t {
    trail_vertex_t corners[4];
    int life;
    float weight;
};

// One limb's ribbon trail. A fixed pool of segment slots with a stack of
// free ones, so emitting and expiring never allocate.
class TrailEmitter : private NonCopyable
{
  public:
    TrailEmitter(int max_segments, int lifetime);
    ~TrailEmitter();

    void init(int max_segments, int lifetime);
    void reset();
    // One segment joining the limb's last ends to a and b.
    void addParticle(const float *a, const float *b, float weight);
    // Ages and fades the segments and copies the live ones to vertices.
    void update(int frames);
    void draw();
    void setColors(const float *start, const float *end);
    void getColors(float *start, float *end);
    // Recolours what is drawn now; the segments keep their own colours.
    void resetColor(const float *rgb);

    int max_segments;
    int num_drawn;
    int lifetime;
    trail_segment_t *segments;
    trail_vertex_t *vertices;
    trail_vertex_t last_a;
    trail_vertex_t last_b;
    int num_free;
    int *free_slots;
    bool moving;
    bool enabled;
    float start_color[4];
    float end_color[4];
    Texture2 *texture; // not owned; null for a coloured trail
    bool visible;
};

// The trail of limb k (left arm, right arm, left leg, right leg) of player
// slot p is entry p * 4 + k; null while no renderer exists.
extern TrailEmitter *trail_emitters[16];
extern Texture2 *trail_textures[16];
extern const char *const TRAIL_NAMES[4];
// Body parts at ends A and B of each limb's segment.
extern const int TRAIL_PARTS[4][2];

// Created and deleted with the renderer.
void init_trails();
void destroy_trails();
// Clears the segments of all 16 limb trails.
void reset_trails();
// Once per simulated frame: adds one segment to each limb trail of the
// match's players from the current body positions, then ages the trails.
void update_trails();
// Draws the limb trails of the match's players.
void draw_trails();

// What one limb's trail shows, worked out from an item record.
struct trail_setup_t {
    float start_color[4];
    float end_color[4];
    Texture2 *texture;
    bool enabled;
};
// Works out the four limb trails of a player from record, loading the
// trail textures of dir through the texture queue (any thread). Writes no
// trail: the result is applied with apply_trail_setup.
void player_trail_setup(int player, const custom_t &record, const char *dir, trail_setup_t out[4]);
// Main thread: gives the player's four trails these settings.
void apply_trail_setup(int player, const trail_setup_t setup[4]);
// Main thread: sets up the player's four trails from its own record.
void player_load_trails(int player);
