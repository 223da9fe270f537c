// The ignore list.
#pragma once

void ignore_import();
void ignore_export();
// True when the chat text comes from an ignored player.
bool ignore_message(const char *text);
