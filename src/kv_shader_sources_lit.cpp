// GLSL of the programs that draw lit 3D objects: figures, environment
// objects, item models and script objects. Texture matrix 0 holds each
// object's model transform; the modelview matrix holds only the camera.
#include "kv_shader_sources.h"

// ---- vertex sources ----

// Stretch along the local z axis (capsules), world position, camera
// position in world space (w -1, or +1 in the sphere-mapped sources) and
// world normal.
#define V_COMMON_DECL                                                                              \
    "uniform vec4 konstant;\n"                                                                     \
    "uniform vec4 globalcolor;\n"                                                                  \
    "varying vec4 globalpos;\n"                                                                    \
    "varying vec3 cameragpos;\n"                                                                   \
    "varying vec4 color;\n"
// Pushes the two halves of the mesh apart along z: with konstant.x 0.3 a vertex at 0.1 moves to
// 0.4 and one at -0.1 to -0.4, while 0 leaves the shape alone. Vertices at exactly 0 go with the
// upper half. It sets globalpos, so it has to come before the pieces that read it.
#define V_STRETCH                                                                                  \
    "    vec4 v = gl_Vertex;\n"                                                                    \
    "    if (v.z >= 0.0) v.z += konstant.x; else v.z -= konstant.x;\n"                             \
    "    globalpos = gl_TextureMatrix[0] * v;\n"
// Transforming a point with only w set picks out the camera matrix's translation, times W;
// multiplying by gl_NormalMatrix from the right applies its transpose, which undoes the rotation.
// With W -1 and a matrix of rotation and translation, the result is the eye's world position.
#define V_CAMERA(W) "    cameragpos = (gl_ModelViewMatrix * vec4(0.0, 0.0, 0.0, " W ")).xyz * gl_NormalMatrix;\n"
// An expression without a semicolon, for use inside a statement. The w of 0 keeps the model's
// translation out. Using the model matrix itself for normals suits rotation and even scaling;
// uneven scaling would tilt them.
#define V_NORMAL "normalize((gl_TextureMatrix[0] * vec4(gl_Normal, 0.0)).xyz)"
// Scales height on a copy, so only the drawn position moves: with konstant.z 0.01 a point at
// height 2 is drawn at 2.02, while the fragment stage still gets 2 in globalpos.
#define V_PROJECT_SCALED                                                                           \
    "    vec4 p = globalpos;\n"                                                                    \
    "    p.z *= 1.0 + konstant.z;\n"                                                               \
    "    gl_Position = gl_ModelViewProjectionMatrix * p;\n"
// Turns a direction from the object's centre into longitude and latitude texture coordinates. (0,
// -1, 0) lands at (0.5, 0.5) and (1, 0, 0) at (0.75, 0.5), with rotmat as identity. 3.142 is
// slightly more than pi, which keeps both results just inside 0 to 1.
#define V_SPHEREMAP                                                                                \
    "uniform mat4 rotmat;\n"                                                                       \
    "vec2 spheremap(vec4 vertex)\n"                                                                \
    "{\n"                                                                                          \
    "    vec3 s = (rotmat * vertex).xyz;\n"                                                        \
    "    return vec2(atan(-s.x, -s.y) / -2.0 / 3.142 + 0.5,\n"                                     \
    "                atan(s.z, sqrt(s.x * s.x + s.y * s.y)) / 3.142 + 0.5);\n"                     \
    "}\n"
// Builds the world-space axes for the normal map. n and t come first because b is their cross
// product; it is normalised again since n and t need not be exactly perpendicular. The source
// using it has to declare tangent, n, t and b.
#define V_TANGENT_FRAME                                                                            \
    "    n = " V_NORMAL ";\n"                                                                      \
    "    t = normalize((gl_TextureMatrix[0] * vec4(tangent, 0.0)).xyz);\n"                        \
    "    b = normalize(cross(n, t));\n"

const char vdiff[] = V_COMMON_DECL "varying vec3 normal;\n"
                                   "void main()\n"
                                   "{\n" V_STRETCH V_CAMERA("-1.0") "    normal = " V_NORMAL ";\n"
                                   "    color = globalcolor;\n"
                                   "    gl_Position = gl_ModelViewProjectionMatrix * globalpos;\n"
                                   "}\n";

