#include "kv_browser.h"

// No server directory is reached yet: the room list stays empty.
Browser::Browser() {}
Browser::~Browser() {}
void Browser::refreshMaster() {}
void set_browser(Browser *browser)
{
    (void)browser;
}
