// The win-streak caption.
#pragma once

// The streak text for a number of wins in a row.
const char *get_streak_line(int count);
