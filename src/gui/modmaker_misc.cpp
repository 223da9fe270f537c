// The world editor's Misc page (resets, copies between the players, the
// camera, wire frames, translucency, the world model, the message and the
// world shader), the Console page with the loader's log, and the Body
// Score and Joint Score pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <guichan/widgets/tab.hpp>

#include "camera.h"
#include "drawstuff.h"
#include "gui/coregui.h"
#include "gui/guicolor.h"
#include "gui/modmaker.h"
#include "gui/modmaker_text.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "load_mod.h"
#include "render.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "world.h"
#include "world_shader.h"
#include "ZudiColor.h"

using namespace mmtext;

namespace
{
// A player's figure back to the built-in one (names and pairs included).
void reset_player(world_t *w, int p)
{
    // Both slots may point at one shared table. Writing slot 0 then already resets both players,
    // whichever p was asked for, so the function returns early. The test compares the body tables
    // alone and takes the joint tables to be shared in the same case.
    if (w->body_tables[0] == w->body_tables[1]) {
        memcpy(w->body_tables[0], default_bodies, sizeof(body_t) * NUM_BODIES);
        memcpy(w->joint_tables[0], default_joints, sizeof(joint_t) * NUM_JOINTS);
        return;
    }
    memcpy(w->body_tables[p], default_bodies, sizeof(body_t) * NUM_BODIES);
    memcpy(w->joint_tables[p], default_joints, sizeof(joint_t) * NUM_JOINTS);
}
} // namespace

// Positions and sizes are written in unscaled pixels and multiplied by dpiScale when placed. The
// action ids given here are the strings that miscAction compares, so an id changed in one place
// must be changed in the other. Captions may differ from ids, as with " All " and "Reset Both".
void ModMaker::createMiscMenu()
{
    const float D = dpiScale;
    gcn::Container *pg = pages[MM_PAGE_MISC];
    const int cx = tabbedAreas[1]->getWidth() / 2;
    const int w = (int)(200 * D);
    // adjustSize takes the height from the caption's font; the width it sets is then replaced, so
    // that buttons in a row line up whatever their text.
    auto button = [&](const char *caption, const char *id, int width) {
        gcn::Button *b = own(new gcn::Button(caption));
        b->setActionEventId(id);
        b->addActionListener(this);
        b->adjustSize();
        b->setWidth(width);
        return b;
    };
    // The label is sized before it is added because centring it on cx needs its final width.
    auto label = [&](const char *text, int y) {
        gcn::Label *l = own(new gcn::Label(text));
        l->adjustSize();
        pg->add(l, cx - l->getWidth() / 2, (int)(y * D));
        return l;
    };
    auto centred = [&](gcn::Widget *wd, int y) { pg->add(wd, cx - wd->getWidth() / 2, (int)(y * D)); };
    centred(button("Reset Everything To Default", "Reset Everything To Default", w), 5);
    centred(button("Remove All Objects", "Remove All Objects", w), 39);
    label("Reset Player Mod", 73);
    // The middle button has to be placed first, since its neighbours take their x from its edges.
    // With a scale of 1, w is 200 and w / 3 is 66, so the three buttons touch and span 198 pixels.
    gcn::Button *all = button(" All ", "Reset Both", w / 3);
    centred(all, 93);
    pg->add(button("You", "Reset You", w / 3), all->getX() - w / 3, (int)(93 * D));
    pg->add(button("Uke", "Reset Uke", w / 3), all->getX() + all->getWidth(), (int)(93 * D));
    label("Set a player mod as standard", 127);
    pg->add(button("You", "You", w / 2), cx - w / 2, (int)(147 * D));
    pg->add(button("Uke", "Uke", w / 2), cx, (int)(147 * D));
    label("Camera Mode", 181);
    pg->add(button("Free", "Free", w / 2), cx - w / 2, (int)(201 * D));
    pg->add(button("Normal", "Normal", w / 2), cx, (int)(201 * D));
    wireframeBox = own(new gcn::CheckBox("Wireframe Mode", false));
    wireframeBox->setActionEventId("Wireframe Mode");
    wireframeBox->addActionListener(this);
    wireframeBox->adjustSize();
    centred(wireframeBox, 235);
    label("Window Translucency", 260);
    // The slider runs from 0 to 1 and starts at 1, which setTranslucency turns into an alpha of
    // 255, fully opaque.
    translucencySlider = own(new gcn::Slider(0, 1));
    translucencySlider->setSize(w, (int)(15 * D));
    translucencySlider->setValue(1);
    translucencySlider->setActionEventId("Translucent");
    translucencySlider->addActionListener(this);
    centred(translucencySlider, 280);
    useWorldModelBox = own(new gcn::CheckBox("Use World Model", false));
    useWorldModelBox->setActionEventId("Use World Model");
    useWorldModelBox->addActionListener(this);
    useWorldModelBox->adjustSize();
    centred(useWorldModelBox, 300);
    // The wide controls follow the width of the first tabbed area, less 10 scaled pixels, and
    // start 4 from the left edge.
    const int full = tabbedAreas[0]->getWidth() - (int)(10 * D);
    // The caption is a placeholder: miscAction swaps in the name of the model while one is in use
    // and puts "Model Name" back otherwise.
    worldModelButton = button("Model Name", "World Model", full);
    worldModelButton->setId("World Model");
    worldModelButton->setBaseColor(gui_color_white);
    pg->add(worldModelButton, (int)(4 * D), (int)(320 * D));
    label("Message of the day", 350);
    messageField = newField("", "Message", "Message", false);
    messageField->setWidth(full);
    pg->add(messageField, (int)(4 * D), (int)(370 * D));
    worldShaderButton = button("World Shader", "WorldShader", full);
    worldShaderButton->setId("WorldShader");
    worldShaderButton->setBaseColor(gui_color_white);
    pg->add(worldShaderButton, (int)(4 * D), (int)(400 * D));
}

