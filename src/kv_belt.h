// Belt names and colours by Qi.
#pragma once

// The belt name for a Qi value; its palette colour goes into rgba.
const char *get_rank_color(int qi, float *rgba);
// The lowest Qi of belt row id.
int get_belt_level(int id);
