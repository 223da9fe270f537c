// A small particle kit: particle groups, the state given to new particles,
// actions that create, move, age, push and remove particles, and the
// regions (domains) those actions use. Every action applies at once to the
// context's current group and is scaled by the context's time step.
//
// The kit's own laws:
// - Source(rate, domain) makes floor(rate x dt + carry) particles, carry
//   being the fraction the previous Source of the group left over, so a
//   rate of 0.3 per step makes one particle every third or fourth step.
//   New particles take the current size, velocity, colour and alpha, and
//   the starting age plus a normal deviate of the age sigma; positions are
//   drawn uniformly from the domain. A full group makes no more.
// - Move adds velocity x dt to each position and dt to each age.
// - KillOld(limit, false) drops particles whose age is above the limit
//   (true: those below it).
// - TargetSize and TargetColor move each value toward the target by
//   (target - value) x min(1, rate x dt).
// - Damping(f, low, high) scales each velocity whose length lies in
//   [low, high] by 1 - (1 - f) x dt: exactly f per unit of time.
// - Gravity(g) adds g x dt to each velocity.
// - The attractions (Gravitate between pairs of the group closer than the
//   radius, each particle with at most the next GRAVITATE_NEIGHBOURS of the
//   group, Follow toward the next particle of the group, OrbitPoint toward
//   a point) share one softened inverse-square law: a particle at
//   offset d (length r > 0, r < radius) from what pulls it gains
//   magnitude x dt x (d / r) / (r^2 + epsilon) in velocity.
// - Sink(kill_inside, domain) drops the particles inside the domain (or,
//   with false, those outside it). RandomDisplace(domain) adds an offset
//   drawn from the domain, times dt, to each position.
// - Domains: PDPoint (one point; nothing is inside it), PDBox (two
//   opposite corners in any order; inside includes the faces), PDSphere
//   (centre, outer and inner radius in any order: positions uniform in the
//   shell, on the surface when both radii are equal), PDPlane (a point and
//   a normal: inside is the side the normal points to, the plane included;
//   positions drawn from it are the point).
// - Random numbers come from each context's own xorshift64* generator,
//   seeded with a fixed value at construction (Seed sets another), so a
//   context replays the same particles for the same calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "noncopyable.h"

namespace PAPI
{

const size_t GRAVITATE_NEIGHBOURS = 64;

struct pVec {
    float x, y, z;
    pVec() : x(0.0f), y(0.0f), z(0.0f) {}
    pVec(float a, float b, float c) : x(a), y(b), z(c) {}
    pVec operator+(const pVec &o) const { return pVec(x + o.x, y + o.y, z + o.z); }
    pVec operator-(const pVec &o) const { return pVec(x - o.x, y - o.y, z - o.z); }
    pVec operator*(float s) const { return pVec(x * s, y * s, z * s); }
    pVec operator-() const { return pVec(-x, -y, -z); }
    float dot(const pVec &o) const { return x * o.x + y * o.y + z * o.z; }
    float length() const;
};

// The kit's random generator (xorshift64*).
class Random
{
  public:
    explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { seed_with(seed); }
    void seed_with(uint64_t seed) { state = seed ? seed : 0x9E3779B97F4A7C15ull; }
    uint64_t next();
    // Uniform in [0, 1).
    float uniform();
    // A standard normal deviate (Box-Muller).
    float normal();

  private:
    uint64_t state;
};

class pDomain
{
  public:
    virtual ~pDomain() = default;
    virtual bool Within(const pVec &p) const = 0;
    virtual pVec Generate(Random &rng) const = 0;
};

class PDPoint : public pDomain
{
  public:
    explicit PDPoint(const pVec &p) : p(p) {}
    bool Within(const pVec &) const override { return false; }
    pVec Generate(Random &) const override { return p; }
    pVec p;
};

class PDBox : public pDomain
{
  public:
    PDBox(const pVec &a, const pVec &b);
    bool Within(const pVec &p) const override;
    pVec Generate(Random &rng) const override;
    pVec lo, hi;
};

class PDSphere : public pDomain
{
  public:
    PDSphere(const pVec &centre, float outer, float inner = 0.0f);
    bool Within(const pVec &p) const override;
    pVec Generate(Random &rng) const override;
    pVec centre;
    float outer, inner;
};

class PDPlane : public pDomain
{
  public:
    PDPlane(const pVec &point, const pVec &normal);
    bool Within(const pVec &p) const override;
    pVec Generate(Random &) const override { return point; }
    pVec point, normal;
};

struct Particle {
    pVec pos, vel, size, color;
    float alpha, age;
};

struct ParticleGroup {
    std::vector<Particle> particles;
    size_t max_particles = 0;
    float carry = 0.0f; // the fraction of a particle Source left over
};

class ParticleContext_t : private NonCopyable
{
  public:
    ParticleContext_t();

    // ---- groups
    // Makes count groups of at most max_particles each; the first's id.
    int GenParticleGroups(int count, size_t max_particles);
    // Later calls act on this group; an unknown id leaves none current.
    void CurrentGroup(int group);
    size_t GetGroupCount() const;
    // Copies particles index .. index + count - 1 (fewer when the group
    // has fewer) into the arrays that are not null: position (3 floats
    // each), colour (r, g, b, a), velocity (3), size (3), age (1). Returns
    // the number copied.
    size_t GetParticles(size_t index, size_t count, float *position, float *color, float *velocity,
                        float *size, float *age) const;
    ParticleGroup *group();

    // ---- source state and time
    void TimeStep(float dt);
    void Size(const pVec &size);
    void Velocity(const pVec &vel);
    void Color(const pVec &color, float alpha = 1.0f);
    void StartingAge(float age, float sigma = 0.0f);
    void Seed(uint64_t seed) { rng.seed_with(seed); }

    // ---- actions
    void Source(float rate, const pDomain &domain);
    void Move(bool move_velocity = true, bool move_rotational = false);
    void KillOld(float age_limit, bool kill_less_than = false);
    void TargetSize(const pVec &size, const pVec &rate);
    void TargetColor(const pVec &color, float alpha, float rate);
    void Damping(const pVec &factor, float v_low, float v_high);
    void Gravity(const pVec &g);
    void Gravitate(float magnitude, float epsilon, float max_radius);
    void Follow(float magnitude, float epsilon, float max_radius);
    void OrbitPoint(const pVec &centre, float magnitude, float epsilon, float max_radius);
    void Sink(bool kill_inside, const pDomain &domain);
    void RandomDisplace(const pDomain &domain);

  private:
    std::vector<ParticleGroup> groups;
    int current = -1;
    float dt = 1.0f;
    pVec src_size, src_vel, src_color;
    float src_alpha = 1.0f, src_age = 0.0f, src_age_sigma = 0.0f;
    Random rng;
};

} // namespace PAPI
