// The world editor's Objects and Joint Objects pages: one environment
// object or object joint at a time, every accepted value written into the
// world in use and then reloaded through the working copy.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <guichan/key.hpp>

#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "load_mod.h"
#include "string_util.h"

using namespace mmtext;

namespace
{

// Colours the box and then fits it to its caption, because the page layouts read getWidth() and
// getHeight() right after this call to place the box and whatever comes below it.
void dark_box(gcn::CheckBox *b)
{
    b->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    b->setForegroundColor(gcn::Color(255, 255, 255, 255));
    b->adjustSize();
}

// Objects past the first 17 never move: enabling one makes it static.
void keep_static_limit(int index, envObj_data_t &o)
{
    // index counts from zero while the log line counts from one, so index 17 is reported as object
    // 18. The flag test keeps the message from repeating for an object that is already static.
    if (index > MM_LAST_DYNAMIC_OBJECT && !(o.flag & ENV_FLAG_STATIC)) {
        o.flag |= ENV_FLAG_STATIC;
        log_print("Object %i is static: objects 18 to 128 cannot move\n", index + 1);
    }
}

} // namespace

// ---- Objects page

void ModMaker::createEnvObjMenu()
{
    // Builds the page from top to bottom with a running y, scaled by dpiScale. At scale 1 the
    // width W is 8 * 30 + 10 = 250 pixels. The tabbed area and all pages get their size here;
    // createJointEnvObjMenu works out the same W for its columns but sets no size.
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_OBJECTS];
    const int W = (int)(D * (8 * (int)(30 * D) + 10));
    const int H = (int)(520 * D);
    tabbedAreas[0]->setSize(W, H);
    for (gcn::Container *p : pages) {
        p->setSize(W, H);
        p->setOpaque(true);
    }
    auto label = [&](const char *text) { return newLabel(text); };
    // The action string is the field's address: parameter fields carry their index in objParams,
    // which objFocusLost and objWheel turn back into a number with atoi() and hand to
    // setObjectParam().
    auto field = [&](const char *text, const char *id, const std::string &action) {
        return newField(text, id, action, true);
    };

    gcn::Label *title = label("Environment Object ");
    pg->add(title, (int)(5 * D), (int)(2 * D));
    objectField = field("1", "Object", "Object");
    objectField->setWidth((int)(30 * D));
    pg->add(objectField, (int)(5 * D) + title->getWidth(), 0);
    objEnableBox = own(new gcn::CheckBox("Enable", false));
    objEnableBox->setActionEventId("Enable");
    objEnableBox->addActionListener(this);
    dark_box(objEnableBox);
    pg->add(objEnableBox, W - objEnableBox->getWidth(), (int)(2 * D));

    // The order here fixes the parameter ids: 0-2 position, 3-5 scale, 6-8 rotation, 9-12 colour,
    // 13 mass, 14-17 trigger colour, 18 trigger sound. getObjectValues() and the switch in
    // setObjectParam() use the same numbers, so moving a caption means changing all three.
    static const char *const captions[19] = {
        "X:", "Y:", "Z:", "X:", "Y:", "Z:", "X:", "Y:", "Z:", "R:",
        "G:", "B:", "A:", "Mass:", "R:", "G:", "B:", "A:", "Trigger Sound(0 for none):"};
    gcn::Label *labels[19];
    for (int i = 0; i < 19; i++) {
        labels[i] = label(captions[i]);
        const char *init = i < 9 ? "0.00" : i < 13 ? "0" : i == 13 ? "0.0000" : "0";
        objParams[i] = field(init, "Param", fmti(i));
    }
    const int lh = labels[0]->getHeight();
    int y = title->getHeight() + (int)(7 * D);
    static const char *const headings[4] = {"Position", "Scale", "Rotation", "Color"};
    const int wide = (int)(W / 3 - 20 * D);
    for (int s = 0; s < 3; s++) {
        pg->add(label(headings[s]), (int)(5 * D), y);
        int x = (int)(5 * D);
        const int ry = y + lh;
        for (int k = 0; k < 3; k++) {
            const int i = s * 3 + k;
            pg->add(labels[i], x, ry);
            x += labels[i]->getWidth();
            objParams[i]->setWidth(wide);
            pg->add(objParams[i], x, ry - (int)D);
            x += wide + (int)(2 * D);
        }
        y += (int)(7 * D) + 2 * lh;
    }
    // Places four captioned fields in columns a quarter of the page wide. It serves the object
    // colour from index 9 and the trigger colour from index 14. At scale 1 the columns start at x
    // = 5, 67, 129 and 191.
    auto colour_row = [&](int first, int ry) {
        for (int k = 0; k < 4; k++) {
            const int i = first + k, x = (int)(5 * D) + k * (W / 4);
            pg->add(labels[i], x, ry);
            objParams[i]->setWidth((int)(W / 4 - 30 * D));
            pg->add(objParams[i], x + labels[i]->getWidth(), ry - (int)D);
        }
    };
    pg->add(label(headings[3]), (int)(5 * D), y);
    colour_row(9, y + lh);
    y += (int)(7 * D) + 2 * lh;

    static const char *const shapes[3] = {"Sphere", "Box", "Cylinder"};
    int x = (int)(5 * D);
    for (int i = 0; i < 3; i++) {
        // The loop index doubles as the shape value: objAction() stores this id in the object's
        // shape and getObjectValues() uses the shape as a subscript into shapeRadios. The captions
        // must therefore stay in the order of the SHAPE_ constants.
        shapeRadios[i] = own(new gcn::RadioButton(shapes[i], "type", i == 1));
        shapeRadios[i]->setId(fmti(i));
        shapeRadios[i]->setActionEventId("Shape");
        shapeRadios[i]->addActionListener(this);
        dark(shapeRadios[i]);
        shapeRadios[i]->adjustSize();
        pg->add(shapeRadios[i], x, y);
        x += shapeRadios[i]->getWidth() + (int)(14 * D);
    }
    y += shapeRadios[0]->getHeight() + (int)(7 * D);
    pg->add(labels[13], (int)(5 * D), y);
    objParams[13]->setWidth((int)(80 * D));
    pg->add(objParams[13], (int)(5 * D) + labels[13]->getWidth(), y - (int)D);
    objVisibleBox = own(new gcn::CheckBox("Visible", true));
    objVisibleBox->setActionEventId("Visible");
    objVisibleBox->addActionListener(this);
    dark_box(objVisibleBox);
    pg->add(objVisibleBox, (int)(175 * D), y - (int)D + (int)(3 * D));
    y += objParams[13]->getHeight() + (int)(7 * D);

    triggerBox = own(new gcn::CheckBox("Enable Trigger System", false));
    triggerBox->setActionEventId("Enable Trigger");
    triggerBox->addActionListener(this);
    dark_box(triggerBox);
    dark(triggerBox);
    pg->add(triggerBox, (int)(5 * D), y);
    y += triggerBox->getHeight() + (int)(7 * D);
    gcn::Label *group = label("Group:"), *mask = label("Collide with:"),
               *act = label("Trigger Action:");
    pg->add(group, (int)(5 * D), y);
    pg->add(mask, (int)(5 * D), y + lh);
    pg->add(act, (int)(5 * D), y + 2 * lh);
    // These are captions only. The group and action radios send their slot 0 to 3 in the event id,
    // and objAction() looks the group's real value up in GROUP_VALUES.
    static const char *const values[4] = {"1", "2", "4", "8"};
    for (int i = 0; i < 4; i++) {
        trigIdRadios[i] = own(new gcn::RadioButton(values[i], "Trigger Id", false));
        trigIdRadios[i]->setActionEventId("Id " + fmti(i));
        trigMaskBoxes[i] = own(new gcn::CheckBox(values[i], false));
        trigMaskBoxes[i]->setActionEventId("Mask");
        for (gcn::Widget *w : {(gcn::Widget *)trigIdRadios[i], (gcn::Widget *)trigMaskBoxes[i]})
            dark(w);
        trigIdRadios[i]->addActionListener(this);
        trigMaskBoxes[i]->addActionListener(this);
        trigIdRadios[i]->adjustSize();
        trigMaskBoxes[i]->adjustSize();
    }
    // Laid out from the right edge inwards, so the loop runs backwards. A mask box takes the x of
    // the radio above it, which keeps the two rows in the same four columns.
    x = (int)(tabbedAreas[0]->getWidth() - 10 * D);
    for (int i = 3; i >= 0; i--) {
        x -= (int)(2 * D) + trigIdRadios[i]->getWidth();
        pg->add(trigIdRadios[i], x, y);
        pg->add(trigMaskBoxes[i], x, y + lh);
    }
    static const char *const acts[4] = {"None", "You", "Uke", "Draw"};
    x = (int)(5 * D);
    const int ay = y + 2 * lh + act->getHeight() - (int)D;
    for (int i = 0; i < 4; i++) {
        trigActRadios[i] = own(new gcn::RadioButton(acts[i], "Trigger Act", false));
        trigActRadios[i]->setId(fmti(i));
        trigActRadios[i]->setActionEventId("Act " + fmti(i));
        trigActRadios[i]->addActionListener(this);
        dark(trigActRadios[i]);
        trigActRadios[i]->adjustSize();
        pg->add(trigActRadios[i], x, ay);
        x += trigActRadios[i]->getWidth() + (int)(4 * D);
    }
    y = ay + trigActRadios[0]->getHeight() + (int)(7 * D);
    colour_row(14, y);
    y += objParams[14]->getHeight() + (int)(7 * D);
    pg->add(labels[18], (int)(5 * D), y);
    objParams[18]->setWidth((int)(W / 4 - 30 * D));
    pg->add(objParams[18], (int)(5 * D) + labels[18]->getWidth(), y - (int)D);
    y += objParams[18]->getHeight() + (int)(7 * D);

    static const char *const copies[3] = {"Copy Param", "Paste", "Duplicate"};
    // These numbers end up in the event ids, and objAction() tests for exactly "Copy 0", "Copy 1"
    // and "Copy 3". The gap at 2 is part of that match, so do not renumber them.
    static const int copy_ids[3] = {0, 1, 3};
    x = (int)(6 * D);
    for (int i = 0; i < 3; i++) {
        copyButtons[i] = own(new gcn::Button(copies[i]));
        copyButtons[i]->setId(fmti(copy_ids[i]));
        copyButtons[i]->setActionEventId("Copy " + fmti(copy_ids[i]));
        copyButtons[i]->addActionListener(this);
        pg->add(copyButtons[i], x, y);
        x += copyButtons[i]->getWidth() + (int)((i == 0 ? 12 : 13) * D);
    }
}

