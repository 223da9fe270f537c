#include "gui/uploadreport.h"

UploadReport::UploadReport(gcn::Container *top)
{
    (void)top;
}

UploadReport::~UploadReport() {}

void UploadReport::open() {}

void UploadReport::close() {}

bool UploadReport::isVisible()
{
    return false;
}

void UploadReport::localizeText() {}

void UploadReport::setText(const char *text)
{
    (void)text;
}

void UploadReport::setData(const char *a, const char *b, const char *c, const char *d)
{
    (void)a;
    (void)b;
    (void)c;
    (void)d;
}

int UploadReport::GetUploadState()
{
    return 0;
}

int UploadReport::GetErrorCode()
{
    return 0;
}

void UploadReport::SetUploadState(int state, int code)
{
    (void)state;
    (void)code;
}
