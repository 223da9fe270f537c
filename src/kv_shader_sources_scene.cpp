// GLSL of the dojo floor, projected shadows, blood stains and drops, the
// full-screen and 2D passes and the ray-traced reflections.
#include "kv_shader_sources.h"

// Declares v as a copy of gl_Vertex with its two halves pushed apart along local z, which turns a
// sphere mesh into a capsule. With konstant.x at 0.5, a z of 0.2 becomes 0.7 and -0.2 becomes
// -0.7, while a z of exactly 0 goes up. The shader using it must declare konstant before main and
// must not have its own v in the same scope.
#define V_STRETCH                                                                                  \
    "    vec4 v = gl_Vertex;\n"                                                                    \
    "    if (v.z >= 0.0) v.z += konstant.x; else v.z -= konstant.x;\n"
// The camera position in the space gl_Vertex is given in. Transforming (0, 0, 0, -1) leaves the
// negated translation of the modelview matrix. Writing the vector on the left of gl_NormalMatrix
// multiplies by its transpose, which is the inverse of the upper 3 x 3, so this holds under
// scaling too. With no rotation and a translation of (0, 0, -5) the result is (0, 0, 5). The text
// has no outer parentheses, so use it as a whole right-hand side.
#define V_CAMERA "(gl_ModelViewMatrix * vec4(0.0, 0.0, 0.0, -1.0)).xyz * gl_NormalMatrix"

// ---- floor ----

const char vground[] = "uniform vec4 groundColor;\n"
                       "varying vec4 globalpos;\n"
                       "varying vec4 color;\n"
                       "void main()\n"
                       "{\n"
                       "    globalpos = gl_TextureMatrix[0] * gl_Vertex;\n"
                       "    gl_Position = gl_ModelViewProjectionMatrix * globalpos;\n"
                       "    color = groundColor;\n"
                       "}\n";

// A mask with no occlusion at all: alpha 0 makes the factor 1 - a in fcopy equal to 1, so the
// floor keeps its full colour. It has the same output layout as the fground_ao shaders and can
// stand in for them.
const char fground[] = "void main()\n"
                       "{\n"
                       "    gl_FragColor = vec4(0.0);\n"
                       "}\n";

// The floor's occlusion mask: black whose alpha is the occlusion of the
// floor point by the occluder spheres, lit from a fixed direction.
#define FG_DECL                                                                                    \
    "uniform vec4 occa, occb, occc, occd, occe, occf, occg, occh, occi, occj, occk, occl;\n"       \
    "varying vec4 globalpos;\n"                                                                    \
    "float gocc(vec4 o)\n"                                                                         \
    "{\n"                                                                                          \
    "    vec3 light = normalize(vec3(0.0, 0.701, 0.701));\n"                                       \
    "    vec3 r = o.xyz - globalpos.xyz;\n"                                                        \
    "    float lr = length(r);\n"                                                                  \
    "    float k = 1.0 / (lr + o.w);\n"                                                            \
    "    float dotted = r.z + o.w;\n"                                                              \
    "    float br = dot(r, light) / lr * 0.5 + 0.5;\n"                                             \
    "    return max(br * dotted * k * k * k * o.w * o.w * 1.3, 0.0);\n"                            \
    "}\n"
// One occluder's share, taken off f. The argument has to be a string literal, because it is joined
// to its neighbours by literal concatenation. gocc never returns less than 0, so a term can only
// lower f. A sphere of radius 1 centred 1 above the floor point gives k = 0.5, dotted = 2 and br =
// 0.854, so it takes off about 0.28. An occluder whose w is 0 takes off nothing, since w squared
// is a factor.
#define FG_TERM(o) "    f -= gocc(" o ");\n"
// The lists nest: FG6 starts with these four and FG12 starts with FG6, so a change here reaches
// all three occlusion shaders. The occluders must be filled from occa onwards.
#define FG4 FG_TERM("occa") FG_TERM("occb") FG_TERM("occc") FG_TERM("occd")
// Adds the fifth and sixth occluder to the four of FG4.
#define FG6 FG4 FG_TERM("occe") FG_TERM("occf")
// Uses every occluder that FG_DECL declares. A longer list would also need new uniforms there.
#define FG12                                                                                       \
    FG6 FG_TERM("occg") FG_TERM("occh") FG_TERM("occi") FG_TERM("occj") FG_TERM("occk")            \
        FG_TERM("occl")
// Builds a complete fragment shader around a list of terms. f starts at 1 and loses each
// occluder's share, so the alpha 1 - f is the plain sum of the shares: two spheres of 0.28 each
// give 0.56. The shader itself does not clamp that sum. The colour stays black because fcopy and
// fstaincopy read only the alpha.
#define FG_MAIN(TERMS)                                                                             \
    FG_DECL "void main()\n"                                                                        \
            "{\n"                                                                                  \
            "    float f = 1.0;\n" TERMS "    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0 - f);\n"      \
            "}\n"

// FG_DECL still declares all twelve uniforms here, but only occa to occd are read. A GLSL compiler
// may drop the others, and looking up their locations then gives -1, which glUniform calls
// silently ignore.
const char fground_ao4[] = FG_MAIN(FG4);
// Reads occa to occf, so the cost per floor fragment is six gocc calls.
const char fground_ao6[] = FG_MAIN(FG6);
// Reads all twelve occluders. Every slot counts on each fragment, so slots that are not in use
// need a w of 0 to leave the mask alone.
const char fground_ao12[] = FG_MAIN(FG12);

// Vertex shader body shared by vcopy and vcopycolor. texcoord is prepared so that xy / w, divided
// in the fragment shader, gives the screen position in 0 to 1: a clip position with x = 1, y = -2,
// w = 4 becomes (2.5, 1) and then (0.625, 0.25). Dividing here instead would go wrong on surfaces
// seen at an angle, as varyings are interpolated with perspective. COLOUR must be a string
// literal, and any uniform it names must be declared in front of the macro.
#define VCOPY_BODY(COLOUR)                                                                         \
    "varying vec4 camerapos;\n"                                                                    \
    "varying vec4 texcoord;\n"                                                                     \
    "varying vec2 texturekoord;\n"                                                                 \
    "varying vec4 color;\n"                                                                        \
    "void main()\n"                                                                                \
    "{\n"                                                                                          \
    "    camerapos = gl_ModelViewMatrix * gl_Vertex;\n"                                            \
    "    vec4 p = gl_ModelViewProjectionMatrix * gl_Vertex;\n"                                     \
    "    texcoord = vec4((p.xy + p.w) * 0.5, p.z, p.w);\n"                                         \
    "    texturekoord = gl_MultiTexCoord0.xy;\n"                                                   \
    "    gl_Position = p;\n"                                                                       \
    "    color = " COLOUR ";\n"                                                                    \
    "}\n"

