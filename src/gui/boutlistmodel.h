// The rows of the room's player list: the bouts (the queue) first, then
// the spectators.
#pragma once

#include <string>

#include <guichan/listmodel.hpp>

class BoutListModel : public gcn::ListModel
{
  public:
    int getNumberOfElements() override;
    std::string getElementAt(int i) override;
};
