// The rows of the player pop-up menu: the fixed action table and a list
// model that shows only the rows that apply to the chosen player.
#pragma once

#include <string>

#include <guichan/listmodel.hpp>

struct popup_action_t {
    int id;
    const char *caption;
    int authority; // 0 anyone, 3 halfop, 4 operator or admin
    int shown;
};

enum {
    POPUP_INFORMATION,
    POPUP_CLAN_INFO,
    POPUP_WHISPER,
    POPUP_MUTE,
    POPUP_UNMUTE,
    POPUP_IGNORE,
    POPUP_UNIGNORE,
    POPUP_ADD_BUDDY,
    POPUP_KICK,
    POPUP_FORCE_SPEC,
    POPUP_FORCE_ENTER,
    POPUP_FORCE_SPEC_ALL,
    POPUP_NUDGE_UP,
    POPUP_NUDGE_DOWN,
    POPUP_SCRAMBLE,
    POPUP_OPERATOR,
    POPUP_DE_OPERATOR,
    POPUP_FKNOCK,
    POPUP_ACTIONS // the end row
};

// The 18 actions and the end row.
extern popup_action_t popup_actions[POPUP_ACTIONS + 1];

class PopUpMenuModel : public gcn::ListModel
{
  public:
    PopUpMenuModel();
    ~PopUpMenuModel() override;

    int getNumberOfElements() override;
    // The caption of the i-th shown row, "-" for none.
    std::string getElementAt(int i) override;
    // The table row of the i-th shown row; 0 (the first row) for none.
    int getSelectedElementAt(int i);
    // How many rows from the top the user's room authority allows.
    void SetAuthRebuild(int authority);
    // The menu on another player.
    void RebuildByStatus(bool noClan, bool ignored);
    // The menu on the user's own name.
    void RebuildHideSelf(bool noClan);

  private:
    void recount();
    int rowOf(int i) const;

    int row_limit;
    int shown_count;
};
