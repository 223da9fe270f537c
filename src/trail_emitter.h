// Limb trails.
#pragma once

void init_trails();
void destroy_trails();
