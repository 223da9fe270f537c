/*
 * Simulates groups of particles through a context that remembers its settings between calls.
 * CurrentGroup picks the group, TimeStep sets the step length and the Size, Velocity, Color and
 * StartingAge calls set what new particles get; the actions that follow use whatever was set last.
 * Source adds particles, the force actions alter velocities, Move turns velocities into positions
 * and advances ages, and KillOld and Sink remove particles. GetParticles then copies the result
 * into plain arrays. Domains describe regions of space, used both to place particles and to test
 * them. With no valid group selected, the actions do nothing.
 */
#include "papi.h"

#include <algorithm>
#include <cmath>

namespace PAPI
{

float pVec::length() const
{
    return sqrtf(x * x + y * y + z * z);
}

// A xorshift generator with a final multiplication. The state must not be 0: shifts and xors of 0
// stay 0, so the output would be 0 forever.
uint64_t Random::next()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1.
float Random::uniform()
{
    return (float)(next() >> 40) * (1.0f / 16777216.0f);
}

// Box-Muller transform: two uniform draws make one value with mean 0 and deviation 1.
float Random::normal()
{
    float u = uniform();
    const float v = uniform();
    // The logarithm of 0 is infinite; this floor limits the result to about 5.7 either way.
    if (u < 1e-7f)
        u = 1e-7f;
    return sqrtf(-2.0f * logf(u)) * cosf(6.2831853f * v);
}

// ---- Domains

PDBox::PDBox(const pVec &a, const pVec &b)
    : lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
      hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))
{
}

// The faces count as inside. The constructor has sorted the corners, so lo <= hi can be relied on
// per axis.
bool PDBox::Within(const pVec &p) const
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Interpolates per axis: lo.x = 2, hi.x = 6 and a draw of 0.25 give 3. Equal corners give that one
// point.
pVec PDBox::Generate(Random &rng) const
{
    return pVec(lo.x + (hi.x - lo.x) * rng.uniform(), lo.y + (hi.y - lo.y) * rng.uniform(),
                lo.z + (hi.z - lo.z) * rng.uniform());
}

// Radii may come in either order or sign: -3 and 5 make a shell from 3 to 5.
PDSphere::PDSphere(const pVec &c, float a, float b)
    : centre(c), outer(std::max(fabsf(a), fabsf(b))), inner(std::min(fabsf(a), fabsf(b)))
{
}

bool PDSphere::Within(const pVec &p) const
{
    const float r = (p - centre).length();
    return r <= outer && r >= inner;
}

pVec PDSphere::Generate(Random &rng) const
{
    // A direction uniform on the sphere, a radius uniform in volume.
    pVec d;
    float l;
    // Draws points in a cube until one falls within the unit ball, because normalising the cube's
    // corners as well would favour the diagonals. Very short vectors are rejected too, as the
    // division by l below would be unreliable.
    do {
        d = pVec(rng.uniform() * 2.0f - 1.0f, rng.uniform() * 2.0f - 1.0f,
                 rng.uniform() * 2.0f - 1.0f);
        l = d.length();
    } while (l > 1.0f || l < 1e-4f);
    d = d * (1.0f / l);
    float r = outer;
    if (outer != inner) {
        // Volume grows with the cube of the radius, so the draw is made between cubes. With radii
        // 0 and 2, a draw of 0.125 gives radius 1: an eighth of the points fall in the inner half.
        const float i3 = inner * inner * inner, o3 = outer * outer * outer;
        r = cbrtf(i3 + (o3 - i3) * rng.uniform());
    }
    return centre + d * r;
}

// A zero normal is kept as it is to avoid dividing by zero; Within then holds for all finite
// points.
PDPlane::PDPlane(const pVec &p, const pVec &n) : point(p), normal(n)
{
    const float l = n.length();
    if (l != 0.0f)
        normal = n * (1.0f / l);
}

// Inside means on the plane or on the side its normal points to.
bool PDPlane::Within(const pVec &p) const
{
    return (p - point).dot(normal) >= 0.0f;
}

// ---- Context

ParticleContext_t::ParticleContext_t() : src_size(1.0f, 1.0f, 1.0f), src_color(1.0f, 1.0f, 1.0f) {}

// Returns the index of the first new group: with 2 groups present and count 3 the new ones are 2,
// 3 and 4. The selected group does not change.
int ParticleContext_t::GenParticleGroups(int count, size_t max_particles)
{
    const int first = (int)groups.size();
    for (int i = 0; i < count; i++) {
        groups.emplace_back();
        groups.back().max_particles = max_particles;
        groups.back().particles.reserve(max_particles);
    }
    return first;
}

