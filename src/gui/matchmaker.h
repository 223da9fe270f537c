// The matchmaking window: the mod groups searched, ranked or not, the
// lobby's counts and the search's state, with "Search", "Pause" and
// "Close". It edits the local player's search record and sends the search
// line while the matchmaking service is connected; "Search" connects first
// when needed. The GUI root builds it with the others; no display opens it
// (the players' matchmaking screen is the scripted menu).
#pragma once

#include <string>

#include "gui/kvwindow.h"

class KVButton;
class KVCheckBox;
class KVLabel;
class KVUiImage;
class TrueTypeFont;

// The mod groups in box order, with their bits in the search record.
enum { MATCHMAKER_GROUPS = 4 };
extern const int matchmaker_group_bit[MATCHMAKER_GROUPS];

// gcn::Window brings the mouse listener (dragging by the title bar).
class Matchmaker : public KVWindow
{
  public:
    explicit Matchmaker(gcn::Container *top);
    ~Matchmaker() override;

    void open() override;
    void close() override;
    void localizeText() override;
    // Shows the search record and the lobby's counts.
    void refresh();

    void logic() override;
    void action(const gcn::ActionEvent &event) override;

    KVCheckBox *getGroupBox(int i) { return groups[i]; }
    KVCheckBox *getRankedBox() { return ranked_box; }
    KVLabel *getTitleLabel() { return title; }
    KVLabel *getCountLabel() { return counts; }
    KVButton *getSearchButton() { return search_button; }
    KVButton *getPauseButton() { return pause_button; }
    KVButton *getCloseButton() { return close_button; }
    KVUiImage *getBackground() { return background; }

  private:
    void setCaption(KVButton *b, const char *text);
    void placeWidgets();
    // Sends the search line when the service is connected.
    void sendSearch();

    TrueTypeFont *font;
    KVUiImage *background;
    KVLabel *title;
    KVLabel *groups_label;
    KVCheckBox *groups[MATCHMAKER_GROUPS];
    KVCheckBox *ranked_box;
    KVLabel *counts;
    KVButton *search_button;
    KVButton *pause_button;
    KVButton *close_button;
};
