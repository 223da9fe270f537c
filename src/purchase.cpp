/*
 * Follows a store transaction and reports its steps to the game. purchase_init creates the web
 * client and hooks purchase_complete to it; purchase_update drives it while a request runs; the
 * completion then classifies the reply and calls the game's handler. purchase_done is set by a
 * finalised reply and stays set until the next purchase_init.
 */
#include "purchase.h"

#include <cstdio>
#include <cstring>

#include "OVCurl.h"
#include "string_util.h"

void (*purchase_complete_callback)(int, const char *, int) = nullptr;
OVCurl *purchase_curl = nullptr;
int purchase_done = 0;

void purchase_init()
{
    delete purchase_curl;
    purchase_curl = new OVCurl();
    purchase_curl->complete_callback = purchase_complete;
    purchase_done = 0;
}

void purchase_delete()
{
    delete purchase_curl;
    purchase_curl = nullptr;
    purchase_complete_callback = nullptr;
}

void purchase_update()
{
    if (purchase_curl && purchase_curl->IsRunning())
        purchase_curl->Update();
}

int purchase_is_done()
{
    return purchase_done;
}

int purchase_classify(const char *reply, int *value, char *text, int size)
{
    char word[64] = "";
    char rest[1024] = "";
    *value = 0;
    // Widths bounded by the buffers: the reply is up to 16 KiB of web text.
    sscanf(reply, "%63s %i %1023[^\n]", word, value, rest);
    n_strncpyz(text, rest, size);
    if (!strcmp(word, "error"))
        return 1;
    if (!strcmp(word, "success")) {
        // "success 5 finalized" gives 3 with value 5. The words are searched in the whole reply,
        // finalized first; a success with neither gives 0.
        if (strstr(reply, "finalized"))
            return 3;
        if (strstr(reply, "initiated"))
            return 2;
    }
    return 0;
}

void purchase_complete()
{
    // With no handler the reply is dropped unclassified, so purchase_done stays as it is.
    if (!purchase_complete_callback)
        return;
    int value = 0;
    char text[1024];
    int type = purchase_classify(purchase_curl->GetReceivedData(), &value, text, sizeof text);
    if (type == 3)
        purchase_done = 1;
    purchase_complete_callback(type, text, value);
}