// An index out of range deselects instead of failing, which is what makes group() return null.
void ParticleContext_t::CurrentGroup(int g)
{
    current = (g >= 0 && g < (int)groups.size()) ? g : -1;
}

ParticleGroup *ParticleContext_t::group()
{
    return current >= 0 ? &groups[current] : nullptr;
}

size_t ParticleContext_t::GetGroupCount() const
{
    return current >= 0 ? groups[current].particles.size() : 0;
}

// x, y, z of v into out[0..2].
static void put_vec(const pVec &v, float *out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Null arrays are skipped; the others need room for the copied particles at 3 floats each, 4 for
// color and 1 for age. The return value may be below count: index 8 and count 5 in a group of 10
// give 2.
size_t ParticleContext_t::GetParticles(size_t index, size_t count, float *position, float *color,
                                       float *velocity, float *size, float *age) const
{
    if (current < 0)
        return 0;
    const std::vector<Particle> &ps = groups[current].particles;
    // Also keeps the unsigned subtraction below from wrapping.
    if (index >= ps.size())
        return 0;
    const size_t n = std::min(count, ps.size() - index);
    for (size_t i = 0; i < n; i++) {
        const Particle &p = ps[index + i];
        if (position)
            put_vec(p.pos, position + 3 * i);
        if (color) {
            put_vec(p.color, color + 4 * i);
            color[4 * i + 3] = p.alpha;
        }
        if (velocity)
            put_vec(p.vel, velocity + 3 * i);
        if (size)
            put_vec(p.size, size + 3 * i);
        if (age)
            age[i] = p.age;
    }
    return n;
}

// Moves nothing itself; the length applies to later actions until it is set again.
void ParticleContext_t::TimeStep(float t)
{
    dt = t;
}
// Like the other source settings, this affects particles made later, not those already in the
// group.
void ParticleContext_t::Size(const pVec &s)
{
    src_size = s;
}
void ParticleContext_t::Velocity(const pVec &v)
{
    src_vel = v;
}
void ParticleContext_t::Color(const pVec &c, float a)
{
    src_color = c;
    src_alpha = a;
}
void ParticleContext_t::StartingAge(float a, float sigma)
{
    src_age = a;
    src_age_sigma = sigma;
}

// Fractions carry over between steps: rate 5 with dt 0.5 wants 2.5, makes 2 and keeps 0.5, so the
// next step makes 3.
void ParticleContext_t::Source(float rate, const pDomain &domain)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    const float want = rate * dt + g->carry;
    // A negative or non-finite rate makes nothing and keeps no debt.
    if (!(want > 0.0f) || !std::isfinite(want)) {
        g->carry = 0.0f;
        return;
    }
    const float whole = floorf(want);
    // Only the fraction is kept, so particles that find no room in a full group are not owed
    // later.
    g->carry = want - whole;
    size_t room = g->max_particles - std::min(g->max_particles, g->particles.size());
    // Compared as floats before the cast, since converting a float too large for size_t is
    // undefined.
    size_t n = whole < (float)room ? (size_t)whole : room;
    for (size_t i = 0; i < n; i++) {
        Particle p;
        p.pos = domain.Generate(rng);
        p.vel = src_vel;
        p.size = src_size;
        p.color = src_color;
        p.alpha = src_alpha;
        p.age = src_age_sigma != 0.0f ? src_age + src_age_sigma * rng.normal() : src_age;
        g->particles.push_back(p);
    }
}

namespace
{

// Removes the particles the test holds for (order not kept).
template <class F> void remove_if_fast(std::vector<Particle> &ps, F test)
{
    // The last particle fills the gap and i stays put, so that the moved one is tested as well.
    size_t i = 0;
    while (i < ps.size()) {
        if (test(ps[i])) {
            ps[i] = ps.back();
            ps.pop_back();
        } else {
            i++;
        }
    }
}

// The softened inverse-square pull of offset d.
inline bool pull(const pVec &d, float magnitude, float epsilon, float max_radius, float dt,
                 pVec &out)
{
    // The offset is divided by its length and scaled by magnitude * dt / (r * r + epsilon): offset
    // (2, 0, 0), magnitude 8, epsilon 0 and dt 0.5 give (1, 0, 0). A negative magnitude pushes
    // away.
    const float r = d.length();
    // Coincident points have no direction and would divide by zero; the negated test rejects NaN
    // too.
    if (!(r > 0.0f) || r >= max_radius)
        return false;
    const float denom = r * r + epsilon;
    if (!(denom > 0.0f))
        return false;
    out = d * (magnitude * dt / (r * denom));
    return true;
}

} // namespace