void ModMaker::createConsoleTab()
{
    // The text box is read-only but still reports focus to this object. showConsole fills it and
    // fitConsole sizes it.
    consoleBox = own(new gcn::TextBox(""));
    consoleBox->setId("console");
    consoleBox->setEditable(false);
    consoleBox->setBaseColor(gui_color_white);
    consoleBox->addFocusListener(this);
    // The log scrolls inside the page; the page's size is known once every
    // page is built (fitPages).
    consoleArea = own(new gcn::ScrollArea(consoleBox));
    consoleArea->setFrameSize(0);
    consoleArea->setOpaque(false);
    pages[MM_PAGE_CONSOLE]->add(consoleArea, 0, (int)(5 * dpiScale));
}

// The console fills its page; the log is at least as large as the view and
// scrolls when it is larger.
void ModMaker::fitConsole()
{
    gcn::Container *pg = pages[MM_PAGE_CONSOLE];
    // The area is sized first because the view rectangle read next depends on it. Its own y is
    // taken off the page height so that the bottom edge meets the page's.
    consoleArea->setSize(pg->getWidth(), pg->getHeight() - consoleArea->getY());
    const gcn::Rectangle view = consoleArea->getChildrenArea();
    // The box is only ever enlarged here. Text wider or taller than the view keeps its size, which
    // is what gives the scroll area something to scroll.
    if (consoleBox->getWidth() < view.width)
        consoleBox->setWidth(view.width);
    if (consoleBox->getHeight() < view.height)
        consoleBox->setHeight(view.height);
    // Lets the scroll area work out its bars from the new sizes at once.
    consoleArea->logic();
}

void ModMaker::showConsole()
{
    // With no new text flagged the call ends here, so it is cheap to repeat. The text is set
    // before the fit, because the fit measures the box with its contents.
    if (!consoleUpdate)
        return;
    consoleUpdate = false;
    consoleBox->setText(consoleMessage);
    fitConsole();
}

