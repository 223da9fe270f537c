// The world editor's figure pages: Body, Body II and Joint. They edit one
// body part or joint of the chosen player ("You" or "Uke"); every accepted
// value is written into the world in use, which is then reloaded through
// the working copy and shown again from the reloaded records.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "beatdown.h"
#include "gui/coregui.h"
#include "gui/guicolor.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "load_mod.h"
#include "string_util.h"

using namespace mmtext;

namespace
{
// The body flag bits the Body II boxes own; other bits of the word stay.
const int BODY_FLAG_BITS = 2 | 4 | 8 | 16 | 32;
// The page kind passed to figureCommit and figureWheel. It selects the setter in setFigureParam
// and decides whether the body or the joint fields are filled again after the reload.
enum { FIG_BODY = 0, FIG_BADV = 1, FIG_JOINT = 2 };

// Derives the flag from the colour, so it has to run after a channel changes. One channel above 0
// is enough: 0, 0, 0, 1 sets it, and all zeros clear it.
void set_trig_color_flag(trigger_t &t)
{
    t.trig_color_set = 0;
    for (float c : t.trig_color)
        if (c > 0)
            t.trig_color_set = 1;
}

// Shows a trigger on its box, group radios, mask boxes and action radios.
void show_trigger(const trigger_t &t, gcn::CheckBox *box, gcn::RadioButton *const ids[4],
                  gcn::CheckBox *const masks[4], gcn::RadioButton *const acts[4])
{
    // Everything is reset first, because the trigger shown before may have been another part's and
    // the loops below only switch widgets on.
    box->setSelected(false);
    for (int k = 0; k < 4; k++) {
        ids[k]->setSelected(false);
        masks[k]->setSelected((GROUP_VALUES[k] & t.trig_mask) != 0);
        acts[k]->setSelected(false);
    }
    // The trigger counts as enabled when its id is one of GROUP_VALUES. Any other id leaves the
    // enable box and the group radios off.
    for (int k = 0; k < 4; k++)
        if (GROUP_VALUES[k] == t.trig_id) {
            box->setSelected(true);
            ids[k]->setSelected(true);
            break;
        }
    if (box->isSelected()) {
        // An action outside 0 to 3 has no radio, so none is selected and the index stays within
        // acts.
        if (t.trig_action >= 0 && t.trig_action < 4)
            acts[t.trig_action]->setSelected(true);
    } else {
        // The first loop has already ticked boxes from trig_mask; with the trigger off they are
        // cleared again. Only the widgets change, the record keeps its mask.
        for (int k = 0; k < 4; k++)
            masks[k]->setSelected(false);
    }
}

// What a player copy takes of a trigger: its settings and scores, not the
// state of the match (whether it fired, the colour shown).
void copy_trigger_settings(trigger_t &d, const trigger_t &s)
{
    d.trig_id = s.trig_id;
    d.trig_mask = s.trig_mask;
    d.trig_action = s.trig_action;
    d.trig_sound = s.trig_sound;
    memcpy(d.trig_color, s.trig_color, sizeof d.trig_color);
    d.trig_color_set = s.trig_color_set;
    d.trig_score = s.trig_score;
    d.trig_score_once = s.trig_score_once;
}

// One click on a trigger widget of a page; true when the record changed.
bool trigger_click(trigger_t &t, const std::string &id, const char *enable_id,
                   const char *id_prefix, const char *mask_id, const char *act_prefix,
                   gcn::CheckBox *box, gcn::RadioButton *const ids[4], gcn::CheckBox *const masks[4],
                   gcn::RadioButton *const acts[4])
{
    // Switching the trigger on starts it with id 1, switching it off stores id 0. Both ways the
    // mask and action are zeroed, so settings from an earlier use do not come back.
    if (id == enable_id) {
        t.trig_id = box->isSelected() ? 1 : 0;
        t.trig_mask = 0;
        t.trig_action = 0;
        return true;
    }
    // The prefixes tell the two pages apart: "Joint Id 2" does not match the body prefix "Id ", so
    // the body call returns false and figureAction goes on to the joint trigger.
    bool ours = id == mask_id;
    for (int k = 0; k < 4; k++)
        ours = ours || id == std::string(id_prefix) + std::to_string(k) ||
               id == std::string(act_prefix) + std::to_string(k);
    if (!ours)
        return false;
    // The toolkit has already changed the clicked widget, so with the trigger off the click is
    // undone on the widgets. False tells the caller that the record is unchanged and needs no
    // reload.
    if (!box->isSelected()) {
        for (int k = 0; k < 4; k++) {
            ids[k]->setSelected(false);
            masks[k]->setSelected(false);
            acts[k]->setSelected(false);
        }
        return false;
    }
    // A group radio stores the value from GROUP_VALUES, but an action radio stores its own index;
    // show_trigger reads them back the same way.
    for (int k = 0; k < 4; k++) {
        if (id == std::string(id_prefix) + std::to_string(k)) {
            t.trig_id = GROUP_VALUES[k];
            return true;
        }
        if (id == std::string(act_prefix) + std::to_string(k)) {
            t.trig_action = k;
            return true;
        }
    }
    // The four mask boxes send the same event, so the mask is built anew from all of them.
    // Starting from 0 is what lets an unticked box lose its bit.
    t.trig_mask = 0;
    for (int k = 0; k < 4; k++)
        if (masks[k]->isSelected())
            t.trig_mask |= GROUP_VALUES[k];
    return true;
}

// Size and position of a picker button before scaling by dpiScale. Note the order in the table
// rows: width and height come first, then x and y.
struct Place {
    int w, h, x, y;
};
// The row number is the body part's index, carried in the button id to getBodyValues, so the rows
// must stay in the order of the body table. The lowest buttons end at 190 + 10 = 200, which is why
// the rows under the picker start at 200 or below.
const Place BODY_PLACES[21] = {
    {20, 20, 40, 5},  {40, 20, 30, 30},  {60, 20, 20, 50},  {40, 20, 30, 70},  {20, 20, 40, 90},
    {30, 20, 70, 30}, {20, 30, 80, 50},  {10, 30, 85, 80},  {30, 20, 0, 30},   {20, 30, 0, 50},
    {10, 30, 5, 80},  {20, 20, 80, 110}, {20, 20, 0, 110},  {20, 20, 55, 110}, {20, 20, 25, 110},
    {20, 30, 55, 130}, {20, 30, 25, 130}, {20, 30, 25, 160}, {20, 30, 55, 160}, {30, 10, 55, 190},
    {30, 10, 15, 190}};
// One x and y pair per joint, in the order of the joint table; the row number becomes the radio's
// id and so the index given to getJointValues.
const int JOINT_PLACES[20][2] = {{40, 18}, {40, 40}, {40, 60}, {40, 80}, {60, 40},
                                 {80, 40}, {80, 70}, {20, 40}, {0, 40},  {0, 70},
                                 {80, 100}, {0, 100}, {50, 100}, {30, 100}, {55, 120},
                                 {25, 120}, {55, 150}, {25, 150}, {55, 180}, {25, 180}};
} // namespace