// Fills the clipboard with a default object: a dynamic-sized box of 0.5 a side, opaque green, mass
// 0.1. A Paste made before any Copy Param then hands out these values. The memset comes first, so
// a field not named below is zero.
void ModMaker::resetObj()
{
    envObj_data_t &o = objectClipboard;
    memset(&o, 0, sizeof o);
    o.defined = 1;
    // This position is the page's origin: getObjectValues() shows x less 1 and y plus 0.1, so 1.0
    // and -0.1 read as 0.00 and 0.00.
    o.pos[0] = 1.0;
    o.pos[1] = (double)-0.1f;
    o.pos[2] = 0.25;
    o.net_pos[2] = 0.25;
    o.shape = SHAPE_BOX;
    o.sides[0] = o.sides[1] = o.sides[2] = 0.5;
    o.mass = 0.1;
    o.color[1] = o.color[3] = 1;
    o.visible = 1;
    o.material = 1;
    o.bounce = (double)0.1f;
    o.hardness = 1.0;
}

// Copies field by field instead of assigning the struct, because defined, pos and visible must
// stay the target's own. Paste thus leaves an object where it stands, and Duplicate has to set
// defined and pos itself. A new field that should survive copying must be added here.
void ModMaker::copyObj(envObj_data_t *to, const envObj_data_t *from)
{
    to->flag = from->flag;
    memcpy(to->net_pos, from->net_pos, sizeof to->net_pos);
    memcpy(to->net_qat, from->net_qat, sizeof to->net_qat);
    memcpy(to->net_angvel, from->net_angvel, sizeof to->net_angvel);
    memcpy(to->net_linvel, from->net_linvel, sizeof to->net_linvel);
    to->shape = from->shape;
    memcpy(to->sides, from->sides, sizeof to->sides);
    to->mass = from->mass;
    memcpy(to->color, from->color, sizeof to->color);
    to->material = from->material;
    memcpy(to->rot, from->rot, sizeof to->rot);
    memcpy(to->force, from->force, sizeof to->force);
    to->thrust_frames = from->thrust_frames;
    memcpy(to->thrust, from->thrust, sizeof to->thrust);
    to->bounce = from->bounce;
    to->friction = from->friction;
    to->trigger.trig_id = from->trigger.trig_id;
    to->trigger.trig_mask = from->trigger.trig_mask;
    to->trigger.trig_action = from->trigger.trig_action;
    to->trigger.trig_sound = from->trigger.trig_sound;
    memcpy(to->trigger.trig_color, from->trigger.trig_color, sizeof to->trigger.trig_color);
    // The colour is written only with its flag: copy both or lose it.
    to->trigger.trig_color_set = from->trigger.trig_color_set;
}