// The uniform has to come before the macro because the pasted expression uses it. Goes with fcopy,
// which uses camerapos for the fog distance and texcoord to find the mask pixel under the
// fragment, so the mask must have been drawn with the same view.
const char vcopy[] = "uniform vec4 groundColor;\n" VCOPY_BODY("groundColor");

// The floor colour with fog, darkened by the occlusion mask drawn earlier.
const char fcopy[] = "uniform sampler2D texture0;\n"
                     "uniform vec4 fogcolor;\n"
                     "uniform vec4 backgroundcolor;\n"
                     "varying vec4 camerapos;\n"
                     "varying vec4 texcoord;\n"
                     "varying vec4 color;\n"
                     "void main()\n"
                     "{\n"
                     "    vec2 s = texcoord.xy / texcoord.w;\n"
                     "    float fog = exp(length(camerapos.xyz) * fogcolor.w);\n"
                     "    vec3 c = (1.0 - texture2D(texture0, s).a) * color.rgb * fog\n"
                     "             + fogcolor.rgb * (1.0 - fog) + backgroundcolor.rgb;\n"
                     "    gl_FragColor = vec4(c, fog * backgroundcolor.a);\n"
                     "}\n";

// ---- shadows ----

// Flattens the object onto the floor along the light (mirrored for the
// part below the floor). The fog distance is taken at the flattened point.
#define VSHADOW(MOVE_TEST)                                                                         \
    "uniform vec4 konstant;\n"                                                                     \
    "uniform vec4 globalcolor;\n"                                                                  \
    "uniform vec3 vlightdir;\n"                                                                    \
    "varying vec4 color;\n"                                                                        \
    "varying vec4 camerapos;\n"                                                                    \
    "void main()\n"                                                                                \
    "{\n" V_STRETCH "    vec4 g = gl_TextureMatrix[0] * v;\n"                                      \
    "    vec4 p = g;\n"                                                                            \
    "    p.z *= 1.0 + konstant.z;\n"                                                               \
    "    vec3 light = vlightdir;\n"                                                                \
    "    if (" MOVE_TEST ".z < 0.0) light.z = -light.z;\n"                                         \
    "    vec3 wn = normalize((gl_TextureMatrix[0] * vec4(gl_Normal, 0.0)).xyz);\n"                 \
    "    if (SHADOW_MOVES) p.xyz -= light * (p.z / light.z);\n"                                    \
    "    color = globalcolor;\n"                                                                   \
    "    camerapos = gl_ModelViewMatrix * p;\n"                                                    \
    "    gl_Position = gl_ModelViewProjectionMatrix * p;\n"                                        \
    "}\n"

// Flattens every vertex. Subtracting light * (p.z / light.z) brings z to exactly 0: p = (1, 0, 2)
// with light (0.5, 0, 1) lands on (0, 0, 0), and p = (1, 0, -2) lands there too because light.z is
// flipped first. vlightdir.z must not be 0. The side of the floor is judged on g, before z is
// scaled by 1 + konstant.z, so a negative scale does not change which light is used. The GLSL
// #define needs its own line, hence the newline.
const char vshadowb[] = "#define SHADOW_MOVES true\n" VSHADOW("g");
// Moves only the vertices whose normal points along the light and leaves the others on the object,
// so the mesh is drawn out from the object to the floor as a closed volume. SHADOW_MOVES is
// expanded at the if, after light.z may have been flipped, so the facing test sees the mirrored
// light. The side of the floor is judged here on p, after the z scale, which differs from vshadowb
// once 1 + konstant.z is negative.
const char vshadow[] = "#define SHADOW_MOVES (dot(wn, light) > 0.0)\n" VSHADOW("p");

// Blends the colour towards the fog colour by distance from the eye. fogcolor.w is the rate inside
// the exponential and must be negative for fog to thicken with distance: at -0.1 and a distance of
// 10 the factor is 0.37, leaving 37 percent of the colour and 63 percent fog. fcopy and background
// use the same rate, so floor, shadow and reflection fade alike.
const char fcopyb[] = "uniform vec4 fogcolor;\n"
                      "varying vec4 color;\n"
                      "varying vec4 camerapos;\n"
                      "void main()\n"
                      "{\n"
                      "    float fog = exp(length(camerapos.xyz) * fogcolor.w);\n"
                      "    gl_FragColor = color * fog + fogcolor * (1.0 - fog);\n"
                      "}\n";

// Writes zero and reads no varying, so it links with either shadow vertex shader whatever that one
// passes on. No fog or colour from the vertex stage reaches the target.
const char fshadow[] = "void main()\n"
                       "{\n"
                       "    gl_FragColor = vec4(0.0);\n"
                       "}\n";

// ---- blood stains ----

const char vstain[] = "varying vec3 lpos;\n"
                      "varying vec3 vel;\n"
                      "void main()\n"
                      "{\n"
                      "    gl_Position = vec4(gl_Vertex.xy, 1.0, 1.0);\n"
                      "    lpos = gl_MultiTexCoord0.xyz;\n"
                      "    vel = gl_MultiTexCoord1.xyz;\n"
                      "}\n";

// Two copies of a splat stretched along its velocity, the second shifted
// diagonally, in the red and green channels of the stain texture.
const char fstain[] = "varying vec3 lpos;\n"
                      "varying vec3 vel;\n"
                      "float splat(vec2 q)\n"
                      "{\n"
                      "    float len = length(vec3(q, length(cross(vec3(q, 0.0), vel))));\n"
                      "    return (1.0 / (len * len + 0.1) - 1.0 / 1.1) * 0.03;\n"
                      "}\n"
                      "void main()\n"
                      "{\n"
                      "    gl_FragColor = vec4(splat(lpos.xy), splat(lpos.xy + vec2(lpos.z)), 0.0, 0.0);\n"
                      "}\n";