// The index into body_tables and joint_tables used by the getters and setters of these pages: 1
// when Uke is selected, otherwise 0.
int ModMaker::chosenPlayer()
{
    return bodyRadios[1]->isSelected() ? 1 : 0;
}

// A display offset for Uke in worlds below version 12. The getters add it to z and the setters
// subtract it, so a stored 1.00 is shown as 1.05 and typing 1.05 stores 1.00. Both sides must use
// it, or a height would drift by 0.05 at each edit.
float ModMaker::heightOffset()
{
    return chosenPlayer() == 1 && get_gamestate()->replay_version < 12 ? 0.05f : 0.0f;
}

// ---- Page construction

void ModMaker::createBodyModMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_BODY];
    const int W = tabbedAreas[0]->getWidth();
    auto label = [&](const char *text) { return newLabel(text); };
    auto field = [&](const char *id, int param, const char *text, int width) {
        gcn::TextField *f = newField(text, id, std::to_string(param), true);
        f->setWidth(width);
        return f;
    };
    // The picker buttons are created here without being added to a page; placeFigureWidgets puts
    // them on Body or Body II as needed. The id carries the part index.
    for (int k = 0; k < 21; k++) {
        gcn::Button *b = own(new gcn::Button(k == 0 ? "O" : ""));
        b->setId(std::to_string(k));
        b->setActionEventId("Body");
        b->addActionListener(this);
        b->setSize((int)(BODY_PLACES[k].w * D), (int)(BODY_PLACES[k].h * D));
        bodyButtons[k] = b;
    }
    const char *const radioCaptions[5] = {"You", "Uke", "Sphere", "Box", "Cylinder"};
    // One loop makes two separate radio groups: 0 and 1 choose the player, 2 to 4 the shape.
    // figureAction subtracts 2 from the id to get the shape, so Box, id 3, is shape 1.
    for (int k = 0; k < 5; k++) {
        gcn::RadioButton *r =
            own(new gcn::RadioButton(radioCaptions[k], k < 2 ? "Player" : "BodyShape", k == 0 || k == 2));
        r->setId(std::to_string(k));
        r->setActionEventId(k < 2 ? "Player" : "Body Shape");
        r->addActionListener(this);
        r->adjustSize();
        bodyRadios[k] = r;
    }
    for (int k = 2; k < 5; k++)
        dark(bodyRadios[k]);
    const char *const texts[23] = {"X:", "Y:", "Z:", "X:", "Y:", "Z:", "X:", "Y:",
                                   "Z:", "X:", "Y:", "Z:", "Position", "Rotation", "Force", "Scale",
                                   "", "Density", "Thrust Frames:", "X:", "Y:", "Z:", "Shape:"};
    for (int k = 0; k < 23; k++)
        bodyLabels[k] = label(texts[k]);
    // This label shows the part's name, which getBodyValues sets later. Its text is empty now, so
    // the width has to be given by hand.
    bodyLabels[16]->setWidth((int)(100 * D));
    const int third = W / 3 - (int)(20 * D);
    // The index k is passed on as the parameter number and must match the cases of setBodyParam: 0
    // to 8 position, rotation and force, 9 to 11 scale, 12 density, 13 thrust frames, 14 to 16
    // thrust.
    for (int k = 0; k < 17; k++)
        bodyFields[k] = field("Body Mod", k, k == 13 ? "0" : "0.00",
                              (k >= 9 && k <= 12) ? (int)(100 * D) : third);

    // Picker, player choice and the part's name, shared with Body II.
    // Scale and density in the right column.
    int y = (int)(50 * D);
    pg->add(bodyLabels[15], (int)(120 * D), y);
    y += bodyLabels[15]->getHeight();
    for (int k = 9; k < 12; k++) {
        pg->add(bodyLabels[k], (int)(120 * D), y);
        pg->add(bodyFields[k], (int)(140 * D), y - 2);
        y += bodyFields[k]->getHeight();
    }
    pg->add(bodyLabels[17], (int)(120 * D), (int)(160 * D));
    pg->add(bodyFields[12], (int)(120 * D), (int)(180 * D));

    // Position, rotation, force, thrust and shape in the left column.
    const int x0 = (int)(5 * D);
    y = (int)(200 * D);
    // Places three label and field pairs next to each other by their actual widths, then moves the
    // shared y to the next row.
    auto axis_row = [&](int firstLabel, int firstField) {
        int x = x0;
        for (int i = 0; i < 3; i++) {
            pg->add(bodyLabels[firstLabel + i], x, y);
            x += bodyLabels[firstLabel + i]->getWidth();
            pg->add(bodyFields[firstField + i], x, y - 2);
            x += bodyFields[firstField + i]->getWidth() + 2;
        }
        y += bodyFields[firstField]->getHeight() + (int)(5 * D);
    };
    // Heading 12 + h goes above the vector that starts at 3 * h. For h = 1 that is "Rotation" with
    // labels and fields 3 to 5.
    for (int h = 0; h < 3; h++) {
        pg->add(bodyLabels[12 + h], x0, y);
        y += bodyLabels[12 + h]->getHeight();
        axis_row(3 * h, 3 * h);
    }
    pg->add(bodyLabels[18], x0, y);
    pg->add(bodyFields[13], x0 + bodyLabels[18]->getWidth(), y - 2);
    y += bodyFields[13]->getHeight() + (int)(2 * D);
    // The thrust vector breaks the 3 * h pattern: its labels are 19 to 21 and its fields 14 to 16.
    axis_row(19, 14);
    pg->add(bodyLabels[22], x0, y);
    y += bodyLabels[22]->getHeight() + (int)(5 * D);
    int x = x0;
    for (int k = 2; k < 5; k++) {
        pg->add(bodyRadios[k], x, y);
        x += bodyRadios[k]->getWidth() + (int)(14 * D);
    }
}

