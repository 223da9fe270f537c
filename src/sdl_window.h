// The window helpers the frame loop shares with the window code; sdl.h
// stays the interface.
#pragma once

// Shows the drawn frame: through the renderer when there is one, else by
// swapping the GL window.
void present();
// The renderer, the GL context and the window go, in that order.
void destroy_window();
// False when no video driver was chosen (SDL_VIDEODRIVER) and neither an
// X display nor a Wayland one is named: the window would open nowhere.
bool display_available();
// Says on the terminal and in the log that no display was found and how
// to get one, then ends the program with status 1.
[[noreturn]] void exit_without_display();