const char vdifftex[] = V_COMMON_DECL "varying vec3 normal;\n"
                                      "varying vec2 texturecoord;\n"
                                      "void main()\n"
                                      "{\n" V_STRETCH V_CAMERA("-1.0") "    normal = " V_NORMAL
                                      ";\n"
                                      "    color = globalcolor;\n"
                                      "    texturecoord = gl_MultiTexCoord0.xy;\n" V_PROJECT_SCALED
                                      "}\n";

// Coordinates are computed from gl_Vertex, not from the stretched v, so lengthening a capsule does
// not slide the image across it.
const char vdifftex_tcgen[] = V_COMMON_DECL V_SPHEREMAP "varying vec3 normal;\n"
                                                        "varying vec2 texturecoord;\n"
                                                        "void main()\n"
                                                        "{\n" V_STRETCH V_CAMERA(
                                                            "1.0") "    normal = " V_NORMAL ";\n"
                                                                   "    color = globalcolor;\n"
                                                                   "    texturecoord = "
                                                                   "spheremap(gl_Vertex);\n" V_PROJECT_SCALED
                                                        "}\n";

// Passes normal as well as the n, t, b frame, so a fragment body may light by either one.
const char vdifftex_bump[] = V_COMMON_DECL "attribute vec3 tangent;\n"
                                           "varying vec3 normal;\n"
                                           "varying vec3 n, t, b;\n"
                                           "varying vec2 texturecoord;\n"
                                           "void main()\n"
                                           "{\n" V_STRETCH V_CAMERA("-1.0") V_TANGENT_FRAME
                                           "    normal = n;\n"
                                           "    color = globalcolor;\n"
                                           "    texturecoord = gl_MultiTexCoord0.xy;\n" V_PROJECT_SCALED
                                           "}\n";

// Has no normal output, only n, t and b, so it suits fragment bodies that take their normal from
// the bump map.
const char vdifftex_tcgen_bump[] = V_COMMON_DECL V_SPHEREMAP "attribute vec3 tangent;\n"
                                                             "varying vec3 n, t, b;\n"
                                                             "varying vec2 texturecoord;\n"
                                                             "void main()\n"
                                                             "{\n" V_STRETCH V_CAMERA("1.0")
                                                                 V_TANGENT_FRAME
                                                             "    color = globalcolor;\n"
                                                             "    texturecoord = "
                                                             "spheremap(gl_Vertex);\n" V_PROJECT_SCALED
                                                             "}\n";

// The ghost keeps the camera vector out of its outputs; its brightness is
// how squarely the surface faces the camera.
const char vghost[] = V_COMMON_DECL "varying vec4 cameranormal;\n"
                                    "void main()\n"
                                    "{\n" V_STRETCH "    vec3 wn = " V_NORMAL ";\n"
                                    "    cameranormal = vec4(0.0, 0.0, abs((gl_NormalMatrix * wn).z), 0.0);\n"
                                    "    cameragpos = vec3(0.0);\n"
                                    "    color = globalcolor;\n" V_PROJECT_SCALED "}\n";

// ---- item-effects headers ----

#define EFFECTS_DECL                                                                               \
    "varying vec4 globalpos;\n"                                                                    \
    "varying vec3 cameragpos;\n"                                                                   \
    "uniform int celShaded;\n"                                                                     \
    "uniform vec2 screenSize;\n"                                                                   \
    "uniform int dithering;\n"                                                                     \
    "uniform float pixelSize;\n"                                                                   \
    "uniform float fresnelGlow;\n"                                                                 \
    "uniform vec3 fresnelGlowColor;\n"

