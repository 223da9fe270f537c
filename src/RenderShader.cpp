/*
 * Starts and stops the shader renderer and owns its render targets. The constructor already
 * creates a texture, so an OpenGL context must be current before the object is made. Start then
 * checks the driver, builds the meshes, loads the programs and creates the targets, in that order,
 * because each stage reads the outcome of an earlier one. Along the way problem_string collects
 * the report that is written to a file. Targets are appended to one counted array, so a failed
 * group can be rolled back to a checkpoint. Stop and the destructor share the clean-up, guarded by
 * that count and by programs_loaded.
 */
#include <GL/glew.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "RenderShader.h"

#include "gl_report.h"

#include "dirfiles.h"
#include "font_ttf.h"
#include "kv_shaderloader.h"
#include "obj_export.h"
#include "options.h"
#include "save_file.h"
#include "sdl.h"
#include "texture.h"

// The null name ends the table and stops the search in set_lighting_model, so new models go before
// it.
const lighting_model_t lighting_models[] = {
    {"default"},
    {nullptr},
};

int cell_texturesizehack = 0;

// The defaults ask for no failure: targets are numbered from 0, so -1 matches none, and a null
// extension leaves the capability check unfiltered.
render_shader_faults_t render_shader_faults = {-1, nullptr};

void debuglog(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    printf("\n");
}

static void init_stored(STOREDOBJECT *list)
{
    for (int i = 0; i < RenderShader::MAX_STORED; i++) {
        // Value initialization zeroes every field, so the mesh, texture and effect pointers start
        // as null.
        list[i] = STOREDOBJECT();
        // Elements 0, 4 and 8 are the diagonal of the 3 by 3 matrix; with the rest zero, each
        // record starts with the identity rotation.
        list[i].model_matrix[0] = list[i].model_matrix[4] = list[i].model_matrix[8] = 1.0f;
    }
}

RenderShader::RenderShader()
{
    // Room for every figure shape of a full frame, so that recording never
    // allocates.
    raytrace_objects.reserve(3 * MAX_STORED);
    floor_alpha = 0.0f;
    highlight_color[0] = highlight_color[1] = highlight_color[2] = 1.0f;
    problem_string[0] = 0;
    translucent = false;
    eye_position[0] = eye_position[1] = eye_position[2] = 0.0f;
    sky_texture = sky_texture_small = 0;
    memset(occluders, 0, sizeof occluders);
    empty_texture = new Texture2();
    empty_texture->unloadTexture();
    model_offset[0] = model_offset[1] = model_offset[2] = 0.0f;
    init_stored(stored_characters);
    init_stored(stored_objects);
    init_stored(stored_translucent);
    lighting_model = nullptr;
    // With a count of 0, delete_targets does nothing on a renderer that was never started.
    render_target_count = 0;
    memset(render_targets, 0, sizeof render_targets);
    texture_target = GL_TEXTURE_2D;
    stain_target = 0;
    anaglyph_target = 0;
    memset(floor_patches, 0, sizeof floor_patches);
    stained_patch_count = 0;
    // Room for the splats of a few dozen impacts: recording stays free of
    // allocation.
    prestain_vertices.reserve(8192);
    memset(blood_blobs, 0, sizeof blood_blobs);
    memset(blob_slots, 0, sizeof blob_slots);
    memset(blood_particles, 0, sizeof blood_particles);
    current_render_target = -9999;
    dof_texture = depth_texture = 0;
    upload_failed = false;
    buffer_name_failed = false;
    empty_frame_lists();
    programs_loaded = false;

    // Two by two texels of 4 bytes make 16 bytes, all 255, which is opaque white.
    unsigned char white[2 * 2 * 4];
    memset(white, 255, sizeof white);
    white_texture = createtexture(white, 2, 2);
}

RenderShader::~RenderShader()
{
    delete_targets();
    if (white_texture) {
        glDeleteTextures(1, &white_texture);
        white_texture = 0;
    }
    delete empty_texture;
    empty_texture = nullptr;
    // A failed start is deleted without Stop: its programs go here.
    if (programs_loaded) {
        unload_shaders();
        programs_loaded = false;
    }
    DeleteRender();
}

