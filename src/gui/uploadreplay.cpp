/*
 * Opens the shared upload dialog for a replay, as an event upload or an ordinary one, and posts
 * its texts when OK is pressed.
 */
#include "gui/uploadreplay.h"

#include "downloader.h"
#include "kv_displays_gui.h"
#include "lua_network.h"

UploadReplay::UploadReplay(gcn::Container *top) : UploadDialog(top, disp_uploadreplay_close) {}

void UploadReplay::openEvent(bool event)
{
    // The mode of a dialog already on screen must not change under the player.
    if (isVisible())
        return;
    event_mode = event;
    open();
}

bool UploadReplay::post()
{
    // The fourth text is optional and goes as null when it was not given.
    return post_replay_upload(curl, event_mode ? 1 : 0, data[0].c_str(), data[1].c_str(),
                              data[2].c_str(), has_data[3] ? data[3].c_str() : nullptr, "steamid");
}

