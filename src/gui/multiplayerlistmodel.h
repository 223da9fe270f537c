// The rows of the room list: copies of the browser's visible rooms, narrowed
// by the search text, and the player names of the selected room.
#pragma once

#include <string>

#include <guichan/font.hpp>
#include <guichan/listmodel.hpp>

#include "kv_browser.h"
#include "noncopyable.h"

class KVMultiListBox;

class MultiplayerListModel : public gcn::ListModel, private NonCopyable
{
  public:
    MultiplayerListModel();
    ~MultiplayerListModel() override;

    // New copies of the visible rooms, then the search.
    void refreshServerData();
    // The rows again from the browser's view with the text as search.
    void setSearchText(const std::string &text);
    bool searchServer(int index, const char *text) const;
    void clearCopies();

    int getNumberOfElements() override { return num_rows; }
    std::string getElementAt(int) override { return ""; }

    // The copy of record index, or null.
    const server_data_t *copy(int index) const;
    // The record index of row i, or -1.
    int row(int i) const { return i >= 0 && i < num_rows ? rows[i] : -1; }
    const std::string &getSearchText() const { return search; }

  private:
    server_data_t *copies[BROWSER_SLOTS];
    int rows[BROWSER_SLOTS];
    int num_rows;
    std::string search;

    void rows_from_view();
    void apply_search();
};

// The names of the room selected in the room list.
class ServerListModel : public gcn::ListModel
{
  public:
    ServerListModel(KVMultiListBox *list, MultiplayerListModel *model);
    int getNumberOfElements() override;
    std::string getElementAt(int i) override;
    // Names wider than width pixels of font end in "..." (none are cut
    // without a font).
    void setFit(const gcn::Font *font, int width)
    {
        fit_font = font;
        fit_width = width;
    }

  private:
    const server_data_t *selected() const;
    KVMultiListBox *list;
    MultiplayerListModel *model;
    const gcn::Font *fit_font = nullptr;
    int fit_width = 0;
};
