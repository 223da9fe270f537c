// The ignore list.
#pragma once

void ignore_import();
void ignore_export();

// Names are matched without clan tag, in lower case.
void ignore_add(const char *name);
void ignore_remove(const char *name);
bool ignore_ismember(const char *name);
// True when the chat text comes from an ignored player.
bool ignore_message(const char *text);
