// Hair strand settings: the raw values as item lines and the hair editor
// give them, and beside them the values in the units the hair simulation
// and the renderers work with.
#pragma once

struct custom_hair_t {
    int raw[16];
    int enabled;
    int render_style;
    float position_x, position_y; // radians
    float angle;                  // degrees
    int segments;                 // strand points that form the tube
    int slices;                   // sides of the tube
    float radius_start, radius_end;
    float segment_base_length, segment_start_length, segment_end_length;
    int colorid;
    int texture_mode;
    int blender;
    float stiffness;
};