// Resets the count as well as the entries, so a second call finds nothing to delete. Both Stop and
// the destructor rely on this.
void RenderShader::delete_targets()
{
    for (int i = 0; i < render_target_count; i++) {
        glDeleteTextures(1, &render_targets[i].texture);
        glDeleteFramebuffersEXT(1, &render_targets[i].framebuffer);
        render_targets[i] = RENDERTARGET();
    }
    render_target_count = 0;
}

// Whether `word` stands in `text` as a whole word, not inside another.
static bool has_word(const char *text, const char *word)
{
    size_t n = strlen(word);
    // Moves on by one character after a rejected match, so a later whole word is still found. In
    // "corporation" the match for "ati" has a letter on both sides and is rejected.
    for (const char *p = strstr(text, word); p; p = strstr(p + 1, word)) {
        bool start = p == text || !isalnum((unsigned char)p[-1]);
        // At the end of the text p[n] is the terminator, which is not alphanumeric, so a word that
        // ends the text counts as whole.
        bool end = !isalnum((unsigned char)p[n]);
        if (start && end)
            return true;
    }
    return false;
}

// On every false return OPT_SHADERS has been set to 0, here or inside initshadowbuffers. Programs
// already loaded are left to Stop or the destructor.
bool RenderShader::Start()
{
    debuglog("rendershader->start()");

    // 2. GPUs whose screen copies must be powers of two.
    const char *gl_renderer = (const char *)glGetString(GL_RENDERER);
    if (gl_renderer) {
        char lower[512];
        // Cuts a long name at 511 characters and always terminates it, which the lower-casing loop
        // needs in order to stop.
        snprintf(lower, sizeof lower, "%s", gl_renderer);
        for (char *c = lower; *c; c++)
            *c = (char)tolower((unsigned char)*c);
        if (has_word(lower, "ati") || has_word(lower, "radeon")) {
            xp2 = gfx_power_of_two(options[OPT_WIDTH].value);
            yp2 = gfx_power_of_two(options[OPT_HEIGHT].value);
            cell_texturesizehack = 1;
        }
    }

    // 3, 4.
    zudi_problem_string_startup();
    stain_vertices.resize(128);

    // 5. Capability check.
    if (zudi_check_shader()) {
        options[OPT_SHADERS].value = 0;
        append_report(",NOSHADER\n");
        zudi_problem_string_write_to_file();
        return false;
    }

    // 6. Built-in meshes.
    createglobe();
    createbrick();
    creategradientcube();
    createcapsule();
    createhalfsphere();
    createhalfsphere2();
    createhalfsphere3();
    createhalfsphere4();
    createsky();

    // 7, 8. Programs. A mesh without buffers counts as a failed load: the
    // renderer cannot draw it.
    programs_loaded = true;
    // programs_loaded is already true here, so a load that fails partway is still unloaded later.
    bool programs_failed = load_shaders() != 0;
    if (buffer_name_failed || programs_failed) {
        if (buffer_name_failed)
            fprintf(stderr, "The shader renderer could not make its mesh buffers\n");
        options[OPT_SHADERS].value = 0;
        append_report(",FAIL\n");
        set_lighting_model("default");
        zudi_problem_string_write_to_file();
        return false;
    }
    set_lighting_model("default");

    // 9. Render targets.
    if (initshadowbuffers()) {
        // Reached only when a required target failed; losing depth of field or the anaglyph target
        // still returns 0.
        debuglog("error: initShadowBuffers failed");
        return false;
    }

    // 10 - 12.
    InitSky();
    init_floor_patches();
    ClearBloodStains();

    // 13 - 15.
    append_report(",SUCCESS\n");
    for (int k = 0; k < 4; k++) {
        // Stores addresses inside this object, so the joint_param rows are valid only while this
        // renderer exists.
        joint_param[k].mesh = &halfsphere_meshes[k][4].mesh;
        joint_param[k].mesh2 = &halfsphere_meshes[k][3].mesh;
    }
    zudi_problem_string_write_to_file();
    return true;
}

