#include "chat_cache_fbo.h"

// The framebuffer cache comes with the chat; until then nothing is created.
void cc_fbo_init() {}

void cc_fbo_delete() {}
