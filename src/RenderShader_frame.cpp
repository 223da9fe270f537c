// The shader renderer's frame: BeginAll draws the sky, gives the programs
// the frame's lights and empties the lists; EndAll draws what the frame
// recorded in its fixed order of passes.
#include <GL/glew.h>

#include <cstring>
#include <initializer_list>

#include "RenderShader.h"

#include "blood.h"
#include "kv_draw.h"
#include "kv_shaderloader.h"
#include "options.h"
#include "rules.h"
#include "struct.h"
#include "texture.h"
#include "ZudiColor.h"

namespace
{

// Writes to the program in use, so p must be current, as it is inside each_loaded.
void uniform3(unsigned p, const char *name, const float *v)
{
    glUniform3f(glGetUniformLocation(p, name), v[0], v[1], v[2]);
}

// A program the start did not load (the bump-mapped ones with bump mapping
// off) gets nothing; set runs on each other one, that program in use.
template <class Set> void each_loaded(std::initializer_list<unsigned> programs, Set set)
{
    for (unsigned p : programs) {
        if (!p)
            continue;
        glUseProgram(p);
        set(p);
    }
}

} // namespace

// Only the end pointers move back; the arrays stay allocated and the next frame's records
// overwrite the old ones.
void RenderShader::empty_frame_lists()
{
    occluders_end = occluders;
    stored_characters_end = stored_characters;
    stored_objects_end = stored_objects;
    stored_translucent_end = stored_translucent;
    blood_blobs_end = blood_blobs;
    blood_particles_end = blood_particles;
    for (BLOBSLOT &slot : blob_slots)
        slot.newest = slot.second = nullptr;
    overflow_told = false;
}

// Expects the modelview matrix to hold the frame's view. The eye position comes first because the
// sky is centred on it, and the lists are emptied here so that what is recorded afterwards lasts
// until EndAll draws it.
void RenderShader::BeginAll()
{
    // 1, 2.
    raytrace_objects.clear();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Inverts the view as minus the transposed rotation times the translation, which holds only
    // while the matrix has no scale. With no rotation and a translation of (0, 0, -5), the eye is
    // at (0, 0, 5).
    eye_position[0] = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
    eye_position[1] = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
    eye_position[2] = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);

    // 3.
    a_drawsky(true, 3);

    // 4 - 9. The frame's lights.
    const ZudiColor &z = zudiColor;
    // Uniform values stay with their program, so setting them once here serves every drawing of
    // the frame, and changed settings take effect at the next BeginAll.
    each_loaded({vir_diff, vir_difftex, vir_difftex_tcgen, sh_diff_ao12_shiny, vir_objdiff,
                 vir_objdifftex, vir_objdifftex_bump, vir_difftex_bump, vir_difftex_tcgen_bump,
                 sh_difftex_ao12_shiny},
                [&](unsigned p) {
                    uniform3(p, "lightdir", z.ambient_light_dir);
                    glUniform3f(glGetUniformLocation(p, "highlightcolor"), 1, 1, 1);
                    glUniform2f(glGetUniformLocation(p, "screenSize"),
                                (float)options[OPT_WIDTH].value, (float)options[OPT_HEIGHT].value);
                    glUniform1f(glGetUniformLocation(p, "floorAlpha"), z.floor_color[3]);
                });
    each_loaded({vir_simp, vir_simptex}, [&](unsigned p) {
        glUniform2f(glGetUniformLocation(p, "lightfov"), 1, 0);
        uniform3(p, "lightdir", z.sun_light_dir);
    });
    // These programs receive both directions and both colours, where the groups above get a single
    // direction.
    each_loaded({vir_simpd, vir_simpdtex}, [&](unsigned p) {
        uniform3(p, "lightdir", z.ambient_light_dir);
        uniform3(p, "lightdir_sun", z.sun_light_dir);
        glUniform4f(glGetUniformLocation(p, "sun_color"), z.sunshine_color[0], z.sunshine_color[1],
                    z.sunshine_color[2], 0);
        glUniform4f(glGetUniformLocation(p, "ambient_color"), z.ambient_color[0],
                    z.ambient_color[1], z.ambient_color[2], 0);
    });
    // The floor shadows in a_drawdojo depend on this direction, as that method does not set it.
    each_loaded({vir_shadow, vir_shadow_floor},
                [&](unsigned p) { uniform3(p, "vlightdir", z.sun_light_dir); });
    each_loaded({sh_reflection, sh_capsulereflection}, [&](unsigned p) {
        uniform3(p, "lightdir", z.sun_light_dir);
        glUniform2f(glGetUniformLocation(p, "lightfov"), 0.25f, 0.75f);
    });
    each_loaded({sh_texture3dvertcolor, sh_vertcolor3d}, [&](unsigned p) { setMatrices(p); });

    // 10.
    empty_frame_lists();

    // 11. Without a sky the mirror shows the background colour.
    if (options[OPT_REFLECTION].value && !z.sky_on) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LINE_SMOOTH);
        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        // The texture matrix carries the object transform, so identity keeps the patch in world
        // coordinates. It has to be loaded before setMatrices.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glUseProgram(sh_vertcolor3d);
        setMatrices(sh_vertcolor3d);
        // This is the tint times the background: a mirror colour of 0.5 and a background of 0.4
        // give 0.2.
        glColor4f(z.mirror_color[0] * z.background_color[0],
                  z.mirror_color[1] * z.background_color[1],
                  z.mirror_color[2] * z.background_color[2], 1.0f);
        glDisable(GL_BLEND);
        // Without the test the patch leaves no depth, so the mirrored scene can be drawn over it.
        glDisable(GL_DEPTH_TEST);
        dojo_bigpatch({0, 0, 0});
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
    }

    // 12.
    glUseProgram(0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDepthMask(GL_TRUE);
}