void ModMaker::createPointBodiesMenu()
{
    // Size and place are copied from the buttons in bodyButtons, so those must be built and laid
    // out before this runs.
    gcn::Container *pg = pages[MM_PAGE_BODY_SCORE];
    for (int k = 0; k < NUM_BODIES; k++) {
        // Body 0 starts out marked with "O".
        gcn::Button *b = own(new gcn::Button(k == 0 ? "O" : ""));
        // The widget id carries the body's index as text; scoreAction turns it back into a number
        // with atoi.
        b->setId(std::to_string(k));
        b->setActionEventId("Point Body");
        b->addActionListener(this);
        b->setSize(bodyButtons[k]->getWidth(), bodyButtons[k]->getHeight());
        bodyPointButtons[k] = b;
        pg->add(b, bodyButtons[k]->getX(), bodyButtons[k]->getY());
    }
    // labels has one entry more than ids because its first entry is the page title. The order of
    // ids fixes the field indexes that showScores uses: here 0 is the multiplier, 1 the threshold
    // and 2 the trigger score.
    const char *const labels[4] = {"Point System", "Scoring Multiplier", "Damage To Score",
                                   "Trigger Score"};
    const char *const ids[3] = {"Scoring Multiplier", "Point Threshold", "Point Trigger"};
    addScoreFields(pg, labels, ids, 3, bodyScoreFields, &bodyScoreOnceBox);
}

void ModMaker::createPointJointsMenu()
{
    gcn::Container *pg = pages[MM_PAGE_JOINT_SCORE];
    for (int k = 0; k < NUM_JOINTS; k++) {
        // The group name makes the radios exclusive among themselves, and joint 0 starts selected.
        // Their places come from jointRadios, which must already be laid out.
        gcn::RadioButton *r = own(new gcn::RadioButton("", "Point Joint", k == 0));
        r->setId(std::to_string(k));
        r->setActionEventId("Point Joint");
        r->addActionListener(this);
        r->adjustSize();
        r->setWidth(jointRadios[k]->getWidth());
        jointPointRadios[k] = r;
        pg->add(r, jointRadios[k]->getX(), jointRadios[k]->getY());
    }
    const char *const labels[5] = {"Point System", "Scoring Multiplier", "Damage To Score",
                                   "Dismember Score", "Trigger Score"};
    // The dismember field sits at index 2 here and pushes the trigger score to 3, unlike on the
    // body page.
    const char *const ids[4] = {"Scoring Multiplier", "Point Threshold", "Point Dismember",
                                "Point Trigger"};
    addScoreFields(pg, labels, ids, 4, jointScoreFields, &jointScoreOnceBox);
}

// A score page's labels and fields: the title, then a label over each of
// the n fields, 50 pixels apart, and the "Score Once" box below them.
void ModMaker::addScoreFields(gcn::Container *pg, const char *const labels[],
                              const char *const ids[], int n, gcn::TextField *fields[],
                              gcn::CheckBox **once)
{
    const float D = dpiScale;
    // Entry 0 is the title at (130, 10). Label i belongs to field i - 1: label 1 is at y 210 and
    // field 0 at 230, 20 pixels lower, before scaling.
    for (int i = 0; i <= n; i++) {
        gcn::Label *l = own(new gcn::Label(labels[i]));
        l->adjustSize();
        pg->add(l, (int)((i == 0 ? 130 : 5) * D), (int)((i == 0 ? 10 : 160 + 50 * i) * D));
    }
    for (int i = 0; i < n; i++) {
        fields[i] = newField("1", ids[i], ids[i], false);
        fields[i]->setWidth((int)(100 * D));
        pg->add(fields[i], (int)(5 * D), (int)((230 + 50 * i) * D));
    }
    *once = own(new gcn::CheckBox("Score Once", false));
    (*once)->addActionListener(this);
    (*once)->adjustSize();
    // The box lands 30 pixels below the last field: with n = 3 that field is at 330 and the box at
    // 360, with n = 4 they are at 380 and 410.
    pg->add(*once, (int)(5 * D), (int)((210 + 50 * n) * D));
}

