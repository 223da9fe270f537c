#include "sdl.h"

#include "kv_chat.h"
#include "lua_wrapper.h"
#include "string_util.h"

// The start-up that fills these arrives with the program's shell: until
// then no account is in use, no hair and no game-server connection exist.
Hair *hairs = nullptr;
Network *network = nullptr;
int rflag = 0;

static char master_nick[32];
static int button_replay_timeout = 0;

const char *get_master_nick()
{
    return master_nick;
}

void set_username(const char *name)
{
    if (name)
        n_strncpyz(master_nick, name, sizeof master_nick);
}

void set_button_replay_timeout(int ms)
{
    button_replay_timeout = ms;
}

int get_button_replay_timeout()
{
    return button_replay_timeout;
}

// A host with no scripts, so that callers need not test for none.
DIRodAvoruvo *get_lua_wrapper()
{
    static DIRodAvoruvo host;
    return &host;
}

// The window arrives with the program's shell; until then there is none to
// minimise.
bool IsGameMinimized()
{
    return false;
}

void set_feedback(const char *text)
{
    push_chat_message(text, 4);
}
