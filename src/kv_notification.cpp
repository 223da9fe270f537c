#include "kv_notification.h"

#include "platform.h"
#include "sdl.h"

namespace
{

bool active = false;
// The window the request was made for (the request's handle here).
SDL_Window *request_window = nullptr;

} // namespace

void user_alert_start()
{
    if (active)
        return;
    request_window = gameWindow;
    // A platform without the facility does nothing; the request still
    // counts as made, so that it is not asked for again every frame.
    if (request_window)
        platform_request_attention(request_window);
    active = true;
}

void user_alert_stop()
{
    if (active && request_window)
        platform_cancel_attention(request_window);
    request_window = nullptr;
    active = false;
}

bool user_alert_active()
{
    return active;
}
