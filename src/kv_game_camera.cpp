#include "kv_game_camera.h"

// The director comes with the visible match; no view is upside down yet.
bool camera_look_down = false;
