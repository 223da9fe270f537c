// The GLSL texts of the built-in programs (GLSL 1.10, no version line):
// vertex sources, the two item-effects headers, the ray-trace library and
// the fragment bodies, under the names the program table uses.
#pragma once

// Lit objects.
extern const char vdiff[], vdifftex[], vdifftex_tcgen[], vdifftex_bump[], vdifftex_tcgen_bump[],
    vghost[];
extern const char feffects[], feffectsnone[];
extern const char fdiff[], fdifftex[], fdifftex_bump[], fdiff_ao4[], fdiff_ao6[], fdiff_ao12[],
    fdifftex_ao4[], fdifftex_ao6[], fdifftex_ao12[], fdifftex_ao4_bump[], fdifftex_ao6_bump[],
    fdifftex_ao12_bump[], fdiff_ao12_reflective[], fdifftex_ao12_reflective[],
    fdifftexbump_ao12_reflective[], fghost[], fsimp[], fsimptex[], fsimpd[], fsimpdtex[],
    ftropsimptex[];

// Floor, shadows, blood, screen passes and reflections.
extern const char vground[], fground[], fground_ao4[], fground_ao6[], fground_ao12[], vcopy[],
    fcopy[], vshadowb[], fcopyb[], vshadow[], fshadow[], vstain[], fstain[], vcopycolor[],
    fstaincopy[], vblood[], fblood[], fblood_1[], vnoop[], vtexture[], fdepthfilter[],
    fgaussian[], fblur[], fanaglyph[], fcombine[], fsmooth[], ffinal[], ftexture[],
    ftexturecolor[], fcolor[], ftexturevertcolor[], fvertcolor[], fraytrace[],
    fraytracespheres[], fraytracecylinders[], fraytraceboxes[], frefbackground[],
    ffullscreenraytrace[], vraytrace[], vreflection[], vcapsulereflection[], freflection[];
