// The server browser (display 1): the directory's rooms in seven sortable
// columns with a search field and four filters, the selected room's details
// and players, and Connect, Back, New Room and Refresh.
#pragma once

#include <string>

#include <guichan/widgets/label.hpp>
#include <guichan/widgets/listbox.hpp>

#include "gui/kvwindow.h"
#include "gui/gcnx/textinput.hpp"

class KVButton;
class KVButtonImage;
class KVButtonImageToggle;
class KVMultiListBox;
class KVScrollAreaImage;
class KVTextBoxImage;
class KVTextfieldImage;
class KVUiImage;
class MultiplayerListModel;
class ServerListModel;
class TrueTypeFont;
struct server_data_t;

// The columns for a window width in layout units: the sizes and left edges
// written into the shared column table, and the shift a of everything right
// of the list.
struct MultiplayerColumns {
    int size[7];
    int pos[7];
    int shift;
};
MultiplayerColumns multiplayer_columns(int width);

// The details panel's text for a room; players says whether the player list
// has names.
std::string multiplayer_details(const server_data_t *room, bool players);
// text broken into lines no wider than width pixels of font.
std::string wrap_to_width(const gcn::Font *font, const std::string &text, int width);

class Multiplayer : public KVWindow, public gcn::TextListener
{
  public:
    explicit Multiplayer(gcn::Container *top);
    ~Multiplayer() override;

    void open() override;
    void close() override;
    void localizeText() override;
    void update();
    void commit();
    void refresh();
    void joinServer();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;

    // For tests.
    KVMultiListBox *getRoomList() { return room_list; }
    MultiplayerListModel *getListModel() { return list_model; }
    gcn::ListBox *getPlayerList() { return player_list; }
    KVTextfieldImage *getSearchField() { return search_field; }
    KVTextBoxImage *getDetails() { return details; }
    gcn::Label *getStatusLabel() { return status_label; }
    gcn::Label *getTitle() { return title_label; }
    KVButtonImage *getHeader(int i) { return headers[i]; }
    KVButton *getButton(int i) { return buttons[i]; }
    gcn::Container *getContent() { return content; }
    KVUiImage *getLogo() { return images[1]; }
    KVButtonImageToggle *getToggle(int i);
    KVButtonImage *getSettingsButton() { return settings_button; }

  private:
    void layout();
    // Cuts the room details' text to the rows that fit above the players.
    // first_desc and desc_rows: where the description's rows stand.
    void fitDetails(bool players, int first_desc, int desc_rows);
    void set_button_caption(KVButton *b, const std::string &text);

    KVMultiListBox *room_list;
    gcn::Container *content;
    MultiplayerListModel *list_model;
    ServerListModel *player_model;
    gcn::ListBox *player_list;
    KVScrollAreaImage *areas[2];
    KVUiImage *images[2];
    KVButtonImage *headers[8];
    KVButton *buttons[3];
    TrueTypeFont *font;
    TrueTypeFont *header_font;
    TrueTypeFont *connect_font;
    // The room details' font: the small one, so that a room's lines and
    // its players fit the details' place.
    TrueTypeFont *detail_font;
    gcn::Label *title_label;
    gcn::Label *status_label;
    KVTextBoxImage *details;
    KVButtonImageToggle *belt_toggle, *rank_toggle, *tourney_toggle, *duel_toggle;
    KVButtonImage *detail_header;
    KVButtonImage *settings_button;
    KVTextfieldImage *search_field;
    std::string search_text;
    int refresh_time;
    bool refresh_ok;
};