// Builds Body II around the shared picker, which is added later by placeFigureWidgets. The numbers
// in badvFields are the parameters of setBadvParam: 0 to 3 colour, 4 to 6 grip size, 7 sound. They
// do not follow the order of the rows on the page, where the sound comes before the grip.
void ModMaker::createBodyAdvMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_BODY2];
    const int W = tabbedAreas[0]->getWidth();
    auto label = [&](const char *text) { return newLabel(text); };
    // The order must match the bit list 2, 4, 8, 16, 32 in getBodyValues and the sum in
    // figureAction, which address these boxes by index.
    const char *const flagCaptions[5] = {"Shield", "Weapon", "Static", "No Grip", "No DQ"};
    int y = (int)(50 * D);
    for (int k = 0; k < 5; k++) {
        gcn::CheckBox *b = own(new gcn::CheckBox(flagCaptions[k], false));
        b->setId(std::to_string(k));
        b->setActionEventId("Body Flag");
        b->addActionListener(this);
        b->setBackgroundColor(gcn::Color(24, 24, 24, 255));
        b->setForegroundColor(gcn::Color(255, 255, 255, 255));
        b->adjustSize();
        pg->add(b, (int)(120 * D), y);
        y += b->getHeight();
        bodyFlagBoxes[k] = b;
    }
    const int x0 = (int)(5 * D);
    y = (int)(210 * D);
    const char *const rows[4] = {"Group:", "Collide with:", "Trigger Action:",
                                 "Trigger Sound(0 for none):"};
    // The first three labels go to addTriggerWidgets; the fourth is placed by
    // addColourAndSoundRows.
    for (int k = 0; k < 4; k++)
        badvLabels[k] = label(rows[k]);
    // Holds pointers into the page's member arrays, which addTriggerWidgets fills. The members are
    // valid only after that call.
    TriggerWidgets t = {&bodyTriggerBox, bodyIdRadios, bodyMaskBoxes, bodyActionRadios};
    y = addTriggerWidgets(pg, y, (int)(7 * D), (int)(7 * D), "Body", "", badvLabels, t);
    y += (int)(7 * D);
    // The same column formula as in addColourAndSoundRows, so the field widths fit the columns
    // there. At scale 1 it gives 250 / 4 = 62, and a colour field is 62 - 30 = 32 wide.
    const int col = (int)(D * (8 * (int)(30 * D) + 10)) / 4;
    const char *const rgba[4] = {"R:", "G:", "B:", "A:"};
    // Creates the field and records it under its parameter number, but leaves adding it to the
    // page to the caller.
    auto field = [&](int param, const char *text, int width) {
        gcn::TextField *f = newField(text, "Badv Mod", std::to_string(param), true);
        f->setWidth(width);
        badvFields[param] = f;
        return f;
    };
    for (int k = 0; k < 4; k++) {
        badvColorLabels[k] = label(rgba[k]);
        field(k, "0", col - (int)(30 * D));
    }
    // The sound field has to exist before the next call, which places it and uses its height for
    // the returned y.
    field(7, "0", (int)(32 * D));
    y = addColourAndSoundRows(pg, y, badvColorLabels, badvFields, badvLabels[3], badvFields[7]);
    const char *const grip[4] = {"Grip Size", "X:", "Y:", "Z:"};
    for (int k = 0; k < 4; k++)
        gripLabels[k] = label(grip[k]);
    pg->add(gripLabels[0], x0, y);
    y += gripLabels[0]->getHeight();
    int x = x0;
    for (int k = 1; k < 4; k++) {
        pg->add(gripLabels[k], x, y);
        x += gripLabels[k]->getWidth() + (int)(5 * D);
        // k runs from 1 to 3 because gripLabels[0] is the heading. So X is parameter 4, which
        // setBadvParam stores in grip_sides[0].
        pg->add(field(3 + k, "0.00", W / 3 - (int)(20 * D)), x, y - 2);
        x += badvFields[3 + k]->getWidth() + 2;
    }
}