// Takes the colour from the vertices instead of a uniform, so stains of different colours can
// share one draw. Only the x component of colorscaler is used, as one brightness factor for all
// channels. The texture coordinates passed on in texturekoord are what fstaincopy needs to look up
// the splat.
const char vcopycolor[] = "uniform vec3 colorscaler;\n" VCOPY_BODY("gl_Color * colorscaler.x");

// Draws a stain from the two splat copies that fstain wrote, using the red one for the shape and
// the difference of both for relief. delta is computed before 0.2 is taken off x, since it needs
// the unshifted height; equal channels give delta 0 and a brightness of 0.7 * 1.3 = 0.91. Red
// below 0.025 is discarded, and alpha reaches 1 at about 0.035, which leaves a narrow soft rim.
// The mask in texture1 is read at the screen position and darkens the stain like the floor around
// it.
const char fstaincopy[] = "uniform sampler2D texture0;\n"
                          "uniform sampler2D texture1;\n"
                          "varying vec4 texcoord;\n"
                          "varying vec2 texturekoord;\n"
                          "varying vec4 color;\n"
                          "void main()\n"
                          "{\n"
                          "    vec4 s = texture2D(texture0, texturekoord);\n"
                          "    float x = s.r * 8.0;\n"
                          "    float y = s.g * 8.0;\n"
                          "    float light = 1.0 - texture2D(texture1, texcoord.xy / texcoord.w).a;\n"
                          "    float delta = 1.0 / (y - 0.01) - 1.0 / (x - 0.01);\n"
                          "    x -= 0.2;\n"
                          "    if (x < 0.0) discard;\n"
                          "    gl_FragColor = vec4(color.rgb * (delta * 0.3 + 0.7) * 1.3 * light, x * 12.0);\n"
                          "}\n";

// ---- fluid blood drops ----

const char vblood[] =
    "uniform float move;\n"
    "varying vec4 cpos0, cpos1, cpos2, cpos3;\n"
    "varying vec4 lpos;\n"
    "varying vec3 vel0;\n"
    "varying vec4 sqposw;\n"
    "varying vec4 color;\n"
    "vec4 eyepoint(vec4 centre)\n"
    "{\n"
    "    return vec4((gl_ModelViewMatrix * vec4(centre.xyz, 1.0)).xyz, centre.w);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    float radius = gl_MultiTexCoord0.w;\n"
    "    cpos0 = eyepoint(vec4(gl_Vertex.xyz, radius));\n"
    "    cpos1 = eyepoint(gl_MultiTexCoord1);\n"
    "    cpos2 = eyepoint(gl_MultiTexCoord2);\n"
    "    cpos3 = eyepoint(gl_MultiTexCoord3);\n"
    "    vec3 corner = cpos0.xyz + gl_Normal;\n"
    "    lpos = vec4(gl_Normal, radius);\n"
    "    vel0 = gl_NormalMatrix * gl_MultiTexCoord0.xyz * -0.4;\n"
    "    sqposw = vec4(cpos0.w * cpos0.w, cpos1.w * cpos1.w, cpos2.w * cpos2.w, cpos3.w * cpos3.w);\n"
    "    color = vec4(gl_Color.rgb, 1.0);\n"
    "    if (radius / length(corner) < 0.002) color.a = 0.0;\n"
    "    gl_Position = gl_ProjectionMatrix * vec4(corner - vel0 * move, 1.0);\n"
    "}\n";

// The field of the drops at an eye-space point; each drop is a blob
// stretched along its velocity. Lengths are kept off zero for drops at rest.
#define FBLOOD_COMMON                                                                              \
    "uniform vec4 lightdir;\n"                                                                     \
    "uniform vec4 mirrorcolor;\n"                                                                  \
    "varying vec4 cpos0, cpos1, cpos2, cpos3;\n"                                                   \
    "varying vec4 lpos;\n"                                                                         \
    "varying vec3 vel0;\n"                                                                         \
    "varying vec4 sqposw;\n"                                                                       \
    "varying vec4 color;\n"                                                                        \
    "float drop(vec3 campos, vec4 c, float r2, float divz)\n"                                      \
    "{\n"                                                                                          \
    "    vec2 speed = vel0.xy * c.w;\n"                                                            \
    "    vec3 p = campos * divz - c.xyz;\n"                                                        \
    "    vec2 rel = p.xy - 0.7 * speed;\n"                                                         \
    "    float ls = max(length(speed), 1e-6);\n"                                                   \
    "    float lv = max(length(vel0.xy), 1e-6);\n"                                                 \
    "    vec2 scaled = vec2(dot(speed, rel) / lv, speed.x * rel.y - speed.y * rel.x) / ls;\n"      \
    "    scaled.y *= (scaled.x + 0.2) * 10.0;\n"                                                   \
    "    float a = length(p.xy + 0.3 * speed);\n"                                                  \
    "    return 0.13 * (r2 / (a * a + 0.1 * r2) * 1.2 + r2 / (dot(scaled, scaled) + 0.1 * r2));\n" \
    "}\n"

// Sums the fields of a drop and three neighbours, so drops that come close flow together where the
// sum passes 0.2 even if each alone stays below. divz moves the fragment's point along its eye ray
// to the neighbour's depth: with cpos0.z = -2 and cpos1.z = -3 the factor is 1.5 and (0.2, 0, -2)
// becomes (0.3, 0, -3). All four blobs are stretched along vel0, the velocity of the first drop.
// The second sample, 0.001 towards the light, gives the slope for shading, so lightdir.xy must not
// be zero. The discard keeps v - 0.1 at 0.1 or more.
const char fblood[] = FBLOOD_COMMON
    "float field(vec3 campos)\n"
    "{\n"
    "    return drop(campos, cpos0, sqposw.x, 1.0)\n"
    "         + drop(campos, cpos1, sqposw.y, cpos1.z / cpos0.z)\n"
    "         + drop(campos, cpos2, sqposw.z, cpos2.z / cpos0.z)\n"
    "         + drop(campos, cpos3, sqposw.w, cpos3.z / cpos0.z);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    vec3 campos = lpos.xyz + cpos0.xyz;\n"
    "    float v = field(campos);\n"
    "    if (v < 0.2) discard;\n"
    "    float shifted = field(campos + vec3(normalize(lightdir.xy) * 0.001, 0.0));\n"
    "    float delta = 1.0 / (shifted - 0.1) - 1.0 / (v - 0.1);\n"
    "    gl_FragColor = vec4(color.rgb * (delta * 0.4 + 0.7) * 1.3 * mirrorcolor.rgb,\n"
    "                        1.0 - mirrorcolor.a);\n"
    "}\n";

