// The world editor's Adv page: more properties of the current object
// (bounce, friction, hardness, thrust, force, flags, model), the engage
// positions and rotations of the two fighters, the thresholds, and the
// upgrade of an older world to the current format.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/coregui.h"
#include "gui/guicolor.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "load_mod.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "world.h"
#include "damage.h"

using namespace mmtext;

// Builds the page from top to bottom with a running y that is moved on by the height of what was
// just placed. The index in advFields is also the action event id of the field, and advFocusLost
// and advWheel parse it back: 0 to 3 are bounce, friction, hardness and thrust frames, 4 to 6
// thrust, 7 to 9 force, 10 to 12 position, 13 to 15 rotation, 16 to 18 the thresholds. Renumbering
// a field means changing setAdvParam, showAdvRules and takeAdvRules too.
void ModMaker::createAdvanceMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_ADV];
    const char *const texts[25] = {
        "Environment Object ", "Bounce:", "Friction:", "Hardness:", "Thrust Frames:", "Force",
        "X:", "Y:", "Z:", "X:", "Y:", "Z:", "Gamerules", "Player Position", "Player Rotation",
        "X:", "Y:", "Z:", "X:", "Y:", "Z:", "Threshold Settings", "Dismember:", "Fracture:",
        "Damage to Score:"};
    for (int k = 0; k < 25; k++) {
        advLabels[k] = own(new gcn::Label(texts[k]));
        advLabels[k]->adjustSize();
    }
    advObjectField = newField("1", "Object", "Object", true);
    advObjectField->setWidth((int)(30 * D));
    // B is the width that the columns below are cut from. At scale 1 the object field is 30 wide,
    // so B is 250, a half is 125 and a third is 83.
    const int B = (int)((8 * advObjectField->getWidth() + 10) * D);
    for (int k = 0; k < 19; k++) {
        advFields[k] = newField("0", "Advance Text", std::to_string(k), true);
        advFields[k]->setWidth(B / 2);
    }

    const int x0 = (int)(5 * D);
    pg->add(advLabels[0], x0, (int)(2 * D));
    pg->add(advObjectField, x0 + advLabels[0]->getWidth(), 0);
    int y = (int)(2 * D) + advLabels[0]->getHeight() + (int)(3 * D);
    for (int r = 0; r < 4; r++) {
        pg->add(advFields[r], (int)(120 * D), y);
        pg->add(advLabels[1 + r], x0, y + (int)(2 * D));
        y += advFields[r]->getHeight();
    }
    // Places three label and field pairs in columns of B / 3 and moves the shared y down one
    // field. It replaces the B / 2 width set earlier: at scale 1 a field becomes 83 - 30 = 53
    // wide.
    auto vector_row = [&](int firstLabel, int firstField) {
        for (int i = 0; i < 3; i++) {
            const int x = x0 + i * (B / 3);
            pg->add(advLabels[firstLabel + i], x, y + (int)(2 * D));
            advFields[firstField + i]->setWidth(B / 3 - (int)(30 * D));
            pg->add(advFields[firstField + i], x + advLabels[firstLabel + i]->getWidth(), y);
        }
        y += advFields[firstField]->getHeight();
    };
    // The thrust vector has no heading of its own and sits right under the thrust frames; the
    // Force heading placed next belongs to the second vector, fields 7 to 9.
    vector_row(6, 4);
    pg->add(advLabels[5], x0, y);
    y += advLabels[5]->getHeight();
    vector_row(9, 7);

    const char *const boxes[4] = {"Weapon", "Static", "No Grip", "Use Model"};
    const int bx[3] = {5, 95, 165};
    for (int k = 0; k < 4; k++) {
        gcn::CheckBox *b = own(new gcn::CheckBox(boxes[k], false));
        b->setId(k < 3 ? std::to_string(k) : "Env Model");
        // The first three boxes share one event because advAction rebuilds the flag bits from all
        // three together; the model box sets a separate member and so has its own event.
        b->setActionEventId(k < 3 ? "Flag" : "Env Model");
        b->addActionListener(this);
        dark(b);
        b->adjustSize();
        advFlagBoxes[k] = b;
    }
    for (int k = 0; k < 3; k++)
        pg->add(advFlagBoxes[k], (int)(bx[k] * D), y);
    y += advFlagBoxes[0]->getHeight() + (int)(4 * D);
    pg->add(advFlagBoxes[3], x0, y);
    advModelButton = own(new gcn::Button("Select Model"));
    advModelButton->setId("envobj model");
    advModelButton->setActionEventId("envobj model");
    advModelButton->addActionListener(this);
    advModelButton->setBaseColor(gui_color_white);
    advModelButton->adjustSize();
    advModelButton->setWidth(B / 2);
    pg->add(advModelButton, (int)(120 * D), y - (int)(2 * D));
    y += advModelButton->getHeight() + (int)(4 * D);

    pg->add(advLabels[12], x0, y);
    y += advLabels[12]->getHeight();
    pg->add(advLabels[13], x0, y);
    for (int k = 0; k < 2; k++) {
        gcn::RadioButton *r = own(new gcn::RadioButton(k ? "Uke" : "You", "Adv Rule 0", k == 0));
        r->setId(std::to_string(k));
        r->setActionEventId("Adv Rule");
        r->addActionListener(this);
        dark(r);
        r->adjustSize();
        advPlayerRadios[k] = r;
    }
    pg->add(advPlayerRadios[0], (int)(115 * D), y);
    pg->add(advPlayerRadios[1], (int)(125 * D) + advPlayerRadios[0]->getWidth(), y);
    y += advPlayerRadios[0]->getHeight();
    vector_row(15, 10);
    pg->add(advLabels[14], x0, y);
    y += advLabels[14]->getHeight();
    vector_row(18, 13);
    pg->add(advLabels[21], x0, y);
    y += advLabels[21]->getHeight();
    for (int k = 0; k < 3; k++) {
        pg->add(advLabels[22 + k], x0, y + (int)(2 * D));
        advFields[16 + k]->setWidth((int)(B / 2.75));
        pg->add(advFields[16 + k], (int)(150 * D), y);
        y += advFields[16 + k]->getHeight();
    }
    upgradeButton = own(new gcn::Button("Upgrade Mod"));
    upgradeButton->setActionEventId("Upgrade Mod");
    upgradeButton->addActionListener(this);
    upgradeButton->setBaseColor(gcn::Color(170, 170, 170, 170));
    upgradeButton->adjustSize();
    pg->add(upgradeButton, x0, y + (int)(4 * D));
}