// Builds the Joint page. The numbers in jointFields are the cases of setJointParam: 0 to 2
// position, 3 to 5 axis, 6 and 7 the high and low stops, 8 to 11 velocity, radius, strength and
// damage threshold, 12 to 15 colour, 16 sound.
void ModMaker::createJointModMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_JOINT];
    const int W = tabbedAreas[0]->getWidth();
    auto label = [&](const char *text) { return newLabel(text); };
    for (int k = 0; k < 20; k++) {
        gcn::RadioButton *r = own(new gcn::RadioButton("", "Joint Mod", k == 0));
        r->setId(std::to_string(k));
        r->setActionEventId("Joint");
        r->addActionListener(this);
        r->adjustSize();
        // The radios have no caption, so their width is trimmed to sit closely on the figure; max
        // keeps it at 1 or more at large scales.
        r->setWidth(std::max(1, r->getWidth() - (int)(10 * D)));
        pg->add(r, (int)(JOINT_PLACES[k][0] * D) + (int)(6 * D), (int)(JOINT_PLACES[k][1] * D));
        jointRadios[k] = r;
    }
    const char *const texts[16] = {"X:",    "Y:",       "Z:",       "X:",       "Y:",     "Z:",
                                   "High:", "Low:",     "Position", "Axis",     "Range",  "Strength",
                                   "Velocity", "Radius", "Damage Threshold", ""};
    for (int k = 0; k < 16; k++)
        jointLabels[k] = label(texts[k]);
    jointLabels[15]->setWidth((int)(100 * D));
    pg->add(jointLabels[15], (int)(120 * D), (int)(5 * D));
    const int third = W / 3 - (int)(20 * D);
    for (int k = 0; k < 17; k++) {
        // From 11 on the parameters are whole numbers, hence the start text without decimals.
        gcn::TextField *f = newField(k >= 11 ? "0" : "0.00", "Joint Mod", std::to_string(k), true);
        f->setWidth(k < 6 ? third : k < 8 ? W / 3 - (int)(30 * D)
                                          : k < 12 ? (int)(120 * D) : (int)(32 * D));
        jointFields[k] = f;
    }
    // Right column under the player radios (added by the page switch).
    int y = (int)(50 * D);
    // Pairs the labels with fields 8 to 11, whose order differs: field 10 is the strength, and its
    // label is number 11.
    const int rightLabels[4] = {12, 13, 11, 14};
    for (int i = 0; i < 4; i++) {
        pg->add(jointLabels[rightLabels[i]], (int)(120 * D), y);
        y += jointLabels[rightLabels[i]]->getHeight();
        pg->add(jointFields[8 + i], (int)(120 * D), y);
        y += jointFields[8 + i]->getHeight() + (int)(5 * D);
    }
    const int x0 = (int)(5 * D);
    y = (int)(200 * D);
    // The first pass places "Position" with labels and fields 0 to 2, the second "Axis" with 3 to
    // 5.
    for (int h = 0; h < 2; h++) {
        pg->add(jointLabels[8 + h], x0, y);
        y += jointLabels[8 + h]->getHeight();
        int x = x0;
        for (int i = 0; i < 3; i++) {
            pg->add(jointLabels[3 * h + i], x, y);
            x += jointLabels[3 * h + i]->getWidth();
            pg->add(jointFields[3 * h + i], x, y - 2);
            x += jointFields[3 * h + i]->getWidth() + 2;
        }
        y += jointFields[0]->getHeight() + (int)(5 * D);
    }
    // The stops share one row. The high stop is field 6 and range[0], the low stop field 7 and
    // range[1].
    int x = x0;
    pg->add(jointLabels[10], x, y);
    x += jointLabels[10]->getWidth() + (int)(5 * D);
    pg->add(jointLabels[6], x, y);
    x += jointLabels[6]->getWidth();
    pg->add(jointFields[6], x, y - 2);
    x += jointFields[6]->getWidth() + (int)(10 * D);
    pg->add(jointLabels[7], x, y);
    x += jointLabels[7]->getWidth();
    pg->add(jointFields[7], x, y - 2);
    y += jointFields[6]->getHeight() + (int)(5 * D);

    const char *const rows[3] = {"Group:", "Collide with:", "Trigger Action:"};
    for (int k = 0; k < 3; k++)
        jointTriggerLabels[k] = label(rows[k]);
    TriggerWidgets t = {&jointTriggerBox, jointIdRadios, jointMaskBoxes, jointActionRadios};
    // The "Joint " prefix keeps these event ids apart from those of Body II, which passes an empty
    // prefix. figureAction receives both and relies on the difference.
    y = addTriggerWidgets(pg, y, 0, (int)(2 * D), "Joint", "Joint ", jointTriggerLabels, t);
    y += (int)(5 * D);
    const char *const rgba[4] = {"R:", "G:", "B:", "A:"};
    for (int k = 0; k < 4; k++)
        jointColorLabels[k] = label(rgba[k]);
    jointSoundLabel = label("Trigger Sound(0 for none):");
    // The colour fields are a slice of jointFields: entries 12 to 15 stand for R, G, B and A.
    addColourAndSoundRows(pg, y, jointColorLabels, jointFields + 12, jointSoundLabel,
                          jointFields[16]);
}

// The trigger widgets of the Body II and Joint pages: the box that switches
// the trigger on, the group radios right-aligned on the first label's row
// with the mask boxes under them on the second's, the action radios below
// the third label. before: the room above the group row; gap: between the
// label rows. The y below the action radios.
int ModMaker::addTriggerWidgets(gcn::Container *pg, int y, int before, int gap, const char *name,
                                const char *prefix, gcn::Label *const rows[3],
                                const TriggerWidgets &t)
{
    const float D = dpiScale;
    const int x0 = (int)(5 * D);
    const int W = tabbedAreas[0]->getWidth();
    const std::string N = name, P = prefix;
    gcn::CheckBox *box = *t.box = own(new gcn::CheckBox("Enable Trigger System", false));
    // The event ids built here from the name and prefix have to equal the strings that
    // figureAction gives to trigger_click; a change on one side makes the clicks go unnoticed.
    box->setActionEventId("Enable " + N + " Trigger");
    box->addActionListener(this);
    dark(box);
    box->adjustSize();
    pg->add(box, x0, y);
    y += box->getHeight();
    const char *const acts[4] = {"None", "You", "Uke", "Draw"};
    for (int k = 0; k < 4; k++) {
        // The page name is part of the radio group's name, so a choice on the Joint page does not
        // clear the one on Body II.
        t.ids[k] = own(new gcn::RadioButton(std::to_string(GROUP_VALUES[k]), N + " Trigger Id"));
        t.ids[k]->setActionEventId(P + "Id " + std::to_string(k));
        t.masks[k] = own(new gcn::CheckBox(std::to_string(GROUP_VALUES[k])));
        t.masks[k]->setActionEventId(N + " Mask");
        t.acts[k] = own(new gcn::RadioButton(acts[k], N + " Trigger Act"));
        t.acts[k]->setId(std::to_string(k));
        t.acts[k]->setActionEventId(P + "Act " + std::to_string(k));
        for (gcn::Widget *w : {(gcn::Widget *)t.ids[k], (gcn::Widget *)t.masks[k],
                               (gcn::Widget *)t.acts[k]}) {
            dark(w);
            w->addActionListener(this);
        }
        t.ids[k]->adjustSize();
        t.masks[k]->adjustSize();
        t.acts[k]->adjustSize();
    }
    y += before;
    pg->add(rows[0], x0, y);
    int xs[4];
    int x = W - (int)(12 * D);
    // Works from right to left, so the last radio ends 12 scaled units before the page edge. With
    // W = 250, scale 1 and radios 30 wide, the x values for k = 3 down to 0 are 208, 176, 144 and
    // 112.
    for (int k = 3; k >= 0; k--) {
        x -= t.ids[k]->getWidth();
        xs[k] = x;
        x -= 2;
    }
    for (int k = 0; k < 4; k++)
        pg->add(t.ids[k], xs[k], y);
    y += rows[0]->getHeight() + gap;
    pg->add(rows[1], x0, y);
    // The mask boxes reuse the x positions of the radios, so each group value stands in one
    // column.
    for (int k = 0; k < 4; k++)
        pg->add(t.masks[k], xs[k], y);
    y += rows[1]->getHeight() + gap;
    pg->add(rows[2], x0, y);
    y += rows[2]->getHeight();
    x = x0;
    for (int k = 0; k < 4; k++) {
        pg->add(t.acts[k], x, y);
        x += t.acts[k]->getWidth() + 4;
    }
    return y + t.acts[0]->getHeight();
}

