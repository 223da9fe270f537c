// The purchase client: a client of its own whose replies describe the steps
// of a store transaction; polled every frame, each reply classified and
// handed to the game's purchase handler.
#pragma once

class OVCurl;

// The game's purchase handler: (type, text, value); null = none.
// Types: 1 error, 2 initiated, 3 finalised, 0 anything else.
extern void (*purchase_complete_callback)(int type, const char *text, int value);
extern OVCurl *purchase_curl;
extern int purchase_done;

void purchase_init();
void purchase_delete();
void purchase_update();
int purchase_is_done();
// The completion handler of purchase_curl.
void purchase_complete();
// Classifies one reply ("word value text"): the type, and value and text
// (text: size bytes) as read.
int purchase_classify(const char *reply, int *value, char *text, int size);
