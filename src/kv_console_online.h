// The console's online commands: rooms and servers, matchmaking, chat
// tabs, the input history, the account login, buddies and the ignore list,
// and the room operations of the player pop-up menu.
#pragma once

void api_list(const char *arg);
void api_refresh(const char *arg);
void api_search(const char *arg);
void api_matchmake(const char *arg);
void api_lobby(const char *arg);
void api_gameserver(const char *arg);
void api_history(const char *arg);
void api_addtab(const char *arg);
void api_closetab(const char *arg);
void api_login(const char *arg);
void api_download(const char *arg);
void api_add_buddy(const char *arg);
void api_remove_buddy(const char *arg);
void api_list_buddy(const char *arg);
void api_ignore(const char *arg);
void api_shout(const char *arg);
void api_dir_list(const char *arg);
void api_load_player(const char *arg);
void api_load_gui(const char *arg);
void api_cache_flames(const char *arg);
void api_refresh_shop(const char *arg);
void api_inventory(const char *arg);
void api_buy_item(const char *arg);
void api_multi_buy_item(const char *arg);
// Per frame: the login check that waits to be tried again.
void console_online_poll();