// The score pages show player 0's records: they write both players.
void ModMaker::showScores()
{
    world_t *w = get_kv_world();
    // An index outside the table leaves that page's fields as they were.
    if (currentBody >= 0 && currentBody < NUM_BODIES) {
        const body_t &b = w->body_tables[0][currentBody];
        bodyScoreFields[0]->setText(fmti(b.point_hit));
        bodyScoreFields[2]->setText(fmti(b.trigger.trig_score));
        bodyScoreOnceBox->setSelected(b.trigger.trig_score_once != 0);
    }
    if (currentJoint >= 0 && currentJoint < NUM_JOINTS) {
        const joint_t &j = w->joint_tables[0][currentJoint];
        jointScoreFields[0]->setText(fmti(j.point_hit));
        jointScoreFields[2]->setText(fmti(j.point_dm));
        jointScoreFields[3]->setText(fmti(j.trigger.trig_score));
        jointScoreOnceBox->setSelected(j.trigger.trig_score_once != 0);
        // Keeps this page's radio in step when the current joint was chosen elsewhere.
        jointPointRadios[currentJoint]->setSelected(true);
    }
    // The threshold is one game rule, not a value per body or joint, so both pages show the same
    // number.
    const std::string t = fmti(get_mod_game_rules()->pointthreshold);
    bodyScoreFields[1]->setText(t);
    jointScoreFields[1]->setText(t);
}

void ModMaker::scoreAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    // Picking a body or joint here goes through the same getBodyValues and getJointValues calls
    // that miscAction uses to reread the current selection.
    if (id == "Point Body") {
        getBodyValues(atoi(event.getSource()->getId().c_str()));
    } else if (id == "Point Joint") {
        getJointValues(atoi(event.getSource()->getId().c_str()));
    } else if (event.getSource() == bodyScoreOnceBox) {
        // The two "Score Once" boxes are told apart by their address, as addScoreFields gives
        // neither an action id. The flag goes into both players' records.
        for (int p = 0; p < 2; p++)
            w->body_tables[p][currentBody].trigger.trig_score_once = bodyScoreOnceBox->isSelected();
        refreshWorld();
    } else if (event.getSource() == jointScoreOnceBox) {
        for (int p = 0; p < 2; p++)
            w->joint_tables[p][currentJoint].trigger.trig_score_once = jointScoreOnceBox->isSelected();
        refreshWorld();
    }
}

// Apply-or-restore of a score field: the value goes into both players.
void ModMaker::scoreCommit(gcn::TextField *f)
{
    // A true result means the field's text was restored, so there is nothing to store.
    if (restoreFieldText(f))
        return;
    const int v = typed_int(f->getText());
    const std::string &id = f->getId();
    // Both pages use the same field ids, so the open tab decides which record is written: tab 1
    // means joints, otherwise bodies.
    const bool joint = selectedTab(2) == 1;
    world_t *w = get_kv_world();
    if (id == "Point Threshold") {
        // The rule sync takes the threshold from the Adv page's field.
        advFields[18]->setText(fmti(v));
        refreshGamerule();
    } else {
        for (int p = 0; p < 2; p++) {
            body_t &b = w->body_tables[p][currentBody];
            joint_t &j = w->joint_tables[p][currentJoint];
            if (id == "Scoring Multiplier")
                (joint ? j.point_hit : b.point_hit) = v;
            else if (id == "Point Trigger")
                (joint ? j.trigger.trig_score : b.trigger.trig_score) = v;
            else if (id == "Point Dismember" && joint)
                j.point_dm = v;
        }
    }
    // Rereading the fields afterwards shows the stored number in place of the raw text, and
    // carries a new threshold over to the other page.
    refreshWorld();
    showScores();
}

bool ModMaker::isScoreField(gcn::Widget *src)
{
    // A field counts only while its own page is open: tab 0 for bodies, tab 1 for joints. A field
    // on the hidden page gives false.
    for (gcn::TextField *f : bodyScoreFields)
        if (f == src)
            return selectedTab(2) == 0;
    for (gcn::TextField *f : jointScoreFields)
        if (f == src)
            return selectedTab(2) == 1;
    return false;
}

void ModMaker::setTranslucency(double value)
{
    // The fraction becomes the alpha, cut to a whole number: 0.5 gives 127. The colour itself
    // stays fixed.
    const gcn::Color c(128, 128, 144, (int)(value * 255));
    for (gcn::TabbedArea *a : tabbedAreas)
        a->setBaseColor(c);
    for (gcn::Container *p : pages)
        p->setBaseColor(c);
    // Slots in tabs may be null and are skipped.
    for (gcn::Tab *t : tabs)
        if (t)
            t->setBaseColor(c);
}

