#include "world_shader.h"

#include "string_util.h"

static char custom_background_filename[256];
static char background_filename[256];
static int background_reload = 0;

const char *get_world_shader_filename()
{
    return custom_background_filename[0] ? custom_background_filename : background_filename;
}

const char *get_custom_world_shader_filename()
{
    return custom_background_filename;
}

void set_custom_world_shader_filename(const char *name)
{
    n_strncpyz(custom_background_filename, name ? name : "", sizeof custom_background_filename);
    if (custom_background_filename[0])
        background_reload = 1;
}

// World-shader settings cannot be applied yet: the pending reload stays
// for the new game that can.
void background_new_game() {}

// World-shader files cannot be read yet: nothing is applied.
int load_world_shader_newgame(const char *path)
{
    (void)path;
    return 1;
}