// Each effect returns the colour unchanged when switched off. Fresnel: d is 0 where dir runs along
// the normal and 1 where it is perpendicular, so with fresnelGlow 1 the strength goes from 0.3 to
// 1; a glow colour of 0.5 is neutral and darker ones subtract. Dither: the threshold lies between
// -0.5 and 0.4375, so a 0.5 channel becomes 0 in one cell and 0.8 in another. Cel: the brightness
// f picks one of five factors, 0.8 giving 0.875.
const char feffects[] =
    EFFECTS_DECL
    "vec4 effect_fresnel(vec4 c, vec3 nrm)\n"
    "{\n"
    "    if (fresnelGlow <= 0.0) return c;\n"
    "    vec3 dir = normalize(cameragpos - globalpos.xyz);\n"
    "    float d = dot(reflect(dir, nrm), dir) * 0.5 + 0.5;\n"
    "    d = pow(d * 0.7 + 0.3, fresnelGlow);\n"
    "    return vec4(c.rgb + (fresnelGlowColor * 2.0 - 1.0) * d, c.a);\n"
    "}\n"
    // The 4 x 4 ordered-dither matrix, row r and column c, over 16.
    "float effect_bayer(float r, float c)\n"
    "{\n"
    "    vec4 row;\n"
    "    if (r < 0.5) row = vec4(0.0, 8.0, 2.0, 10.0);\n"
    "    else if (r < 1.5) row = vec4(12.0, 4.0, 14.0, 6.0);\n"
    "    else if (r < 2.5) row = vec4(3.0, 11.0, 1.0, 9.0);\n"
    "    else row = vec4(15.0, 7.0, 13.0, 5.0);\n"
    "    float v;\n"
    "    if (c < 0.5) v = row.x;\n"
    "    else if (c < 1.5) v = row.y;\n"
    "    else if (c < 2.5) v = row.z;\n"
    "    else v = row.w;\n"
    "    return v / 16.0;\n"
    "}\n"
    "vec4 effect_dither(vec4 c)\n"
    "{\n"
    "    if (dithering != 1) return c;\n"
    "    vec2 cell = floor(gl_FragCoord.xy / pixelSize);\n"
    "    float th = effect_bayer(mod(cell.x, 4.0), mod(cell.y, 4.0)) - 0.5;\n"
    "    return vec4(floor((c.rgb + th) * 5.0) / 5.0, c.a);\n"
    "}\n"
    "vec4 effect_cel(vec4 c, float f)\n"
    "{\n"
    "    if (celShaded != 1) return c;\n"
    "    float k = 0.5;\n"
    "    if (f > 0.95) k = 1.0;\n"
    "    else if (f > 0.75) k = 0.875;\n"
    "    else if (f > 0.5) k = 0.75;\n"
    "    else if (f > 0.25) k = 0.625;\n"
    "    return vec4(c.rgb * k, c.a);\n"
    "}\n";

// Same declarations and signatures with empty effects, so a fragment body works behind either
// header unchanged. One of the two must precede a lit body, which relies on it for globalpos and
// the effect functions.
const char feffectsnone[] = EFFECTS_DECL "vec4 effect_fresnel(vec4 c, vec3 nrm) { return c; }\n"
                                         "vec4 effect_dither(vec4 c) { return c; }\n"
                                         "vec4 effect_cel(vec4 c, float f) { return c; }\n";

// ---- fragment bodies ----

#define F_LIT_DECL                                                                                 \
    "uniform vec3 lightdir;\n"                                                                     \
    "uniform float floorAlpha;\n"                                                                  \
    "varying vec4 color;\n"
#define F_TEX_DECL                                                                                 \
    "uniform sampler2D texture0;\n"                                                                \
    "uniform vec3 highlightcolor;\n"                                                               \
    "varying vec2 texturecoord;\n"                                                                 \
    "vec4 contrast(vec4 s)\n"                                                                      \
    "{\n"                                                                                          \
    "    if (s.a <= 0.0) return s;\n"                                                              \
    "    vec3 rgb = (s.rgb / s.a - 0.5) * max(highlightcolor, 0.0) + 0.5;\n"                       \
    "    return vec4(rgb * s.a, s.a);\n"                                                           \
    "}\n"
// Maps the texel from 0..1 to -1..1 and turns it from the tangent frame into world space; (0.5,
// 0.5, 1) gives n itself. It reads texturecoord, so F_TEX_DECL has to come first.
#define F_BUMP_DECL                                                                                \
    "uniform sampler2D texture1;\n"                                                                \
    "varying vec3 n, t, b;\n"                                                                      \
    "vec3 bumpnormal()\n"                                                                          \
    "{\n"                                                                                          \
    "    return normalize(mat3(t, b, n) * (texture2D(texture1, texturecoord).rgb * 2.0 - 1.0));\n" \
    "}\n"
// Occluders in world space: xyz is the centre and w the size. A w of 0 yields no darkening,
// because both forms multiply by its square. In form 1, an occluder of size 1 two units away along
// the normal, with the light in the same direction, takes 3 * 0.9 / 2.6 cubed - 0.005, about
// 0.149, off the brightness.
#define F_OCC_DECL "uniform vec4 occa, occb, occc, occd, occe, occf, occg, occh, occi, occj, occk, occl;\n"
// The two forms of an occluder's darkening at this fragment; form 2 in the
// tangent frame takes the occluder offset in that frame for its dot product.
#define F_OCC_FORM1                                                                                \
    "float occ1(vec4 o, vec3 nrm)\n"                                                               \
    "{\n"                                                                                          \
    "    vec3 r = o.xyz - globalpos.xyz;\n"                                                        \
    "    float lr = length(r);\n"                                                                  \
    "    float br = dot(r, lightdir) / lr * 0.5 + 0.5;\n"                                          \
    "    float k = 1.0 / (lr + 0.6 * o.w);\n"                                                      \
    "    float dotted = dot(nrm, r) + o.w;\n"                                                      \
    "    return max(br * dotted * k * k * k * o.w * o.w * 0.9 - 0.005, 0.0);\n"                    \
    "}\n"
