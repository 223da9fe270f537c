/*
 * Builds and frees one off-screen render target: a colour texture and a depth renderbuffer joined
 * in a framebuffer, their names held in three globals where 0 means none. cc_fbo_init needs a
 * current GL context and frees the previous target before making another.
 */
#include "chat_cache_fbo.h"

#include <GL/glew.h>

#include <cstdio>
#include <vector>

#include "options.h"

unsigned int fullscreen_texture = 0;
unsigned int rboId = 0;
unsigned int fboId = 0;

static const int FBO_SIZE = 1024;

void cc_fbo_init()
{
    // Without framebuffer objects (an old driver) there is no target.
    if (!glGenFramebuffers || !glGenRenderbuffers) {
        puts("error");
        options[OPT_CHATCACHE].value = 0;
        return;
    }
    cc_fbo_delete();
    // Zeroed pixels give the texture defined contents; without them GL leaves it undefined until
    // something is drawn into it.
    std::vector<unsigned char> pixels((size_t)FBO_SIZE * FBO_SIZE * 4, 0);

    glGenTextures(1, &fullscreen_texture);
    glBindTexture(GL_TEXTURE_2D, fullscreen_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, FBO_SIZE, FBO_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenRenderbuffers(1, &rboId);
    glBindRenderbuffer(GL_RENDERBUFFER, rboId);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, FBO_SIZE, FBO_SIZE);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &fboId);
    glBindFramebuffer(GL_FRAMEBUFFER, fboId);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fullscreen_texture,
                           0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rboId);
    // An incomplete target keeps its three objects; only the option changes, and cc_fbo_delete
    // still frees them.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        puts("error");
        options[OPT_CHATCACHE].value = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void cc_fbo_delete()
{
    // GLEW leaves an entry point null when the driver lacks it, hence the test before the call.
    if (rboId && glDeleteRenderbuffers)
        glDeleteRenderbuffers(1, &rboId);
    if (fboId && glDeleteFramebuffers)
        glDeleteFramebuffers(1, &fboId);
    if (fullscreen_texture)
        glDeleteTextures(1, &fullscreen_texture);
    rboId = fboId = fullscreen_texture = 0;
}
