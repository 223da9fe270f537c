#include "collide.h"

// The contact handling that fills these arrives with the physics step.
damage_t damages[MAX_DAMAGES];
int num_damages = 0;

const double player_mu = 0.3;
const double player_bounce = 0.1;
const double player_bounce_vel = 0.05;
const double ground_bounce = 0.1;
const double ground_bounce_vel = 0.3;
const double blood_bounce = 2.0;
const double blood_bounce_vel = 0.01;
const double surface_soft_cfm = 0.1;
const double surface_env_cfm = 0.001;

// Contacts arrive with the contact handling: until then nothing touches.
void nearCallback(void *data, dGeomID o1, dGeomID o2)
{
    (void)data;
    (void)o1;
    (void)o2;
}

void tear_locks(int player, int hand)
{
    (void)player;
    (void)hand;
}