// The cheaper form for a drop without neighbours: two drop calls for a visible fragment where
// fblood needs eight. Threshold and shading match fblood, so both must be changed together to keep
// the drops looking alike. Unlike fblood it also applies color.a, which vblood sets to 0 for drops
// too small to matter: a radius of 0.01 at distance 6 gives 0.0017, below the limit of 0.002,
// while at distance 4 it gives 0.0025 and stays visible.
const char fblood_1[] = FBLOOD_COMMON
    "void main()\n"
    "{\n"
    "    vec3 campos = lpos.xyz + cpos0.xyz;\n"
    "    float v = drop(campos, cpos0, sqposw.x, 1.0);\n"
    "    if (v < 0.2) discard;\n"
    "    float shifted = drop(campos + vec3(normalize(lightdir.xy) * 0.001, 0.0), cpos0, sqposw.x, 1.0);\n"
    "    float delta = 1.0 / (shifted - 0.1) - 1.0 / (v - 0.1);\n"
    "    gl_FragColor = vec4(color.rgb * (delta * 0.4 + 0.7) * 1.3 * mirrorcolor.rgb,\n"
    "                        (1.0 - mirrorcolor.a) * color.a);\n"
    "}\n";

// ---- full-screen and 2D passes ----

const char vnoop[] = "varying vec2 texcoord;\n"
                     "void main()\n"
                     "{\n"
                     "    gl_Position = gl_Vertex;\n"
                     "    texcoord = gl_MultiTexCoord0.xy;\n"
                     "}\n";

// Unlike vnoop, which takes vertices already in clip space, this one applies the current matrices.
// It is also the one of the two that writes vertcolor, so ftexturevertcolor and fvertcolor need
// it.
const char vtexture[] = "varying vec2 texcoord;\n"
                        "varying vec4 vertcolor;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                        "    texcoord = gl_MultiTexCoord0.xy;\n"
                        "    vertcolor = gl_Color;\n"
                        "}\n";

const char fdepthfilter[] = "uniform sampler2D texture0;\n"
                            "uniform sampler2D depth_tex;\n"
                            "uniform float focus_depth;\n"
                            "uniform float fstop;\n"
                            "varying vec2 texcoord;\n"
                            "void main()\n"
                            "{\n"
                            "    vec4 c = texture2D(texture0, texcoord);\n"
                            "    c.a = abs(focus_depth - texture2D(depth_tex, texcoord).r) * fstop;\n"
                            "    gl_FragColor = c;\n"
                            "}\n";

// 3 x 3 Gaussian; with FilterSwitch 1 each tap counts by the smaller of its
// blur amount and the centre's, so sharp pixels do not bleed into blur.
#define GAUSS_TAP(X, Y, W)                                                                         \
    "    tap(vec2(" X ", " Y "), " W ", centre, sum);\n"
// The nine weights add up to 16, hence the division in tap. WinCoord is the texture size in
// pixels, so each offset is one texel. With FilterSwitch 0 the colour is blurred plainly and alpha
// starts as the centre's and is left alone. With 1 alpha starts at 0 and is summed like the
// colour, without dividing by the total weight: a flat area with alpha 0.5 comes out with half its
// colour and alpha 0.25. FilterSwitch is meant to be exactly 0 or 1.
const char fgaussian[] = "uniform sampler2D texture0;\n"
                         "uniform vec2 WinCoord;\n"
                         "uniform float FilterSwitch;\n"
                         "varying vec2 texcoord;\n"
                         "void tap(vec2 d, float w, vec4 centre, inout vec4 sum)\n"
                         "{\n"
                         "    vec4 s = texture2D(texture0, texcoord + d / WinCoord);\n"
                         "    w /= 16.0;\n"
                         "    if (FilterSwitch == 1.0) sum += min(s.a, centre.a) * s * w;\n"
                         "    else sum.rgb += s.rgb * w;\n"
                         "}\n"
                         "void main()\n"
                         "{\n"
                         "    vec4 centre = texture2D(texture0, texcoord);\n"
                         "    vec4 sum = vec4(0.0, 0.0, 0.0, (1.0 - FilterSwitch) * centre.a);\n"
                         GAUSS_TAP("-1.0", "-1.0", "1.0") GAUSS_TAP("0.0", "-1.0", "2.0")
                         GAUSS_TAP("1.0", "-1.0", "1.0") GAUSS_TAP("-1.0", "0.0", "2.0")
                         GAUSS_TAP("0.0", "0.0", "4.0") GAUSS_TAP("1.0", "0.0", "2.0")
                         GAUSS_TAP("-1.0", "1.0", "1.0") GAUSS_TAP("0.0", "1.0", "2.0")
                         GAUSS_TAP("1.0", "1.0", "1.0")
                         "    gl_FragColor = sum;\n"
                         "}\n";

const char fblur[] = "uniform sampler2D texture0;\n"
                     "uniform vec2 rectSize;\n"
                     "varying vec4 globalpos;\n"
                     "varying vec2 texturecoord;\n"
                     "void main()\n"
                     "{\n"
                     "    if (globalpos.z < 0.0) discard;\n"
                     "    vec2 d1 = vec2(2.34567, 2.34567) / rectSize;\n"
                     "    vec2 d2 = vec2(1.234567, -1.234567) / rectSize;\n"
                     "    gl_FragColor = texture2D(texture0, texturecoord) * 0.2270270270\n"
                     "        + (texture2D(texture0, texturecoord + d1) + texture2D(texture0, texturecoord - d1)) * 0.3162162162\n"
                     "        + (texture2D(texture0, texturecoord + d2) + texture2D(texture0, texturecoord - d2)) * 0.0702702703;\n"
                     "}\n";

// Merges two views into one red and blue stereo picture: red comes from texture0 and blue from
// texture1, both at the same coordinates, so the two textures must cover the same screen area.
// Green is always 0 and alpha always 1.
const char fanaglyph[] = "uniform sampler2D texture0;\n"
                         "uniform sampler2D texture1;\n"
                         "varying vec2 texcoord;\n"
                         "void main()\n"
                         "{\n"
                         "    gl_FragColor = vec4(texture2D(texture0, texcoord).r, 0.0,\n"
                         "                        texture2D(texture1, texcoord).b, 1.0);\n"
                         "}\n";

