/*
 * Holds the constant description of a jointed figure and derives scaled copies of it. Small
 * constexpr builders turn argument lists into rows, which form one table of parts and one of
 * hinges, each closed by an end row. Rows refer to one another by number, and the name tables,
 * state texts and scaling index by the same numbers, so the order of rows must not change. The
 * lookups take any int and answer values out of range with a fallback or a default. The scaling
 * reads only the constant tables and writes to the caller's arrays, so calls do not build on each
 * other.
 */
#include "figure.h"

#include <cmath>

#include "kv_localize.h"

namespace
{

// Sets the three values of a row's vector.
constexpr void set3(float (&v)[3], float x, float y, float z)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// Density and hardness are the same for every part, so they are set here and not passed in. Being
// constexpr, the builder lets the table be computed at compile time, ready before any start-up
// code runs.
constexpr body_t make_body(int index, const char *name, int shape, float px, float py, float pz,
                           float s1, float s2, float s3, float g1, float g2, float g3,
                           int ground_collide, float r, float g, float b, int point_hit)
{
    body_t row{};
    row.index = index;
    row.name = name;
    row.shape = shape;
    set3(row.pos, px, py, pz);
    set3(row.sides, s1, s2, s3);
    set3(row.grip_sides, g1, g2, g3);
    // Only the hands carry flag 1.
    row.flag = (index == BODY_R_HAND || index == BODY_L_HAND) ? 1 : 0;
    row.ground_collide = ground_collide;
    set3(row.color, r, g, b);
    row.density = 0.25f;
    row.point_hit = point_hit;
    row.hardness = 1.0f;
    return row;
}

constexpr body_t end_body()
{
    body_t row = make_body(NUM_BODIES, nullptr, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0);
    row.flag = 0;
    return row;
}

// The limits are passed upper first and stored that way, so range[0] is the larger: the neck
// passes 0.5, -0.5. fract_range keeps the same order.
constexpr joint_t make_joint(int index, const char *name, float px, float py, float pz, float ax,
                             float ay, float az, int body1, int body2, float radius, float hi,
                             float lo, float strength, float velocity, float fhi, float flo,
                             int point_hit, int point_dm)
{
    joint_t row{};
    row.index = index;
    row.name = name;
    set3(row.pos, px, py, pz);
    set3(row.axis, ax, ay, az);
    row.body1 = body1;
    row.body2 = body2;
    row.radius = radius;
    row.range[0] = hi;
    row.range[1] = lo;
    row.strength = strength;
    row.velocity = velocity;
    row.fract_range[0] = fhi;
    row.fract_range[1] = flo;
    set3(row.color, 1.0f, 1.0f, 1.0f);
    row.density = 0.25f;
    row.dm_threshold = -1;
    row.point_hit = point_hit;
    row.point_dm = point_dm;
    row.hardness = 1.0f;
    return row;
}

// Both body numbers are 0 here, which is also the head's number, so this row has to be told by its
// index or its null name.
constexpr joint_t end_joint()
{
    return make_joint(NUM_JOINTS, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// These are not the names in the bodies rows: number 4 is THORAX here and "groin" there, so a name
// from one set may be missing in the other.
const char *const body_names_upper[NUM_BODIES + 1] = {
    "HEAD",    "BREAST",   "CHEST",     "STOMACH", "THORAX", "R_PECS",   "R_BICEPS", "R_TRICEPS",
    "L_PECS",  "L_BICEPS", "L_TRICEPS", "R_HAND",  "L_HAND", "R_BUTT",   "L_BUTT",   "R_THIGH",
    "L_THIGH", "L_LEG",    "R_LEG",     "R_FOOT",  "L_FOOT", "BODYPARTS"};
const char *const body_names_lower[NUM_BODIES + 1] = {
    "head",    "breast",   "chest",     "stomach", "thorax", "r_pecs",   "r_biceps", "r_triceps",
    "l_pecs",  "l_biceps", "l_triceps", "r_hand",  "l_hand", "r_butt",   "l_butt",   "r_thigh",
    "l_thigh", "l_leg",    "r_leg",     "r_foot",  "l_foot", "bodyparts"};
// Number 1 is SPLEX here but "chest" in joints. The two cases differ as well: 18 is R_ANCHOR in
// this table and r_ankle in the next, so changing the case of one does not give the other.
const char *const joint_names_upper[NUM_JOINTS + 1] = {
    "NECK",     "SPLEX",      "LUMBAR",  "ABS",     "R_AXILLA", "R_SHOULDER", "R_ELBOW",
    "L_AXILLA", "L_SHOULDER", "L_ELBOW", "R_WRIST", "L_WRIST",  "R_GLUTE",    "L_GLUTE",
    "R_HIP",    "L_HIP",      "R_KNEE",  "L_KNEE",  "R_ANCHOR", "L_ANCHOR",   "JOINTS"};
const char *const joint_names_lower[NUM_JOINTS + 1] = {
    "neck",     "splex",      "lumbar",  "abs",     "r_axilla", "r_shoulder", "r_elbow",
    "l_axilla", "l_shoulder", "l_elbow", "r_wrist", "l_wrist",  "r_glute",    "l_glute",
    "r_hip",    "l_hip",      "r_knee",  "l_knee",  "r_ankle",  "l_ankle",    "joints"};

// Row i of a name table; past its last row, the fallback.
template <size_t N> const char *name_row(const char *const (&table)[N], int i, const char *fallback)
{
    // The cast turns a negative i into a huge number, so one comparison rejects both ends: -1
    // becomes 4294967295 and gets the fallback.
    return (unsigned)i < N ? table[i] : fallback;
}

// Text ids of the first joint screen name and of the state names.
const int TEXT_JOINT_NAMES = 149;
// The joint names fill ids 149 to 168 and the words in state_texts use 169 to 176, so the runs
// adjoin and none can grow without moving the next.
const int TEXT_HOLDING = 177;
const int TEXT_RELAXING = 178;

// Per joint the text of state 1 (forward) and state 2 (back).
const int state_texts[NUM_JOINTS][2] = {{174, 176}, {169, 171}, {170, 172}, {176, 174}, {174, 176},
                                        {173, 175}, {174, 176}, {174, 176}, {173, 175}, {174, 176},
                                        {174, 176}, {176, 174}, {176, 174}, {176, 174}, {176, 174},
                                        {176, 174}, {174, 176}, {174, 176}, {176, 174}, {176, 174}};

} // namespace

const body_t bodies[NUM_BODIES + 1] = {
    make_body(0, "head", SHAPE_SPHERE, 1, 0.85f, 2.65f, 0.2f, 0, 0, 0, 0, 0, 1, 1, 1, 1, 100),
    make_body(1, "breast", SHAPE_BOX, 1, 0.9f, 2.2f, 0.2f, 0.1f, 0.3f, 0, 0, 0, 0, 1, 1, 1, 70),
    make_body(2, "chest", SHAPE_BOX, 1, 0.9f, 1.95f, 0.5f, 0.15f, 0.2f, 0, 0, 0, 0, 1, 1, 1, 50),
    make_body(3, "stomach", SHAPE_BOX, 1, 0.95f, 1.75f, 0.35f, 0.15f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              50),
    make_body(4, "groin", SHAPE_BOX, 1, 1, 1.55f, 0.2f, 0.15f, 0.2f, 0, 0, 0, 0, 1, 1, 1, 90),
    make_body(5, "r_pecs", SHAPE_BOX, 0.75f, 0.9f, 2.15f, 0.2f, 0.15f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              15),
    make_body(6, "r_biceps", SHAPE_BOX, 0.45f, 0.9f, 2.3f, 0.4f, 0.2f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(7, "r_triceps", SHAPE_BOX, 0.05f, 0.9f, 2.3f, 0.4f, 0.1f, 0.1f, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(8, "l_pecs", SHAPE_BOX, 1.25f, 0.9f, 2.15f, 0.2f, 0.15f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              15),
    make_body(9, "l_biceps", SHAPE_BOX, 1.55f, 0.9f, 2.3f, 0.4f, 0.2f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(10, "l_triceps", SHAPE_BOX, 1.95f, 0.9f, 2.3f, 0.4f, 0.1f, 0.1f, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(11, "r_hand", SHAPE_BOX, -0.35f, 0.85f, 2.3f, 0.22f, 0.22f, 0.22f, 0.3f, 0.1f, 0.15f,
              1, 0.95f, 0.8f, 0.8f, 0),
    make_body(12, "l_hand", SHAPE_BOX, 2.35f, 0.85f, 2.3f, 0.22f, 0.22f, 0.22f, 0.3f, 0.1f, 0.15f,
              1, 0.95f, 0.8f, 0.8f, 0),
    make_body(13, "r_butt", SHAPE_BOX, 0.8f, 1, 1.45f, 0.1f, 0.1f, 0.1f, 0, 0, 0, 0, 1, 1, 1, 15),
    make_body(14, "l_butt", SHAPE_BOX, 1.2f, 1, 1.45f, 0.1f, 0.1f, 0.1f, 0, 0, 0, 0, 1, 1, 1, 15),
    make_body(15, "r_thigh", SHAPE_CCYLINDER, 0.8f, 1, 1.1f, 0.12f, 0.3f, 0, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(16, "l_thigh", SHAPE_CCYLINDER, 1.2f, 1, 1.1f, 0.12f, 0.3f, 0.2f, 0, 0, 0, 0, 1, 1, 1,
              20),
    make_body(17, "l_leg", SHAPE_CCYLINDER, 1.2f, 1, 0.5f, 0.13f, 0.3f, 0, 0, 0, 0, 0, 1, 1, 1, 20),
    make_body(18, "r_leg", SHAPE_CCYLINDER, 0.8f, 1, 0.5f, 0.13f, 0.3f, 0, 0, 0, 0, 0, 1, 1, 1, 20),
    make_body(19, "r_foot", SHAPE_BOX, 0.8f, 0.9f, 0.1f, 0.2f, 0.5f, 0.08f, 0, 0, 0, 1, 0.95f, 0.8f,
              0.8f, 0),
    make_body(20, "l_foot", SHAPE_BOX, 1.2f, 0.9f, 0.1f, 0.2f, 0.5f, 0.08f, 0, 0, 0, 1, 0.95f, 0.8f,
              0.8f, 0),
    end_body(),
};

// The 20 hinges join the 21 parts into one tree without loops, each turning about x, y or z. Left
// and right twins that turn about y or z share axis and range but swap the inner and outer part:
// r_pecs joins 5 to 1, l_pecs 1 to 8. Mirroring reverses such a turn and the swap reverses it
// back, so one range fits both. Twins about x need no swap.
const joint_t joints[NUM_JOINTS + 1] = {
    make_joint(0, "neck", 1, 0.9f, 2.5f, 1, 0, 0, 1, 0, 0.11f, 0.5f, -0.5f, 1, 50, 2.4f, -1, 40,
               15000),
    make_joint(1, "chest", 1, 0.9f, 2.05f, 0, 0, 1, 1, 2, 0.18f, 1, -1, 4, 20, 1.3f, -1.3f, 40,
               5000),
    make_joint(2, "lumbar", 1, 0.95f, 1.85f, 0, 1, 0, 2, 3, 0.16f, 0.5f, -0.5f, 3, 5, 1.8f, -1.8f,
               40, 5000),
    make_joint(3, "abs", 1, 1, 1.65f, 1, 0, 0, 4, 3, 0.14f, 0.4f, -0.6f, 3, 5, 1.8f, -0.8f, 40,
               5000),
    make_joint(4, "r_pecs", 0.85f, 0.85f, 2.2f, 0, 0, 1, 5, 1, 0.18f, 1.5f, -0.7f, 3, 15, 1.5f,
               -1.3f, 40, 5000),
    make_joint(5, "r_shoulder", 0.65f, 0.9f, 2.3f, 0, 1, 0, 6, 5, 0.18f, 1.2f, -1.2f, 4, 20, 1.5f,
               -1.3f, 40, 5000),
    make_joint(6, "r_elbow", 0.25f, 0.9f, 2.3f, 0, 0, 1, 7, 6, 0.16f, 2.3f, 0.05f, 2, 40, 2.3f,
               -1.5f, 0, 5000),
    make_joint(7, "l_pecs", 1.15f, 0.85f, 2.2f, 0, 0, 1, 1, 8, 0.18f, 1.5f, -0.7f, 3, 15, 1.5f,
               -1.3f, 40, 5000),
    make_joint(8, "l_shoulder", 1.35f, 0.9f, 2.3f, 0, 1, 0, 8, 9, 0.18f, 1.2f, -1.2f, 4, 20, 1.5f,
               -1.3f, 40, 5000),
    make_joint(9, "l_elbow", 1.75f, 0.9f, 2.3f, 0, 0, 1, 9, 10, 0.16f, 2.3f, 0.05f, 2, 40, 2.3f,
               -1.5f, 0, 5000),
    make_joint(10, "r_wrist", -0.2f, 0.9f, 2.3f, 0, 0, 1, 11, 7, 0.11f, 2, -0.3f, 2, 60, 2, -2, 40,
               2000),
    make_joint(11, "l_wrist", 2.2f, 0.9f, 2.3f, 0, 0, 1, 10, 12, 0.11f, 2, -0.3f, 2, 60, 2, -2, 40,
               2000),
    make_joint(12, "r_glute", 0.9f, 1.1f, 1.51f, 0, 1, 0, 13, 4, 0.16f, 1.2f, -0.2f, 4, 10, 1.9f,
               -0.2f, 40, 5000),
    make_joint(13, "l_glute", 1.1f, 1.1f, 1.51f, 0, 1, 0, 4, 14, 0.16f, 1.2f, -0.2f, 4, 10, 1.9f,
               -0.2f, 40, 5000),
    make_joint(14, "r_hip", 0.79f, 1, 1.4f, 1, 0, 0, 15, 13, 0.16f, 1, -1.8f, 2, 12, 1.8f, -1.8f,
               40, 5000),
    make_joint(15, "l_hip", 1.21f, 1, 1.4f, 1, 0, 0, 16, 14, 0.16f, 1, -1.8f, 2, 12, 1.8f, -1.8f,
               40, 5000),
    make_joint(16, "r_knee", 0.8f, 1, 0.8f, 1, 0, 0, 18, 15, 0.14f, 2.3f, 0, 4, 40, 2.3f, -1.8f, 0,
               5000),
    make_joint(17, "l_knee", 1.2f, 1, 0.8f, 1, 0, 0, 17, 16, 0.14f, 2.3f, 0, 4, 40, 2.3f, -1.8f, 0,
               5000),
    make_joint(18, "r_ankle", 0.8f, 1.05f, 0.25f, 1, 0, 0, 19, 18, 0.11f, 1.1f, -0.3f, 1, 8, 2.5f,
               -0.7f, 10, 5000),
    make_joint(19, "l_ankle", 1.2f, 1.05f, 0.25f, 1, 0, 0, 20, 17, 0.11f, 1.1f, -0.3f, 1, 8, 2.5f,
               -0.7f, 10, 5000),
    end_joint(),
};

const char *get_body_name(int i)
{
    return name_row(body_names_upper, i, "NONE");
}

const char *get_body_name_lower(int i)
{
    return name_row(body_names_lower, i, "none");
}

const char *get_joint_name(int i)
{
    return name_row(joint_names_upper, i, "NONE");
}

const char *get_joint_name_lower(int i)
{
    return name_row(joint_names_lower, i, "NONE");
}

const char *get_joint_screen_name(int j)
{
    // Unlike the name tables, the text run has no entry for the count itself, so j = 20 is refused
    // too. Joint 3 reads id 152.
    if ((unsigned)j >= NUM_JOINTS)
        return "XXX";
    return getText(TEXT_JOINT_NAMES + j);
}

const char *get_state_screen_name(int state, int j)
{
    switch (state) {
    case 1:
    case 2: {
        // A joint outside the figure takes the neck's words, the defaults.
        int row = ((unsigned)j < NUM_JOINTS) ? j : 0;
        // The column is state - 1: joint 3 in state 2 reads id 174, the same words that joint 0
        // shows in state 1.
        return getText(state_texts[row][state - 1]);
    }
    case 3:
        return getText(TEXT_HOLDING);
    case 4:
        return getText(TEXT_RELAXING);
    default:
        return "???";
    }
}

namespace
{

bool is_arm(int k)
{
    return k == 6 || k == 7 || k == 9 || k == 10;
}
bool is_right_arm(int k)
{
    return k == 6 || k == 7;
}
bool is_hand(int k)
{
    return k == BODY_R_HAND || k == BODY_L_HAND;
}
bool is_foot(int k)
{
    return k == 19 || k == 20;
}

} // namespace

// The plain copies supply every field that scaling leaves alone, such as axes, ranges and
// strengths. Factors of 1 do not reproduce the tables, because y is moved by -1 and z is lowered
// by 0.05 in any case.
void scale_kavo(body_t *bodies_out, joint_t *joints_out, float a, float b, float c)
{
    for (int j = 0; j < NUM_JOINTS; j++)
        joints_out[j] = joints[j];
    for (int k = 0; k < NUM_BODIES; k++)
        bodies_out[k] = bodies[k];

    // Shoulder offsets from the centre line: 0.65 gives -0.35 on the right, 1.35 gives 0.35 on the
    // left. The shoulders keep their x, and the arms stretch outwards from them.
    const float sR = joints[5].pos[0] - 1.0f;
    const float sL = joints[8].pos[0] - 1.0f;

    for (int j = 0; j < NUM_JOINTS; j++) {
        const float x = joints[j].pos[0];
        const float y = joints[j].pos[1];
        const float z = joints[j].pos[2];
        float *out = joints_out[j].pos;
        // Elbows and wrists scale their distance from the shoulder. With c = 1.5 the right elbow,
        // 0.4 outside its shoulder at 0.65, ends up 0.6 outside, at x = 0.05.
        if (j == 6 || j == 10)
            out[0] = ((x - 1.0f) - sR) * c + sR + 1.0f;
        else if (j == 9 || j == 11)
            out[0] = ((x - 1.0f) - sL) * c + sL + 1.0f;
        else
            out[0] = x;
        out[1] = (y - 1.0f) * b;
        // The neck is lowered by 0.1 before scaling: at c = 1 it goes from 2.5 to 2.35, not 2.45.
        // The sum is done in double and rounded once, so a float version could differ in the last
        // bits.
        if (j == 0)
            out[2] = (float)(((double)z - 0.1) * (double)c - 0.05);
        else
            out[2] = z * c - 0.05f;
        // The radius grows with the square root of the width factor, so a = 4 only doubles it.
        joints_out[j].radius = joints[j].radius * std::sqrt(a);
    }

    {
        // The head is lowered by 0.08 before scaling, 2.65 becoming 2.52 at c = 1. Its sides are
        // never scaled, so its radius stays 0.2, and the loop below starts at 1.
        const float *p = bodies[0].pos;
        float *out = bodies_out[0].pos;
        out[0] = p[0];
        out[1] = (p[1] - 1.0f) * b;
        out[2] = (float)(((double)p[2] - 0.08) * (double)c - 0.05);
    }

    for (int k = 1; k < NUM_BODIES; k++) {
        const float x = bodies[k].pos[0];
        const float y = bodies[k].pos[1];
        const float z = bodies[k].pos[2];
        float *out = bodies_out[k].pos;
        out[1] = (y - 1.0f) * b;
        if (is_arm(k)) {
            const float s = is_right_arm(k) ? sR : sL;
            out[0] = ((x - 1.0f) - s) * c + s + 1.0f;
            out[2] = z * c - 0.05f;
        } else if (is_hand(k)) {
            const float s = (k == BODY_R_HAND) ? sR : sL;
            // Moves each hand 0.05 towards the body after scaling: at c = 1 the right one goes
            // from -0.35 to -0.3 and the left one from 2.35 to 2.3.
            const float inward = (k == BODY_R_HAND) ? 0.05f : -0.05f;
            out[0] = ((x - 1.0f) - s) * c + s + 1.0f + inward;
            out[2] = z * c - 0.05f;
        } else if (is_foot(k)) {
            out[0] = x;
            // Feet ignore c and stay at height 0.05, so figures of different heights stand on the
            // same level.
            out[2] = (float)((double)z - 0.05);
        } else {
            out[0] = x;
            out[2] = z * c - 0.05f;
        }

        const float s1 = bodies[k].sides[0];
        const float s2 = bodies[k].sides[1];
        const float s3 = bodies[k].sides[2];
        float *sides = bodies_out[k].sides;
        if (bodies[k].shape == SHAPE_CCYLINDER) {
            // The total length with both caps scales by c.
            const float radius = s1 * a;
            // A thigh of radius 0.12 and length 0.3 is 0.54 long in all. With a = 1.5 and c = 1
            // the radius is 0.18 and the length shrinks to 0.18, which keeps the 0.54.
            const float length = (2.0f * s1 + s2) * c - 2.0f * radius;
            sides[0] = radius;
            // Wide, short figures could get a negative length: a = 2.5 with c = 1 gives that thigh
            // 0.54 - 0.6, which is raised to 0.01.
            sides[1] = length < 0.01f ? 0.01f : length;
            sides[2] = s3 * c;
        } else if (is_arm(k)) {
            // Arms lie along x, so c, the length factor, goes to the x side and a to the thickness
            // in z.
            sides[0] = s1 * c;
            sides[1] = s2 * b;
            sides[2] = s3 * a;
        } else if (is_hand(k)) {
            sides[0] = s1;
            sides[1] = s2 * b;
            sides[2] = s3 * a;
        } else if (is_foot(k)) {
            sides[0] = s1 * a;
            sides[1] = s2 * b;
            sides[2] = s3 * a;
        } else {
            sides[0] = s1 * a;
            sides[1] = s2 * b;
            sides[2] = s3 * c;
        }
    }
}