// Clears the widgets only; the trigger data in the world and the "Enable Trigger System" box are
// left as they are.
void ModMaker::clearTriggerWidgets()
{
    for (int i = 0; i < 4; i++) {
        trigIdRadios[i]->setSelected(false);
        trigMaskBoxes[i]->setSelected(false);
        trigActRadios[i]->setSelected(false);
    }
}

// Makes the object current and fills the page from the world. An index out of range is ignored and
// the old object stays current. Guichan raises no action event for setSelected(), so filling the
// boxes here does not run objAction() again.
void ModMaker::getObjectValues(int index)
{
    if (index < 0 || index >= MAX_ENV_OBJECTS)
        return;
    currentObject = index;
    objectField->setText(fmti(index + 1));
    showAdvObject();
    // A copy, not a reference: the lower limits applied to size and mass below are for display and
    // must not reach the world from a function that only shows it.
    envObj_data_t o = get_kv_world()->env_objects[index];
    // An object that is not defined can be shown on the page but not be the selected one, hence
    // -1.
    get_gamestate()->selected_object = o.defined ? index : -1;
    objEnableBox->setSelected(o.defined != 0);
    objVisibleBox->setSelected(o.defined && o.visible != 0);

    if ((o.shape == SHAPE_SPHERE || o.shape == SHAPE_CCYLINDER) && o.sides[0] < (double)0.01f)
        o.sides[0] = (double)0.01f;
    if (o.shape == SHAPE_CCYLINDER && o.sides[1] < (double)0.01f)
        o.sides[1] = (double)0.01f;
    if (o.mass <= 0)
        o.mass = 0.0001;
    // Shown coordinates are shifted from world ones: world x = 3.0 appears as 2.00, and world y =
    // 0.4 as 0.50. setObjectParam() applies the opposite shift, so both places must change
    // together or an object would creep at each commit.
    objParams[0]->setText(fmt("%.2f", o.pos[0] - 1.0));
    objParams[1]->setText(fmt("%.2f", o.pos[1] + (double)0.1f));
    objParams[2]->setText(fmt("%.2f", o.pos[2]));
    for (int k = 0; k < 3; k++) {
        objParams[3 + k]->setText(fmt("%.2f", o.sides[k]));
        objParams[6 + k]->setText(fmt("%.2f", o.rot[k] * RAD2DEG));
    }
    for (int k = 0; k < 4; k++) {
        // Stored 0 to 1, shown 0 to 255 with the fraction cut off, so 0.5 * 255 = 127.5 appears as
        // 127.
        objParams[9 + k]->setText(fmti((int)(o.color[k] * 255)));
        objParams[14 + k]->setText(fmti((int)(o.trigger.trig_color[k] * 255)));
    }
    objParams[13]->setText(fmt("%.4f", o.mass));
    objParams[18]->setText(fmti(o.trigger.trig_sound));
    // There are only three radios. A shape past the cylinder selects none of them, and the test
    // keeps it from indexing past the array.
    if (o.shape <= SHAPE_CCYLINDER)
        shapeRadios[o.shape]->setSelected(true);

    // The box has no stored state of its own: it is ticked when trig_id equals one of the four
    // group values. Selecting one radio clears the others in its group, so only the match needs
    // setting.
    triggerBox->setSelected(false);
    for (int i = 0; i < 4; i++) {
        if (o.trigger.trig_id == GROUP_VALUES[i]) {
            triggerBox->setSelected(true);
            trigIdRadios[i]->setSelected(true);
            break;
        }
    }
    for (int i = 0; i < 4; i++)
        trigMaskBoxes[i]->setSelected((GROUP_VALUES[i] & o.trigger.trig_mask) != 0);
    // With no matching group the mask boxes set just above are cleared again, so a disabled
    // trigger shows no leftovers even if its mask is not zero.
    if (triggerBox->isSelected()) {
        for (int i = 0; i < 4; i++)
            trigActRadios[i]->setSelected(o.trigger.trig_action == i);
    } else {
        clearTriggerWidgets();
    }
}