// The trigger colour row (four labelled fields in quarter-page columns) and
// under it the trigger sound's label and field; the y below the sound.
int ModMaker::addColourAndSoundRows(gcn::Container *pg, int y, gcn::Label *const labels[4],
                                    gcn::TextField *const colour[4], gcn::Label *soundLabel,
                                    gcn::TextField *sound)
{
    const float D = dpiScale;
    const int x0 = (int)(5 * D);
    const int col = (int)(D * (8 * (int)(30 * D) + 10)) / 4;
    for (int k = 0; k < 4; k++) {
        pg->add(labels[k], x0 + k * col, y);
        pg->add(colour[k], x0 + k * col + labels[k]->getWidth() + (int)(5 * D), y - 2);
    }
    y += colour[0]->getHeight() + (int)(5 * D);
    pg->add(soundLabel, x0, y);
    pg->add(sound, x0 + soundLabel->getWidth() + (int)(5 * D), y - 2);
    return y + sound->getHeight() + (int)(5 * D);
}

// The body picker, the player choice and the part's name are one set of
// widgets shown on the Body and Body II pages; the player choice also on
// the Joint page. They move to the page on show.
void ModMaker::placeFigureWidgets()
{
    int tab = selectedTab(1);
    gcn::Container *pg = pages[tab == 1 ? MM_PAGE_BODY2 : tab == 2 ? MM_PAGE_JOINT : MM_PAGE_BODY];
    // The parent of the first player radio tells where the set is now. Without this return the
    // widgets would be taken off and added again on the same page.
    if (bodyRadios[0]->getParent() == pg)
        return;
    const float D = dpiScale;
    for (int k = 0; k < 2; k++) {
        // A widget has a single parent, so it is removed from the old page before the new one gets
        // it. On the first show there is no parent yet.
        if (bodyRadios[k]->getParent())
            static_cast<gcn::Container *>(bodyRadios[k]->getParent())->remove(bodyRadios[k]);
        pg->add(bodyRadios[k], (int)((120 + 70 * k) * D), (int)(20 * D));
    }
    gcn::Widget *others[22];
    for (int k = 0; k < 21; k++)
        others[k] = bodyButtons[k];
    others[21] = bodyLabels[16];
    // The picker and the name label are detached whichever page comes next, as they must also
    // leave Body and Body II when Joint is shown.
    for (gcn::Widget *w : others)
        if (w->getParent())
            static_cast<gcn::Container *>(w->getParent())->remove(w);
    // The Joint page has its own radios for the figure, so it takes just the player choice. The
    // detached picker waits without a parent until a body page is shown.
    if (pg == pages[MM_PAGE_JOINT])
        return;
    for (int k = 0; k < 21; k++)
        pg->add(bodyButtons[k], (int)(BODY_PLACES[k].x * D) + (int)(5 * D), (int)(BODY_PLACES[k].y * D));
    pg->add(bodyLabels[16], (int)(120 * D), (int)(5 * D));
}

// ---- Values

