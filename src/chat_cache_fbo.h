// The chat framebuffer cache.
#pragma once

void cc_fbo_init();
void cc_fbo_delete();
