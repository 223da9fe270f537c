// The player report dialog: the reported user, a reason, a message, the
// chat text and up to two replays.
#pragma once

#include "gui/uploaddialog.h"

class UploadReport : public UploadDialog
{
  public:
    explicit UploadReport(gcn::Container *top);

  protected:
    bool post() override;
    const char *noClientMessage() const override { return "report box error\n"; }
};