// Draws back to front in meaning: the mirrored scene, the floor blended over it, the upright
// scene, then translucent objects, blood and the fixed-function extras. The depth effects come
// last because they work on the finished picture.
void RenderShader::EndAll()
{
    const ZudiColor &z = zudiColor;
    const bool reflection = options[OPT_REFLECTION].value != 0;

    // 1. The GUI transform back to the window's pixels.
    gui.pixel_mapping((float)options[OPT_WIDTH].value, (float)options[OPT_HEIGHT].value);
    // 2.
    glDisable(GL_LIGHTING);
    setstates();

    // 3. The scene mirrored in the floor.
    glPushMatrix();
    // Mirroring is its own inverse, so the second call below brings back the upright view before
    // the floor is drawn.
    mirrorViewMatrix();
    // A mirrored view reverses the winding of every triangle; the front face returns to
    // counter-clockwise together with the view.
    glFrontFace(GL_CW);
    if (reflection)
        drawObjs(true);
    glEnable(GL_DEPTH_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
    // Translucent objects are tested against the opaque ones but write no depth, so they do not
    // hide one another.
    glDepthMask(GL_FALSE);
    if (reflection)
        drawObjsSub(vir_ghost, stored_translucent, stored_translucent_end, nullptr, true, false);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    mirrorViewMatrix();

    // 4, 5.
    a_drawdojo();
    if (options[OPT_RAYTRACING].value)
        drawRayTracedCharacters_and_noraytraceSpecialObj();
    else
        drawObjs(false);

    // 6.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    // Popping and pushing again discards whatever the passes did to the matrix and keeps a saved
    // copy for the final glPopMatrix.
    glPopMatrix();
    glPushMatrix();
    glDepthMask(GL_TRUE);
    setstates();
    glUseProgram(0);
    unsetvbos();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    // 7. What the scene drawing adds in fixed function.
    draw_textures();
    // The second argument is false only when reflection and hair quality are both on.
    draw_player_items(false, !(reflection && options[OPT_HAIRQUALITY].value));

    // 8. Translucent objects.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setstates();
    glEnable(GL_DEPTH_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
    glDepthMask(GL_FALSE);
    // Takes the same list and program as the mirrored pass, now after the opaque objects, so that
    // blending works on their finished colours.
    drawObjsSub(vir_ghost, stored_translucent, stored_translucent_end, nullptr, false, false);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);

    // 9.
    drawblood_up(0);
    unsetvbos();

    // 10.
    glClearColor(z.background_color[0], z.background_color[1], z.background_color[2], 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPopMatrix();

    // 11.
    worldstate_t *ws = get_worldstate();
    draw_dojo(&game_rules);
    draw_ground_impact(ws);
    draw_ground_texture();
    // The fixed-function blood is drawn only when the fluid option is off.
    if (options[OPT_BLOOD].value && !options[OPT_FLUID].value)
        draw_blood();
    draw_env_aabb(ws);

    // 12.
    preparedepthtexture();
    depthoffield();

    // 13.
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glUseProgram(0);
}

void RenderShader::draw3d(const Texture2 &texture, float x, float y, float z, float scale,
                          bool multiply)
{
    draw_image3d(texture, x, y, z, scale, multiply);
}
