// The player report dialog.
// Not built yet: it never shows, and its calls change nothing.
#pragma once

namespace gcn
{
class Container;
}

class UploadReport
{
  public:
    explicit UploadReport(gcn::Container *top);
    ~UploadReport();
    UploadReport(const UploadReport &) = delete;
    UploadReport &operator=(const UploadReport &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void setText(const char *text);
    void setData(const char *a, const char *b, const char *c, const char *d);
    int GetUploadState();
    int GetErrorCode();
    void SetUploadState(int state, int code);
};
