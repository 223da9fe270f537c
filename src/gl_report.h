// The graphics report: the capability check the shader renderer makes
// before it starts, and the one text line ("STAT_GRF 0;...") that records
// the client version, the GPU, three graphics options, every missing
// capability and the start's outcome. The line is kept in data/stats.dat
// (once per distinct text) until the next login sends it.
#pragma once

#include <cstddef>

// What the driver says about itself; a null string is one the driver
// does not give.
struct GlCapabilities {
    const char *renderer;
    const char *extensions;
    const char *glsl_version;
    bool gl20; // OpenGL 2.0, as the extension loader reports it
};

typedef GlCapabilities (*GlCapabilitySource)();

// The current context's strings (needs a context and the loader set up).
GlCapabilities gl_driver_capabilities();
// Where the check reads the capabilities from; null puts the driver back.
void set_gl_capability_source(GlCapabilitySource source);
GlCapabilities gl_capabilities();

// Appends text to the line held in line[size]; what does not fit is cut.
void report_append(char *line, size_t size, const char *text);

// Starts the line: header, version, renderer (control characters
// dropped), platform and the reflection, fluid and soft-shadow options.
void zudi_problem_string_startup(char *line, size_t size);
// 0 when the GPU can run the shader renderer, 1 when not (option
// "shaders" then goes to 0); appends the capability tags.
int zudi_check_shader(char *line, size_t size);
// Appends the line to data/stats.dat unless the file already has it.
void zudi_problem_string_write_to_file(const char *line);