// The averaged max terms let an occluder fade in as it rises over the surface's horizon: nothing
// below -w, (nr + w) / 2 between -w and w, and nr above that. Size 1 at distance 2 straight along
// normal and light gives 2 * 3 / 27 - 0.005, about 0.217. RDOT is a string holding the offset
// expression to dot with the normal.
#define F_OCC_FORM2_BODY(RDOT)                                                                     \
    "{\n"                                                                                          \
    "    vec3 r = o.xyz - globalpos.xyz;\n"                                                        \
    "    float lr = length(r);\n"                                                                  \
    "    float br = dot(r, lightdir) / lr * 0.5 + 0.5;\n"                                          \
    "    float nr = dot(nrm, " RDOT ");\n"                                                         \
    "    float dotted = (max(nr + o.w, 0.0) + max(nr - o.w, 0.0)) * 0.5;\n"                        \
    "    float k = 1.0 / (lr + o.w);\n"                                                            \
    "    return max(br * dotted * k * k * k * o.w * o.w * 3.0 - 0.005, 0.0);\n"                    \
    "}\n"
#define F_OCC_FORM2 "float occ2(vec4 o, vec3 nrm)\n" F_OCC_FORM2_BODY("r")
#define F_OCC_FORM2T "float occ2(vec4 o, vec3 nrm)\n" F_OCC_FORM2_BODY("vec3(dot(r, t), dot(r, b), dot(r, n))")

// Subtracts one occluder from the brightness. It relies on f and nrm being declared already, and f
// has to be final before the colour is built from it. Each term is at least 0, so occluders only
// darken; the small constant taken off inside cuts distant ones to exactly nothing.
#define OCC_TERM(F, o) "    f -= " F "(" o ", nrm);\n"
#define OCC4(F) OCC_TERM(F, "occa") OCC_TERM(F, "occb") OCC_TERM(F, "occc") OCC_TERM(F, "occd")
#define OCC6(F) OCC4(F) OCC_TERM(F, "occe") OCC_TERM(F, "occf")
// The lists nest, so twelve occluders repeat the first six. F is the function's name as a string
// literal, to be joined with its neighbours.
#define OCC12(F)                                                                                   \
    OCC6(F) OCC_TERM(F, "occg") OCC_TERM(F, "occh") OCC_TERM(F, "occi") OCC_TERM(F, "occj")        \
        OCC_TERM(F, "occk") OCC_TERM(F, "occl")

#define F_NORMAL_SMOOTH "    vec3 nrm = normalize(normal);\n"
#define F_NORMAL_BUMP "    vec3 nrm = bumpnormal();\n"
// With unit vectors the brightness runs from 0.4 facing away from the light through 0.7 edge-on to
// 1.0 facing it, so unlit sides are not black before occlusion.
#define F_LIGHT "    float f = dot(nrm, lightdir) * 0.3 + 0.7;\n"
#define F_COLOUR_PLAIN "    vec4 c = vec4(color.rgb * f, color.a);\n"
#define F_COLOUR_TEX "    vec4 c = vec4(color.rgb * f, color.a) * contrast(texture2D(texture0, texturecoord));\n"
#define F_BELOW_KEEP "    if (globalpos.z < 0.0) c.a *= floorAlpha;\n"
// Below the floor plane the object fades by floorAlpha. At 0 the fragment is dropped, so it writes
// no depth either; the plain form above would still pass it on with alpha 0.
#define F_BELOW_DISCARD                                                                            \
    "    if (globalpos.z < 0.0) {\n"                                                               \
    "        if (floorAlpha == 0.0) discard;\n"                                                    \
    "        c.a *= floorAlpha;\n"                                                                 \
    "    }\n"
