/*
 * Builds a one-line description of the graphics setup, decides whether shaders can run, and stores
 * the line. The startup function begins the text in the caller's buffer, the shader check appends
 * a tag for what it finds absent, and the write function adds the result to the file. Capabilities
 * come through a replaceable source, so the check can run on supplied values instead of the
 * driver's.
 */
#include "gl_report.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dirfiles.h"
#include "options.h"
#include "save_file.h"
#include "sdl.h"

static GlCapabilitySource capability_source = nullptr;

GlCapabilities gl_driver_capabilities()
{
    GlCapabilities c;
    c.renderer = (const char *)glGetString(GL_RENDERER);
    c.extensions = (const char *)glGetString(GL_EXTENSIONS);
    c.glsl_version = (const char *)glGetString(GL_SHADING_LANGUAGE_VERSION);
    c.gl20 = GLEW_VERSION_2_0 != 0;
    return c;
}

void set_gl_capability_source(GlCapabilitySource source)
{
    capability_source = source;
}

GlCapabilities gl_capabilities()
{
    return capability_source ? capability_source() : gl_driver_capabilities();
}

void report_append(char *line, size_t size, const char *text)
{
    // A full buffer, or one without a terminator, is left untouched; otherwise snprintf cuts the
    // text and ends the string.
    size_t used = strnlen(line, size);
    if (used + 1 >= size)
        return;
    snprintf(line + used, size - used, "%s", text);
}

void zudi_problem_string_startup(char *line, size_t size)
{
    // The renderer's name goes out as part of one protocol line: a
    // control character (a line end above all) would split it.
    std::string name;
    // A null renderer leaves the name empty.
    if (const char *r = gl_capabilities().renderer)
        for (const char *p = r; *p; p++)
            if ((unsigned char)*p >= 0x20 && *p != 0x7f)
                name += *p;
    line[0] = 0;
    snprintf(line, size, "STAT_GRF 0;KV%s,%s", KV_VERSION, name.c_str());
    report_append(line, size, ",OSX");
    report_append(line, size, options[OPT_REFLECTION].value ? ",REF1" : ",REF0");
    report_append(line, size, options[OPT_FLUID].value ? ",FLD1" : ",FLD0");
    report_append(line, size, options[OPT_SOFTSHADOW].value ? ",SFT1" : ",SFT0");
}

int zudi_check_shader(char *line, size_t size)
{
    GlCapabilities c = gl_capabilities();
    const char *ext = c.extensions ? c.extensions : "";
    if (!c.glsl_version) {
        fprintf(stderr, "zudi_check_shader fail 1\n");
        report_append(line, size, ",NOGLSL");
        options[OPT_SHADERS].value = 0;
        return 1;
    }
    // Counts the ways to get shaders: OpenGL 2.0 and two of the ARB extensions. A missing vertex
    // shader extension is fatal only if all three are absent, so OpenGL 2.0 alone gets past that
    // test.
    int count = 1;
    if (!c.gl20) {
        report_append(line, size, ",NOOGL20");
        count = 0;
    }
    if (options[OPT_RAYTRACING].value == 0)
        report_append(line, size, ",NORAYTRACER");
    if (strstr(ext, "GL_ARB_shader_objects"))
        count++;
    else
        report_append(line, size, ",NOGLARB");
    if (strstr(ext, "GL_ARB_fragment_shader"))
        count++;
    else
        report_append(line, size, ",NOGLARBFS");
    if (!strstr(ext, "GL_ARB_vertex_shader")) {
        report_append(line, size, ",NOGLARBVS");
        if (count == 0) {
            fprintf(stderr, "No shader extension found. Abort");
            options[OPT_SHADERS].value = 0;
            return 1;
        }
    }
    // Required in every case, even with OpenGL 2.0.
    if (strstr(ext, "GL_EXT_framebuffer_object"))
        return 0;
    fprintf(stderr, "GL_EXT_framebuffer_object not supported. Abort.\n");
    options[OPT_SHADERS].value = 0;
    return 1;
}

void zudi_problem_string_write_to_file(const char *line)
{
    std::string content;
    if (FILE *f = fopen(kvdata("data/stats.dat", 0), "rb")) {
        char read[4096];
        while (fgets(read, sizeof read, f)) {
            // fgets keeps the line end, so a stored line that has one matches only if the given
            // line carries it too.
            if (strcmp(read, line) == 0) {
                fclose(f);
                return;
            }
            // The old content is collected because the whole file is written anew below.
            content += read;
        }
        fclose(f);
    }
    content += line;
    // A file that cannot be written costs only the report.
    save_file_atomic(kvdata("data/stats.dat", 1), content.data(), content.size());
}