// Gives fcombine, fsmooth and ffinal the same eight sampler names, so they can be bound alike.
// fsmooth reads only s0 and ffinal only s0 and s2; samplers a shader does not read may have no
// location after linking.
#define MB_SAMPLERS "uniform sampler2D s0, s1, s2, s3, s4, s5, s6, s7;\nvarying vec2 texcoord;\n"
// Averages eight pictures with weights falling from 8 for s0 to 1 for s7. The weights add up to
// 36, so eight equal pictures come out unchanged, while something seen only in s0 keeps 8 / 36, or
// 22 percent, and something only in s7 about 3 percent. The order of binding therefore matters.
// Alpha takes the largest value instead of the average, so what is opaque in one picture stays
// opaque in the result.
const char fcombine[] = MB_SAMPLERS
    "void main()\n"
    "{\n"
    "    vec4 a0 = texture2D(s0, texcoord), a1 = texture2D(s1, texcoord);\n"
    "    vec4 a2 = texture2D(s2, texcoord), a3 = texture2D(s3, texcoord);\n"
    "    vec4 a4 = texture2D(s4, texcoord), a5 = texture2D(s5, texcoord);\n"
    "    vec4 a6 = texture2D(s6, texcoord), a7 = texture2D(s7, texcoord);\n"
    "    vec3 rgb = (a0.rgb * 8.0 + a1.rgb * 7.0 + a2.rgb * 6.0 + a3.rgb * 5.0\n"
    "              + a4.rgb * 4.0 + a5.rgb * 3.0 + a6.rgb * 2.0 + a7.rgb) / 36.0;\n"
    "    float a = max(max(max(a0.a, a1.a), max(a2.a, a3.a)), max(max(a4.a, a5.a), max(a6.a, a7.a)));\n"
    "    gl_FragColor = vec4(rgb, a);\n"
    "}\n";

// Averages four diagonal taps and leaves out the centre. The offset 0.004 is in texture
// coordinates, not texels, so its reach in pixels depends on the size: 4 pixels at a width of 1000
// and 2 at 500. Alpha is averaged as well.
const char fsmooth[] = MB_SAMPLERS
    "void main()\n"
    "{\n"
    "    gl_FragColor = (texture2D(s0, texcoord + vec2(0.004, 0.004))\n"
    "                  + texture2D(s0, texcoord + vec2(-0.004, 0.004))\n"
    "                  + texture2D(s0, texcoord + vec2(0.004, -0.004))\n"
    "                  + texture2D(s0, texcoord + vec2(-0.004, -0.004))) * 0.25;\n"
    "}\n";

// Mixes the sharp picture in s2 with the soft one in s0 by the square of the soft alpha, so small
// blur amounts hardly show: an alpha of 0.5 gives 25 percent soft and 75 percent sharp. The output
// alpha is doubled, so the same pixel ends with 1.0.
const char ffinal[] = MB_SAMPLERS
    "void main()\n"
    "{\n"
    "    vec4 sharp = texture2D(s2, texcoord);\n"
    "    vec4 soft = texture2D(s0, texcoord);\n"
    "    gl_FragColor = vec4(sharp.rgb + (soft.rgb - sharp.rgb) * soft.a * soft.a, soft.a * 2.0);\n"
    "}\n";

// Passes the texel on unchanged, alpha included. It reads only texcoord, so it works after vnoop
// for full-screen quads and after vtexture for quads placed by the matrices.
const char ftexture[] = "uniform sampler2D texture0;\n"
                        "varying vec2 texcoord;\n"
                        "void main()\n"
                        "{\n"
                        "    gl_FragColor = texture2D(texture0, texcoord);\n"
                        "}\n";

// The product covers alpha too, so globalcolor can both tint the texture and fade it out: white
// with alpha 0.5 keeps the colours and halves the opacity.
const char ftexturecolor[] = "uniform sampler2D texture0;\n"
                             "uniform vec4 globalcolor;\n"
                             "varying vec2 texcoord;\n"
                             "void main()\n"
                             "{\n"
                             "    gl_FragColor = texture2D(texture0, texcoord) * globalcolor;\n"
                             "}\n";

// Reads no varying, so it links with any vertex shader that sets gl_Position.
const char fcolor[] = "uniform vec4 globalcolor;\n"
                      "void main()\n"
                      "{\n"
                      "    gl_FragColor = globalcolor;\n"
                      "}\n";

// Tints by a colour per vertex, so one batch can hold quads of different colours and opacities
// without a uniform change between them. Needs vtexture, because vnoop does not write vertcolor.
const char ftexturevertcolor[] = "uniform sampler2D texture0;\n"
                                 "varying vec2 texcoord;\n"
                                 "varying vec4 vertcolor;\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_FragColor = texture2D(texture0, texcoord) * vertcolor;\n"
                                 "}\n";

// The untextured partner of ftexturevertcolor. The colour is interpolated between the vertices, so
// corners of different colours give a gradient.
const char fvertcolor[] = "varying vec4 vertcolor;\n"
                          "void main()\n"
                          "{\n"
                          "    gl_FragColor = vertcolor;\n"
                          "}\n";

// ---- ray-trace library and reflections ----

// Sky and fogged floor seen along a ray, the reflectance of a surface, and
// the colour gathered along a traced path.
const char fraytrace[] =
    "uniform sampler2D skytexture;\n"
    "uniform vec4 floorcolor;\n"
    "uniform vec4 fogcolor;\n"
    "vec3 finalcolor = vec3(0.0);\n"
    "vec3 colormul = vec3(1.0);\n"
    "vec3 matcolor = vec3(0.7, 0.0, 1.0);\n"
    "vec3 background(vec3 pos, vec3 dir)\n"
    "{\n"
    "    float rz = abs(dir.z);\n"
    "    vec3 c = texture2D(skytexture, dir.xy * (1.0 - rz) * 0.5 + 0.5).rgb * 2.0;\n"
    "    if (dir.z < 0.0) {\n"
    "        float fog = exp(length((pos.z / dir.z) * dir - 2.0 * pos) * fogcolor.w);\n"
    "        c = floorcolor.rgb * fog + fogcolor.rgb * (1.0 - fog);\n"
    "    }\n"
    "    return c;\n"
    "}\n"
    "float getFresnel(vec3 n, vec3 d)\n"
    "{\n"
    "    float c = clamp(1.0 + dot(n, d), 0.0, 1.0);\n"
    "    c *= c;\n"
    "    return 0.10 + 0.9 * c * c;\n"
    "}\n"
    "void colorfunc(vec3 n, vec3 d)\n"
    "{\n"
    "    float fresnel = getFresnel(n, d);\n"
    "    finalcolor += colormul * matcolor * (n.z * 0.2 + 0.7) * (1.0 - fresnel);\n"
    "    colormul *= fresnel;\n"
    "}\n";

