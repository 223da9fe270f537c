// A widget that remembers whether the pointer is over it, for drawing a
// hover colour.
#pragma once

#include <guichan/mouseevent.hpp>

namespace gcn
{
template <class W> class Hoverable : public W
{
  public:
    using W::W;

    void mouseEntered(MouseEvent &event) override
    {
        W::mouseEntered(event);
        hovering = true;
    }
    void mouseExited(MouseEvent &event) override
    {
        W::mouseExited(event);
        hovering = false;
    }

  protected:
    bool hovering = false;
};
} // namespace gcn