// Writes one parameter straight into the current object. The callers pass the same text read
// twice: value serves sizes, position, rotation and mass, ivalue serves colours and the sound.
// Nothing is reloaded or redrawn here, so a caller must follow with refreshWorldFast() and
// getObjectValues(). An unknown id changes no parameter.
void ModMaker::setObjectParam(int id, float value, int ivalue)
{
    envObj_data_t &o = get_kv_world()->env_objects[currentObject];
    // Colour and sound input is forced into 0 to 255 by dropping the sign and then capping: -40
    // becomes 40, and 300 becomes 255.
    ivalue = abs(ivalue);
    if (ivalue > 255)
        ivalue = 255;
    switch (id) {
    case 0:
        o.pos[0] = (double)(value + 1.0f);
        break;
    case 1:
        o.pos[1] = (double)(value - 0.1f);
        break;
    case 2:
        o.pos[2] = value;
        break;
    case 3:
    case 4:
    case 5:
        // A size of 0 or less is refused, as the world loader refuses it.
        if (value > 0)
            o.sides[id - 3] = value;
        break;
    case 6:
    case 7:
    case 8:
        // Typed in degrees, stored in radians: 90 is kept as about 1.57.
        o.rot[id - 6] = value * DEG2RAD;
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        o.color[id - 9] = ivalue / 255.0f;
        break;
    case 13:
        // A mass of zero or less is dropped without a message; the callers' getObjectValues() then
        // puts the stored mass back into the field.
        if (value > 0)
            o.mass = value;
        break;
    case 14:
    case 15:
    case 16:
    case 17:
        o.trigger.trig_color[id - 14] = ivalue / 255.0f;
        break;
    case 18:
        // Sounds run from 0 to 7. The sign is already gone, so -3 is taken as 3, while 8 or more
        // leaves the stored sound alone and brings back the held text.
        if (ivalue <= 7)
            o.trigger.trig_sound = (int8_t)ivalue;
        else
            objParams[18]->setText(focusText);
        break;
    default:
        break;
    }
    // Runs after any id, not just a size, so a sphere that already had too small a radius is
    // raised to 0.01 by the next edit of whatever parameter.
    if (o.shape == SHAPE_SPHERE && o.sides[0] < (double)0.01f)
        o.sides[0] = (double)0.01f;
    // The flag is worked out from the colour itself: one component above 0 is enough. Black with
    // alpha 255 counts as set, while four zeros mean no trigger colour at all.
    const float *tc = o.trigger.trig_color;
    o.trigger.trig_color_set = (tc[0] > 0 || tc[1] > 0 || tc[2] > 0 || tc[3] > 0) ? 1 : 0;
}