// The result indexes the first dimension of the engage arrays: 0 for You, 1 for Uke.
int ModMaker::advPlayer()
{
    return advPlayerRadios[1]->isSelected() ? 1 : 0;
}

// The object part, from the current object.
void ModMaker::showAdvObject()
{
    if (currentObject < 0 || currentObject >= MAX_ENV_OBJECTS)
        return;
    const envObj_data_t &o = get_kv_world()->env_objects[currentObject];
    // currentObject counts from 0 while the field counts from 1, so index 4 is shown as 5.
    advObjectField->setText(fmti(currentObject + 1));
    advFields[0]->setText(fmt("%.2f", o.bounce));
    advFields[1]->setText(fmt("%.2f", o.friction));
    advFields[2]->setText(fmt("%.2f", o.hardness));
    advFields[3]->setText(fmti(o.thrust_frames));
    for (int k = 0; k < 3; k++) {
        advFields[4 + k]->setText(fmt("%.2f", o.thrust[k]));
        advFields[7 + k]->setText(fmt("%.2f", o.force[k]));
    }
    // Weapon stands for two bits, 2 and 4. Either one ticks the box here, but advAction writes
    // both, so a record with just bit 2 gets 6 at the next flag click.
    advFlagBoxes[0]->setSelected((o.flag & 6) != 0);
    advFlagBoxes[1]->setSelected((o.flag & 8) != 0);
    advFlagBoxes[2]->setSelected((o.flag & 16) != 0);
    advFlagBoxes[3]->setSelected(o.use_model != 0);
    advModelButton->setCaption(o.model_name[0] ? o.model_name : "Select Model");
    upgradeButton->setVisible(get_gamestate()->replay_version < 13);
}

