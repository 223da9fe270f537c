// The room browser.
#pragma once

class Browser
{
  public:
    Browser();
    ~Browser();
    // Fetches the room list from the server directory again.
    void refreshMaster();
};

// Hands the browser to the server-list handlers.
void set_browser(Browser *browser);