// Another object chosen by its number: shown, not reloaded.
void ModMaker::selectObject(int index)
{
    // index must already be within the object array, because it is used as a subscript below
    // without a test. Both callers wrap it to 0 to 127 first.
    initDefaultEnvironment();
    getObjectValues(index);
    if (!get_kv_world()->env_objects[index].trigger.trig_id) {
        clearTriggerWidgets();
        triggerBox->setSelected(false);
    }
}

void ModMaker::objFocusGained(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    // The fields of an undefined object keep their text on focus, since objFocusLost() would not
    // restore it either. The object number field is exempt so that another object can still be
    // chosen.
    if (f->getId() == "Param" && !get_kv_world()->env_objects[currentObject].defined)
        return;
    holdFieldText(f);
}

// Commits what was typed. A field left empty means nothing was entered, so the held text comes
// back and the world is not touched.
void ModMaker::objFocusLost(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (f->getId() == "Object") {
        if (restoreFieldText(f))
            return;
        const int n = typed_int(f->getText());
        // Wraps to the other end: 0 or less selects object 128 (index 127), 129 or more selects
        // object 1 (index 0), and 5 gives index 4.
        const int index = n <= 0 ? 127 : n >= 129 ? 0 : n - 1;
        selectObject(index);
    } else if (f->getId() == "Param" && get_kv_world()->env_objects[currentObject].defined) {
        if (restoreFieldText(f))
            return;
        const std::string text = f->getText();
        setObjectParam(atoi(f->getActionEventId().c_str()), typed_value(text),
                       typed_int(text));
        // The order matters: the value is in the world by now, the reload takes it from there, and
        // only then are the fields read back, so they show what the reload kept and not what was
        // typed.
        refreshWorldFast();
        getObjectValues(currentObject);
    }
}

// Remembers the text and empties the field, so typing replaces the old value. focusText is one
// buffer shared by the fields of both pages and holds only the last field that was focused.
void ModMaker::holdFieldText(gcn::TextField *f)
{
    n_strncpyz(focusText, f->getText().c_str(), sizeof focusText);
    f->setText("");
}

// Returns true when the field was empty and the held text was put back. To the focus handlers that
// means there is nothing to commit; objWheel() ignores the result because it needs the old number
// to step from.
bool ModMaker::restoreFieldText(gcn::TextField *f)
{
    if (!f->getText().empty())
        return false;
    f->setText(focusText);
    return true;
}

// Runs a page's focus-loss handler while the field keeps its focus, so a value typed and confirmed
// goes through the same path as one that is left by clicking elsewhere.
void ModMaker::commitOnEnter(void (ModMaker::*lost)(const gcn::Event &), const gcn::KeyEvent &event)
{
    (this->*lost)(event);
    // The value is taken: a later focus loss takes the same text again.
    if (gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource()))
        n_strncpyz(focusText, f->getText().c_str(), sizeof focusText);
}

void ModMaker::objKeyReleased(const gcn::KeyEvent &event)
{
    commitOnEnter(&ModMaker::objFocusLost, event);
}

void ModMaker::objWheel(gcn::MouseEvent &event, int direction)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return;
    if (f->getId() == "Object") {
        // Focus has emptied the field, so the old number must be put back before it can be read
        // and stepped.
        restoreFieldText(f);
        // ceilf() makes a fractional step move a whole object: with wheelStep 0.1, object 5 goes
        // to 6. Passing an end lands on the other end without carrying the excess, so a step of 5
        // from object 126 gives index 130 and then 0, which is object 1.
        int index = (int)(direction * ceilf(wheelStep) + typed_int(f->getText()) - 1);
        if (index > 127)
            index = 0;
        if (index < 0)
            index = 127;
        selectObject(index);
    } else if (f->getId() == "Param" && get_kv_world()->env_objects[currentObject].defined) {
        restoreFieldText(f);
        const std::string text = f->getText();
        // The two readings step differently: value moves by wheelStep and ivalue by one unit. With
        // wheelStep 0.1 a position of 1.00 becomes 1.10, while a colour of 100 becomes 101.
        setObjectParam(atoi(f->getActionEventId().c_str()),
                       (float)(direction * wheelStep + typed_number(text)),
                       direction + typed_int(text));
        refreshWorldFast();
        getObjectValues(currentObject);
    }
}