// Shared frame of the traced bodies: the reflected ray of this fragment, the
// nearest hit, then one bounce into the background.
#define TRACE_DECL                                                                                 \
    "varying vec4 globalpos;\n"                                                                    \
    "varying vec3 cameragpos;\n"                                                                   \
    "varying vec3 normal;\n"                                                                       \
    "float nearest = 1e35;\n"                                                                      \
    "vec3 hitnormal = vec3(0.0, 0.0, 1.0);\n"                                                      \
    "bool hit = false;\n"
// Opens main and leaves it open for the intersection tests and TRACE_END. The ray starts on the
// drawn surface and follows the reflected view direction. The interpolated normal is normalised
// again so that raydir has unit length; the tests rely on that when they use dot products as
// distances. finalcolor, matcolor, colormul and background come from fraytrace, so its text must
// stand ahead of this one in the assembled shader.
#define TRACE_BEGIN                                                                                \
    "void main()\n"                                                                                \
    "{\n"                                                                                          \
    "    vec3 raypos = globalpos.xyz;\n"                                                           \
    "    vec3 raydir = reflect(normalize(globalpos.xyz - cameragpos), normalize(normal));\n"       \
    "    nearest = 1e35;\n"                                                                        \
    "    hit = false;\n"                                                                           \
    "    finalcolor = vec3(0.0);\n"                                                                \
    "    matcolor = vec3(0.0);\n"                                                                  \
    "    colormul = vec3(1.0);\n"
// Fragments whose ray meets no body are discarded and keep what is already drawn there. colorfunc
// needs the incoming direction and so runs before raydir is reflected; raypos must move first for
// the same reason. The body keeps 1 - fresnel of its own colour and the background behind the
// bounce gets the rest, from 0.1 head-on to 1 at a grazing angle. The depth written depends on hit
// distance alone: 0 gives 0, 0.9 gives 0.09, and it never reaches 0.1, so separate draws can be
// sorted against each other by depth test.
#define TRACE_END                                                                                  \
    "    if (!hit) discard;\n"                                                                     \
    "    colorfunc(hitnormal, raydir);\n"                                                          \
    "    raypos = raypos + raydir * nearest;\n"                                                    \
    "    raydir = reflect(raydir, hitnormal);\n"                                                   \
    "    finalcolor += colormul * background(raypos, raydir);\n"                                   \
    "    gl_FragColor = vec4(finalcolor, 1.0);\n"                                                  \
    "    gl_FragDepth = (1.0 - 0.1 / (nearest + 0.1)) * 0.1;\n"                                    \
    "}\n"

// The # operator turns K into text, so SPHERE_TEST(2) yields a test of ocount > 2 followed by a
// call with s2 and c2. K must be a plain digit that matches a declared uniform. ocount must be
// defined ahead of this text, and bodies fill the slots from 0 without gaps.
#define SPHERE_TEST(K) "    if (ocount > " #K ") sphere(raypos, raydir, s" #K ", c" #K ");\n"
// Each s holds a centre and radius, each c a colour. side is the distance of the ray from the
// centre; the early return for a miss also keeps the square root's argument positive. The entry
// point lies half a chord before the closest approach: with radius 1, side 0.6 and the centre 5
// along the ray, dist is 5 - 0.8 = 4.2. Spheres behind the start, or around it, give a dist that
// is not above 0 and are skipped. The calls share nearest, so the closest body wins in any order.
const char fraytracespheres[] =
    TRACE_DECL
    "uniform vec4 s0, s1, s2, s3, s4, s5;\n"
    "uniform vec4 c0, c1, c2, c3, c4, c5;\n"
    "void sphere(vec3 raypos, vec3 raydir, vec4 s, vec4 c)\n"
    "{\n"
    "    vec3 d = s.xyz - raypos;\n"
    "    float side = length(cross(d, raydir));\n"
    "    if (side >= s.w) return;\n"
    "    float dist = dot(d, raydir) - sqrt(s.w * s.w - side * side);\n"
    "    if (dist > 0.0 && dist < nearest) {\n"
    "        nearest = dist;\n"
    "        hit = true;\n"
    "        hitnormal = normalize(raypos + raydir * dist - s.xyz);\n"
    "        matcolor = c.rgb;\n"
    "    }\n"
    "}\n" TRACE_BEGIN SPHERE_TEST(0) SPHERE_TEST(1) SPHERE_TEST(2) SPHERE_TEST(3) SPHERE_TEST(4)
        SPHERE_TEST(5) TRACE_END;

// As SPHERE_TEST, with the additional axis uniform a of the same number.
#define CYLINDER_TEST(K)                                                                           \
    "    if (ocount > " #K ") cylinder(raypos, raydir, s" #K ", a" #K ", c" #K ");\n"