// The Misc page's buttons; false when the id is not one of them.
bool ModMaker::miscAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    world_t *w = get_kv_world();
    if (id == "Reset Everything To Default") {
        // The mod world is brought level with the current world before loading. When both are the
        // same object the copy is skipped, since memcpy must not be given overlapping memory.
        if (get_mod_world() != w)
            memcpy(get_mod_world(), w, sizeof *w);
        load_mod("default.kvm");
        for (game_rules_t *r : {get_cfg_game_rules(), get_mod_game_rules()}) {
            char keep_mod[sizeof r->mod];
            // The mod name is held in a buffer of the same size across init_game_rules and put
            // back, so the rules return to their defaults while the name survives.
            n_strncpyz(keep_mod, r->mod, sizeof keep_mod);
            init_game_rules(0, r);
            n_strncpyz(r->mod, keep_mod, sizeof r->mod);
            for (int p = 0; p < 2; p++) {
                memset(r->engageplayerpos[p], 0, sizeof r->engageplayerpos[p]);
                memset(r->engageplayerrot[p], 0, sizeof r->engageplayerrot[p]);
            }
            r->engageplayerset = 0;
        }
        initGamerules();
        copyPlayer(0, 1);
        background_init();
        worldShaderButton->setCaption("World Shader");
        worldModelButton->setCaption("Model Name");
        messageField->setText("");
        dsInitSky();
        // The offset is applied between two refreshes; the second is needed because offsetUke runs
        // after the first.
        refreshWorld();
        offsetUke();
        refreshWorld();
    } else if (id == "Remove All Objects") {
        // Objects and joints are removed by clearing their defined flag; the rest of each record
        // stays in place.
        for (envObj_data_t &o : w->env_objects)
            o.defined = 0;
        for (envJoint_data_t &j : w->env_joints)
            j.defined = 0;
        refreshWorld();
    } else if (id == "Reset Both") {
        // Both figures are reset from the same default tables, so player 1 has to be offset
        // afterwards. If the tables are shared, the second call merely repeats the first.
        reset_player(w, 0);
        reset_player(w, 1);
        offsetUke();
        refreshWorld();
    } else if (id == "Reset You") {
        reset_player(w, 0);
        refreshWorld();
    } else if (id == "Reset Uke") {
        reset_player(w, 1);
        offsetUke();
        refreshWorld();
    } else if (id == "You") {
        // The player offset afterwards is the one that was overwritten: player 1 here, player 0 in
        // the opposite copy below.
        copyPlayer(0, 1);
        offsetUke();
        refreshWorld();
    } else if (id == "Uke") {
        copyPlayer(1, 0);
        offsetYou();
        refreshWorld();
    } else if (id == "Free") {
        dsSetLookAtF(lookat);
        camera_mode = 3;
        dsSetFov(50);
    } else if (id == "Normal") {
        // The default camera is recalculated before the mode changes and set_camera is called.
        recalc_default_cam();
        camera_mode = 0;
        dsSetFov(50);
        set_camera(get_worldstate(), 0.97f);
    } else if (id == "Wireframe Mode") {
        wireframe_player = wireframeBox->isSelected() ? 1 : 0;
    } else if (id == "Translucent") {
        setTranslucency(translucencySlider->getValue());
    } else if (id == "Use World Model") {
        w->use_model = useWorldModelBox->isSelected() ? 1 : 0;
        refreshWorldFast();
        // The world pointer is fetched again after the refresh instead of relying on the earlier
        // one. The box then stays ticked only if the named model exists, and the caption follows
        // the box.
        w = get_kv_world();
        useWorldModelBox->setSelected(w->use_model && modelExists(w->model_name));
        worldModelButton->setCaption(useWorldModelBox->isSelected() ? w->model_name : "Model Name");
    } else {
        // Returning here skips the rereading below and tells the caller that the id is still
        // unhandled.
        return false;
    }
    // A handled action may have changed the selected body or joint, so their values are read
    // again.
    getBodyValues(currentBody);
    getJointValues(currentJoint);
    return true;
}
