// The two upload dialogs' shared part: an explanation, Cancel and OK, the
// texts to send (copied in) and the gateway's answer. OK posts through the
// download thread's web client; the answer comes back through the
// download queue's completion step.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>

#include "gui/kvwindow.h"

class KVTextBox;
class TrueTypeFont;

class UploadDialog : public KVDialog
{
  public:
    UploadDialog(gcn::Container *top, CloseDisplay close_display);
    ~UploadDialog() override;

    void open() override;
    void close() override;
    void localizeText() override;
    void setText(const char *text);
    void setData(const char *a, const char *b, const char *c, const char *d);
    int GetUploadState();
    int GetErrorCode();
    // 0 and 1 are the gateway's answers; anything else is "nothing".
    void SetUploadState(int state, int code);
    // Posts the form (the download lock held, the client idle) and closes.
    void commit() override;

    // For tests.
    gcn::Button *getOkButton() { return ok_button; }
    gcn::Button *getCancelButton() { return cancel_button; }
    gcn::Window *getPanel() { return panel; }

  protected:
    // Builds and starts the post on the idle client; false when refused.
    virtual bool post() = 0;
    virtual const char *noClientMessage() const = 0;

    std::string data[4];
    bool has_data[4];

  private:
    KVTextBox *text_box;
    gcn::Button *cancel_button;
    gcn::Button *ok_button;
    gcn::Window *panel;
    TrueTypeFont *small_font;
    TrueTypeFont *medium_font;
    int upload_state;
    int error_code;
};