// Closes main, so it has to be the last piece, and c, f and nrm must be set before it. Cel shading
// runs last on the dithered colour, and where occluders were subtracted from f, its bands follow
// their darkening too.
#define F_EFFECTS_END                                                                              \
    "    c = effect_fresnel(c, nrm);\n"                                                            \
    "    c = effect_dither(c);\n"                                                                  \
    "    c = effect_cel(c, f);\n"                                                                  \
    "    gl_FragColor = c;\n"                                                                      \
    "}\n"

const char fdiff[] = F_LIT_DECL "varying vec3 normal;\n"
                                "void main()\n"
                                "{\n" F_NORMAL_SMOOTH F_LIGHT F_COLOUR_PLAIN F_BELOW_DISCARD F_EFFECTS_END;

const char fdifftex[] = F_LIT_DECL F_TEX_DECL "varying vec3 normal;\n"
                                              "void main()\n"
                                              "{\n" F_NORMAL_SMOOTH F_LIGHT F_COLOUR_TEX F_BELOW_KEEP
                                                  F_EFFECTS_END;

const char fdifftex_bump[] = F_LIT_DECL F_TEX_DECL F_BUMP_DECL "void main()\n"
                                                               "{\n" F_NORMAL_BUMP F_LIGHT F_COLOUR_TEX
                                                                   F_BELOW_KEEP F_EFFECTS_END;

// N is pasted onto OCC, so it has to be a literal 4, 6 or 12. BELOW is the floor piece. The
// occlusion sits between brightness and colour, because the colour multiplies f as it stands then.
#define AO_PLAIN(N, BELOW)                                                                         \
    F_LIT_DECL F_OCC_DECL "varying vec3 normal;\n" F_OCC_FORM1 "void main()\n"                     \
                          "{\n" F_NORMAL_SMOOTH F_LIGHT OCC##N("occ1") F_COLOUR_PLAIN BELOW F_EFFECTS_END

const char fdiff_ao4[] = AO_PLAIN(4, F_BELOW_KEEP);
const char fdiff_ao6[] = AO_PLAIN(6, F_BELOW_KEEP);
const char fdiff_ao12[] = AO_PLAIN(12, F_BELOW_DISCARD);

// FORM supplies the occlusion function and F its name in quotes; the two have to agree, or the
// shader calls a function that is not there.
#define AO_TEX(N, FORM, F, BELOW)                                                                  \
    F_LIT_DECL F_TEX_DECL F_OCC_DECL "varying vec3 normal;\n" FORM "void main()\n"                 \
                                     "{\n" F_NORMAL_SMOOTH F_LIGHT OCC##N(F) F_COLOUR_TEX BELOW F_EFFECTS_END

const char fdifftex_ao4[] = AO_TEX(4, F_OCC_FORM2, "occ2", F_BELOW_KEEP);
const char fdifftex_ao6[] = AO_TEX(6, F_OCC_FORM2, "occ2", F_BELOW_KEEP);
const char fdifftex_ao12[] = AO_TEX(12, F_OCC_FORM1, "occ1", F_BELOW_DISCARD);

#define AO_BUMP(N, BELOW)                                                                          \
    F_LIT_DECL F_TEX_DECL F_BUMP_DECL F_OCC_DECL F_OCC_FORM2T "void main()\n"                      \
                                                              "{\n" F_NORMAL_BUMP F_LIGHT OCC##N(  \
                                                                  "occ2") F_COLOUR_TEX BELOW F_EFFECTS_END

const char fdifftex_ao4_bump[] = AO_BUMP(4, F_BELOW_KEEP);
const char fdifftex_ao6_bump[] = AO_BUMP(6, F_BELOW_KEEP);
const char fdifftex_ao12_bump[] = AO_BUMP(12, F_BELOW_DISCARD);

// The shiny bodies let the traced reflection drawn beneath show through by
// the fresnel term (getFresnel comes from the ray-trace library).
#define F_SHINY_ALPHA(NRM)                                                                         \
    "    c.a = 1.0 - getFresnel(normalize(" NRM "), normalize(globalpos.xyz - cameragpos));\n"

// F_SHINY_ALPHA overwrites the alpha, so it stands after the colour and before the floor fade; the
// other way round the fade would be lost. The program needs the ray-trace library in front for
// getFresnel.
const char fdiff_ao12_reflective[] =
    F_LIT_DECL F_OCC_DECL "varying vec3 normal;\n" F_OCC_FORM1 "void main()\n"
                          "{\n" F_NORMAL_SMOOTH F_LIGHT OCC12("occ1") F_COLOUR_PLAIN F_SHINY_ALPHA(
                              "normal") F_BELOW_KEEP F_EFFECTS_END;