void ParticleContext_t::Move(bool move_velocity, bool)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // Ages advance even when move_velocity is false, so KillOld still works on resting particles.
    for (Particle &p : g->particles) {
        if (move_velocity)
            p.pos = p.pos + p.vel * dt;
        p.age += dt;
    }
}

void ParticleContext_t::KillOld(float limit, bool kill_less_than)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // Both comparisons are strict, so a particle exactly at the limit survives.
    remove_if_fast(g->particles, [&](const Particle &p) {
        return kill_less_than ? p.age < limit : p.age > limit;
    });
}

void ParticleContext_t::TargetSize(const pVec &size, const pVec &rate)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // The share of the remaining gap closed in this step, capped at 1 against overshooting. Size 4
    // with target 2, rate 1 and dt 0.25 becomes 3.5.
    const pVec k(std::min(1.0f, rate.x * dt), std::min(1.0f, rate.y * dt),
                 std::min(1.0f, rate.z * dt));
    for (Particle &p : g->particles) {
        p.size.x += (size.x - p.size.x) * k.x;
        p.size.y += (size.y - p.size.y) * k.y;
        p.size.z += (size.z - p.size.z) * k.z;
    }
}

void ParticleContext_t::TargetColor(const pVec &color, float alpha, float rate)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    const float k = std::min(1.0f, rate * dt);
    for (Particle &p : g->particles) {
        p.color = p.color + (color - p.color) * k;
        p.alpha += (alpha - p.alpha) * k;
    }
}

void ParticleContext_t::Damping(const pVec &f, float v_low, float v_high)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // f is the factor kept per unit of time: 0.2 with dt 0.5 gives 1 - 0.8 * 0.5 = 0.6, and 1
    // means no damping.
    const pVec s(1.0f - (1.0f - f.x) * dt, 1.0f - (1.0f - f.y) * dt, 1.0f - (1.0f - f.z) * dt);
    for (Particle &p : g->particles) {
        const float v = p.vel.length();
        if (v >= v_low && v <= v_high)
            p.vel = pVec(p.vel.x * s.x, p.vel.y * s.y, p.vel.z * s.z);
    }
}

void ParticleContext_t::Gravity(const pVec &a)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    const pVec dv = a * dt;
    for (Particle &p : g->particles)
        p.vel = p.vel + dv;
}

void ParticleContext_t::Gravitate(float magnitude, float epsilon, float max_radius)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    std::vector<Particle> &ps = g->particles;
    // Each particle meets at most the next GRAVITATE_NEIGHBOURS of the
    // group: a full group of 10000 would otherwise cost 50 million pairs a
    // step, and the numbers come from item lines.
    for (size_t i = 0; i < ps.size(); i++) {
        // Neighbours are next in storage, not in space, and removals reorder the group.
        const size_t last = std::min(ps.size(), i + 1 + GRAVITATE_NEIGHBOURS);
        for (size_t j = i + 1; j < last; j++) {
            pVec a;
            if (pull(ps[j].pos - ps[i].pos, magnitude, epsilon, max_radius, dt, a)) {
                // Equal and opposite changes keep the pair's summed velocity; positions stay fixed
                // throughout the loop.
                ps[i].vel = ps[i].vel + a;
                ps[j].vel = ps[j].vel - a;
            }
        }
    }
}

void ParticleContext_t::Follow(float magnitude, float epsilon, float max_radius)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    std::vector<Particle> &ps = g->particles;
    // Each particle is drawn to the next one in storage, and the last to none. Writing i + 1 <
    // size avoids the wrap that size - 1 would have in an empty group.
    for (size_t i = 0; i + 1 < ps.size(); i++) {
        pVec a;
        if (pull(ps[i + 1].pos - ps[i].pos, magnitude, epsilon, max_radius, dt, a))
            ps[i].vel = ps[i].vel + a;
    }
}

void ParticleContext_t::OrbitPoint(const pVec &centre, float magnitude, float epsilon,
                                   float max_radius)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    for (Particle &p : g->particles) {
        pVec a;
        if (pull(centre - p.pos, magnitude, epsilon, max_radius, dt, a))
            p.vel = p.vel + a;
    }
}

void ParticleContext_t::Sink(bool kill_inside, const pDomain &domain)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // With kill_inside true the particles inside the domain go, with false those outside.
    remove_if_fast(g->particles,
                   [&](const Particle &p) { return domain.Within(p.pos) == kill_inside; });
}

void ParticleContext_t::RandomDisplace(const pDomain &domain)
{
    ParticleGroup *g = group();
    if (!g)
        return;
    // Shifts positions directly by a separate draw per particle, scaled by dt; velocities stay
    // unchanged.
    for (Particle &p : g->particles)
        p.pos = p.pos + domain.Generate(rng) * dt;
}

} // namespace PAPI
