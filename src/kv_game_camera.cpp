#include "kv_game_camera.h"

int camera_mode = 0;
bool camera_look_down = false;

// The director comes with the visible match; until then the camera is not
// moved and no view is upside down.
void set_camera(worldstate_t *, float) {}
void init_camera(worldstate_t *, float) {}
void prev_lookfrom_to_default_camera() {}
void reset_camera_from_cache() {}
