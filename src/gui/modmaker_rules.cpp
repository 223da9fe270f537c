// The world editor's Rules page and the sync between the rule widgets and
// the world's rules.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"

namespace
{
std::string fmti(int v)
{
    char b[32];
    snprintf(b, sizeof b, "%i", v);
    return b;
}

std::string fmtf(float v)
{
    // 64 bytes hold even the largest float, which needs 39 digits, a point, two decimals and a
    // sign.
    char b[64];
    snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The bits of `flags` the page's boxes own, box by box.
const int RULE_FLAG_BITS[4] = {2, 8, 1, 4};
} // namespace

// Builds the page from the top down with one field height h as the row pitch. Labels 0 to 15 are
// placed by index alone while y steps through the widgets separately, so a row added to one side
// must be added to the other. Rows 0 to 6 hold single fields, 7 gravity, 8 to 12 the boxes, 13 the
// DQ frames and 14 the dojo type.
void ModMaker::createGameruleMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_RULES];
    const int W = tabbedAreas[0]->getWidth();
    static const char *const captions[17] = {
        "Match Frame", "Turn Frame", "Distance", "Height", "Rotation", "Dojo Size",
        "Reaction Time", "Gravity", "Dismember", "Fracture", "Disqualification(DQ)",
        "No Gripping", "Instant DQ outside dojo", "Frames till DQ", "Dojo Type",
        "Winner on Draw", "Exemption from dq and damage"};
    for (int i = 0; i < 17; i++) {
        ruleLabels[i] = own(new gcn::Label(captions[i]));
        ruleLabels[i]->adjustSize();
    }
    for (int i = 0; i < 11; i++)
        ruleFields[i] = newField("0", "Mod Rule", fmti(i), false);
    const int h = ruleFields[0]->getHeight();
    for (int k = 0; k < 16; k++)
        pg->add(ruleLabels[k], (int)(5 * D), (int)(8 * D) + k * h);
    const int fx = (int)(120 * D);
    int y = (int)(6 * D);
    for (int i = 0; i <= 6; i++, y += h) {
        ruleFields[i]->setWidth(W - fx - (int)(9 * D));
        pg->add(ruleFields[i], fx, y);
    }
    // The three gravity fields share one row; the integer division may leave a pixel or two unused
    // at the right.
    const int third = (W - fx - (int)(9 * D)) / 3;
    for (int i = 7; i <= 9; i++) {
        ruleFields[i]->setWidth(third);
        pg->add(ruleFields[i], fx + (i - 7) * third, y);
    }
    y += h;
    for (int i = 0; i < 5; i++, y += h) {
        ruleBoxes[i] = own(new gcn::CheckBox(" ", false));
        ruleBoxes[i]->setActionEventId("Mod Rule");
        ruleBoxes[i]->addActionListener(this);
        ruleBoxes[i]->setBackgroundColor(gcn::Color(24, 24, 24, 255));
        ruleBoxes[i]->setForegroundColor(gcn::Color(255, 255, 255, 255));
        ruleBoxes[i]->adjustSize();
        pg->add(ruleBoxes[i], (int)(180 * D), y);
    }
    ruleFields[10]->setWidth(W - fx - (int)(10 * D));
    pg->add(ruleFields[10], fx, y);
    y += h;
    // The group name ties radio buttons together: selecting one clears the others of the same
    // group, so each group needs its own name and one button selected at the start.
    auto radio = [&](const char *caption, const char *group, bool selected) {
        gcn::RadioButton *r = own(new gcn::RadioButton(caption, group, selected));
        r->setActionEventId("Mod Rule");
        r->addActionListener(this);
        r->setBaseColor(gcn::Color(255, 255, 255, 250));
        r->setBackgroundColor(gcn::Color(24, 24, 24, 250));
        r->setForegroundColor(gcn::Color(255, 255, 255, 250));
        r->adjustSize();
        return r;
    };
    dojoTypeRadios[0] = radio("Square", "Dojo", true);
    dojoTypeRadios[1] = radio("Circle", "Dojo", false);
    pg->add(dojoTypeRadios[0], (int)(96 * D), y + (int)(2 * D));
    // Placed by the first button's width, which is right only because radio() has already called
    // adjustSize.
    pg->add(dojoTypeRadios[1], (int)(96 * D) + dojoTypeRadios[0]->getWidth() + (int)(10 * D),
            y + (int)(2 * D));
    y += 2 * h;
    static const char *const draws[3] = {"None", "You", "Uke"};
    int x = (int)(5 * D);
    for (int i = 0; i < 3; i++) {
        ruleRadios[i] = radio(draws[i], "DrawWinner", i == 0);
        pg->add(ruleRadios[i], x, y);
        x += ruleRadios[i]->getWidth() + (int)(30 * D);
    }
    y += ruleRadios[0]->getHeight() + h;
    // The last label stands outside the row loop, since it is a heading above its buttons and not
    // beside them.
    pg->add(ruleLabels[16], (int)(5 * D), y);
    y += ruleLabels[16]->getHeight();
    ruleRadios[3] = radio("Classic (Hands, feet)", "Sumo", true);
    ruleRadios[4] = radio("Sumo   (Plus wrist)", "Sumo", false);
    pg->add(ruleRadios[3], (int)(5 * D), y);
    pg->add(ruleRadios[4], (int)(5 * D), y + ruleLabels[16]->getHeight());
}

