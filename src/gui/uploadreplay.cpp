#include "gui/uploadreplay.h"

UploadReplay::UploadReplay(gcn::Container *top)
{
    (void)top;
}

UploadReplay::~UploadReplay() {}

void UploadReplay::open() {}

void UploadReplay::close() {}

bool UploadReplay::isVisible()
{
    return false;
}

void UploadReplay::localizeText() {}

void UploadReplay::setText(const char *text)
{
    (void)text;
}

void UploadReplay::setData(const char *a, const char *b, const char *c, const char *d)
{
    (void)a;
    (void)b;
    (void)c;
    (void)d;
}

void UploadReplay::openEvent(bool event)
{
    (void)event;
}

int UploadReplay::GetUploadState()
{
    return 0;
}

int UploadReplay::GetErrorCode()
{
    return 0;
}

void UploadReplay::SetUploadState(int state, int code)
{
    (void)state;
    (void)code;
}
