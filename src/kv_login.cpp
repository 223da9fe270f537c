#include "kv_login.h"

// No login store and no gateway exist yet: nothing is stored, and a check
// cannot reach the gateway.
int get_login_info_s(char *name, char *password)
{
    (void)name;
    (void)password;
    return 1;
}

int http_login(const char *name, const char *password, int timeout)
{
    (void)name;
    (void)password;
    (void)timeout;
    return 2;
}

const char *login_get_error()
{
    return "";
}

bool have_login_pass()
{
    char name[32], password[32];
    return get_login_info_s(name, password) == 0;
}