// Taking the axis part out of both the offset and the ray leaves a circle test in the plane across
// the axis. The result is divided by lm to turn it back into a distance along the ray: with the
// ray 30 degrees off the axis lm is 0.5, so 2 in the plane means 4 on the ray. a.xyz must have
// unit length, and a.w is half the cylinder's length. A ray parallel to the axis returns early,
// before the division by lm. The ends are open: only the first crossing of the side wall is
// tested, without caps.
const char fraytracecylinders[] =
    TRACE_DECL
    "uniform vec4 s0, s1, s2, s3;\n"
    "uniform vec4 a0, a1, a2, a3;\n"
    "uniform vec4 c0, c1, c2, c3;\n"
    "void cylinder(vec3 raypos, vec3 raydir, vec4 s, vec4 a, vec4 c)\n"
    "{\n"
    "    vec3 rel = s.xyz - raypos;\n"
    "    rel -= a.xyz * dot(rel, a.xyz);\n"
    "    vec3 m = raydir - a.xyz * dot(raydir, a.xyz);\n"
    "    float lm = length(m);\n"
    "    if (lm <= 0.0) return;\n"
    "    vec3 mn = m / lm;\n"
    "    float side = length(cross(rel, mn));\n"
    "    if (side >= s.w) return;\n"
    "    float dist = (dot(rel, mn) - sqrt(s.w * s.w - side * side)) / lm;\n"
    "    if (dist > 0.0 && dist < nearest && abs(dot(raypos - s.xyz + raydir * dist, a.xyz)) < a.w) {\n"
    "        nearest = dist;\n"
    "        hit = true;\n"
    "        hitnormal = normalize(-rel + m * dist);\n"
    "        matcolor = c.rgb;\n"
    "    }\n"
    "}\n" TRACE_BEGIN CYLINDER_TEST(0) CYLINDER_TEST(1) CYLINDER_TEST(2) CYLINDER_TEST(3) TRACE_END;

// Cuts the ray with six planes and keeps the last entry and the first exit; the box is hit if
// entry comes before exit. Face normals must point outwards, since the sign of den tells entering
// from leaving. For faces at x = 1 and x = -1 and a ray from x = 3 towards -x, entry is 2 and
// leave is 4. f.w is the plane's offset along the unit normal. Per box the uniforms are colour,
// bounding sphere, then six faces: sa, sb, sc to sh, and si, sj, sk to sp. The bounding sphere
// must enclose the box, or parts of it vanish.
const char fraytraceboxes[] =
    TRACE_DECL
    "uniform vec4 sa, sb, sc, sd, se, sf, sg, sh;\n"
    "uniform vec4 si, sj, sk, sl, sm, sn, so, sp;\n"
    "void face(vec3 raypos, vec3 raydir, vec4 f, inout float entry, inout float leave, inout vec3 en)\n"
    "{\n"
    "    vec3 u = normalize(f.xyz);\n"
    "    float den = dot(u, raydir);\n"
    "    float t = -(dot(u, raypos) - f.w) / den;\n"
    "    if (den > 0.0) leave = min(leave, t);\n"
    "    else if (t > entry) { entry = t; en = u; }\n"
    "}\n"
    "void box(vec3 raypos, vec3 raydir, vec4 col, vec4 bound, vec4 f0, vec4 f1, vec4 f2, vec4 f3,\n"
    "         vec4 f4, vec4 f5)\n"
    "{\n"
    "    if (length(cross(bound.xyz - raypos, raydir)) >= bound.w) return;\n"
    "    float entry = -1e35;\n"
    "    float leave = 1e35;\n"
    "    vec3 en = vec3(0.0, 0.0, 1.0);\n"
    "    face(raypos, raydir, f0, entry, leave, en);\n"
    "    face(raypos, raydir, f1, entry, leave, en);\n"
    "    face(raypos, raydir, f2, entry, leave, en);\n"
    "    face(raypos, raydir, f3, entry, leave, en);\n"
    "    face(raypos, raydir, f4, entry, leave, en);\n"
    "    face(raypos, raydir, f5, entry, leave, en);\n"
    "    if (leave > entry && entry > 0.0 && entry < nearest) {\n"
    "        nearest = entry;\n"
    "        hit = true;\n"
    "        hitnormal = en;\n"
    "        matcolor = col.rgb;\n"
    "    }\n"
    "}\n" TRACE_BEGIN
    "    if (ocount > 0) box(raypos, raydir, sa, sb, sc, sd, se, sf, sg, sh);\n"
    "    if (ocount > 1) box(raypos, raydir, si, sj, sk, sl, sm, sn, so, sp);\n" TRACE_END;

// Shows only sky and floor along the reflected ray, with no body, Fresnel share or discard, so it
// covers the whole surface at its normal depth. The text calls background and must follow
// fraytrace in the assembled shader.
const char frefbackground[] =
    "varying vec4 globalpos;\n"
    "varying vec3 cameragpos;\n"
    "varying vec3 normal;\n"
    "void main()\n"
    "{\n"
    "    vec3 dir = reflect(normalize(globalpos.xyz - cameragpos), normalize(normal));\n"
    "    gl_FragColor = vec4(background(globalpos.xyz, dir), 1.0);\n"
    "}\n";

// Looks along the view ray itself, starting at the camera, and so fills the screen with the sky
// and floor that the reflections show. Goes with vraytrace. The direction is normalised per
// fragment, because globalpos interpolates between the corners as a point on a plane and its
// distance from the camera varies. It also has to follow fraytrace for background.
const char ffullscreenraytrace[] =
    "varying vec4 globalpos;\n"
    "varying vec3 cameragpos;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(background(cameragpos, normalize(globalpos.xyz - cameragpos)), 1.0);\n"
    "}\n";

// The view ray of each screen corner, rebuilt in world space.
const char vraytrace[] = "varying vec4 globalpos;\n"
                         "varying vec3 cameragpos;\n"
                         "void main()\n"
                         "{\n"
                         "    gl_Position = gl_Vertex;\n"
                         "    vec4 eye = gl_ProjectionMatrixInverse * vec4(gl_Vertex.xy, 1.0, 1.0);\n"
                         "    eye /= eye.w;\n"
                         "    cameragpos = " V_CAMERA ";\n"
                         "    globalpos = vec4(eye.xyz * gl_NormalMatrix + cameragpos, 1.0);\n"
                         "}\n";

