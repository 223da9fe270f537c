// The game's camera director.
#pragma once

// Set while a head view looks down: the view's up vector turns over.
extern bool camera_look_down;
