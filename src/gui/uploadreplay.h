// The replay upload dialog: a replay with its name, description and tags,
// as a normal replay or as an event entry.
#pragma once

#include "gui/uploaddialog.h"

class UploadReplay : public UploadDialog
{
  public:
    explicit UploadReplay(gcn::Container *top);
    void openEvent(bool event);

  protected:
    bool post() override;
    const char *noClientMessage() const override { return "dialog box error\n"; }

  private:
    bool event_mode = false;
};
