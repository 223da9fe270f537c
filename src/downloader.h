// The download queue, run by the download thread.
#pragma once

// The game's handler of finished downloads: (reload, notification,
// flames, shop); null = none.
extern void (*downloader_complete_callback)(int reload, int notification, int flames, int shop);

void downloader_init();
void downloader_delete();
// One step of the queue; sleeps 200 ms when it is empty.
void downloader_update();
// Main thread: hands a signalled completion to the installed handler.
void downloader_complete_callback_async();
void downloader_fetch_me(const char *name);
void downloader_fetch_user_quest(const char *name);
void downloader_fetch_rorazuzu();
