// The in-game HUD window: scores, names, belts and streaks in the top
// corners, the hint, feedback and clan-war lines at the bottom, the info
// boxes, the replay speed, the room's player list with its pop-up menu and
// the KC bar. The Hud owns its widgets but is never in the widget tree
// itself: open() puts the widgets straight into the GUI root's top
// container.
#pragma once

#include <guichan/focuslistener.hpp>

#include "gui/kvwindow.h"

namespace gcn
{
class Container;
class TextBox;
} // namespace gcn

class BoutClickListBox;
class BoutListModel;
class KVButtonImage;
class KVLabel;
class KVPopListBox;
class KVScrollArea;
class PopUpMenuModel;
class PostGame;
class TrueTypeFont;

class Hud : public KVWindow, public gcn::FocusListener
{
  public:
    explicit Hud(gcn::Container *top);
    ~Hud() override;

    void mousePressed(gcn::MouseEvent &event) override;
    void mouseDragged(gcn::MouseEvent &event) override;
    void mouseReleased(gcn::MouseEvent &event) override;
    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;
    void mouseMoved(gcn::MouseEvent &event) override;

    void open() override;
    void close() override;
    void localizeText() override;
    void showPostGame(bool show, const char *text);
    bool isPostGameVisible();
    void showMatchmaker(bool show);

    // The per-frame content of the labels and info boxes.
    void update();
    void updateHints();
    void updateFeedback();
    void updateBouts();
    void updateScore();
    void setInfoLabel();
    void updateColors();

    // For tests and the frame's own checks: the captions as shown.
    KVLabel *getHintLabel() { return hint; }
    KVLabel *getFeedbackLabel() { return feedback; }
    KVLabel *getClanWarLabel() { return clanwar; }
    KVLabel *getKCLabel() { return kc_label; }
    KVLabel *getScoreLabel(int i) { return score[i]; }
    KVLabel *getNameLabel(int i) { return name[i]; }
    KVLabel *getBeltLabel(int i) { return belt[i]; }
    KVLabel *getStreakLabel(int i) { return streak[i]; }
    KVLabel *getReplaySpeedLabel() { return replayspeed; }
    gcn::TextBox *getInfoBox(int i);
    BoutClickListBox *getPlayerList() { return playerlist; }
    KVPopListBox *getPopUpList() { return poplist; }
    KVScrollArea *getPopUpArea() { return poparea; }
    KVScrollArea *getPlayerListArea() { return playerlist_area; }
    KVButtonImage *getBuyButton() { return buy_button; }
    gcn::Container *getMainContainer() { return main; }
    gcn::Container *getKCBar() { return kc_bar; }

  private:
    gcn::Container *main;
    BoutClickListBox *playerlist;
    KVScrollArea *playerlist_area;
    KVScrollArea *poparea;
    KVPopListBox *poplist;
    BoutListModel *playerlist_model;
    PopUpMenuModel *popup_model;
    TrueTypeFont *list_font;
    TrueTypeFont *info_font;
    TrueTypeFont *speed_font;
    TrueTypeFont *score_font[4];
    TrueTypeFont *name_font[4];
    TrueTypeFont *rank_font[2];
    gcn::TextBox *info_boxes;
    TrueTypeFont *kc_font;
    TrueTypeFont *line_font;
    KVLabel *replayspeed;
    KVLabel *kc_label;
    KVLabel *hint;
    KVLabel *feedback;
    KVLabel *clanwar;
    KVLabel *score[4];
    KVLabel *name[4];
    KVLabel *belt[2];
    KVLabel *streak[2];
    char bet_line[4][256];
    char opener_line[4][256];
    bool control_held;
    bool dragged;
    KVButtonImage *buy_button;
    gcn::Container *kc_bar;
    PostGame *postgame;
    bool kc_bar_shown;
};

// The KC balance as the KC label shows it: thousands separated by commas,
// the sign left alone ("KC -1,234"). Writes at most size bytes.
void hud_format_kc(int balance, char *out, int size);