void ModMaker::getBodyValues(int body)
{
    if (body < 0 || body >= NUM_BODIES)
        return;
    world_t *w = get_kv_world();
    // The selection is kept twice: currentBody for the setters here and selected_body in the game
    // state. An index out of range has returned above, so both keep their last valid value.
    currentBody = body;
    get_gamestate()->selected_body = body;
    const int pl = chosenPlayer();
    const float e = heightOffset();
    body_t &p = w->body_tables[pl][body];
    bodyLabels[16]->setCaption(p.name ? p.name : "");
    // The x position is shown one unit lower than it is stored, and setBodyParam adds the unit
    // back: 1.50 in the record reads 0.50 in the field.
    bodyFields[0]->setText(fmt("%.2f", p.pos[0] - 1));
    bodyFields[1]->setText(fmt("%.2f", p.pos[1]));
    bodyFields[2]->setText(fmt("%.2f", p.pos[2] + e));
    for (int i = 0; i < 3; i++) {
        // Rotations are stored in radians and edited in degrees, so a quarter turn is shown as
        // 90.00.
        bodyFields[3 + i]->setText(fmt("%.2f", p.rot[i] * RAD2DEG));
        bodyFields[6 + i]->setText(fmt("%.2f", p.force[i]));
        bodyFields[9 + i]->setText(fmt("%.2f", p.sides[i]));
    }
    bodyFields[12]->setText(fmt("%.4f", p.density));
    // This getter also writes: without a positive frame count the thrust vector is cleared in the
    // record. A thrust typed while the frames are 0 is therefore gone when the fields are filled
    // again.
    if (p.thrust_frames <= 0) {
        p.thrust_frames = 0;
        p.thrust[0] = p.thrust[1] = p.thrust[2] = 0;
    }
    bodyFields[13]->setText(fmti(p.thrust_frames));
    for (int i = 0; i < 3; i++)
        bodyFields[14 + i]->setText(fmt("%.2f", p.thrust[i]));

    // Body II.
    const int bits[5] = {2, 4, 8, 16, 32};
    for (int k = 0; k < 5; k++)
        bodyFlagBoxes[k]->setSelected((p.flag & bits[k]) != 0);
    show_trigger(p.trigger, bodyTriggerBox, bodyIdRadios, bodyMaskBoxes, bodyActionRadios);
    // Channels are stored from 0 to 1 and shown from 0 to 255. The cast cuts off the fraction, so
    // 0.5 becomes 127.
    for (int k = 0; k < 4; k++)
        badvFields[k]->setText(fmti((int)(p.trigger.trig_color[k] * 255)));
    badvFields[7]->setText(fmti(p.trigger.trig_sound));
    // Parts 11 and 12 are the hands, the two parts for which the grip size is shown. For the other
    // parts the fields are filled but hidden.
    const bool hand = body == 11 || body == 12;
    for (gcn::Label *l : gripLabels)
        l->setVisible(hand);
    for (int k = 4; k < 7; k++) {
        badvFields[k]->setVisible(hand);
        badvFields[k]->setText(fmt("%.2f", p.grip_sides[k - 4]));
    }

    showScores();

    // Shape of the chosen player's part; the head is always a sphere.
    const int shape = body == 0 ? 0 : p.shape;
    // Shapes 0 to 2 map to radios 2 to 4. A value outside that range selects nothing, so the radio
    // chosen before stays on.
    if (shape >= 0 && shape < 3)
        bodyRadios[2 + shape]->setSelected(true);
    bodyRadios[3]->setVisible(body != 0);
    bodyRadios[4]->setVisible(body != 0);
}

// The reverse of getBodyValues: it adds the unit to x, takes the height offset off z and turns
// degrees into radians. It returns nothing, so a value it ignores shows up only when the fields
// are filled again from the record.
void ModMaker::setBodyParam(int param, float value, int intValue)
{
    if (param < 0 || param > 16 || currentBody < 0 || currentBody >= NUM_BODIES)
        return;
    body_t &p = get_kv_world()->body_tables[chosenPlayer()][currentBody];
    const float e = heightOffset();
    switch (param) {
    case 0: p.pos[0] = value + 1; break;
    case 1: p.pos[1] = value; break;
    case 2: p.pos[2] = value - e; break;
    case 3: case 4: case 5: p.rot[param - 3] = (float)(value * DEG2RAD); break;
    case 6: case 7: case 8: p.force[param - 6] = value; break;
    case 9: case 10: case 11:
        // A side of zero or less is ignored and the old length stays.
        if (value > 0)
            p.sides[param - 9] = value;
        break;
    case 12: p.density = value; break;
    case 13: p.thrust_frames = intValue; break;
    // The range test at the top leaves 14 to 16 for this case, so the index runs from 0 to 2.
    default: p.thrust[param - 14] = value; break;
    }
}

// Unlike setBodyParam this reports a refusal, which lets figureCommit put the old text back and
// skip the reload.
bool ModMaker::setBadvParam(int param, float value, int intValue)
{
    if (currentBody < 0 || currentBody >= NUM_BODIES)
        return false;
    body_t &p = get_kv_world()->body_tables[chosenPlayer()][currentBody];
    bool ok = true;
    if (param >= 0 && param < 4) {
        p.trigger.trig_color[param] = intValue / 255.0f;
    } else if (param >= 4 && param < 7) {
        if (value > 0)
            p.grip_sides[param - 4] = value;
        else
            ok = false;
    } else if (param == 7) {
        // Sounds run from 0, which means none, to 7. The test comes before the cast, so a large
        // number such as 257 is refused instead of wrapping to 1 in an int8_t.
        if (intValue >= 0 && intValue <= 7)
            p.trigger.trig_sound = (int8_t)intValue;
        else
            ok = false;
    }
    // Runs for the grip and sound parameters as well; it depends on the colour alone, so the
    // result is the same there.
    set_trig_color_flag(p.trigger);
    return ok;
}

void ModMaker::getJointValues(int joint)
{
    if (joint < 0 || joint >= NUM_JOINTS)
        return;
    currentJoint = joint;
    get_gamestate()->selected_joint = joint;
    world_t *w = get_kv_world();
    const float e = heightOffset();
    const joint_t &p = w->joint_tables[chosenPlayer()][joint];
    // The joint's radio is set here as well as by a click, because this method is also called
    // after a reload or a change of player.
    jointRadios[joint]->setSelected(true);
    jointLabels[15]->setCaption(p.name ? p.name : "");
    jointFields[0]->setText(fmt("%.2f", p.pos[0] - 1));
    jointFields[1]->setText(fmt("%.2f", p.pos[1]));
    jointFields[2]->setText(fmt("%.2f", p.pos[2] + e));
    for (int i = 0; i < 3; i++)
        jointFields[3 + i]->setText(fmt("%.2f", p.axis[i]));
    // range[0] is the high stop and range[1] the low one, the reverse of the usual order of
    // minimum and maximum.
    jointFields[6]->setText(fmt("%.2f", p.range[0]));
    jointFields[7]->setText(fmt("%.2f", p.range[1]));
    jointFields[8]->setText(fmt("%.2f", p.velocity));
    jointFields[9]->setText(fmt("%.2f", p.radius));
    jointFields[10]->setText(fmt("%.2f", p.strength));
    jointFields[11]->setText(fmti(p.dm_threshold));
    for (int k = 0; k < 4; k++)
        jointFields[12 + k]->setText(fmti((int)(p.trigger.trig_color[k] * 255)));
    jointFields[16]->setText(fmti(p.trigger.trig_sound));
    show_trigger(p.trigger, jointTriggerBox, jointIdRadios, jointMaskBoxes, jointActionRadios);
    showScores();
}

