// The window and the main loop.
#pragma once

// True while the game window is minimised.
bool IsGameMinimized();
