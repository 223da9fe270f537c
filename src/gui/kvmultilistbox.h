// The room list: seven columns drawn from the list model's copies, rooms
// whose belt range shuts the user out in a dimmer font.
#pragma once

#include <string>

#include "gui/kvclicklistbox.h"
#include "noncopyable.h"

class MultiplayerListModel;
class TrueTypeFont;
struct server_data_t;

// Column layout shared with the Multiplayer window: "#", Room, Desc, Mod,
// Min Belt, Max Belt, Players. A size of 0 hides Room, Desc or Mod.
extern int mp_button_pos[7];
extern int mp_button_size[7];
extern const int mp_button_width[7];

// Whether a user at belt level has the room's belt range against them.
bool room_restricts_belt(const server_data_t *room, int level);
// The texts of the two belt columns.
std::string room_min_belt_text(const server_data_t *room);
std::string room_max_belt_text(const server_data_t *room);

class KVMultiListBox : public KVClickListBox, private NonCopyable
{
  public:
    KVMultiListBox();
    ~KVMultiListBox() override;

    void draw(gcn::Graphics *graphics) override;
    unsigned int getRowHeight() const override;

    void setModel(MultiplayerListModel *m) { model = m; }
    void setTextShift(int s) { text_shift = s; }
    void setRowHeight(int h) { row_height = h; }
    void setColumnScale(float s) { column_scale = s; }
    // The longest prefix of text (one character at least) that fits in
    // width pixels of the font after the shift.
    static std::string cut_to(const gcn::Font *font, const std::string &text, int width);
    // text when it fits in width pixels of the font, else its longest
    // prefix that fits followed by "...".
    static std::string fit_to(const gcn::Font *font, const std::string &text, int width);

  private:
    MultiplayerListModel *model;
    gcn::Font *row_font;
    TrueTypeFont *restricted_font;
    int text_shift;
    int row_height;
    float column_scale;
};