// The rule part, from the world's rules, for the chosen fighter.
void ModMaker::showAdvRules(const game_rules_t *R)
{
    // Fields 10 to 15 hold one fighter at a time, so they have to be filled again whenever the
    // radio choice changes. Positions are shown with two decimals, rotations as whole numbers.
    const int p = advPlayer();
    for (int k = 0; k < 3; k++) {
        advFields[10 + k]->setText(fmt("%.2f", R->engageplayerpos[p][k]));
        advFields[13 + k]->setText(fmti(R->engageplayerrot[p][k]));
    }
    advFields[16]->setText(fmti(R->dismemberthreshold));
    advFields[17]->setText(fmti(R->fracturethreshold));
    advFields[18]->setText(fmti(R->pointthreshold));
}

// The rule sync takes the rule part back.
void ModMaker::takeAdvRules(game_rules_t *C)
{
    // Writes the row of the fighter whose radio is selected at this moment, so the fields must
    // already show that fighter. The other fighter's row is left alone.
    const int p = advPlayer();
    for (int k = 0; k < 3; k++) {
        C->engageplayerpos[p][k] = typed_value(advFields[10 + k]->getText());
        C->engageplayerrot[p][k] = typed_int(advFields[13 + k]->getText());
    }
    C->dismemberthreshold = typed_int(advFields[16]->getText());
    C->fracturethreshold = typed_int(advFields[17]->getText());
    C->pointthreshold = typed_int(advFields[18]->getText());
}

// Takes the same input as both a float and an integer, since the thrust frames need the integer
// and the other parameters the float. Numbers above 9 fall through without effect: those fields
// belong to the rules and are read by takeAdvRules.
void ModMaker::setAdvParam(int param, float value, int ivalue)
{
    if (currentObject < 0 || currentObject >= MAX_ENV_OBJECTS)
        return;
    envObj_data_t &o = get_kv_world()->env_objects[currentObject];
    switch (param) {
    case 0: o.bounce = value; break;
    case 1: o.friction = value; break;
    case 2: o.hardness = value; break;
    // Negative frame counts are stored as 0, so -3 becomes 0.
    case 3: o.thrust_frames = ivalue < 0 ? 0 : ivalue; break;
    case 4: case 5: case 6: o.thrust[param - 4] = value; break;
    case 7: case 8: case 9: o.force[param - 7] = value; break;
    default: break;
    }
}

void ModMaker::advFocusGained(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (f == advObjectField) {
        holdFieldText(f);
        return;
    }
    if (f->getId() != "Advance Text")
        return;
    const int i = atoi(f->getActionEventId().c_str());
    // Fields below 10 edit the object and are held just when it is defined; the rule fields do not
    // depend on an object.
    if (get_kv_world()->env_objects[currentObject].defined || i >= 10) {
        holdFieldText(f);
    }
}

void ModMaker::advFocusLost(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (f == advObjectField) {
        if (restoreFieldText(f))
            return;
        const int n = typed_int(f->getText());
        // Turns the typed number, counted from 1, into an index: 5 selects index 4. A number above
        // MAX_ENV_OBJECTS goes round to index 0.
        selectObject(n <= 0 ? 127 : n > MAX_ENV_OBJECTS ? 0 : n - 1);
        return;
    }
    if (f->getId() != "Advance Text")
        return;
    const int i = atoi(f->getActionEventId().c_str());
    if (i < 0 || i > 18 || (!get_kv_world()->env_objects[currentObject].defined && i <= 9))
        return;
    if (restoreFieldText(f))
        return;
    const std::string text = f->getText();
    // Rule fields are not written here. Their text stays in the widgets, where takeAdvRules picks
    // it up.
    if (i <= 9)
        setAdvParam(i, typed_value(text), typed_int(text));
    // The fields are filled again after the reload, so they show what the record now holds and not
    // what was typed.
    refreshWorld();
    getObjectValues(currentObject);
}