// The reverse of getJointValues, with the same shifts of x and z as for a body part. Stops and
// sounds can be refused with false; a radius of zero or less is skipped but still returns true, so
// the caller reloads and shows the old radius.
bool ModMaker::setJointParam(int param, float value, int intValue)
{
    if (currentJoint < 0 || currentJoint >= NUM_JOINTS)
        return false;
    joint_t &p = get_kv_world()->joint_tables[chosenPlayer()][currentJoint];
    const float e = heightOffset();
    bool ok = true;
    switch (param) {
    case 0: p.pos[0] = value + 1; break;
    case 1: p.pos[1] = value; break;
    case 2: p.pos[2] = value - e; break;
    case 3: case 4: case 5: p.axis[param - 3] = value; break;
    // A high stop below the low stop is refused: the loader would drop it.
    case 6:
        if (value >= p.range[1])
            p.range[0] = value;
        else
            ok = false;
        break;
    case 7:
        // Equal stops are allowed. Since each stop is checked against the other, the order of
        // edits matters: to go from 1.0 and 0.0 to 3.0 and 2.0, enter the high stop first, because
        // a low stop of 2.0 is above the old high stop of 1.0.
        if (value <= p.range[0])
            p.range[1] = value;
        else
            ok = false;
        break;
    case 8: p.velocity = value; break;
    case 9:
        if (value > 0)
            p.radius = value;
        break;
    case 10: p.strength = value; break;
    case 11: p.dm_threshold = intValue; break;
    case 12: case 13: case 14: case 15: p.trigger.trig_color[param - 12] = intValue / 255.0f; break;
    case 16:
        if (intValue >= 0 && intValue <= 7)
            p.trigger.trig_sound = (int8_t)intValue;
        else
            ok = false;
        break;
    default: break;
    }
    if (!ok)
        log_print("Joint %s: value refused\n", p.name ? p.name : "");
    set_trig_color_flag(p.trigger);
    return ok;
}

// ---- Edit cycle

// A value into the page's record (Body, Body II or Joint); false when it is
// refused.
bool ModMaker::setFigureParam(int kind, int param, float value, int ivalue)
{
    // Body edits count as accepted even when setBodyParam ignored the value; filling the fields
    // again then brings back the stored number.
    if (kind == FIG_BODY) {
        setBodyParam(param, value, ivalue);
        return true;
    }
    if (kind == FIG_BADV)
        return setBadvParam(param, value, ivalue);
    return setJointParam(param, value, ivalue);
}

// Apply-or-restore of one figure field; false when it was only restored.
bool ModMaker::figureCommit(gcn::TextField *f, int kind)
{
    // When restoreFieldText reports true there is nothing to commit, and the world is not
    // reloaded.
    if (restoreFieldText(f))
        return false;
    const std::string text = f->getText();
    const int param = atoi(f->getActionEventId().c_str());
    // The text is read both ways because the setter decides by parameter which of the two it uses.
    const float value = typed_value(text);
    const int ivalue = typed_int(text);
    if (!setFigureParam(kind, param, value, ivalue)) {
        // focusText is the text held for the field being edited, so after a refusal the field goes
        // back to the value from before the edit.
        f->setText(focusText);
        return false;
    }
    // The reload comes before the fields are filled, so they show the records as the reload left
    // them.
    refreshWorldFast();
    if (kind == FIG_JOINT)
        getJointValues(currentJoint);
    else
        getBodyValues(currentBody);
    return true;
}

void ModMaker::figureWheel(gcn::MouseEvent &event, int direction, int kind)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    // The result is not used, unlike in figureCommit: the wheel counts from whatever text the
    // field has after this call.
    restoreFieldText(f);
    const std::string text = f->getText();
    const int param = atoi(f->getActionEventId().c_str());
    // The float changes by wheelStep times the direction and the integer below by one notch. With
    // a step of 0.1, a position of 0.50 goes to 0.60 and sound 3 goes to 4.
    const float value = (float)(typed_number(text) + (float)(direction * wheelStep));
    const int ivalue = typed_int(text) + direction;
    // A refused step ends here without a reload. A sound at 7 turned up would be 8, so it stays at
    // 7.
    if (!setFigureParam(kind, param, value, ivalue))
        return;
    refreshWorldFast();
    if (kind == FIG_BADV && param >= 4)
        toggle_grip(chosenPlayer(), currentBody);
    if (kind == FIG_JOINT)
        getJointValues(currentJoint);
    else
        getBodyValues(currentBody);
}

// The three wheel handlers differ just in the kind they pass on; the parameter comes from the
// field's action event id.
void ModMaker::bodyWheel(gcn::MouseEvent &event, int direction)
{
    figureWheel(event, direction, FIG_BODY);
}

void ModMaker::badvWheel(gcn::MouseEvent &event, int direction)
{
    figureWheel(event, direction, FIG_BADV);
}

void ModMaker::jointWheel(gcn::MouseEvent &event, int direction)
{
    figureWheel(event, direction, FIG_JOINT);
}

// ---- Widgets of the figure area