// An unknown name leaves the current model unchanged.
void RenderShader::set_lighting_model(const char *name)
{
    debuglog("set_lighting_model: %s", name);
    for (const lighting_model_t *m = lighting_models; m->name; m++)
        if (strcmp(m->name, name) == 0)
            lighting_model = m;
}

// Leaves white_texture and empty_texture alone: the constructor made them and Start does not, so
// they must last until the destructor.
void RenderShader::Stop()
{
    delete_targets();
    glDeleteTextures(1, &sky_texture);
    glDeleteTextures(1, &sky_texture_small);
    if (dof_texture)
        glDeleteTextures(1, &dof_texture);
    if (depth_texture)
        glDeleteTextures(1, &depth_texture);
    dof_texture = depth_texture = 0;
    if (programs_loaded) {
        unload_shaders();
        programs_loaded = false;
    }
}

void RenderShader::SetHighlightColor(float r, float g, float b)
{
    highlight_color[0] = r;
    highlight_color[1] = g;
    highlight_color[2] = b;
}

void RenderShader::ExportRenderToObj(const RENDEROBJECT *mesh, const char *path)
{
    // The builders keep the merged VERTEX records and the indices they
    // uploaded; the uploaded counts are 0 when the upload failed.
    const int vertices = mesh->vertices ? mesh->vertex_count : 0;
    const int indices = mesh->indices ? mesh->index_count : 0;
    // Passes the VERTEX records as plain floats, so the exporter depends on the layout of VERTEX.
    export_mesh_obj(reinterpret_cast<const float *>(mesh->vertices), vertices, mesh->indices,
                    indices, path);
}

void RenderShader::PrimitiveObjDump()
{
    ExportRenderToObj(&primitive_meshes[7].mesh, "cube.obj");
    ExportRenderToObj(&primitive_meshes[4].mesh, "sphere.obj");
    for (int kind = 0; kind < 4; kind++) {
        char name[32];
        snprintf(name, sizeof name, "halfsphere%i.obj", kind + 1);
        ExportRenderToObj(&halfsphere_meshes[kind][4].mesh, name);
    }
    ExportRenderToObj(&primitive_meshes[22].mesh, "capsule.obj");
}

// ---- graphics report ----

// Appends to the report line; what does not fit is cut.
void RenderShader::append_report(const char *text)
{
    report_append(problem_string, sizeof problem_string, text);
}

void RenderShader::zudi_problem_string_startup()
{
    ::zudi_problem_string_startup(problem_string, sizeof problem_string);
}

// The driver's capabilities less the extension a test hides.
static GlCapabilities without_hidden_extension()
{
    // Static because the returned capabilities point into this string, which must outlive the
    // call. The next call overwrites it.
    static std::string extensions;
    GlCapabilities caps = gl_driver_capabilities();
    extensions = caps.extensions ? caps.extensions : "";
    const std::string hidden = render_shader_faults.hidden_extension;
    // Erases every occurrence, even inside longer names: hiding GL_EXT_framebuffer turns
    // GL_EXT_framebuffer_object into _object. The hidden name must not be empty, as an empty one
    // would be found forever.
    for (size_t at; (at = extensions.find(hidden)) != std::string::npos;)
        extensions.erase(at, hidden.size());
    caps.extensions = extensions.c_str();
    return caps;
}

int RenderShader::zudi_check_shader()
{
    if (!render_shader_faults.hidden_extension)
        return ::zudi_check_shader(problem_string, sizeof problem_string);
    set_gl_capability_source(without_hidden_extension);
    const int r = ::zudi_check_shader(problem_string, sizeof problem_string);
    // Removes the filter again so that it does not outlast this one check.
    set_gl_capability_source(nullptr);
    return r;
}

void RenderShader::zudi_problem_string_write_to_file()
{
    ::zudi_problem_string_write_to_file(problem_string);
}

// ---- render targets and floor patches ----