// Hands advFocusLost over as the commit step, so a commit from the keyboard passes the same checks
// as leaving the field.
void ModMaker::advKeyReleased(const gcn::KeyEvent &event)
{
    commitOnEnter(&ModMaker::advFocusLost, event);
}

void ModMaker::advWheel(gcn::MouseEvent &event, int direction)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (f == advObjectField) {
        restoreFieldText(f);
        // The step is rounded up so that a fraction still moves by a whole object: with a step of
        // 0.1 and object 5 shown, one notch up gives 1 + 4, index 5, shown as 6. Both ends wrap
        // round.
        const int m = (int)(direction * ceilf(wheelStep) + (typed_int(f->getText()) - 1));
        selectObject(m < 0 ? MAX_ENV_OBJECTS - 1 : m >= MAX_ENV_OBJECTS ? 0 : m);
        return;
    }
    if (f->getId() != "Advance Text")
        return;
    const int i = atoi(f->getActionEventId().c_str());
    // The wheel changes object fields 0 to 9; the rule fields change by typing.
    if (i < 0 || i > 9 || !get_kv_world()->env_objects[currentObject].defined)
        return;
    restoreFieldText(f);
    const std::string text = f->getText();
    // The float moves by wheelStep but the integer by one whole notch. With a step of 0.1, a
    // bounce of 0.50 becomes 0.60, while 3 thrust frames become 4.
    const float v = (float)(typed_number(text) + direction * wheelStep);
    setAdvParam(i, v, typed_int(text) + direction);
    refreshWorld();
    getObjectValues(currentObject);
}

void ModMaker::advAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    if (currentObject < 0 || currentObject >= MAX_ENV_OBJECTS)
        return;
    envObj_data_t &o = w->env_objects[currentObject];
    if (id == "Adv Rule") {
        // The fields must be filled for the newly chosen fighter before the reload. Otherwise
        // takeAdvRules could store the previous fighter's numbers in the new fighter's row.
        showAdvRules(get_cfg_game_rules());
        refreshWorld();
    } else if (id == "Flag") {
        // Only the bits the boxes own change.
        const int v = (advFlagBoxes[0]->isSelected() ? 6 : 0) + 8 * advFlagBoxes[1]->isSelected() +
                      16 * advFlagBoxes[2]->isSelected();
        // Clears the four owned bits before setting them again, so that unticked boxes drop out.
        // With Weapon and No Grip ticked v is 22, and an old flag of 33 becomes 33 | 22 = 55.
        o.flag = (o.flag & ~(2 | 4 | 8 | 16)) | v;
        refreshWorldFast();
        getObjectValues(currentObject);
    } else if (id == "Env Model") {
        o.use_model = advFlagBoxes[3]->isSelected() ? 1 : 0;
        refreshWorldFast();
        getObjectValues(currentObject);
    } else if (id == "Upgrade Mod") {
        // The shift below adds to the stored heights, so a second run would raise Uke again; the
        // version test keeps it to one.
        if (get_gamestate()->replay_version >= 13)
            return;
        // Raises Uke, index 1, by the amount heightOffset adds for display in worlds below version
        // 12. There a stored 1.00 was shown as 1.05; afterwards 1.05 is stored and the offset is
        // 0, so the shown height stays.
        for (int k = 0; k < NUM_BODIES; k++)
            w->body_tables[1][k].pos[2] += 0.05f;
        for (int k = 0; k < NUM_JOINTS; k++)
            w->joint_tables[1][k].pos[2] += 0.05f;
        // The new version goes in before the reload and the visibility test, which hides the
        // button from 13 on.
        set_replay_version(13);
        refreshWorldFast();
        upgradeButton->setVisible(get_gamestate()->replay_version < 13);
    }
}