// Copies src over dst but puts back what this editor leaves to dst: the places of players from
// index 2 up and the settings restored one by one below. The result has two players and at least
// one turn frame entry, whatever src held.
void ModMaker::copyGamerules(game_rules_t *dst, const game_rules_t *src)
{
    if (dst == src)
        return;
    // Has to be taken before the assignment, which overwrites the values to be restored.
    const game_rules_t keep = *dst;
    *dst = *src;
    for (int p = 2; p < MAX_RULE_PLAYERS; p++) {
        memcpy(dst->engageplayerpos[p], keep.engageplayerpos[p], sizeof dst->engageplayerpos[p]);
        memcpy(dst->engageplayerrot[p], keep.engageplayerrot[p], sizeof dst->engageplayerrot[p]);
    }
    dst->winpoint = keep.winpoint;
    dst->maxcontacts = keep.maxcontacts;
    dst->ghostcustom = keep.ghostcustom;
    dst->ghostlength = keep.ghostlength;
    dst->ghostspeed = keep.ghostspeed;
    dst->grabmode = keep.grabmode;
    dst->tearthreshold = keep.tearthreshold;
    dst->realtimeghost = keep.realtimeghost;
    dst->numplayers = 2;
    if (dst->numturnframes < 1)
        dst->numturnframes = 1;
}

// Showing the rules never changes them.
void ModMaker::initGamerules()
{
    const game_rules_t *R = get_mod_game_rules();
    // The order follows the field numbers. Entry 1 is only a filler, because field 1 holds the
    // list of turn frames built further down.
    const int ints[] = {R->matchframes,     -1, R->engagedistance, R->engageheight,
                        R->engagerotation, R->dojosize, R->reactiontime};
    for (int i = 0; i <= 6; i++)
        if (i != 1)
            ruleFields[i]->setText(fmti(ints[i]));
    for (int k = 0; k < 3; k++)
        ruleFields[7 + k]->setText(fmtf(R->gravity[k]));
    ruleFields[10]->setText(fmti(R->dqtimeout));
    dojoTypeRadios[R->dojotype <= 0 ? 0 : 1]->setSelected(true);
    for (int i = 0; i < 4; i++)
        ruleBoxes[i]->setSelected((R->flags & RULE_FLAG_BITS[i]) != 0);
    ruleBoxes[4]->setSelected(R->dqflag != 0);
    // Values outside the three choices are shown as the nearest one: -3 selects button 0 and 5
    // selects button 2.
    ruleRadios[R->drawwinner <= 0 ? 0 : R->drawwinner >= 2 ? 2 : 1]->setSelected(true);
    ruleRadios[R->sumo >= 1 ? 4 : 3]->setSelected(true);

    // The first entry is written even when the count is 0; later ones stop at the first value
    // below 1. A count of 4 with 10, 20, 0, 30 gives "10,20".
    std::string text = fmti(R->turnframes[0]);
    const int n = R->numturnframes < MAX_TURNFRAMES ? R->numturnframes : MAX_TURNFRAMES;
    for (int i = 1; i < n; i++) {
        if (R->turnframes[i] < 1)
            break;
        text += "," + fmti(R->turnframes[i]);
    }
    if (text.size() > 511)
        text.resize(511);
    ruleFields[1]->setText(text);
    showAdvRules(R);
}