bool RenderShader::e_CreateOneShadowBuffer(int width, int height)
{
    // Counts the target before it is known to work, so that undo_targets also frees a failed one.
    // initshadowbuffers makes at most 5, within MAX_TARGETS.
    int index = render_target_count++;
    RENDERTARGET &t = render_targets[index];
    glGenFramebuffersEXT(1, &t.framebuffer);
    glGenTextures(1, &t.texture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer);
    glBindTexture(texture_target, t.texture);
    glTexImage2D(texture_target, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Only level 0 exists, so the minifying filter must not use mipmaps; OpenGL's default one
    // would leave the texture incomplete.
    texture_sampling(texture_target, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    if (index != render_shader_faults.incomplete_target)
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, texture_target,
                                  t.texture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 0);
    bool complete =
        glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindTexture(texture_target, 0);
    t.width = width;
    t.height = height;
    return complete;
}

// Removes only the targets from checkpoint upward, so the indices of earlier ones, such as
// stain_target, stay valid.
void RenderShader::undo_targets(int checkpoint)
{
    for (int i = checkpoint; i < render_target_count; i++) {
        glDeleteTextures(1, &render_targets[i].texture);
        glDeleteFramebuffersEXT(1, &render_targets[i].framebuffer);
        render_targets[i] = RENDERTARGET();
    }
    render_target_count = checkpoint;
}

// A target counts as made when the driver raised no error and its
// framebuffer is complete (an incomplete one could not be drawn into).
static bool made(bool complete)
{
    // Reading the error also clears it, so each target is judged by its own errors.
    return glGetError() == GL_NO_ERROR && complete;
}

int RenderShader::initshadowbuffers()
{
    const int w = options[OPT_WIDTH].value, h = options[OPT_HEIGHT].value;
    render_target_count = 0;
    // Discards an error left by earlier code, which would otherwise be blamed on the first target.
    glGetError();

    bool hard = false;
    if (!made(e_CreateOneShadowBuffer(w / 4, h / 4))) {
        hard = true;
    } else {
        // Taken before the call that appends the target, so it equals the new index, here 1.
        stain_target = render_target_count;
        // At 4 bytes a texel this takes 4096 * 4096 * 4 bytes, or 64 MiB.
        if (!made(e_CreateOneShadowBuffer(4096, 4096)))
            hard = true;
    }
    if (hard) {
        undo_targets(0);
        fprintf(stderr, "Insufficient Video Memory. Abort.\n");
        options[OPT_SHADERS].value = 0;
        dsResolutionDeferred(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        return 1;
    }

    int checkpoint = render_target_count;
    if (!made(e_CreateOneShadowBuffer(w, h)) || !made(e_CreateOneShadowBuffer(w, h))) {
        // The second target is not tried when the first fails, so this frees one or two targets
        // and keeps the two required ones.
        undo_targets(checkpoint);
        fprintf(stderr, "Insufficient Video Memory. Abort.\n");
        options[OPT_DEPTHOFFIELD].value = 0;
        support_dof(0);
        return 0;
    }
    // Depth of field needs its programs as well as its targets: with the
    // programs refused, the targets alone must not switch it back on.
    if (vir_depthfilter && vir_gaussian)
        support_dof(1);

    if (options[OPT_ANAGLYPHIC].value == 1) {
        checkpoint = render_target_count;
        anaglyph_target = checkpoint;
        if (!made(e_CreateOneShadowBuffer(w, h))) {
            undo_targets(checkpoint);
            fprintf(stderr, "Insufficient Video Memory. Abort.\n");
            // The optional anaglyph output alone is given up; the renderer
            // runs on without it.
            options[OPT_ANAGLYPHIC].value = 0;
        }
    }
    return 0;
}

void RenderShader::init_floor_patches()
{
    float u = 0.0f, v = 0.0f;
    for (int i = 0; i < FLOOR_PATCHES; i++) {
        floor_patches[i].u = u;
        floor_patches[i].v = v;
        u += 1.0f / 128.0f;
        // The step 1/128 is exact in binary, so u reaches 127/128 = 0.992 in the last column and
        // then 1.0, which wraps to the next row. Patch 130 gets u = 2/128 and v = 1/128.
        if (u >= 0.999f) {
            u = 0.0f;
            v += 1.0f / 128.0f;
        }
    }
    // After 128 full rows v is 1, so this fails if FLOOR_PATCHES and the step ever disagree.
    if (!(v > 0.999f && v < 1.001f))
        fprintf(stderr, "init_floor_patches bug\n");
}
