// Replay playback from the replay caches.
#pragma once

// 1.0 normal, 0 paused.
double get_replay_speed();
// Position between the current frame and the next, 0..1.
double get_sub_frame();
