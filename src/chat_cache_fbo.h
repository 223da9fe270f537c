// The render-to-texture target made with the renderer: a 1024 x 1024
// colour texture with a depth renderbuffer in one framebuffer.
#pragma once

extern unsigned int fullscreen_texture;
extern unsigned int rboId;
extern unsigned int fboId;

// Creates the target; an incomplete framebuffer prints "error" and turns
// the option "chatcache" off.
void cc_fbo_init();
void cc_fbo_delete();
