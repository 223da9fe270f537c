#include "downloader.h"

#include <SDL.h>

void (*downloader_complete_callback)(int, int, int, int) = nullptr;

// The queue takes requests and never completes one: no web service exists
// yet. The thread's step only waits, as it does on an empty queue.
void downloader_init()
{
    downloader_complete_callback = nullptr;
}
void downloader_delete() {}
void downloader_update()
{
    SDL_Delay(200);
}
void downloader_complete_callback_async() {}
void downloader_fetch_me(const char *name)
{
    (void)name;
}
void downloader_fetch_user_quest(const char *name)
{
    (void)name;
}
void downloader_fetch_rorazuzu() {}
