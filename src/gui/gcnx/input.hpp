// The widget library's input interface with the typed-text queue.
#pragma once

#include <guichan/input.hpp>

#include "gui/gcnx/textinput.hpp"

namespace gcn
{
class TypedInput : public Input
{
  public:
    ~TypedInput() override {}
    virtual bool isTextQueueEmpty() = 0;
    virtual TextInput dequeueTextInput() = 0;
};
} // namespace gcn
