/*
 * Sends the report from the dialog's data strings; the fourth goes out as null when has_data says
 * it is missing.
 */
#include "gui/uploadreport.h"

#include "downloader.h"
#include "kv_displays_gui.h"
#include "lua_network.h"

UploadReport::UploadReport(gcn::Container *top) : UploadDialog(top, disp_uploadreport_close) {}

bool UploadReport::post()
{
    post_player_report(curl, data[0].c_str(), data[1].c_str(), data[2].c_str(),
                       has_data[3] ? data[3].c_str() : nullptr, "report_replay_chose");
    return true;
}

