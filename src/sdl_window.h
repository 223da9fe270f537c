// The window helpers the frame loop shares with the window code; sdl.h
// stays the interface.
#pragma once

// Shows the drawn frame: through the renderer when there is one, else by
// swapping the GL window.
void present();
// The renderer, the GL context and the window go, in that order.
void destroy_window();