const char fdifftex_ao12_reflective[] =
    F_LIT_DECL F_TEX_DECL F_OCC_DECL "varying vec3 normal;\n" F_OCC_FORM1 "void main()\n"
                                     "{\n" F_NORMAL_SMOOTH F_LIGHT OCC12("occ1") F_COLOUR_TEX
                                         F_SHINY_ALPHA("normal") F_BELOW_KEEP F_EFFECTS_END;

// Light and occlusion use the bumped normal, while the see-through term uses the smooth n, so the
// map's grain does not show in the alpha.
const char fdifftexbump_ao12_reflective[] =
    F_LIT_DECL F_TEX_DECL F_BUMP_DECL F_OCC_DECL F_OCC_FORM1 "void main()\n"
                                                            "{\n" F_NORMAL_BUMP F_LIGHT OCC12("occ1")
                                                                F_COLOUR_TEX F_SHINY_ALPHA("n")
                                                                    F_BELOW_KEEP F_EFFECTS_END;

// cameranormal.z is 1 where the surface faces the camera and 0 at its outline, and scales colour
// and alpha alike. globalpos is not declared here, so an effects header has to come first.
const char fghost[] = "varying vec4 color;\n"
                      "varying vec4 cameranormal;\n"
                      "void main()\n"
                      "{\n"
                      "    if (globalpos.z < 0.0) discard;\n"
                      "    gl_FragColor = color * cameranormal.z;\n"
                      "}\n";

#define F_SIMP_DECL                                                                                \
    "uniform vec3 lightdir;\n"                                                                     \
    "uniform vec2 lightfov;\n"                                                                     \
    "varying vec3 normal;\n"                                                                       \
    "varying vec4 color;\n"
#define F_SIMP_LIGHT "    float f = dot(normalize(normal), lightdir) * lightfov.x + lightfov.y;\n"
#define F_SIMPD_DECL                                                                               \
    "uniform vec3 lightdir_sun;\n"                                                                 \
    "uniform vec4 sun_color;\n"                                                                    \
    "uniform vec4 ambient_color;\n"
// Reads the f that F_SIMP_LIGHT declares, so it has to follow it. f scales only the ambient
// colour; the sun adds its own term, clamped at 0 so that faces turned away lose nothing. With
// ambient 0.4, f 0.5 and a sun of 0.6 straight on, k is 0.8.
#define F_SIMPD_LIGHT                                                                              \
    "    vec3 k = (ambient_color * f + sun_color * max(dot(normalize(normal), lightdir_sun), 0.0)).rgb;\n"

const char fsimp[] = F_SIMP_DECL "void main()\n"
                                 "{\n" F_SIMP_LIGHT "    gl_FragColor = vec4(color.rgb * f, color.a);\n"
                                 "}\n";

// Only the texel's colour is used; alpha is the object's own, so transparent texels are still
// drawn.
const char fsimptex[] = F_SIMP_DECL "uniform sampler2D texture0;\n"
                                    "varying vec2 texturecoord;\n"
                                    "void main()\n"
                                    "{\n" F_SIMP_LIGHT
                                    "    vec4 s = texture2D(texture0, texturecoord);\n"
                                    "    gl_FragColor = vec4(color.rgb * f * s.rgb, color.a);\n"
                                    "}\n";

const char fsimpd[] = F_SIMP_DECL F_SIMPD_DECL "void main()\n"
                                               "{\n" F_SIMP_LIGHT F_SIMPD_LIGHT
                                               "    gl_FragColor = vec4(color.rgb * k, color.a);\n"
                                               "}\n";

const char fsimpdtex[] = F_SIMP_DECL F_SIMPD_DECL "uniform sampler2D texture0;\n"
                                                  "varying vec2 texturecoord;\n"
                                                  "void main()\n"
                                                  "{\n" F_SIMP_LIGHT F_SIMPD_LIGHT
                                                  "    vec4 s = texture2D(texture0, texturecoord);\n"
                                                  "    gl_FragColor = vec4(color.rgb * k * s.rgb, color.a);\n"
                                                  "}\n";

// No lighting at all: the texel multiplies the interpolated colour, alpha included, so the texture
// can cut out shapes.
const char ftropsimptex[] = "uniform sampler2D texture0;\n"
                            "varying vec4 color;\n"
                            "varying vec2 texturecoord;\n"
                            "void main()\n"
                            "{\n"
                            "    gl_FragColor = color * texture2D(texture0, texturecoord);\n"
                            "}\n";
