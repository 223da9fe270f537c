// Purchase requests to the shop.
#pragma once

// The game's purchase handler: (type, text, value); null = none.
extern void (*purchase_complete_callback)(int type, const char *text, int value);

void purchase_init();
void purchase_delete();
void purchase_update();
