// The names of the room commands and the client's slash commands, merged
// and sorted without regard to case, filtered by a typed beginning.
#pragma once

#include <string>

#include <guichan/listmodel.hpp>

#define COMMAND_LIST_ROWS 512

class CommandListModel : public gcn::ListModel
{
  public:
    CommandListModel();
    ~CommandListModel() override;

    int getNumberOfElements() override;
    std::string getElementAt(int i) override;

    // Keeps the names that begin with text (any case); empty for all.
    void searchCommand(const char *text);

  private:
    void build(const char *text);

    int server_rows;
    int client_rows;
    char rows[COMMAND_LIST_ROWS][64];
    char search[64];
};
