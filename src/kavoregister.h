// Account registration.
#pragma once

// The text shown after a failed registration (at most 255 bytes); 1.
int register_set_error(const char *text);
