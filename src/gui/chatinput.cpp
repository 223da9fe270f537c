#include "gui/chatinput.h"

ChatInput::ChatInput(gcn::Container *top)
{
    (void)top;
}

ChatInput::~ChatInput() {}

void ChatInput::open() {}

void ChatInput::close() {}

bool ChatInput::isVisible()
{
    return false;
}

void ChatInput::localizeText() {}

bool ChatInput::isModal()
{
    return false;
}

void ChatInput::unFocus() {}

void ChatInput::focus() {}

void ChatInput::setTabCaption(int tab, const char *text)
{
    (void)tab;
    (void)text;
}

void ChatInput::commit() {}

void ChatInput::setText(const char *text)
{
    (void)text;
}

int ChatInput::addTab(const char *caption)
{
    (void)caption;
    return 0;
}

int ChatInput::addMainTab(const char *caption)
{
    (void)caption;
    return 0;
}

void ChatInput::closeTab(int tab)
{
    (void)tab;
}

void ChatInput::alertTab(int tab)
{
    (void)tab;
}

void ChatInput::selected(int tab)
{
    (void)tab;
}

int ChatInput::getNumTabs()
{
    return 0;
}