void ModMaker::objAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    envObj_data_t &o = w->env_objects[currentObject];
    // Reads currentObject when it is called, not when it is made, which lets Duplicate change the
    // current object first and then show the new one.
    auto reload_show = [&] {
        refreshWorldFast();
        getObjectValues(currentObject);
    };
    // The one action that works on an undefined object, so it comes before the defined test.
    // Enabling sets the flag and leaves the slot's other values as they were, apart from the
    // static flag.
    if (id == "Enable") {
        initDefaultEnvironment();
        o.defined = objEnableBox->isSelected() ? 1 : 0;
        if (o.defined)
            keep_static_limit(currentObject, o);
        reload_show();
        return;
    }
    if (!o.defined)
        return;
    if (id == "Visible") {
        o.visible = objVisibleBox->isSelected() ? 1 : 0;
        reload_show();
    } else if (id == "Shape") {
        o.shape = (uint8_t)atoi(event.getSource()->getId().c_str());
        reload_show();
    } else if (id == "Copy 0") {
        // The world does not change, so no reload is needed.
        copyObj(&objectClipboard, &o);
    } else if (id == "Copy 1") {
        copyObj(&o, &objectClipboard);
        // Must follow copyObj(), which overwrites the whole flag. Pasting a moving object 3 onto
        // object 40 would otherwise leave object 40 movable.
        keep_static_limit(currentObject, o);
        reload_show();
    } else if (id == "Copy 3") {
        // Takes the first undefined slot, copies the object and its position there, and makes the
        // copy current. When all slots are in use the loop runs out and nothing happens.
        for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
            envObj_data_t &n = w->env_objects[i];
            if (n.defined)
                continue;
            n.defined = 1;
            copyObj(&n, &o);
            memcpy(n.pos, o.pos, sizeof n.pos);
            keep_static_limit(i, n);
            currentObject = i;
            reload_show();
            return;
        }
    } else if (id == "Enable Trigger") {
        // Ticking and unticking both reset the mask and the action, so a trigger switched off and
        // on again starts in group 1, colliding with nothing and doing nothing.
        o.trigger.trig_id = triggerBox->isSelected() ? 1 : 0;
        o.trigger.trig_mask = 0;
        o.trigger.trig_action = 0;
        reload_show();
    } else if (triggerBox->isSelected()) {
        if (id.compare(0, 3, "Id ") == 0) {
            const int k = atoi(id.c_str() + 3);
            if (k >= 0 && k < 4) {
                o.trigger.trig_id = GROUP_VALUES[k];
                reload_show();
            }
        } else if (id == "Mask") {
            // The mask is rebuilt from all four boxes instead of toggling one bit, so it always
            // agrees with what the page shows.
            int m = 0;
            for (int i = 0; i < 4; i++)
                if (trigMaskBoxes[i]->isSelected())
                    m |= GROUP_VALUES[i];
            o.trigger.trig_mask = m;
            reload_show();
        } else if (id.compare(0, 4, "Act ") == 0) {
            const int k = atoi(id.c_str() + 4);
            if (k >= 0 && k < 4) {
                o.trigger.trig_action = k;
                reload_show();
            }
        }
    } else if (id.compare(0, 3, "Id ") == 0 || id == "Mask" || id.compare(0, 4, "Act ") == 0) {
        // The click has already changed the widget, but with the trigger system off it must have
        // no effect: undo it on the page and leave the world alone.
        clearTriggerWidgets();
    }
}

// ---- Joint Objects page

