// The replay upload dialog.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class UploadReplay
{
  public:
    explicit UploadReplay(gcn::Container *top);
    ~UploadReplay();
    UploadReplay(const UploadReplay &) = delete;
    UploadReplay &operator=(const UploadReplay &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setText(const char *text);
    void setData(const char *a, const char *b, const char *c, const char *d);
    void openEvent(bool event);
    int GetUploadState();
    int GetErrorCode();
    void SetUploadState(int state, int code);
};