// Reads the widgets into the configured rules first and copies the finished set to the world's
// rules last, so copyGamerules can keep the world's own values for what the page does not edit.
// Numbers that do not parse become 0.
void ModMaker::refreshGamerule()
{
    game_rules_t *C = get_cfg_game_rules();
    auto num = [&](int i) { return mmtext::typed_int(ruleFields[i]->getText()); };
    C->matchframes = num(0);
    C->engagedistance = num(2);
    C->engageheight = num(3);
    C->engagerotation = num(4);
    C->dojosize = num(5);
    C->reactiontime = num(6);
    for (int k = 0; k < 3; k++)
        C->gravity[k] = mmtext::typed_value(ruleFields[7 + k]->getText());
    // Anything but Square is stored as 1, so a larger dojo type that was shown as Circle comes
    // back as 1.
    C->dojotype = dojoTypeRadios[0]->isSelected() ? 0 : 1;
    // Only the bits the boxes own change; others the world carries stay.
    int flags = C->flags & ~(1 | 2 | 4 | 8);
    // With flags 21 and only box 1 ticked, clearing the low four bits leaves 16 and the box adds
    // 8, giving 24.
    for (int i = 0; i < 4; i++)
        if (ruleBoxes[i]->isSelected())
            flags |= RULE_FLAG_BITS[i];
    C->flags = flags;
    C->dqflag = ruleBoxes[4]->isSelected() ? 1 : 0;
    parse_turn_frames(ruleFields[1]->getText().c_str(), C);
    for (int i = 0; i < 3; i++)
        if (ruleRadios[i]->isSelected()) {
            C->drawwinner = i;
            break;
        }
    if (ruleRadios[3]->isSelected())
        C->sumo = 0;
    else if (ruleRadios[4]->isSelected())
        C->sumo = 1;
    // With box 4 ticked the timeout is stored as 0, whatever its field says.
    C->dqtimeout = ruleBoxes[4]->isSelected() ? 0 : num(10);
    takeAdvRules(C);
    // The start positions count as set when players 0 and 1 differ on at least one axis: (1, 0, 0)
    // and (1, 0.5, 0) give 1, equal triples give 0. Writing the test as !(a == b) makes a NaN
    // count as different.
    bool differ = false;
    for (int k = 0; k < 3; k++) {
        const float a = C->engageplayerpos[0][k], b = C->engageplayerpos[1][k];
        if (!(a == b))
            differ = true;
    }
    C->engageplayerset = differ ? 1 : 0;
    copyGamerules(get_mod_game_rules(), C);
}

void ModMaker::rulesFocusGained(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    holdFieldText(f);
}

// Rebuilds the world after an edit to a text field. Unless full is set, text equal to focusText is
// skipped, so leaving a field untouched costs no rebuild.
void ModMaker::rulesCommit(const gcn::Event &event, bool full)
{
    (void)full;
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (restoreFieldText(f))
        return;
    if (f->getText() == focusText && full == false)
        return;
    refreshWorld();
    // Remembers the committed text, so committing the same text again counts as unchanged.
    n_strncpyz(focusText, f->getText().c_str(), sizeof focusText);
}