void ModMaker::createJointEnvObjMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_JOINT_OBJECTS];
    const int W = (int)(D * (8 * (int)(30 * D) + 10));
    auto label = [&](const char *text) { return newLabel(text); };
    for (int i = 0; i < 16; i++) {
        jointButtons[i] = own(new gcn::Button(fmti(i + 1)));
        jointButtons[i]->setId(fmti(i));
        jointButtons[i]->setActionEventId("Joint Object");
        jointButtons[i]->addActionListener(this);
        jointButtons[i]->setSize((int)(30 * D), (int)(15 * D));
        // Two rows of eight. At scale 1, button 10 (i = 9) sits in column 1 of the second row, at
        // x = 35, y = 15.
        pg->add(jointButtons[i], (int)(5 * D) + (i % 8) * (int)(30 * D),
                i < 8 ? 0 : (int)(15 * D));
    }
    int y = 2 * (int)(15 * D) + (int)(7 * D);
    jointEnableBox = own(new gcn::CheckBox("Enable", false));
    jointEnableBox->setActionEventId("Enable Joint");
    jointEnableBox->addActionListener(this);
    dark_box(jointEnableBox);
    pg->add(jointEnableBox, (int)(5 * D), y);
    y += jointEnableBox->getHeight() + (int)(7 * D);
    gcn::Label *connected = label("Connected Objects");
    pg->add(connected, (int)(5 * D), y);
    y += connected->getHeight();
    // The page offers objects 1 to 16 as joint ends. A joint that refers to a higher object keeps
    // it, but getJointObjectValues() has no box to tick for it.
    for (int i = 0; i < 16; i++) {
        connectedBoxes[i] = own(new gcn::CheckBox(fmti(i + 1), false));
        connectedBoxes[i]->setId(fmti(i));
        connectedBoxes[i]->setActionEventId("Connected Objects");
        connectedBoxes[i]->addActionListener(this);
        dark_box(connectedBoxes[i]);
        pg->add(connectedBoxes[i], (int)(5 * D) + (i % 4) * (int)(W / 4 - 2 * D),
                y + (i / 4) * connectedBoxes[i]->getHeight());
    }
    y += 4 * connectedBoxes[0]->getHeight() + (int)(7 * D);
    // The index is the parameter id used by setJointObjectParam(): 0-2 position, 3-5 axis, 6 upper
    // stop, 7 lower stop, 8 strength, 9 velocity.
    for (int i = 0; i < 10; i++)
        jointParams[i] = newField("0.00", "Joint Param", fmti(i), true);
    const int wide = (int)(W / 3 - 20 * D);
    static const char *const rows[2] = {"Position", "Axis"};
    for (int r = 0; r < 2; r++) {
        gcn::Label *h = label(rows[r]);
        pg->add(h, (int)(5 * D), y);
        y += h->getHeight();
        int x = (int)(5 * D);
        static const char *const xyz[3] = {"X:", "Y:", "Z:"};
        for (int k = 0; k < 3; k++) {
            gcn::Label *l = label(xyz[k]);
            pg->add(l, x, y);
            x += l->getWidth();
            jointParams[r * 3 + k]->setWidth(wide);
            pg->add(jointParams[r * 3 + k], x, y);
            x += wide + (int)(2 * D);
        }
        y += jointParams[0]->getHeight() + (int)(7 * D);
    }
    gcn::Label *range = label("Range");
    pg->add(range, (int)(5 * D), y);
    y += range->getHeight();
    gcn::Label *upper = label("Upper:"), *lower = label("Lower:");
    pg->add(upper, (int)(5 * D), y);
    jointParams[6]->setWidth(W / 2 - upper->getWidth() - (int)(10 * D));
    pg->add(jointParams[6], (int)(5 * D) + upper->getWidth(), y);
    pg->add(lower, W / 2 + (int)(5 * D), y);
    jointParams[7]->setWidth(W / 2 - lower->getWidth() - (int)(10 * D));
    pg->add(jointParams[7], W / 2 + (int)(5 * D) + lower->getWidth(), y);
    y += jointParams[6]->getHeight() + (int)(7 * D);
    gcn::Label *strength = label("Strength"), *velocity = label("Velocity");
    // Both the strength and velocity fields start here, past the "Strength" caption, so that they
    // line up.
    const int fx = (int)(5 * D) + strength->getWidth() + (int)(10 * D);
    pg->add(strength, (int)(5 * D), y);
    jointParams[8]->setWidth(W - fx - (int)(10 * D));
    pg->add(jointParams[8], fx, y);
    y += jointParams[8]->getHeight() + (int)(7 * D);
    pg->add(velocity, (int)(5 * D), y);
    jointParams[9]->setWidth(W - fx - (int)(10 * D));
    pg->add(jointParams[9], fx, y);
    y += jointParams[9]->getHeight() + (int)(7 * D);
    jointVisibleBox = own(new gcn::CheckBox("Visible", false));
    jointVisibleBox->setActionEventId("Joint Visible");
    jointVisibleBox->addActionListener(this);
    dark_box(jointVisibleBox);
    pg->add(jointVisibleBox, (int)(5 * D), y);
}

void ModMaker::getJointObjectValues(int index)
{
    if (index < 0 || index >= MAX_ENV_JOINTS)
        return;
    currentObjectJoint = index;
    const envJoint_data_t &j = get_kv_world()->env_joints[index];
    get_gamestate()->selected_env_joint = j.defined ? index : -1;
    jointEnableBox->setSelected(j.defined != 0);
    for (gcn::CheckBox *b : connectedBoxes)
        b->setSelected(false);
    // Kept even for an undefined joint. The "Connected Objects" action relies on these two to know
    // which end to replace, so they must match the joint on show.
    connectedObjectA = j.object1;
    connectedObjectB = j.object2;
    if (j.defined) {
        if (j.object1 >= 0 && j.object1 < 16)
            connectedBoxes[j.object1]->setSelected(true);
        if (j.object2 >= 0 && j.object2 < 16)
            connectedBoxes[j.object2]->setSelected(true);
    }
    // In parameter id order, with the same 1.0 and 0.1 shift as the Objects page. range[0] is the
    // upper stop and range[1] the lower.
    const float v[10] = {j.pos[0] - 1.0f, j.pos[1] + 0.1f, j.pos[2],     j.axis[0], j.axis[1],
                         j.axis[2],       j.range[0],      j.range[1], j.strength, j.velocity};
    for (int i = 0; i < 10; i++)
        jointParams[i]->setText(fmt("%.2f", v[i]));
    jointVisibleBox->setSelected(j.visible != 0);
}

// Returns false only when a stop would cross the other one, and then nothing is written. Equal
// stops are accepted. To move a range of 0 to 1 up to 2 to 3, the upper stop has to be set first,
// because a lower stop of 2 is refused while the upper is still 1.
bool ModMaker::setJointObjectParam(int id, float value)
{
    envJoint_data_t &j = get_kv_world()->env_joints[currentObjectJoint];
    switch (id) {
    case 0:
        j.pos[0] = value + 1.0f;
        break;
    case 1:
        j.pos[1] = value - 0.1f;
        break;
    case 2:
        j.pos[2] = value;
        break;
    case 3:
    case 4:
    case 5:
        j.axis[id - 3] = value;
        break;
    case 6:
        // The loader refuses a high stop below the low stop, which would
        // silently lose the range at the reload: refuse it here.
        if (value < j.range[1])
            return false;
        j.range[0] = value;
        break;
    case 7:
        if (value > j.range[0])
            return false;
        j.range[1] = value;
        break;
    case 8:
        j.strength = value;
        break;
    case 9:
        j.velocity = value;
        break;
    default:
        break;
    }
    return true;
}

