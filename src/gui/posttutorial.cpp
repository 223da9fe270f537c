#include "gui/posttutorial.h"

PostTutorial::PostTutorial(gcn::Container *top)
{
    (void)top;
}

PostTutorial::~PostTutorial() {}

void PostTutorial::open() {}

void PostTutorial::close() {}

bool PostTutorial::isVisible()
{
    return false;
}

void PostTutorial::localizeText() {}
