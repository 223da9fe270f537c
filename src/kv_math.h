// Small numeric helpers shared by the match code, the drawing and the
// renderer. Every client re-simulates matches from the same inputs, so
// the formulas, their order and their precision must not change.
#pragma once

#include <ode/ode.h>

struct Vector3 {
    double x, y, z;
};

// Vectors.
double magnitude(const Vector3 &v);
void normalize(Vector3 &v);
double angle_deg(const Vector3 &a, const Vector3 &b);
double get_vec_mag(const double *p);
double get_vec_len(const double *p); // squared length, no root
// The next three share static buffers: each call overwrites the result of
// the previous one (normalize_vec has its own buffer, the other two share
// one).
double *normalize_vec(const double *p);
double *get_vec_subtract(const double *a, const double *b);
double get_impact(const double *a, const double *b);

// 3x4 rotation matrices in the physics engine's layout.
void matrix_multiply(const double *A, const double *B, double *out);
void qat_to_rotf(const float *q, float *R);
void lerp_vec(const float *a, const float *b, float t, float *out);
void lerp_qat(const float *a, const float *b, float t, float *out);

// Rotation of a point about an axis through c; angle in radians.
void getZRotationCords(const double *c, const double *p, double *out, float angle);
void getZRotationCordsFixed(const double *c, const double *p, double *out, float angle);
void getYRotationCordsFixed(const double *c, const double *p, double *out, float angle);
void getXRotationCordsFixed(const double *c, const double *p, double *out, float angle);
void bodyRotateZAxisAroundPoint(dBodyID body, const double *c, float angle);
void bodyRotateZAxisAroundPointFixed(dBodyID body, const double *c, float angle);
void bodyRotateYAxisAroundPointFixed(dBodyID body, const double *c, float angle);
void bodyRotateXAxisAroundPointFixed(dBodyID body, const double *c, float angle);
void rotateBodyAroundTransGeom(dBodyID body, dGeomID transform, const double *R);

// Physics helpers.
// The damping force and torque of a body of mass m moving at v and turning
// at w; damp_body adds them to the body.
void damping_of(double m, const double *v, const double *w, double *force, double *torque);
void damp_body(dBodyID body, const double *v, const double *w);
// Force, position, torque, linear and angular velocity and quaternion of
// from onto to, in this order.
void copy_body_state(dBodyID from, dBodyID to);
dGeomID dGeomTransGet(dGeomID transform, double *pos, double *R);
dGeomID dGeomTransGetFromPosRot(dGeomID transform, const double *pt, const double *Rt, double *pos,
                                double *R);
double get_ray_distance(dGeomID ray, dGeomID geom, double x, double y, double z);

// Time curves on the game state's frame clock (milliseconds).
float get_fadeout(int start, float duration, float amplitude);
float get_piong(int start, float frequency, float amplitude);

// Camera keyframes: the cubic through (0, y0) .. (3, y3) at t.
float cubic_interpolate(float y0, float y1, float y2, float y3, float t);

// Marsaglia-Zaman universal generator in single precision. Every instance
// starts with the same sequence.
class RANDOM
{
  public:
    RANDOM();
    float ranmar();

  private:
    float u[98]; // entries 1..97
    float c, cd, cm;
    int i97, j97;
};