void ModMaker::jntObjFocusGained(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f || !get_kv_world()->env_joints[currentObjectJoint].defined)
        return;
    holdFieldText(f);
}

// The shared commit of the three joint field handlers, which must first check that the joint is
// defined. step is 0 for typed text and the signed change for the wheel; full chooses
// refreshWorld() over refreshWorldFast().
static void joint_commit(ModMaker *mm, gcn::TextField *f, const char *focus_text, bool full,
                         float step)
{
    // An empty field with no step means nothing was typed, so the old text returns and the world
    // stays as it is. With a step the restored text is the number to start from: 0.50 and a step
    // of -0.1 give 0.40.
    if (f->getText().empty()) {
        f->setText(focus_text);
        if (step == 0)
            return;
    }
    const float value = (float)(typed_number(f->getText()) + step);
    if (!mm->setJointObjectParam(atoi(f->getActionEventId().c_str()), value)) {
        log_print("Joint range refused: the upper stop must not be below the lower one\n");
        f->setText(focus_text);
        return;
    }
    if (full)
        mm->refreshWorld();
    else
        mm->refreshWorldFast();
    // Read back after the reload, so the fields show the joint as it came out of it.
    mm->getJointObjectValues(mm->getCurrentObjectJoint());
}

void ModMaker::jntObjFocusLost(const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (f && get_kv_world()->env_joints[currentObjectJoint].defined)
        joint_commit(this, f, focusText, false, 0);
}

void ModMaker::jntObjKeyReleased(const gcn::KeyEvent &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (f && get_kv_world()->env_joints[currentObjectJoint].defined) {
        joint_commit(this, f, focusText, true, 0);
        n_strncpyz(focusText, f->getText().c_str(), sizeof focusText);
    }
}

void ModMaker::jntobjWheel(gcn::MouseEvent &event, int direction)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (f && get_kv_world()->env_joints[currentObjectJoint].defined)
        joint_commit(this, f, focusText, true, direction * wheelStep);
}

void ModMaker::jntObjAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    // Bound to the joint that is current on entry. "Joint Object" below changes
    // currentObjectJoint, and j still means the previous joint there, so that branch must not use
    // it.
    envJoint_data_t &j = w->env_joints[currentObjectJoint];
    if (id == "Joint Object") {
        const int k = atoi(event.getSource()->getId().c_str());
        if (k < 0 || k >= MAX_ENV_JOINTS)
            return;
        currentObjectJoint = k;
        initDefaultEnvironment();
        getJointObjectValues(k);
        return;
    }
    if (id == "Enable Joint") {
        initDefaultEnvironment();
        j.defined = jointEnableBox->isSelected() ? 1 : 0;
        if (j.defined) {
            // A joint just enabled starts between objects 1 and 2, whatever ends the slot had
            // before. The remembered pair is set along with it.
            j.object1 = connectedObjectA = 0;
            j.object2 = connectedObjectB = 1;
            j.visible = 1;
            // A hinge needs an axis, or the loader drops it at the reload.
            if (j.axis[0] == 0 && j.axis[1] == 0 && j.axis[2] == 0)
                j.axis[2] = 1;
        }
        refreshWorldFast();
        getJointObjectValues(currentObjectJoint);
        return;
    }
    if (!j.defined)
        return;
    if (id == "Connected Objects") {
        const int v = atoi(event.getSource()->getId().c_str());
        if (v < 0 || v >= 16)
            return;
        // The two ends work as a queue: a newly ticked object becomes B, the old B becomes A and
        // the old A drops out. With objects 1 and 2 joined, ticking 5 leaves 2 and 5. Unticking a
        // box or ticking an undefined object skips this, so the pair stays as it was.
        if (connectedBoxes[v]->isSelected() && w->env_objects[v].defined &&
            v != connectedObjectB) {
            if (connectedObjectA >= 0 && connectedObjectA < 16)
                connectedBoxes[connectedObjectA]->setSelected(false);
            connectedObjectA = connectedObjectB;
            connectedObjectB = v;
        }
        j.object1 = connectedObjectA;
        j.object2 = connectedObjectB;
        connectedBoxes[v]->setSelected(true);
        refreshWorldFast();
        // Sets all the boxes again from the stored pair, so a box that was unticked, or ticked for
        // an undefined object, goes back to what the joint really connects.
        getJointObjectValues(currentObjectJoint);
    } else if (id == "Joint Visible") {
        j.visible = jointVisibleBox->isSelected() ? 1 : 0;
        refreshWorldFast();
        getJointObjectValues(currentObjectJoint);
    }
}