// Moves each environment vertex to its mirror image in a reflecting sphere:
// the reflection point is found by Newton steps along the segment from the
// camera to the vertex.
#define SPHERE_BOUNCE                                                                              \
    "vec3 sphereBounce(vec3 pa, vec3 pb, int steps, out float lv)\n"                               \
    "{\n"                                                                                          \
    "    float la = length(pa) - 0.71;\n"                                                          \
    "    float lb = length(pb) - 0.71;\n"                                                          \
    "    lv = la / (la + lb);\n"                                                                   \
    "    for (int i = 0; i < steps; i++) {\n"                                                      \
    "        vec3 q = (pb - pa) * lv + pa;\n"                                                      \
    "        float rr = 1.0 / length(q);\n"                                                        \
    "        vec3 res = q * rr;\n"                                                                 \
    "        float e = length(res - pb);\n"                                                        \
    "        float f = length(res - pa);\n"                                                        \
    "        float F = f / (e + f) - lv;\n"                                                        \
    "        float a = rr * dot(pb - pa, normalize(res - pa));\n"                                  \
    "        float g = rr * dot(pb - pa, normalize(res - pb));\n"                                  \
    "        float der = -(a * (e + f) - f * (a + g)) / ((e + f) * (e + f)) + 1.0;\n"              \
    "        lv += F / der;\n"                                                                     \
    "    }\n"                                                                                      \
    "    return normalize((pb - pa) * lv + pa);\n"                                                 \
    "}\n"                                                                                          \
    "float depthweight(vec3 pa, vec3 pb)\n"                                                        \
    "{\n"                                                                                          \
    "    float lpb = length(pb);\n"                                                                \
    "    vec3 ab = pb - pa;\n"                                                                     \
    "    if (lpb < 2.0) return 0.0;\n"                                                             \
    "    if (length(cross(ab, pa)) / length(ab) < 1.0 && length(ab) > length(pa)) return 0.0;\n"   \
    "    return 1.0 - 1.0 / (1.0 + lpb);\n"                                                        \
    "}\n"
// Declarations common to vreflection and vcapsulereflection. reflectorsphere holds the centre in
// xyz and the radius in w. SPHERE_BOUNCE comes between this and REFLECT_BEGIN, because GLSL
// functions cannot be defined inside main.
#define REFLECT_DECL                                                                               \
    "uniform vec4 reflectorsphere;\n"                                                              \
    "uniform vec4 globalcolor;\n"                                                                  \
    "varying vec3 raydir;\n"                                                                       \
    "varying vec3 normal;\n"                                                                       \
    "varying vec4 color;\n"
// Takes the reflection point back from unit-sphere scale and slides it along the line from the
// camera by zval. The screen position thus stays that of the reflection, while depth follows the
// vertex's distance from the reflector: 3 radii away gives 0.75 and 9 radii gives 0.9, so nearer
// things cover farther ones in the mirror image. A zval of 0 puts the vertex at the camera.
// Expects cam, v, c, rad, res and zval in scope, and closes main.
#define REFLECT_OUT                                                                                \
    "    vec3 pt = cam + (res * rad + c - cam) * zval;\n"                                          \
    "    gl_Position = gl_ModelViewProjectionMatrix * vec4(pt, 1.0);\n"                            \
    "    raydir = v - pt;\n"                                                                       \
    "    normal = normalize(gl_Normal);\n"                                                         \
    "    color = gl_Color * globalcolor;\n"                                                        \
    "}\n"
// Opens main and moves camera and vertex into a frame where the reflector is a unit sphere at the
// origin, as sphereBounce and depthweight expect. For a centre of (0, 0, 1) and radius 0.5, a
// vertex at (0, 0, 3) becomes (0, 0, 4). The radius must not be 0. lv is declared here because
// sphereBounce returns it through an out parameter.
#define REFLECT_BEGIN                                                                              \
    "void main()\n"                                                                                \
    "{\n"                                                                                          \
    "    vec3 cam = " V_CAMERA ";\n"                                                               \
    "    vec3 v = gl_Vertex.xyz;\n"                                                                \
    "    vec3 c = reflectorsphere.xyz;\n"                                                          \
    "    float rad = reflectorsphere.w;\n"                                                         \
    "    vec3 pa = (cam - c) / rad;\n"                                                             \
    "    vec3 pb = (v - c) / rad;\n"                                                               \
    "    float lv;\n"

// At the true reflection point the sphere's normal halves the angle between camera and vertex, so
// its line cuts the segment between them in the ratio of their distances. sphereBounce solves for
// that fraction lv, from 0 at the camera to 1 at the vertex. For distances of 4 and 2 radii it
// starts at 3.29 / 4.58 = 0.72 and then takes four Newton steps, with no test for convergence.
// depthweight returns 0 for vertices within 2 radii of the centre or hidden behind the sphere.
const char vreflection[] = REFLECT_DECL SPHERE_BOUNCE REFLECT_BEGIN
    "    vec3 res = sphereBounce(pa, pb, 4, lv);\n"
    "    float zval = depthweight(pa, pb);\n" REFLECT_OUT;

// The capsule: the reflection point on the cylinder from the points with
// their axis parts removed, the height put back along the axis; beyond the
// half-length the end cap reflects as a sphere.
const char vcapsulereflection[] = REFLECT_DECL "uniform vec4 capsule;\n" SPHERE_BOUNCE REFLECT_BEGIN
    "    vec3 ax = capsule.xyz;\n"
    "    float hl = capsule.w;\n"
    "    float pas = dot(pa, ax);\n"
    "    float pbs = dot(pb, ax);\n"
    "    vec3 pa0 = pa - ax * pas;\n"
    "    vec3 pb0 = pb - ax * pbs;\n"
    "    vec3 res = sphereBounce(pa0, pb0, 2, lv);\n"
    "    float h = (pbs - pas) * lv + pas;\n"
    "    if (length(pb0) < 2.5) h = sign(pbs) * 2.0 * hl;\n"
    "    float zval;\n"
    "    if (abs(h) > hl) {\n"
    "        vec3 shift = sign(h) * ax * hl;\n"
    "        res = sphereBounce(pa - shift, pb - shift, 2, lv) + shift;\n"
    "        zval = depthweight(pa - shift, pb - shift);\n"
    "    } else {\n"
    "        res += ax * h;\n"
    "        zval = depthweight(pa0, pb0);\n"
    "    }\n" REFLECT_OUT;

// Shades by the vertical part of the normal: 0.9 facing up, 0.7 sideways and 0.5 facing down, the
// same rule colorfunc applies to traced bodies, so both kinds of reflection match. The normal is
// normalised again because interpolation shortens it. raydir is not needed for this, and alpha is
// always 1.
const char freflection[] = "varying vec3 raydir;\n"
                           "varying vec3 normal;\n"
                           "varying vec4 color;\n"
                           "void main()\n"
                           "{\n"
                           "    gl_FragColor = vec4(color.rgb * (normalize(normal).z * 0.2 + 0.7), 1.0);\n"
                           "}\n";