void ModMaker::figureAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    const int pl = chosenPlayer();
    // Both helpers reload first and then read the current part again, which also brings widgets
    // that depend on each other back in line.
    auto refresh_body = [&]() {
        refreshWorldFast();
        getBodyValues(currentBody);
    };
    auto refresh_joint = [&]() {
        refreshWorldFast();
        getJointValues(currentJoint);
    };
    // A change of player alters no record, so there is no reload. Body and joint are both read
    // again, because the pages share the player choice and would otherwise keep showing the other
    // fighter.
    if (id == "Player") {
        getBodyValues(currentBody);
        getJointValues(currentJoint);
        return;
    }
    if (id == "Body" || id == "Joint") {
        // The event id names the picker and the widget id holds the index of the part or joint.
        const int i = atoi(event.getSource()->getId().c_str());
        if (id == "Body")
            getBodyValues(i);
        else
            getJointValues(i);
        return;
    }
    body_t &b = w->body_tables[pl][currentBody];
    if (id == "Body Flag") {
        // Weapon is bits 2 and 4 and so includes Shield, which is bit 2 alone. Unticking Shield
        // while Weapon is on gives 6 again, and the refresh ticks Shield once more. Weapon, Static
        // and No DQ add up to 6 + 8 + 32 = 46.
        const int v = (bodyFlagBoxes[1]->isSelected() ? 6 : bodyFlagBoxes[0]->isSelected() ? 2 : 0) +
                      8 * bodyFlagBoxes[2]->isSelected() + 16 * bodyFlagBoxes[3]->isSelected() +
                      32 * bodyFlagBoxes[4]->isSelected();
        // Bits outside the five boxes survive: an old flag of 65 with boxes worth 46 becomes 111.
        b.flag = (b.flag & ~BODY_FLAG_BITS) | v;
        refresh_body();
        return;
    }
    if (id == "Body Shape") {
        // The radio ids 2 to 4 become shapes 0 to 2. Part 0, the head, stays a sphere whatever was
        // clicked.
        b.shape = currentBody == 0 ? 0 : atoi(event.getSource()->getId().c_str()) - 2;
        if (b.shape < 0 || b.shape > 2)
            b.shape = 0;
        refresh_body();
        return;
    }
    // The body trigger is tried first. It returns false for ids that are not its own, and the
    // click then goes to the joint trigger below.
    if (trigger_click(b.trigger, id, "Enable Body Trigger", "Id ", "Body Mask", "Act ",
                      bodyTriggerBox, bodyIdRadios, bodyMaskBoxes, bodyActionRadios)) {
        refresh_body();
        return;
    }
    joint_t &j = w->joint_tables[pl][currentJoint];
    if (trigger_click(j.trigger, id, "Enable Joint Trigger", "Joint Id ", "Joint Mask", "Joint Act ",
                      jointTriggerBox, jointIdRadios, jointMaskBoxes, jointActionRadios))
        refresh_joint();
}

// ---- Copies between the players

void ModMaker::copyPlayer(int from, int to)
{
    world_t *w = get_kv_world();
    // Only the pairs 0 to 1 and 1 to 0 pass, so both indexes fit the tables.
    if (from < 0 || from > 1 || to < 0 || to > 1 || from == to)
        return;
    for (int k = 0; k < NUM_BODIES; k++) {
        const body_t &s = w->body_tables[from][k];
        body_t &d = w->body_tables[to][k];
        // The two players can share one table, which copyFigurePlace tests for as well. Source and
        // target are then the same record, and memcpy must not be given overlapping memory.
        if (&s == &d)
            continue;
        memcpy(d.pos, s.pos, sizeof d.pos);
        memcpy(d.rot, s.rot, sizeof d.rot);
        memcpy(d.sides, s.sides, sizeof d.sides);
        memcpy(d.force, s.force, sizeof d.force);
        d.density = s.density;
        d.thrust_frames = s.thrust_frames;
        memcpy(d.thrust, s.thrust, sizeof d.thrust);
        d.flag = s.flag;
        // Goes through the helper and not a plain assignment, so that the target keeps the match
        // state of its own trigger.
        copy_trigger_settings(d.trigger, s.trigger);
        d.point_hit = s.point_hit;
    }
    // Joints follow the same pattern as the body parts: settings, trigger and scores are copied
    // member by member, and the target keeps its own name.
    for (int k = 0; k < NUM_JOINTS; k++) {
        const joint_t &s = w->joint_tables[from][k];
        joint_t &d = w->joint_tables[to][k];
        if (&s == &d)
            continue;
        memcpy(d.pos, s.pos, sizeof d.pos);
        memcpy(d.axis, s.axis, sizeof d.axis);
        d.radius = s.radius;
        memcpy(d.range, s.range, sizeof d.range);
        d.strength = s.strength;
        d.velocity = s.velocity;
        d.dm_threshold = s.dm_threshold;
        copy_trigger_settings(d.trigger, s.trigger);
        d.point_hit = s.point_hit;
        d.point_dm = s.point_dm;
    }
}

// One player's figure placed where the other's is: the positions of the
// body parts and joints copied, raised by sign times the height offset.
void ModMaker::copyFigurePlace(int from, int to, float sign)
{
    world_t *w = get_kv_world();
    // With one table for both players the copy would do nothing, but the raise would still move
    // the shared figure, so it stops here.
    if (w->body_tables[0] == w->body_tables[1])
        return;
    const float e = heightOffset();
    for (int k = 0; k < NUM_BODIES; k++) {
        memcpy(w->body_tables[to][k].pos, w->body_tables[from][k].pos, sizeof(float) * 3);
        // Compensates for the display offset. With an offset of 0.05 and sign -1, a z of 1.00 is
        // stored as 0.95 for Uke and is shown as 1.00 again once getBodyValues adds the offset.
        w->body_tables[to][k].pos[2] += sign * e;
    }
    // Joints have to move by the same amount as the body parts, or they would no longer sit where
    // the parts meet.
    for (int k = 0; k < NUM_JOINTS; k++) {
        memcpy(w->joint_tables[to][k].pos, w->joint_tables[from][k].pos, sizeof(float) * 3);
        w->joint_tables[to][k].pos[2] += sign * e;
    }
}

// From You to Uke the offset is subtracted, because the getters add it again when Uke is shown.
void ModMaker::offsetUke()
{
    copyFigurePlace(0, 1, -1);
}

// The opposite direction adds the offset, since You is shown without one: 0.95 from Uke becomes
// 1.00.
void ModMaker::offsetYou()
{
    copyFigurePlace(1, 0, 1);
}
