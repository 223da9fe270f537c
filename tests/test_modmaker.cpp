// The world editor: opening, the working copy written and reloaded after
// every edit of an object, an object joint or the rules, Export and its
// numbered names, Import with its drafts, Test and Edit, closing during a
// replay; and the world browser over data/mod/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <guichan/actionevent.hpp>
#include <guichan/event.hpp>
#include <guichan/focushandler.hpp>
#include <guichan/key.hpp>
#include <guichan/keyevent.hpp>
#include <guichan/mouseevent.hpp>
#include <guichan/mouseinput.hpp>

#include "camera.h"
#include "dirfiles.h"
#include "events.h"
#include "game.h"
#include "gui/coregui.h"
#include "gui/explorer.h"
#include "gui/kvbuttonimage.h"
#include "gui/modmaker.h"
#include "gui/mods.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_game_camera.h"
#include "render.h"
#include "kv_game.h"
#include "kv_network.h"
#include "load_mod.h"
#include "options.h"
#include "palette.h"
#include "rules.h"
#include "save_fault_util.h"
#include "sdl.h"
#include "struct.h"
#include "test_util.h"
#include "util.h"
#include "world.h"

namespace
{

// Reads a world file from the source tree, not from the test's own folder. It is also called after
// the fixture has changed directory, so KV_SOURCE_DIR has to be a path that still holds from
// there.
std::string shipped(const char *name)
{
    return kvtest::read_file(std::string(KV_SOURCE_DIR "/resources/data/mod/") + name);
}

// A game folder with the shipped see-saw world, the GUI root on a
// 1280 x 720 screen and a first local match; the configured rules kept.
class EditorTest : public ::testing::Test
{
  protected:
    // Order matters here: the files are written through dir.file() first, then the process moves
    // into the folder, then the globals are saved and replaced, and the GUI is built last, once a
    // match exists for it to show.
    void SetUp() override
    {
        // Parents come before children, because mkdir makes one level at a time and its result is
        // not looked at.
        for (const char *d : {"data", "data/mod", "data/mod/grappling", "replay"})
            mkdir(dir.file(d).c_str(), 0777);
        // The see-saw keeps its own name, while the shipped triggers world is stored as judo.kvm
        // inside a subfolder. The tests thus have one world at the top level and one that can only
        // be reached through a folder.
        kvtest::write_file(dir.file("data/mod/hinge.kvm"), shipped("hinge.kvm"));
        kvtest::write_file(dir.file("data/mod/grappling/judo.kvm"), shipped("triggers.kvm"));
        // From here on relative paths such as data/mod/modmaker.kvm lead into the temporary
        // folder, for the tests and for the game code they call.
        cd = new kvtest::ChangeDir(dir.path());
        // The options are process-wide, so the values in place before the test are remembered as
        // index and value pairs and put back by TearDown.
        kept = {{OPT_WIDTH, options[OPT_WIDTH].value},
                {OPT_HEIGHT, options[OPT_HEIGHT].value},
                {OPT_NEWMENU, options[OPT_NEWMENU].value},
                {OPT_FILESORT, options[OPT_FILESORT].value}};
        options[OPT_WIDTH].value = 1280;
        options[OPT_HEIGHT].value = 720;
        options[OPT_NEWMENU].value = 0;
        options[OPT_FILESORT].value = 0;
        // The file lists are global and may already have been made elsewhere in the test program.
        // made_lists records that this fixture made them, so that TearDown deletes the nine lists
        // only in that case.
        if (dirfiles.empty()) {
            made_lists = true;
            for (int i = 0; i < 9; i++)
                dirfiles.push_back(new DirFiles());
        }
        saved_history = get_num_history();
        set_num_history(1200);
        get_gamestate()->replay_version = 13;
        init_world();
        // The configured rules are copied out before init_game_rules overwrites them. TearDown
        // copies the same bytes back, which also undoes the world name that openOn writes into
        // them.
        memcpy(&saved_rules, &cfg_game_rules, sizeof saved_rules);
        init_game_rules(0, &cfg_game_rules);
        get_gamestate()->game_type = 0;
        saved_replay_mode = get_gamestate()->replay_mode;
        // A replay mode left on by another test would change how the editor closes, so each test
        // starts with it off and the earlier value is kept.
        get_gamestate()->replay_mode = 0;
        new_client_game();
        coregui = new CoreGui();
        // A borrowed pointer: the editor belongs to the GUI root, is not deleted on its own, and
        // must not be used after coregui is deleted.
        mm = coregui->modmaker;
    }
    // Undoes SetUp roughly backwards. The editor and any open display are closed while the GUI
    // still exists, the GUI goes before the physics world, and the working directory is restored
    // last.
    void TearDown() override
    {
        if (mm->isVisible())
            mm->close();
        // Tests may end with the world browser or another display still open. Display 0 is the
        // match itself and needs no closing.
        if (get_game_display() != 0)
            close_menu_and_play(get_game_display());
        delete coregui;
        coregui = nullptr;
        game_display = 0;
        memcpy(&cfg_game_rules, &saved_rules, sizeof saved_rules);
        get_gamestate()->replay_mode = saved_replay_mode;
        destroy_ode_world();
        set_num_history(saved_history);
        if (made_lists) {
            for (DirFiles *d : dirfiles)
                delete d;
            dirfiles.clear();
        }
        // Each pair holds the option's index first and its earlier value second.
        for (auto &k : kept)
            options[k.first].value = k.second;
        delete cd;
    }

    // Sets the configured world and opens display 35, the editor. The ASSERT leaves only this
    // helper, so a test body that calls it runs on after a failure; called from a SetUp, the
    // failure keeps the test body from running.
    void openOn(const char *world)
    {
        snprintf(cfg_game_rules.mod, sizeof cfg_game_rules.mod, "%s", world);
        open_display(35);
        ASSERT_TRUE(mm->isVisible());
    }
    // A typed value: the field gains the focus (and empties), takes the
    // text and loses the focus again.
    void type(gcn::TextField *f, const std::string &text)
    {
        // The three steps must stay in this order: gaining the focus empties the field, so text
        // set earlier would be lost, and losing the focus is what makes the editor take the value.
        // The events go straight to the editor, not through the focus handler.
        mm->focusGained(gcn::Event(f));
        f->setText(text);
        mm->focusLost(gcn::Event(f));
    }
    // Stands in for a mouse click. The action handler is called directly, so the widget's own
    // change of state, which a real click makes first, has to be done here before the editor looks
    // at it.
    void click(gcn::Widget *w, const std::string &id)
    {
        // A check box is toggled, so clicking the same box twice switches its setting on and then
        // off again. Several tests below rely on this.
        if (auto *b = dynamic_cast<gcn::CheckBox *>(w))
            b->setSelected(!b->isSelected());
        // Selecting a radio button also clears the others of its group. A plain button matches
        // neither cast and just sends its action.
        if (auto *r = dynamic_cast<gcn::RadioButton *>(w))
            r->setSelected(true);
        mm->action(gcn::ActionEvent(w, id));
    }
    void selectTab(int area, int tab) { mm->getTabbedArea(area)->setSelectedTab((unsigned)tab); }
    // The working copy read back by the world loader.
    world_t reread(const char *path = "data/mod/modmaker.kvm")
    {
        // The loader returns 0 on success and fills the global mod world and mod rules, so after
        // this call get_mod_game_rules() holds what the file says. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value. The world is returned as a copy, which
        // a later load cannot change.
        EXPECT_EQ(file_load_mod(path, true), 0) << path;
        return *get_mod_world();
    }

    // Declared first and so destroyed last, after TearDown has already moved the process out of
    // the folder.
    kvtest::TempDir dir;
    // A pointer, because the change of directory has to happen in the middle of SetUp and be
    // undone at the end of TearDown, not at construction and destruction of the fixture.
    kvtest::ChangeDir *cd = nullptr;
    std::vector<std::pair<int, int>> kept;
    bool made_lists = false;
    game_rules_t saved_rules;
    int saved_history = 0, saved_replay_mode = 0;
    ModMaker *mm = nullptr;
};

// A world that can be found under data/mod/ is opened under its own name. For the other three
// names, among them a path that leads out of the folder, the editor falls back to modmaker.kvm,
// which holds no objects here.
TEST_F(EditorTest, OpensTheConfiguredWorldElseTheWorkingCopy)
{
    struct Case {
        const char *configured, *edited;
        int objects; // defined objects of the world on screen
    };
    const Case cases[] = {
        {"hinge.kvm", "hinge.kvm", 3},
        {"classic", "modmaker.kvm", 0},
        {"missing.kvm", "modmaker.kvm", 0},
        {"../outside.kvm", "modmaker.kvm", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured);
        // Without this the second case would find the working copy of the first, with its three
        // objects, and the check that opening writes the file would prove nothing.
        unlink("data/mod/modmaker.kvm");
        openOn(c.configured);
        EXPECT_EQ(mm->getModNameField()->getText(), c.edited);
        EXPECT_STREQ(cfg_game_rules.mod, "modmaker.kvm") << "the working copy is what plays";
        EXPECT_TRUE(file_exists("data/mod/modmaker.kvm"));
        int n = 0;
        // defined is 0 or 1, so the sum is the number of objects in use.
        for (const envObj_data_t &o : get_kv_world()->env_objects)
            n += o.defined;
        EXPECT_EQ(n, c.objects);
        EXPECT_EQ(mm->getCurrentObject(), 0);
        EXPECT_EQ(get_gamerules()->numplayers, 2);
        mm->close();
        EXPECT_FALSE(mm->isVisible());
    }
}

// Every field of the Objects page: typed, written to the working copy, in
// the live world, and read back by the loader to the same value.
TEST_F(EditorTest, ObjectFieldsReachTheWorkingCopyAndTheLiveWorld)
{
    openOn("hinge.kvm");
    // One row per typed value: the field's index on the page, the text, where the value is stored,
    // and what must be stored there.
    struct Case {
        int field;
        const char *typed;
        std::function<double(const envObj_data_t &)> get;
        double want;
    };
    const double d2r = M_PI / 180;
    // Rows run in order and build on each other: the refused ones at the end expect the values set
    // further up. Positions are typed relative to an offset, so x 2.5 is stored as 3.5 and y -1.25
    // as -1.35, while z is stored as typed. Angles are typed in degrees and stored in radians.
    // Colours are typed as 0 to 255: -51 loses its sign and gives 0.2, and 300 is held at 1.
    const Case cases[] = {
        {0, "2.5", [](const envObj_data_t &o) { return o.pos[0]; }, 3.5},
        {1, "-1.25", [](const envObj_data_t &o) { return o.pos[1]; }, (double)(-1.25f - 0.1f)},
        {2, "0.75", [](const envObj_data_t &o) { return o.pos[2]; }, 0.75},
        {3, "0.8", [](const envObj_data_t &o) { return o.sides[0]; }, 0.8},
        {4, "0.3", [](const envObj_data_t &o) { return o.sides[1]; }, 0.3},
        {5, "1.2", [](const envObj_data_t &o) { return o.sides[2]; }, 1.2},
        {6, "45", [](const envObj_data_t &o) { return o.rot[0]; }, 45 * d2r},
        {7, "-30", [](const envObj_data_t &o) { return o.rot[1]; }, -30 * d2r},
        {8, "90", [](const envObj_data_t &o) { return o.rot[2]; }, 90 * d2r},
        {9, "255", [](const envObj_data_t &o) { return o.color[0]; }, 1.0},
        {10, "-51", [](const envObj_data_t &o) { return o.color[1]; }, 51 / 255.0},
        {11, "300", [](const envObj_data_t &o) { return o.color[2]; }, 1.0},
        {12, "128", [](const envObj_data_t &o) { return o.color[3]; }, 128 / 255.0},
        {13, "7.5", [](const envObj_data_t &o) { return o.mass; }, 7.5},
        {14, "100", [](const envObj_data_t &o) { return o.trigger.trig_color[0]; }, 100 / 255.0},
        {17, "200", [](const envObj_data_t &o) { return o.trigger.trig_color[3]; }, 200 / 255.0},
        {18, "7", [](const envObj_data_t &o) { return o.trigger.trig_sound; }, 7},
        // Refused: the old value stays.
        {3, "0", [](const envObj_data_t &o) { return o.sides[0]; }, 0.8},
        {4, "-2", [](const envObj_data_t &o) { return o.sides[1]; }, 0.3},
        {13, "0", [](const envObj_data_t &o) { return o.mass; }, 7.5},
        {13, "-1", [](const envObj_data_t &o) { return o.mass; }, 7.5},
        {18, "8", [](const envObj_data_t &o) { return o.trigger.trig_sound; }, 7},
    };
    // A copy, not the pointer, because each reread() below loads the rules again in place.
    const game_rules_t rules_before = *get_mod_game_rules();
    // Trigger colours and sounds are written with a trigger.
    click(mm->getTriggerBox(), "Enable Trigger");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " typed " + c.typed);
        type(mm->getObjParam(c.field), c.typed);
        // The tolerance of 0.01 is wider than one colour step, 1/255 or about 0.004, so a colour
        // may be off by two steps and still pass.
        EXPECT_NEAR(c.get(get_kv_world()->env_objects[0]), c.want, 1e-2) << "live world";
        world_t w = reread();
        EXPECT_NEAR(c.get(w.env_objects[0]), c.want, 1e-2) << "working copy";
    }
    // The last row typed 8, which is out of range, so the field must go back to 7 instead of
    // keeping the refused text.
    EXPECT_EQ(mm->getObjParam(18)->getText(), "7") << "a refused sound shows the stored one";
    // Object edits leave the rules as they were.
    const game_rules_t *after = get_mod_game_rules();
    // The rules travel in the same file as the objects, so an edit that wrote default rules along
    // with an object would show up here.
    EXPECT_EQ(after->dojotype, rules_before.dojotype);
    EXPECT_EQ(after->dojosize, rules_before.dojosize);
    EXPECT_EQ(after->matchframes, rules_before.matchframes);
    EXPECT_EQ(after->flags, rules_before.flags);
    EXPECT_EQ(get_gamerules()->dojotype, rules_before.dojotype);
    // The plank's material survives the round trips.
    EXPECT_EQ(reread().env_objects[1].material, 0);
}

// The steps share one world and depend on each other: object 5 is enabled first, then receives the
// paste, and is one of the taken slots when Duplicate looks for a free one.
TEST_F(EditorTest, ObjectSlotsEnableDuplicatePasteAndTheStaticLimit)
{
    openOn("hinge.kvm");
    // An unused slot shows the default object with the offset.
    type(mm->getObjectField(), "5");
    // The field counts objects from 1 and the code from 0, so typing 5 shows index 4.
    EXPECT_EQ(mm->getCurrentObject(), 4);
    EXPECT_FALSE(mm->getObjEnable()->isSelected());
    // The x field shows the stored value less 1, so an object stored at x = 1 reads 0.00 here.
    EXPECT_EQ(mm->getObjParam(0)->getText(), "0.00");
    EXPECT_EQ(mm->getObjParam(2)->getText(), "0.25");
    // Edits of an undefined slot are ignored.
    type(mm->getObjParam(13), "3");
    // The slot must stay undefined; typing a mass may not bring an object into being.
    EXPECT_FALSE(get_kv_world()->env_objects[4].defined);
    click(mm->getObjEnable(), "Enable");
    EXPECT_TRUE(reread().env_objects[4].defined);
    // The default mass is shown, so the 3 typed before Enable was not kept for later either.
    EXPECT_EQ(mm->getObjParam(13)->getText(), "0.1000");

    // The object number wraps: 0 is object 128, 129 is object 1.
    type(mm->getObjectField(), "0");
    EXPECT_EQ(mm->getCurrentObject(), 127);
    type(mm->getObjectField(), "129");
    EXPECT_EQ(mm->getCurrentObject(), 0);

    // Copy object 1's properties, paste them on object 5: position stays.
    click(mm->getCopyButton(0), "Copy 0");
    type(mm->getObjectField(), "5");
    // Read before the paste, as the reference for the check that pasting leaves the position
    // alone.
    const double x = get_kv_world()->env_objects[4].pos[0];
    // The ids do not follow the button indices throughout: button 0 sends Copy 0 and copies,
    // button 1 sends Copy 1 and pastes, and button 2 sends Copy 3 and duplicates.
    click(mm->getCopyButton(1), "Copy 1");
    // 20 is the mass of the see-saw world's first object, so the value can only have come from the
    // copied properties.
    EXPECT_DOUBLE_EQ(get_kv_world()->env_objects[4].mass, 20);
    EXPECT_DOUBLE_EQ(get_kv_world()->env_objects[4].pos[0], x);

    // Duplicate lands in the lowest free slot (4, after 1-3 and 5).
    click(mm->getCopyButton(2), "Copy 3");
    // Indices 0 to 2 came with the world and 4 was enabled above, so index 3 is the lowest free
    // one. The editor moves on to the new object.
    EXPECT_EQ(mm->getCurrentObject(), 3);
    EXPECT_TRUE(reread().env_objects[3].defined);

    // Object 18 and later are made static when enabled, with a message.
    log_clear();
    // Number 18 is index 17, the first one on the static side of the limit. Number 17, index 16,
    // is tried next to fix the limit from both sides.
    type(mm->getObjectField(), "18");
    click(mm->getObjEnable(), "Enable");
    EXPECT_TRUE(reread().env_objects[17].flag & ENV_FLAG_STATIC);
    EXPECT_NE(std::string(consoleMessage).find("static"), std::string::npos);
    // ...but object 17 is not.
    type(mm->getObjectField(), "17");
    click(mm->getObjEnable(), "Enable");
    EXPECT_FALSE(reread().env_objects[16].flag & ENV_FLAG_STATIC);

    // Clearing Enable drops the object at the reload.
    click(mm->getObjEnable(), "Enable");
    // This was the second click on the same box, which cleared it. An object that is not enabled
    // is left out when the working copy is loaded.
    EXPECT_FALSE(reread().env_objects[16].defined);
}

// Checks how the widgets map to stored numbers: group and mask are bits, while the action is
// stored as its plain index.
TEST_F(EditorTest, TriggerAndShapeWidgets)
{
    openOn("hinge.kvm");
    click(mm->getTriggerBox(), "Enable Trigger");
    // Enabling starts with the first group, whose bit is 1, and its radio button must follow.
    EXPECT_EQ(get_kv_world()->env_objects[0].trigger.trig_id, 1);
    EXPECT_TRUE(mm->getTriggerIdRadio(0)->isSelected());
    click(mm->getTriggerIdRadio(2), "Id 2");
    click(mm->getTriggerMaskBox(0), "Mask");
    click(mm->getTriggerMaskBox(3), "Mask");
    click(mm->getTriggerActRadio(2), "Act 2");
    click(mm->getShapeRadio(0), "Shape");
    world_t w = reread();
    // Radio button 2 stands for bit 2, so the stored group is 1 << 2 = 4, not 2.
    EXPECT_EQ(w.env_objects[0].trigger.trig_id, 4);
    // Boxes 0 and 3 give 1 + 8 = 9. Mask boxes add up, unlike the group buttons, of which one is
    // chosen at a time.
    EXPECT_EQ(w.env_objects[0].trigger.trig_mask, 9);
    EXPECT_EQ(w.env_objects[0].trigger.trig_action, 2);
    EXPECT_EQ(w.env_objects[0].shape, SHAPE_SPHERE);
    click(mm->getTriggerBox(), "Enable Trigger");
    w = reread();
    // A group of 0 means no trigger. Switching the trigger off also clears the mask boxes on the
    // page.
    EXPECT_EQ(w.env_objects[0].trigger.trig_id, 0);
    EXPECT_FALSE(mm->getTriggerMaskBox(0)->isSelected());
}

// Follows one joint through its fields and its pair of objects, then makes a second joint in a
// free slot.
TEST_F(EditorTest, ObjectJointFieldsAndConnections)
{
    openOn("hinge.kvm");
    selectTab(0, 1);
    struct Case {
        int field;
        const char *typed;
        std::function<float(const envJoint_data_t &)> get;
        float want;
    };
    // Joint anchors use the same offsets as objects: a typed 0 is stored as 1 in x and as -0.1 in
    // y. Axes, stops, strength and velocity are stored as typed. The last two rows rely on the
    // stops set before them: -3 is below the low stop of -1, and 2 is above the high stop of 1.5.
    const Case cases[] = {
        {0, "0", [](const envJoint_data_t &j) { return j.pos[0]; }, 1.0f},
        {1, "0", [](const envJoint_data_t &j) { return j.pos[1]; }, -0.1f},
        {2, "0.9", [](const envJoint_data_t &j) { return j.pos[2]; }, 0.9f},
        {3, "1", [](const envJoint_data_t &j) { return j.axis[0]; }, 1.0f},
        {5, "0.5", [](const envJoint_data_t &j) { return j.axis[2]; }, 0.5f},
        {6, "1.5", [](const envJoint_data_t &j) { return j.range[0]; }, 1.5f},
        {7, "-1", [](const envJoint_data_t &j) { return j.range[1]; }, -1.0f},
        {8, "300", [](const envJoint_data_t &j) { return j.strength; }, 300.0f},
        {9, "2.5", [](const envJoint_data_t &j) { return j.velocity; }, 2.5f},
        // A high stop below the low stop is refused in the editor.
        {6, "-3", [](const envJoint_data_t &j) { return j.range[0]; }, 1.5f},
        {7, "2", [](const envJoint_data_t &j) { return j.range[1]; }, -1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " typed " + c.typed);
        type(mm->getJointParam(c.field), c.typed);
        EXPECT_NEAR(c.get(get_kv_world()->env_joints[0]), c.want, 1e-3) << "live world";
        world_t w = reread();
        // Stops the test here, since the values of a joint that was not loaded would say nothing.
        ASSERT_TRUE(w.env_joints[0].defined);
        EXPECT_NEAR(c.get(w.env_joints[0]), c.want, 1e-3) << "working copy";
    }
    EXPECT_EQ(mm->getJointParam(6)->getText(), "1.50") << "the refused stop shows the stored one";

    // Ticking object 3 replaces the older end; an undefined object changes
    // nothing.
    click(mm->getConnectedBox(2), "Connected Objects");
    world_t w = reread();
    // Indices 1 and 2 are objects 2 and 3. The joint holds two ends, so ticking a third object has
    // to push one out, and the remaining one moves to the first place.
    EXPECT_EQ(w.env_joints[0].object1, 1);
    EXPECT_EQ(w.env_joints[0].object2, 2);
    click(mm->getConnectedBox(9), "Connected Objects");
    EXPECT_EQ(reread().env_joints[0].object2, 2);
    // The editor takes the tick back, so the boxes keep showing the two objects that are really
    // connected.
    EXPECT_FALSE(mm->getConnectedBox(9)->isSelected());

    // A new joint connects objects 1 and 2, visible, anchor at 0, 0, 0.
    click(mm->getJointButton(3), "Joint Object");
    // Joint buttons count from 0, so button 3 selects slot 3, unlike the object field, which
    // counts from 1.
    EXPECT_EQ(mm->getCurrentObjectJoint(), 3);
    EXPECT_FALSE(mm->getJointEnable()->isSelected());
    click(mm->getJointEnable(), "Enable Joint");
    w = reread();
    ASSERT_TRUE(w.env_joints[3].defined);
    EXPECT_EQ(w.env_joints[3].object1, 0);
    EXPECT_EQ(w.env_joints[3].object2, 1);
    EXPECT_TRUE(mm->getConnectedBox(0)->isSelected() && mm->getConnectedBox(1)->isSelected());
    EXPECT_EQ(mm->getJointParam(0)->getText(), "0.00");
    click(mm->getJointVisible(), "Joint Visible");
    // One click turned the box off, so the joint must have been made visible.
    EXPECT_EQ(reread().env_joints[3].visible, 0);
}

// The page edits part of the rules. The test checks that its values reach the mod rules, the live
// match and the file, and that the rest of the rules come through unharmed.
TEST_F(EditorTest, RulesPageSyncsWithTheWorldRules)
{
    // A world whose rules carry a flag bit and a rule the page does not own.
    kvtest::write_file("data/mod/ruled.kvm", shipped("hinge.kvm") +
                                                 "gamerule\n   flags 16\n   winpoint 7\n");
    openOn("ruled.kvm");
    selectTab(0, 2);
    type(mm->getRuleField(1), "10,20,30");
    type(mm->getRuleField(0), "800");
    type(mm->getRuleField(8), "-19.5");
    // Kept across the edits below, so it must point at the mod rules themselves; a copy would not
    // show later changes.
    game_rules_t *R = get_mod_game_rules();
    // The text is a list: three numbers separated by commas give a count of 3 and the entries 10,
    // 20 and 30.
    EXPECT_EQ(R->numturnframes, 3);
    EXPECT_EQ(R->turnframes[2], 30);
    EXPECT_EQ(mm->getRuleField(1)->getText(), "10,20,30");
    EXPECT_EQ(get_gamerules()->turnframes[1], 20) << "the live match";
    EXPECT_EQ(get_gamerules()->matchframes, 800);
    EXPECT_FLOAT_EQ(R->gravity[1], -19.5f);
    EXPECT_EQ(R->winpoint, 7) << "a rule the page does not own stays";
    EXPECT_EQ(R->numplayers, 2);
    // Showing the rules leaves them whole: an Export right after writes
    // the whole turn-frame list.
    mm->initGamerules();
    EXPECT_EQ(R->turnframes[1], 20);

    // Instant DQ stores 0 frames till DQ; the boxes keep flag bits they
    // do not own.
    type(mm->getRuleField(10), "40");
    click(mm->getRuleBox(4), "Mod Rule");
    // The rule widgets here send the same id, Mod Rule, so the id alone does not tell the editor
    // which one was clicked.
    click(mm->getRuleBox(0), "Mod Rule");
    // The 40 typed just before has to give way to the 0, both in the rules and in the field.
    EXPECT_EQ(R->dqtimeout, 0);
    EXPECT_EQ(mm->getRuleField(10)->getText(), "0");
    // 18 is 16 + 2: the 16 came with the world file and must survive, and the 2 belongs to the
    // boxes on the page.
    EXPECT_EQ(R->flags & 18, 18);
    click(mm->getRuleRadio(2), "Mod Rule");
    click(mm->getDojoRadio(1), "Mod Rule");
    click(mm->getRuleRadio(4), "Mod Rule");
    // The returned world is not needed. The call is made because loading the file refills the mod
    // rules, which the lines below then compare with what was typed and clicked.
    const world_t w = reread();
    (void)w;
    const game_rules_t *file = get_mod_game_rules();
    EXPECT_EQ(file->matchframes, 800);
    EXPECT_EQ(file->numturnframes, 3);
    EXPECT_EQ(file->drawwinner, 2);
    EXPECT_EQ(file->dojotype, 1);
    EXPECT_EQ(file->sumo, 1);
    EXPECT_EQ(file->dqflag, 1);
}

// Makes edits on three pages, exports under several names, then loads one exported file and
// compares it with the live world field by field.
TEST_F(EditorTest, ExportNamesAndTheRoundTrip)
{
    openOn("hinge.kvm");
    init_chat();
    // Edits the export must carry.
    type(mm->getObjParam(0), "0.5");
    type(mm->getObjParam(13), "3.25");
    type(mm->getObjParam(9), "51");
    selectTab(0, 1);
    type(mm->getJointParam(8), "150");
    selectTab(0, 2);
    type(mm->getRuleField(1), "25,35");

    // With nothing typed the export falls back to Untitled.kvm and shows that name in the field.
    mm->getModNameField()->setText("");
    mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
    EXPECT_TRUE(file_exists("data/mod/modmaker/Untitled.kvm"));
    EXPECT_EQ(mm->getModNameField()->getText(), "Untitled.kvm");

    // The first export makes saw.kvm, the second keeps that one as saw(0).kvm and the third keeps
    // the next as saw(1).kvm. The second name is typed with its extension, which must not be added
    // twice.
    for (int i = 0; i < 3; i++) {
        mm->getModNameField()->setText(i == 1 ? "saw.kvm" : "saw");
        mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
    }
    EXPECT_TRUE(file_exists("data/mod/modmaker/saw.kvm"));
    EXPECT_TRUE(file_exists("data/mod/modmaker/saw(0).kvm"));
    EXPECT_TRUE(file_exists("data/mod/modmaker/saw(1).kvm"));
    EXPECT_FALSE(file_exists("data/mod/modmaker/saw.kvm.kvm"));
    // A typed path stays inside data/mod/modmaker/.
    mm->getModNameField()->setText("../../escape");
    mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
    // Only the last part of the typed path is used as the name, and the folders before it are
    // dropped.
    EXPECT_TRUE(file_exists("data/mod/modmaker/escape.kvm"));
    EXPECT_FALSE(file_exists("escape.kvm"));

    // World and rules are copied before the exported file is loaded, because loading replaces the
    // mod rules and the comparison would otherwise set the file against itself.
    const world_t live = *get_kv_world();
    const game_rules_t rules = *get_mod_game_rules();
    world_t w = reread("data/mod/modmaker/saw.kvm");
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const envObj_data_t &a = live.env_objects[i], &b = w.env_objects[i];
        EXPECT_EQ(b.defined, 1);
        for (int k = 0; k < 3; k++) {
            // 0.005 is half a step of the second decimal, the most that rounding to two decimals
            // can change a value. The mass is held to a closer 0.0001.
            EXPECT_NEAR(a.pos[k], b.pos[k], 0.005);
            EXPECT_NEAR(a.sides[k], b.sides[k], 0.005);
            EXPECT_NEAR(a.rot[k], b.rot[k], 0.005);
        }
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(a.color[k], b.color[k], 0.005);
        EXPECT_NEAR(a.mass, b.mass, 1e-4);
        EXPECT_EQ(a.shape, b.shape);
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.visible, b.visible);
    }
    const envJoint_data_t &ja = live.env_joints[0], &jb = w.env_joints[0];
    EXPECT_EQ(jb.defined, 1);
    EXPECT_EQ(ja.object1, jb.object1);
    EXPECT_EQ(ja.object2, jb.object2);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(ja.pos[k], jb.pos[k], 0.005);
        EXPECT_NEAR(ja.axis[k], jb.axis[k], 0.005);
    }
    EXPECT_NEAR(ja.range[0], jb.range[0], 0.005);
    EXPECT_NEAR(ja.range[1], jb.range[1], 0.005);
    // Compared with the typed 150 instead of the live joint, so an edit that never reached the
    // world could not pass unseen.
    EXPECT_NEAR(jb.strength, 150, 0.005);
    EXPECT_EQ(ja.visible, jb.visible);
    // Fetched after the load, so these are the rules of the exported file; rules still holds the
    // values from before it.
    const game_rules_t *fr = get_mod_game_rules();
    EXPECT_EQ(fr->numturnframes, 2);
    EXPECT_EQ(fr->turnframes[1], 35);
    EXPECT_EQ(fr->matchframes, rules.matchframes);
    EXPECT_FLOAT_EQ(fr->gravity[2], rules.gravity[2]);
}

// Typed text is outside input: a number past an int or a float once went
// through a bare conversion (abs of INT_MIN made a colour of -8 million).
// It is held at the world's bound, and each field's own range applies.
TEST_F(EditorTest, TypedNumbersPastTheBoundAreHeldAtIt)
{
    openOn("hinge.kvm");
    // Four ways to be out of range: a number whose absolute value does not fit an int, one with
    // too many digits for an int, one just past the largest float (about 3.4e38), and one far
    // below the lowest position.
    struct Case {
        int field;
        const char *typed;
        std::function<double(const envObj_data_t &)> get;
        double lo, hi;
    } cases[] = {
        {9, "-2147483648", [](const envObj_data_t &o) { return o.color[0]; }, 0, 1},
        {14, "99999999999", [](const envObj_data_t &o) { return o.trigger.trig_color[0]; }, 0, 1},
        {13, "1e39", [](const envObj_data_t &o) { return o.mass; }, 0, 1e6},
        {2, "-1e300", [](const envObj_data_t &o) { return o.pos[2]; }, -1e4, 1e4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        type(mm->getObjParam(c.field), c.typed);
        const double v = c.get(get_kv_world()->env_objects[mm->getCurrentObject()]);
        // Checked by itself because an infinite mass or position must be told apart from one that
        // is merely too large.
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, c.lo);
        EXPECT_LE(v, c.hi);
    }
}

// Export once renamed the world already there to "saw(0).kvm" and then
// failed to write on a full disk, leaving no file under the name: the
// older copy is kept only once the new file stands.
TEST_F(EditorTest, AFailedExportKeepsTheFileThereUnderItsName)
{
    openOn("hinge.kvm");
    // Export would make this folder itself, but here the faults are set up on it before the first
    // export runs.
    mkdir("data/mod/modmaker", 0777);
    const std::string folder = dir.file("data/mod/modmaker");
    const std::string file = folder + "/saw.kvm";
    for (kvtest::SaveFault f : {kvtest::SaveFault::full_disk, kvtest::SaveFault::size_limit}) {
        // The helper runs the lambda under the fault and reports in words: ok, a text starting
        // with skip: when the fault cannot be produced on this machine, or what went wrong.
        std::string r = kvtest::save_under_fault(f, folder, file, [&] {
            mm->getModNameField()->setText("saw");
            mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
            // 1: the export failed and made no older copy.
            return file_exists((folder + "/saw(0).kvm").c_str()) ? 0 : 1;
        });
        // A fault that cannot be produced is noted and passed over, not counted as a failure. The
        // +6 steps over the prefix skip: and the space after it.
        if (r.compare(0, 5, "skip:") == 0) {
            printf("[  NOTE    ] %s not tested here: %s\n", kvtest::fault_name(f), r.c_str() + 6);
            continue;
        }
        EXPECT_EQ(r, "ok") << kvtest::fault_name(f);
    }
    // A second export that can be written keeps the first as saw(0).kvm.
    mm->getModNameField()->setText("saw");
    mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
    // The exported bytes are swapped for known ones, so the next two checks can tell the older
    // file from the new one by content: the kept copy holds the known text, and the new file holds
    // objects.
    kvtest::write_file(file, kvtest::old_contents());
    mm->action(gcn::ActionEvent(mm->getButton("Export"), "Export"));
    EXPECT_EQ(kvtest::read_file(folder + "/saw(0).kvm"), kvtest::old_contents());
    EXPECT_NE(kvtest::read_file(file).find("env_obj"), std::string::npos);
}

// Importing replaces the world being edited, so the world on screen is first saved as a draft
// under the name it was edited by. Three imports give the drafts hinge.kvm, modmaker.kvm and
// modmaker(1).kvm.
TEST_F(EditorTest, ImportKeepsADraftAndEditsTheWorkingCopy)
{
    openOn("hinge.kvm");
    mm->action(gcn::ActionEvent(mm->getButton("Import"), "Import"));
    Explorer *ex = coregui->explorer;
    ASSERT_TRUE(ex->isVisible());
    // Finds the row by its exact text, selects it and presses Load. The action goes to the editor,
    // which is the one using the picker here. Reaching the end of the loop means the row is not
    // listed, which is reported as a failure.
    auto pick = [&](const std::string &name) {
        for (int i = 0; i < ex->model->getNumberOfElements(); i++)
            if (ex->model->getElementAt(i) == name) {
                ex->listBox->setSelected(i);
                mm->action(gcn::ActionEvent(ex->loadButton, "load"));
                return;
            }
        ADD_FAILURE() << "no row " << name;
    };
    // The first pick opens the folder, and the second then finds judo.kvm among the folder's own
    // rows.
    pick("grappling");
    EXPECT_TRUE(ex->isVisible()) << "a folder keeps the picker open";
    pick("judo.kvm");
    EXPECT_FALSE(ex->isVisible());
    mm->update();
    EXPECT_TRUE(file_exists("data/mod/modmaker_draft/hinge.kvm"));
    // The imported file is not edited in place: the name shown is that of the working copy, so
    // later edits leave judo.kvm alone.
    EXPECT_EQ(mm->getModNameField()->getText(), "modmaker.kvm");
    EXPECT_STREQ(cfg_game_rules.mod, "modmaker.kvm");
    // The imported world is on screen and in the working copy.
    world_t judo;
    ASSERT_EQ(file_load_mod("data/mod/grappling/judo.kvm", true), 0);
    // Copied out at once, because the reread() that follows loads another file into the same mod
    // world.
    judo = *get_mod_world();
    world_t w = reread();
    for (int i = 0; i < MAX_ENV_OBJECTS; i++) {
        EXPECT_EQ(w.env_objects[i].defined, judo.env_objects[i].defined) << i;
        EXPECT_EQ(get_kv_world()->env_objects[i].defined, judo.env_objects[i].defined) << i;
    }
    // A second import numbers the draft.
    mm->action(gcn::ActionEvent(mm->getButton("Import"), "Import"));
    pick("hinge.kvm");
    EXPECT_TRUE(file_exists("data/mod/modmaker_draft/modmaker.kvm"));
    mm->action(gcn::ActionEvent(mm->getButton("Import"), "Import"));
    pick("hinge.kvm");
    // The draft taken at the second import holds the plain name, so this one gets a number. Drafts
    // count from (1), while the first older copy of an export is (0).
    EXPECT_TRUE(file_exists("data/mod/modmaker_draft/modmaker(1).kvm"));
}

// Test hides the editing pages and plays the world; Edit brings back the same pages, the same tab
// and the edited values.
TEST_F(EditorTest, TestPlaysTheEditedWorldAndEditReturnsToIt)
{
    openOn("hinge.kvm");
    selectTab(0, 1);
    // An unusual strength that marks the edited world, so the checks show that the match was not
    // started from the file originally opened.
    type(mm->getJointParam(8), "42");
    mm->action(gcn::ActionEvent(mm->getButton("Test"), "Test"));
    EXPECT_TRUE(mm->isTesting());
    EXPECT_TRUE(coregui->isModmakerTesting());
    EXPECT_FALSE(mm->getTabbedArea(0)->isVisible());
    // The caption is cleared while testing and must come back with Edit.
    EXPECT_EQ(mm->getWindow()->getCaption(), "");
    EXPECT_FLOAT_EQ(get_kv_world()->env_joints[0].strength, 42) << "the match is the edited world";
    mm->action(gcn::ActionEvent(mm->getButton("Edit"), "Edit"));
    EXPECT_FALSE(mm->isTesting());
    EXPECT_TRUE(mm->getTabbedArea(0)->isVisible());
    EXPECT_EQ(mm->getTabbedArea(0)->getSelectedTabIndex(), 1) << "the same tab";
    EXPECT_EQ(mm->getWindow()->getCaption(), "Mod Maker (Alt + M)");
    EXPECT_FLOAT_EQ(get_kv_world()->env_joints[0].strength, 42);
}

// Alt + M toggles the editor: closing it returns to the match display, so
// the match's keys work again at once (they were ignored until Escape).
TEST_F(EditorTest, AltMClosesTheEditorBackToTheMatch)
{
    openOn("hinge.kvm");
    // One tap of the keys: the same command sent twice, with the last argument 1 for the press and
    // 0 for the release. A toggle that acted on both would end where it started and fail the
    // checks.
    auto alt_m = [] {
        client_command(get_worldstate(), SDLK_m, SDL_SCANCODE_M, KMOD_LALT, 1);
        client_command(get_worldstate(), SDLK_m, SDL_SCANCODE_M, KMOD_LALT, 0);
    };
    alt_m();
    EXPECT_FALSE(mm->isVisible());
    EXPECT_EQ(get_game_display(), 0);
    alt_m();
    EXPECT_TRUE(mm->isVisible()) << "Alt + M in the match opens it again";
    EXPECT_EQ(get_game_display(), 35);
}

// The editor is closed while it is both testing and covered by a replay. Closing must end the test
// state without touching the replay, and opening again must not find the window detached or still
// in its testing look.
TEST_F(EditorTest, ClosingDuringAReplayLetsItOpenAgain)
{
    openOn("hinge.kvm");
    mm->action(gcn::ActionEvent(mm->getButton("Test"), "Test"));
    get_gamestate()->replay_mode = 1;
    close_menu_and_play(35);
    EXPECT_FALSE(mm->isVisible());
    EXPECT_FALSE(mm->isTesting());
    EXPECT_EQ(get_gamestate()->replay_mode, 1) << "the replay keeps playing";
    // Taken off by hand, so that the editor is opened again in an ordinary match.
    get_gamestate()->replay_mode = 0;
    open_display(35);
    EXPECT_TRUE(mm->isVisible());
    // The window must be part of the GUI again; a window without a parent would not be drawn even
    // if it counted as visible.
    EXPECT_TRUE(mm->getWindow()->getParent() != nullptr);
    EXPECT_TRUE(mm->getTabbedArea(0)->isVisible()) << "back in the edit look";
}

TEST_F(EditorTest, AMissingModelIsSwitchedOffOnce)
{
    openOn("hinge.kvm");
    // The live object is changed directly, past the editor's widgets, so that a model name without
    // a file is in place when the next update looks at it.
    envObj_data_t &o = get_kv_world()->env_objects[0];
    o.use_model = 1;
    snprintf(o.model_name, sizeof o.model_name, "nowhere");
    log_clear();
    mm->update();
    // Looked up again instead of read through o, since switching the model off goes along with a
    // reload of the world.
    EXPECT_EQ(get_kv_world()->env_objects[0].use_model, 0);
    // The log is compared by its length and text: a second reload would add lines, so an unchanged
    // log shows that the update settled after one round.
    const std::string once(consoleMessage, consolePos);
    mm->update();
    EXPECT_EQ(std::string(consoleMessage, consolePos), once) << "no reload every frame";
}

// A process killed while writing the working copy leaves the previous copy
// whole.
TEST_F(EditorTest, AKilledWriteKeepsThePreviousWorkingCopy)
{
    openOn("hinge.kvm");
    const std::string before = kvtest::read_file("data/mod/modmaker.kvm");
    ASSERT_FALSE(before.empty());
    // Carries a single byte from the child to say that it is well into its writing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Output still buffered would be copied into the child by the fork and could appear twice.
    fflush(nullptr);
    pid_t pid = fork();
    // The child stays in the endless loop until it is killed, so it never returns into the test
    // framework.
    if (pid == 0) {
        close(ready[0]);
        // Ever new values, written again and again until killed.
        for (int i = 0;; i++) {
            // A new mass each round makes every write a different file, so an older copy and a
            // newer one are not the same bytes.
            get_kv_world()->env_objects[0].mass = 1 + i;
            export_world_gamerules_fast(get_kv_world(), "data/mod/modmaker");
            // The signal is sent after the fourth write, when replacing an existing copy is
            // already the normal case.
            if (i == 3 && write(ready[1], "w", 1) < 0) {
            }
        }
    }
    // The parent gives up its own write end. If the child died early, the read below would then
    // return 0 at once and fail the check instead of waiting for good.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // Another 20 ms lets the child run on, so that the kill falls somewhere within its writing.
    usleep(20000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Proves that the child was ended by the signal and had not stopped by itself before it.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string after = kvtest::read_file("data/mod/modmaker.kvm");
    // One whole copy: the loader reads it, and it ends where a copy ends.
    ASSERT_FALSE(after.empty());
    // Every whole copy ends as the first one did: the figure lines do not
    // change with the mass.
    const size_t tail = 400;
    // The sizes are unsigned, so subtracting the tail from a shorter file would wrap round to a
    // huge position.
    ASSERT_GT(after.size(), tail);
    EXPECT_EQ(after.substr(after.size() - tail), before.substr(before.size() - tail));
    // The loader must also accept the file, and the third object, which the child never changed,
    // must still be there.
    world_t w = reread();
    EXPECT_TRUE(w.env_objects[2].defined);
}

// ---- The world browser

class ModsBrowserTest : public EditorTest
{
  protected:
    // The base comes first, because the GUI root whose browser and picker are borrowed here is
    // built by it.
    void SetUp() override
    {
        EditorTest::SetUp();
        mkdir("data/mod preview", 0777);
        mods = coregui->mods;
        ex = coregui->explorer;
    }
    // Only selects a row. Loading is left to the test, which does it through commit() or the Enter
    // key.
    void pick(const std::string &name)
    {
        for (int i = 0; i < ex->model->getNumberOfElements(); i++)
            if (ex->model->getElementAt(i) == name) {
                ex->listBox->setSelected(i);
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }
    // A snapshot of the list as text. It has to be taken again after entering a folder or typing a
    // search, since both change the rows.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < ex->model->getNumberOfElements(); i++)
            out.push_back(ex->model->getElementAt(i));
        return out;
    }
    Mods *mods = nullptr;
    Explorer *ex = nullptr;
};

// Goes the way of a user: look at the top level, enter a folder, narrow the list by typing, load
// with Enter, and leave the picker free for its next user.
TEST_F(ModsBrowserTest, ListsWorldsAndFoldersAndLoadsTheChosenWorld)
{
    open_display(3);
    ASSERT_TRUE(mods->isVisible());
    std::vector<std::string> top = rows();
    EXPECT_NE(std::find(top.begin(), top.end(), "hinge.kvm"), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), "grappling"), top.end());
    char path[512];
    pick("hinge.kvm");
    mods->getTexturePath(path, sizeof path);
    // A preview lies in a folder of the world's own name: hinge.kvm gives hinge/hinge.tga. Inside
    // grappling the folder is kept in front, as the second path check shows.
    EXPECT_STREQ(path, "data/mod preview/hinge/hinge.tga");

    pick("grappling");
    // Committing a folder enters it and keeps the browser open, with the first row selected;
    // committing a world would load it and close the browser.
    mods->commit();
    EXPECT_TRUE(mods->isVisible());
    EXPECT_EQ(ex->listBox->getSelected(), 0);
    std::vector<std::string> inside = rows();
    EXPECT_NE(std::find(inside.begin(), inside.end(), "judo.kvm"), inside.end());
    pick("judo.kvm");
    mods->getTexturePath(path, sizeof path);
    EXPECT_STREQ(path, "data/mod preview/grappling/judo/judo.tga");

    // Typing narrows the list.
    ex->searchField->setText("ju");
    // Setting the text sends no event by itself, so the last typed letter is delivered by hand to
    // make the browser filter its rows.
    gcn::TextEvent te(ex->searchField, false, false, false, false, 0, "u", 0);
    mods->textPressed(te);
    std::vector<std::string> found = rows();
    EXPECT_NE(std::find(found.begin(), found.end(), "judo.kvm"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), "hinge.kvm"), found.end());

    pick("judo.kvm");
    gcn::KeyEvent enter(ex->searchField, false, false, false, false, gcn::KeyEvent::PRESSED, false,
                        gcn::Key(gcn::Key::ENTER));
    mods->keyPressed(enter);
    EXPECT_FALSE(mods->isVisible());
    // The name is stored relative to data/mod/, with the folder in front, which is the form the
    // rules expect.
    EXPECT_STREQ(cfg_game_rules.mod, "grappling/judo.kvm");
    int n = 0;
    for (const envObj_data_t &o : get_kv_world()->env_objects)
        n += o.defined;
    EXPECT_GT(n, 0) << "the new game plays the chosen world";
    // The picker is shared with the editor's Import, so the browser has to take its own New Game
    // box out of it when it lets go.
    mods->removeListener();
    EXPECT_EQ(mods->getNewGameBox()->getParent(), nullptr) << "the box leaves the picker";
}

TEST_F(ModsBrowserTest, PreviewShowsOnlyOnTallScreensAndPagesFallBack)
{
    open_display(3);
    pick("hinge.kvm");
    // First a screen of 600, then one of 720. Selecting the row again is what makes the browser
    // decide anew whether to show the preview.
    options[OPT_HEIGHT].value = 600;
    mods->action(gcn::ActionEvent(ex->listBox, "listBox"));
    EXPECT_FALSE(mods->getPreview()->isVisible());
    // No image file: nothing shows at any height.
    options[OPT_HEIGHT].value = 720;
    mods->action(gcn::ActionEvent(ex->listBox, "listBox"));
    EXPECT_FALSE(mods->getPreview()->isVisible());
}

} // namespace

namespace
{
// Builds a key event with no modifier but shift. The type, pressed or released, sits after the
// four modifier flags in the constructor.
gcn::KeyEvent key_event(gcn::Widget *src, int value, bool shift, unsigned type)
{
    return gcn::KeyEvent(src, shift, false, false, false, type, false, gcn::Key(value));
}

// The remaining arguments, button, position and click count, are 0, since a wheel step has no use
// for them here.
gcn::MouseEvent wheel_event(gcn::Widget *src, bool up)
{
    return gcn::MouseEvent(src, false, false, false, false,
                           up ? gcn::MouseEvent::WHEEL_MOVED_UP : gcn::MouseEvent::WHEEL_MOVED_DOWN,
                           0, 0, 0, 0);
}
} // namespace

// Starts on the second set of pages, those of the fighters. Nothing has been clicked yet, so a
// test begins with player 0, body part 0 and joint 0.
class FigureTest : public EditorTest
{
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        openOn("hinge.kvm");
        mm->action(gcn::ActionEvent(mm->getButton("Next Page"), "Next Page"));
        // A fatal failure in SetUp keeps the test body from running, so the tests below can count
        // on these pages being open.
        ASSERT_TRUE(mm->getTabbedArea(1)->isVisible());
    }
    // Typed and confirmed with Enter while the field has the keyboard.
    void enter(gcn::TextField *f, const std::string &text)
    {
        // Unlike type(), this goes through the real focus handler, so the field gains the focus
        // the way it does in the game, and the check below sees it emptied.
        f->requestFocus();
        EXPECT_EQ(f->getText(), "") << "a field empties when it gains the focus";
        f->setText(text);
        gcn::KeyEvent k = key_event(f, gcn::Key::ENTER, false, gcn::KeyEvent::RELEASED);
        // The editor confirms on the release of Enter, so no press is sent.
        mm->keyReleased(k);
        // Giving up the focus lets the next call start afresh, since a field that already had it
        // would not be emptied again.
        mm->getWindow()->_getFocusHandler()->focusNone();
    }
};

// Every field of the Body, Body II and Joint pages: typed and confirmed
// with Enter, in the live world, and read back from the working copy.
TEST_F(FigureTest, EveryFieldReachesTheWorkingCopy)
{
    const float r = (float)(M_PI / 180);
    // As for the objects, but with the page as well, because each of the three pages numbers its
    // fields from 0.
    struct Case {
        int page; // 0 Body, 1 Body II, 2 Joint
        int field;
        const char *typed;
        std::function<double(const world_t &)> get;
        double want;
    };
    // Player 1 ("Uke"), body part 11 (a hand, so the grip size shows),
    // joint 5.
    auto B = [](const world_t &w) -> const body_t & { return w.body_tables[1][11]; };
    // Both lambdas take the world as an argument, so one row can read the live world and the
    // reloaded one alike.
    auto J = [](const world_t &w) -> const joint_t & { return w.joint_tables[1][5]; };
    // Rows build on each other, and a refused value expects the one set before it. For fighters
    // and their joints only x has an offset, so 0.5 is stored as 1.5 and y as typed. Sides, grip
    // sizes and the radius must be above 0, sounds 8 and -1 are out of range, and the high stop
    // may not pass below the low one. A dismember threshold of 2.7 loses its fraction and becomes
    // 2.
    const Case cases[] = {
        {0, 0, "0.5", [&](const world_t &w) { return B(w).pos[0]; }, 1.5},
        {0, 1, "-0.3", [&](const world_t &w) { return B(w).pos[1]; }, -0.3},
        {0, 2, "1.2", [&](const world_t &w) { return B(w).pos[2]; }, 1.2},
        {0, 3, "90", [&](const world_t &w) { return B(w).rot[0]; }, 90 * r},
        {0, 4, "-45", [&](const world_t &w) { return B(w).rot[1]; }, -45 * r},
        {0, 5, "30", [&](const world_t &w) { return B(w).rot[2]; }, 30 * r},
        {0, 6, "1", [&](const world_t &w) { return B(w).force[0]; }, 1},
        {0, 7, "-2", [&](const world_t &w) { return B(w).force[1]; }, -2},
        {0, 8, "3", [&](const world_t &w) { return B(w).force[2]; }, 3},
        {0, 9, "0.3", [&](const world_t &w) { return B(w).sides[0]; }, 0.3},
        {0, 10, "0.2", [&](const world_t &w) { return B(w).sides[1]; }, 0.2},
        {0, 11, "0.25", [&](const world_t &w) { return B(w).sides[2]; }, 0.25},
        {0, 9, "0", [&](const world_t &w) { return B(w).sides[0]; }, 0.3},
        {0, 10, "-1", [&](const world_t &w) { return B(w).sides[1]; }, 0.2},
        {0, 12, "0.5", [&](const world_t &w) { return B(w).density; }, 0.5},
        {0, 13, "5", [&](const world_t &w) { return B(w).thrust_frames; }, 5},
        {0, 14, "1", [&](const world_t &w) { return B(w).thrust[0]; }, 1},
        {0, 15, "2", [&](const world_t &w) { return B(w).thrust[1]; }, 2},
        {0, 16, "3", [&](const world_t &w) { return B(w).thrust[2]; }, 3},
        {1, 0, "128", [&](const world_t &w) { return B(w).trigger.trig_color[0]; }, 128 / 255.0},
        {1, 1, "64", [&](const world_t &w) { return B(w).trigger.trig_color[1]; }, 64 / 255.0},
        {1, 2, "255", [&](const world_t &w) { return B(w).trigger.trig_color[2]; }, 1},
        {1, 3, "200", [&](const world_t &w) { return B(w).trigger.trig_color[3]; }, 200 / 255.0},
        {1, 4, "0.2", [&](const world_t &w) { return B(w).grip_sides[0]; }, 0.2},
        {1, 5, "0.3", [&](const world_t &w) { return B(w).grip_sides[1]; }, 0.3},
        {1, 6, "0.4", [&](const world_t &w) { return B(w).grip_sides[2]; }, 0.4},
        {1, 4, "0", [&](const world_t &w) { return B(w).grip_sides[0]; }, 0.2},
        {1, 7, "3", [&](const world_t &w) { return B(w).trigger.trig_sound; }, 3},
        {1, 7, "8", [&](const world_t &w) { return B(w).trigger.trig_sound; }, 3},
        {2, 0, "0", [&](const world_t &w) { return J(w).pos[0]; }, 1},
        {2, 1, "0.4", [&](const world_t &w) { return J(w).pos[1]; }, 0.4},
        {2, 2, "1.6", [&](const world_t &w) { return J(w).pos[2]; }, 1.6},
        {2, 3, "1", [&](const world_t &w) { return J(w).axis[0]; }, 1},
        {2, 4, "0", [&](const world_t &w) { return J(w).axis[1]; }, 0},
        {2, 5, "0.5", [&](const world_t &w) { return J(w).axis[2]; }, 0.5},
        {2, 6, "1.5", [&](const world_t &w) { return J(w).range[0]; }, 1.5},
        {2, 7, "-1", [&](const world_t &w) { return J(w).range[1]; }, -1},
        {2, 6, "-2", [&](const world_t &w) { return J(w).range[0]; }, 1.5},
        {2, 7, "2", [&](const world_t &w) { return J(w).range[1]; }, -1},
        {2, 8, "15", [&](const world_t &w) { return J(w).velocity; }, 15},
        {2, 9, "0.2", [&](const world_t &w) { return J(w).radius; }, 0.2},
        {2, 9, "0", [&](const world_t &w) { return J(w).radius; }, 0.2},
        {2, 10, "3", [&](const world_t &w) { return J(w).strength; }, 3},
        {2, 11, "2.7", [&](const world_t &w) { return J(w).dm_threshold; }, 2},
        {2, 12, "100", [&](const world_t &w) { return J(w).trigger.trig_color[0]; }, 100 / 255.0},
        {2, 13, "10", [&](const world_t &w) { return J(w).trigger.trig_color[1]; }, 10 / 255.0},
        {2, 14, "20", [&](const world_t &w) { return J(w).trigger.trig_color[2]; }, 20 / 255.0},
        {2, 15, "30", [&](const world_t &w) { return J(w).trigger.trig_color[3]; }, 30 / 255.0},
        {2, 16, "6", [&](const world_t &w) { return J(w).trigger.trig_sound; }, 6},
        {2, 16, "-1", [&](const world_t &w) { return J(w).trigger.trig_sound; }, 6},
    };
    click(mm->getBodyRadio(1), "Player");
    click(mm->getBodyButton(11), "Body");
    click(mm->getJointRadio(5), "Joint");
    // If the selection had failed, the rows would edit another part and fail one by one with
    // misleading messages.
    ASSERT_EQ(mm->getCurrentBody(), 11);
    ASSERT_EQ(mm->getCurrentJoint(), 5);
    // Trigger colours and sounds are written with a trigger group.
    selectTab(1, 1);
    click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    selectTab(1, 2);
    click(mm->getJointTriggerBox(), "Enable Joint Trigger");
    const world_t before = reread();
    // The same hand of the other player, kept to show at the end that the edits went to one
    // fighter only.
    const body_t you_hand = before.body_tables[0][11];
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + " field " +
                     std::to_string(c.field) + " typed " + c.typed);
        selectTab(1, c.page);
        // The page picks the set of fields, and the tab must already be selected, because a field
        // on a hidden page cannot be used by typing.
        gcn::TextField *f = c.page == 0   ? mm->getBodyField(c.field)
                            : c.page == 1 ? mm->getBadvField(c.field)
                                          : mm->getJointField(c.field);
        enter(f, c.typed);
        EXPECT_NEAR(c.get(*get_kv_world()), c.want, 1e-3) << "live world";
        // Loaded afresh in every round, so a failure names the very row whose value did not get
        // into the file.
        EXPECT_NEAR(c.get(reread()), c.want, 1e-3) << "working copy";
    }
    EXPECT_EQ(mm->getJointField(6)->getText(), "1.50") << "a refused stop shows the stored one";
    EXPECT_EQ(mm->getBadvField(7)->getText(), "3") << "a refused sound shows the stored one";
    EXPECT_EQ(mm->getBodyField(0)->getText(), "0.50") << "x is shown less one";
    const world_t after = reread();
    EXPECT_FLOAT_EQ(after.body_tables[0][11].pos[0], you_hand.pos[0]) << "only Uke was edited";
    EXPECT_FLOAT_EQ(after.body_tables[0][11].sides[0], you_hand.sides[0]);
}

// The protocol: focus empties a field, Escape or leaving it empty restores
// the text, the wheel steps decimals by 0.5 and whole numbers by 1, and the
// height offset of the second player in old replays.
TEST_F(FigureTest, FocusEscapeWheelAndHeightOffset)
{
    selectTab(1, 2);
    gcn::TextField *strength = mm->getJointField(10);
    enter(strength, "4");
    strength->requestFocus();
    gcn::KeyEvent esc = key_event(strength, gcn::Key::ESCAPE, false, gcn::KeyEvent::RELEASED);
    mm->keyReleased(esc);
    // The field was emptied by the focus, and Escape brings back the stored 4 with its two
    // decimals.
    EXPECT_EQ(strength->getText(), "4.00") << "Escape with nothing typed restores";
    EXPECT_FLOAT_EQ(get_kv_world()->joint_tables[0][0].strength, 4);

    gcn::MouseEvent down = wheel_event(strength, false);
    mm->mouseWheelMovedDown(down);
    // One step down from 4 with a step of 0.5 gives 3.5, and it is written to the working copy at
    // once, without Enter.
    EXPECT_FLOAT_EQ(reread().joint_tables[0][0].strength, 3.5f);
    gcn::TextField *dm = mm->getJointField(11);
    enter(dm, "100");
    gcn::MouseEvent down2 = wheel_event(dm, false);
    mm->mouseWheelMovedDown(down2);
    // The threshold is a whole number, so the step is 1: from 100 to 99.
    EXPECT_EQ(reread().joint_tables[0][0].dm_threshold, 99);

    selectTab(1, 0);
    gcn::TextField *frames = mm->getBodyField(13);
    enter(frames, "3");
    gcn::MouseEvent up = wheel_event(frames, true);
    mm->mouseWheelMovedUp(up);
    EXPECT_EQ(reread().body_tables[0][0].thrust_frames, 4);
    EXPECT_EQ(frames->getText(), "4");

    // Replay version 10: the second player's z shows raised by 0.05.
    get_gamestate()->replay_version = 10;
    click(mm->getBodyRadio(1), "Player");
    gcn::TextField *z = mm->getBodyField(2);
    enter(z, "1.05");
    // The typed 1.05 is the shown height; 0.05 is taken off before it is stored, so the world
    // holds 1.00 while the field still reads 1.05.
    EXPECT_NEAR(get_kv_world()->body_tables[1][0].pos[2], 1.0, 1e-4);
    EXPECT_EQ(z->getText(), "1.05");
    // Back to the version set by the fixture, under which heights are shown as they are stored.
    get_gamestate()->replay_version = 13;
}

// Flag boxes, shapes and the trigger widgets of the figure pages.
TEST_F(FigureTest, FlagsShapesAndTriggers)
{
    world_t *w = get_kv_world();
    click(mm->getBodyButton(11), "Body");
    selectTab(1, 1);
    // The boxes own the bits 2, 4, 8, 16 and 32. What the hand carries besides them is kept here
    // to show that no click disturbs it.
    const int hand_bits = w->body_tables[0][11].flag & ~(2 | 4 | 8 | 16 | 32);
    struct Case {
        int box;
        int want; // the owned bits after the click
    };
    // Box n stands for bit 2 << n, and bit 4 brings bit 2 with it. From none: box 2 gives 8; box 1
    // adds 4 and 2; clicking box 0 cannot remove the 2 while box 1 is on; box 1 off drops just the
    // 4; box 0 off then drops the 2; box 4 adds 32.
    const Case cases[] = {{2, 8}, {1, 8 | 6}, {0, 8 | 6}, {1, 8 | 2}, {0, 8}, {4, 8 | 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        click(mm->getBodyFlagBox(c.box), "Body Flag");
        const int f = get_kv_world()->body_tables[0][11].flag;
        EXPECT_EQ(f & (2 | 4 | 8 | 16 | 32), c.want);
        EXPECT_EQ(f & ~(2 | 4 | 8 | 16 | 32), hand_bits) << "other bits stay";
    }

    // Body trigger: on gives group 1, then group 4, mask 1 + 8, action Uke.
    click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    // Like an object's trigger, it starts in the first group, stored as bit 1.
    EXPECT_EQ(get_kv_world()->body_tables[0][11].trigger.trig_id, 1);
    click(mm->getBodyIdRadio(2), "Id 2");
    click(mm->getBodyMaskBox(0), "Body Mask");
    click(mm->getBodyMaskBox(3), "Body Mask");
    click(mm->getBodyActionRadio(2), "Act 2");
    const body_t b = reread().body_tables[0][11];
    EXPECT_EQ(b.trigger.trig_id, 4);
    EXPECT_EQ(b.trigger.trig_mask, 9);
    EXPECT_EQ(b.trigger.trig_action, 2);

    // The joint trigger works with the body trigger off.
    click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    selectTab(1, 2);
    click(mm->getJointTriggerBox(), "Enable Joint Trigger");
    click(mm->getJointIdRadio(3), "Joint Id 3");
    // Radio button 3 stands for the bit 1 << 3 = 8.
    EXPECT_EQ(reread().joint_tables[0][0].trigger.trig_id, 8);
    EXPECT_TRUE(mm->getJointIdRadio(3)->isSelected());
    click(mm->getJointRadio(4), "Joint");
    // The box follows the joint being shown: joint 4 was given no trigger, so the tick of joint 0
    // must not stay on the page.
    EXPECT_FALSE(mm->getJointTriggerBox()->isSelected()) << "a joint without trigger";

    // Shapes: the head stays a sphere; the chosen player's shape is shown.
    selectTab(1, 0);
    click(mm->getBodyButton(0), "Body");
    // The first two radio buttons of this page choose the player and the shapes start at index 2,
    // so button 3 asks for shape 1.
    click(mm->getBodyRadio(3), "Body Shape");
    EXPECT_EQ(get_kv_world()->body_tables[0][0].shape, SHAPE_SPHERE);
    // The shape buttons are hidden for the head, and the action sent in spite of that changed
    // nothing.
    EXPECT_FALSE(mm->getBodyRadio(3)->isVisible());
    click(mm->getBodyButton(2), "Body");
    click(mm->getBodyRadio(1), "Player");
    click(mm->getBodyRadio(4), "Body Shape");
    EXPECT_EQ(reread().body_tables[1][2].shape, SHAPE_CCYLINDER);
    click(mm->getBodyRadio(0), "Player");
    // Index 2 + shape is the button of the stored shape. Player 0 kept his own when the other
    // player's was changed, and the page must switch along with the player.
    EXPECT_EQ(mm->getBodyRadio(2 + get_kv_world()->body_tables[0][2].shape)->isSelected(), true);
    click(mm->getBodyRadio(1), "Player");
    EXPECT_TRUE(mm->getBodyRadio(4)->isSelected()) << "Uke's own shape";
}

// Camera keys reach the mask on the 3D view, never from a field.
TEST_F(FigureTest, CameraKeysOnlyWithoutAFocusedField)
{
    gcn::Widget *view = mm->getViewField();
    // The mask of held camera keys is global, so it is cleared before the presses are counted.
    wasd_key = 0;
    gcn::KeyEvent w = key_event(view, 'w', false, gcn::KeyEvent::PRESSED);
    mm->keyPressed(w);
    EXPECT_EQ(wasd_key, 1);
    gcn::KeyEvent W = key_event(view, 'W', true, gcn::KeyEvent::PRESSED);
    mm->keyPressed(W);
    // The shifted key has its own bit, 0x40, and takes the place of the plain one, since both
    // stand for the same key being held.
    EXPECT_EQ(wasd_key, 0x40);
    gcn::KeyEvent left = key_event(view, gcn::Key::LEFT, false, gcn::KeyEvent::PRESSED);
    mm->keyPressed(left);
    // Different keys add up: the arrow's 4 joins the 0x40.
    EXPECT_EQ(wasd_key, 0x40 | 4);
    gcn::KeyEvent upW = key_event(view, 'w', false, gcn::KeyEvent::RELEASED);
    mm->keyReleased(upW);
    // The key goes up as a small w although it went down as a capital, which happens when shift is
    // let go first. The release has to clear the shifted bit too, or the camera would go on
    // moving.
    EXPECT_EQ(wasd_key, 4);
    gcn::KeyEvent upL = key_event(view, gcn::Key::LEFT, false, gcn::KeyEvent::RELEASED);
    mm->keyReleased(upL);
    EXPECT_EQ(wasd_key, 0);

    gcn::TextField *f = mm->getBodyField(0);
    f->requestFocus();
    gcn::KeyEvent typed = key_event(f, 'w', false, gcn::KeyEvent::PRESSED);
    mm->keyPressed(typed);
    EXPECT_EQ(wasd_key, 0) << "typing in a field never moves the camera";
    mm->getWindow()->_getFocusHandler()->focusNone();
}

// The Misc page: removal, resets, copies, camera, wire frames,
// translucency and the world model switch.
TEST_F(FigureTest, MiscPageButtonsHaveTheirEffect)
{
    selectTab(1, 3);
    // For this page's buttons the id alone decides, so the window serves as the source of the
    // event.
    auto press = [&](const char *id) { mm->action(gcn::ActionEvent(mm->getWindow(), id)); };
    // Both players edited apart first.
    click(mm->getBodyButton(2), "Body");
    selectTab(1, 0);
    // Player 0 gets a first side of 0.7 and player 1 a second side of 0.6. The two differ in both
    // sides, so a partial copy between them would show.
    enter(mm->getBodyField(9), "0.7");
    click(mm->getBodyRadio(1), "Player");
    enter(mm->getBodyField(10), "0.6");
    selectTab(1, 1);
    click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    click(mm->getBodyRadio(0), "Player");
    click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    enter(mm->getBadvField(0), "255");
    selectTab(1, 3);

    press("You"); // player 0 becomes the standard
    world_t w = reread();
    // Player 1 takes over the 0.7, and his own 0.6 is replaced by the second side of player 0.
    EXPECT_FLOAT_EQ(w.body_tables[1][2].sides[0], 0.7f);
    EXPECT_FLOAT_EQ(w.body_tables[1][2].sides[1], w.body_tables[0][2].sides[1]);
    EXPECT_FLOAT_EQ(w.body_tables[1][2].trigger.trig_color[0], 1.0f) << "the copied trigger colour";
    EXPECT_EQ(w.body_tables[1][2].trigger.trig_color_set, 1);

    press("Reset Uke");
    w = reread();
    // Measured against the built-in table, so the reset really returns to the standard figure and
    // not to the one just copied.
    EXPECT_FLOAT_EQ(w.body_tables[1][2].sides[0], default_bodies[2].sides[0]);
    EXPECT_FLOAT_EQ(w.body_tables[0][2].sides[0], 0.7f) << "player 0 untouched";
    press("Reset Both");
    EXPECT_FLOAT_EQ(reread().body_tables[0][2].sides[0], default_bodies[2].sides[0]);

    int before = 0;
    // The loop runs over an array inside the returned copy; binding to that member keeps the whole
    // copy alive until the loop ends, and the file is loaded once.
    for (const envObj_data_t &o : reread().env_objects)
        before += o.defined;
    // Without objects to begin with, the removal below would pass without having done anything.
    EXPECT_GT(before, 0);
    press("Remove All Objects");
    int after = 0;
    for (const envObj_data_t &o : reread().env_objects)
        after += o.defined;
    EXPECT_EQ(after, 0);

    press("Free");
    EXPECT_EQ(camera_mode, 3);
    press("Normal");
    EXPECT_EQ(camera_mode, 0);

    click(mm->getWireframeBox(), "Wireframe Mode");
    // Clicked twice on purpose: the variable is global and must be back at 0 for the tests that
    // follow.
    EXPECT_EQ(wireframe_player, 1);
    click(mm->getWireframeBox(), "Wireframe Mode");
    EXPECT_EQ(wireframe_player, 0);

    mm->getTranslucencySlider()->setValue(0.5);
    press("Translucent");
    // Half of 255 is 127.5, which is cut to 127. The pages and tab areas take the new alpha, while
    // the window around them keeps its 200.
    EXPECT_EQ(mm->getPage(MM_PAGE_OBJECTS)->getBaseColor().a, 127);
    EXPECT_EQ(mm->getTabbedArea(2)->getBaseColor().a, 127);
    EXPECT_EQ(mm->getWindow()->getBaseColor().a, 200) << "the frame keeps its colour";

    // No model file: the switch stays off.
    click(mm->getUseWorldModelBox(), "Use World Model");
    EXPECT_FALSE(mm->getUseWorldModelBox()->isSelected());

    // Reset everything: the built-in figure and no engage positions. It
    // also puts the built-in world shader back, which sets game colours.
    std::vector<color_t> colours(gamecolors, gamecolors + NUM_GAMECOLORS);
    // A nonzero engage position gives the reset something to clear.
    get_mod_game_rules()->engageplayerpos[0][0] = 1;
    press("Reset Everything To Default");
    // The reset changed the global palette, so the saved colours are copied back before other
    // tests see it.
    std::copy(colours.begin(), colours.end(), gamecolors);
    EXPECT_EQ(get_mod_game_rules()->engageplayerset, 0);
    EXPECT_FLOAT_EQ(get_mod_game_rules()->engageplayerpos[0][0], 0);
    EXPECT_STREQ(cfg_game_rules.mod, "modmaker.kvm");
}

// Score pages write both players; the message and the console page.
TEST_F(FigureTest, ScorePagesMessageAndConsole)
{
    // Trigger scores are kept with a trigger group: the head gets one for
    // both players.
    selectTab(1, 1);
    // The head is the part selected at the start, so no body button is needed. The trigger has to
    // be enabled for each player separately, unlike the scores below.
    for (int p = 0; p < 2; p++) {
        click(mm->getBodyRadio(p), "Player");
        click(mm->getBodyTriggerBox(), "Enable Body Trigger");
    }
    mm->action(gcn::ActionEvent(mm->getButton("Next Page"), "Next Page"));
    ASSERT_TRUE(mm->getTabbedArea(2)->isVisible());
    click(mm->getBodyPointButton(0), "Point Body");
    EXPECT_EQ(mm->getCurrentBody(), 0);
    enter(mm->getBodyScoreField(0), "50");
    enter(mm->getBodyScoreField(2), "7");
    click(mm->getBodyScoreOnceBox(), "");
    world_t w = reread();
    // The scores were typed once but must be stored for both fighters. Field 0 is the score for a
    // hit and field 2 the one of the trigger.
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(w.body_tables[p][0].point_hit, 50);
        EXPECT_EQ(w.body_tables[p][0].trigger.trig_score, 7);
        EXPECT_EQ(w.body_tables[p][0].trigger.trig_score_once, 1);
    }
    enter(mm->getBodyScoreField(1), "300");
    // The middle field is not part of the body at all: it is the world's point threshold, which is
    // why the joint page shows the same number.
    EXPECT_EQ(get_mod_game_rules()->pointthreshold, 300);
    EXPECT_EQ(mm->getJointScoreField(1)->getText(), "300") << "one rule on both pages";

    selectTab(2, 1);
    click(mm->getJointPointRadio(16), "Point Joint");
    EXPECT_EQ(mm->getCurrentJoint(), 16);
    // On the joint page field 2 is the dismember score and field 0 the hit score.
    enter(mm->getJointScoreField(2), "12");
    enter(mm->getJointScoreField(0), "3");
    w = reread();
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(w.joint_tables[p][16].point_dm, 12);
        EXPECT_EQ(w.joint_tables[p][16].point_hit, 3);
    }
    // Emptied: the old text comes back.
    gcn::TextField *f = mm->getJointScoreField(0);
    // Gaining the focus empties the field, and leaving it with nothing typed must put the 3 back
    // instead of storing an empty score.
    f->requestFocus();
    mm->getWindow()->_getFocusHandler()->focusNone();
    EXPECT_EQ(f->getText(), "3");

    // The message of the day, and the loader's log on the console page.
    mm->action(gcn::ActionEvent(mm->getButton("Next Page"), "Next Page"));
    mm->action(gcn::ActionEvent(mm->getButton("Next Page"), "Next Page"));
    selectTab(1, 3);
    gcn::TextField *m = mm->getMessageField();
    m->requestFocus();
    m->setText("Welcome");
    // The message is taken when the field loses the focus; no Enter is sent.
    mm->getWindow()->_getFocusHandler()->focusNone();
    EXPECT_STREQ(mod_message, "Welcome");
    selectTab(1, 1);
    click(mm->getBodyButton(11), "Body");
    enter(mm->getBadvField(7), "5");
    // The line is logged first and an ordinary edit follows, after which the console box must hold
    // it.
    log_print("Editor console line\n");
    selectTab(1, 0);
    enter(mm->getBodyField(0), "0.25");
    EXPECT_NE(mm->getConsoleBox()->getText().find("Editor console line"), std::string::npos);
    // The log fills its page and scrolls inside it.
    gcn::ScrollArea *view = mm->getConsoleArea();
    // The box is at least as wide as the view it scrolls in, and the view ends inside its page in
    // both directions, so no part of the log is cut off by the window.
    EXPECT_GE(mm->getConsoleBox()->getWidth(), view->getChildrenArea().width);
    EXPECT_LE(view->getX() + view->getWidth(), mm->getPage(MM_PAGE_CONSOLE)->getWidth());
    EXPECT_LE(view->getY() + view->getHeight(), mm->getPage(MM_PAGE_CONSOLE)->getHeight());
}

// Every field of the Adv page: the object part into the object, the rule
// part into the world's rules; both read back from the working copy.
TEST_F(EditorTest, AdvFieldsReachTheWorkingCopy)
{
    openOn("hinge.kvm");
    selectTab(0, 3);
    // The getter takes both the world and the rules, because the page mixes fields of the current
    // object with rules of the whole world.
    struct Case {
        int field;
        const char *typed;
        std::function<double(const world_t &, const game_rules_t &)> get;
        double want;
    };
    using W = const world_t &;
    using R = const game_rules_t &;
    // Fields 0 to 9 belong to the object and 10 to 18 to the rules. Engage positions have no
    // offset, so 0.5 stays 0.5, and engage angles are kept in degrees, so 90 stays 90, unlike the
    // rotations of objects and bodies.
    const Case cases[] = {
        {0, "0.3", [](W w, R) { return w.env_objects[0].bounce; }, 0.3},
        {1, "0.7", [](W w, R) { return w.env_objects[0].friction; }, 0.7},
        {2, "4", [](W w, R) { return w.env_objects[0].hardness; }, 4},
        {3, "6", [](W w, R) { return w.env_objects[0].thrust_frames; }, 6},
        {4, "1", [](W w, R) { return w.env_objects[0].thrust[0]; }, 1},
        {5, "-2", [](W w, R) { return w.env_objects[0].thrust[1]; }, -2},
        {6, "3", [](W w, R) { return w.env_objects[0].thrust[2]; }, 3},
        {7, "0.5", [](W w, R) { return w.env_objects[0].force[0]; }, 0.5},
        {8, "1.5", [](W w, R) { return w.env_objects[0].force[1]; }, 1.5},
        {9, "-0.5", [](W w, R) { return w.env_objects[0].force[2]; }, -0.5},
        {10, "0.5", [](W, R r) { return r.engageplayerpos[0][0]; }, 0.5},
        {11, "-0.25", [](W, R r) { return r.engageplayerpos[0][1]; }, -0.25},
        {12, "0.1", [](W, R r) { return r.engageplayerpos[0][2]; }, 0.1},
        {13, "90", [](W, R r) { return r.engageplayerrot[0][0]; }, 90},
        {14, "0", [](W, R r) { return r.engageplayerrot[0][1]; }, 0},
        {15, "45", [](W, R r) { return r.engageplayerrot[0][2]; }, 45},
        {16, "150", [](W, R r) { return r.dismemberthreshold; }, 150},
        {17, "80", [](W, R r) { return r.fracturethreshold; }, 80},
        {18, "200", [](W, R r) { return r.pointthreshold; }, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " typed " + c.typed);
        type(mm->getAdvField(c.field), c.typed);
        // Must come before the rules are fetched below, because this load is what fills them from
        // the file.
        const world_t w = reread();
        EXPECT_NEAR(c.get(w, *get_mod_game_rules()), c.want, 1e-3) << "working copy";
    }
    EXPECT_EQ(mm->getAdvField(13)->getText(), "90");

    // Escape-like restore, wheel steps, and wheel over a rule field.
    gcn::TextField *bounce = mm->getAdvField(0);
    // The field gains and loses the focus with nothing typed in between, so the old text returns
    // and no 0 is stored.
    mm->focusGained(gcn::Event(bounce));
    mm->focusLost(gcn::Event(bounce));
    EXPECT_EQ(bounce->getText(), "0.30");
    gcn::MouseEvent up = wheel_event(bounce, true);
    mm->mouseWheelMovedUp(up);
    // 0.3 plus one step of 0.5.
    EXPECT_NEAR(reread().env_objects[0].bounce, 0.8, 1e-4);
    gcn::TextField *frames = mm->getAdvField(3);
    type(frames, "0");
    gcn::MouseEvent down = wheel_event(frames, false);
    mm->mouseWheelMovedDown(down);
    EXPECT_EQ(reread().env_objects[0].thrust_frames, 0) << "never negative";
    gcn::MouseEvent overRule = wheel_event(mm->getAdvField(16), true);
    mm->mouseWheelMovedUp(overRule);
    // Still the 150 typed above: the wheel steps the object's fields on this page but leaves this
    // rule alone.
    EXPECT_EQ(get_mod_game_rules()->dismemberthreshold, 150);

    // Object numbers wrap; flags keep the bits they do not own.
    type(mm->getAdvObjectField(), "0");
    // As on the Objects page, number 0 is one before the first object and wraps to the last, index
    // 127.
    EXPECT_EQ(mm->getCurrentObject(), 127);
    gcn::MouseEvent wrap = wheel_event(mm->getAdvObjectField(), true);
    mm->mouseWheelMovedUp(wrap);
    // One step up from the last object wraps round to the first.
    EXPECT_EQ(mm->getCurrentObject(), 0);
    get_kv_world()->env_objects[0].flag |= 1;
    click(mm->getAdvFlagBox(0), "Flag");
    click(mm->getAdvFlagBox(1), "Flag");
    // 14 is 2 + 4 + 8, read through a mask of the four bits that the page's boxes own.
    EXPECT_EQ(get_kv_world()->env_objects[0].flag & (2 | 4 | 8 | 16), 14);
    EXPECT_EQ(reread().env_objects[0].flag & (2 | 4 | 8 | 16), 14);

    // Uke's engage position shows with two decimals.
    cfg_game_rules.engageplayerpos[1][0] = 0.4567f;
    click(mm->getAdvPlayerRadio(1), "Adv Rule");
    // 0.4567 is rounded to two decimals for display. Changing the player on this page also changes
    // whose engage values the fields show.
    EXPECT_EQ(mm->getAdvField(10)->getText(), "0.46");

    // The upgrade lifts the second fighter by 0.05 and then hides.
    get_gamestate()->replay_version = 11;
    // Read before the upgrade, because the button changes the height in place.
    const float z = get_kv_world()->body_tables[1][0].pos[2];
    click(mm->getUpgradeButton(), "Upgrade Mod");
    EXPECT_NEAR(get_kv_world()->body_tables[1][0].pos[2], z + 0.05f, 1e-4);
    // The upgrade also sets the version, and that is what keeps it from being offered, and the
    // height from being raised, a second time.
    EXPECT_EQ(get_gamestate()->replay_version, 13);
    EXPECT_FALSE(mm->getUpgradeButton()->isVisible());
}

namespace
{
// A ray that comes down onto (x, y, z) from above or from the side.
void ray_onto(const double *at, int axis, double *P, double *Q)
{
    // Both ends start on the target and then P is moved 4 units out along the chosen axis. For (1,
    // 2, 3) and axis 2 the ray runs from (1, 2, 7) down to (1, 2, 3).
    for (int k = 0; k < 3; k++)
        P[k] = Q[k] = at[k];
    P[axis] += 4;
}

// A release of the left button, which the editor needs between two clicks to tell a new click from
// one still held.
gcn::MouseEvent release_event(gcn::Widget *src)
{
    return gcn::MouseEvent(src, false, false, false, false, gcn::MouseEvent::RELEASED,
                           gcn::MouseInput::LEFT, 10, 10, 1);
}
} // namespace

// Picks select the item and open its page; drags move it 0.01 a pixel; a
// double click on empty space adds a box three units along the ray.
TEST_F(FigureTest, PickAndDrag)
{
    // A fixed camera, at angle 0 and looking along y, because the direction a drag moves an item
    // in depends on it.
    camera_angle[0] = 0;
    lookat[0] = lookat[1] = lookat[2] = 0;
    lookfrom[0] = 0;
    lookfrom[1] = -4;
    lookfrom[2] = 0;

    // The head of the first fighter, from above, while another part is
    // shown: the first pick only selects, the second one drags.
    click(mm->getBodyButton(5), "Body");
    player_t *pl = get_player(0);
    ASSERT_TRUE(pl && pl->body_geoms[0]);
    // This points into the physics engine's own data, so the numbers are copied on the next line,
    // before an edit can rebuild the world.
    const dReal *g = dGeomGetPosition(pl->body_geoms[0]);
    double at[3] = {g[0], g[1], g[2]}, P[3], Q[3];
    ray_onto(at, 2, P, Q);
    ASSERT_TRUE(mm->pickRay(P, Q, 100, 100));
    EXPECT_TRUE(mm->getTabbedArea(1)->isVisible());
    EXPECT_EQ(mm->getCurrentBody(), 0);
    // The selection is also kept in the game state, apart from the editor's own current part.
    EXPECT_EQ(get_gamestate()->selected_body, 0);
    EXPECT_EQ(get_gamestate()->selected_player, 0);
    const float y0 = get_kv_world()->body_tables[0][0].pos[1];
    mm->dragBy(50, 0);
    EXPECT_FLOAT_EQ(reread().body_tables[0][0].pos[1], y0) << "a new pick does not move";
    // The head is now the part being shown, so this second pick arms the drag.
    ASSERT_TRUE(mm->pickRay(P, Q, 100, 100));
    mm->dragBy(50, 0);
    // 50 pixels at 0.01 each move the head by 0.5, in the working copy as well as in the live
    // world.
    EXPECT_NEAR(reread().body_tables[0][0].pos[1], y0 + 0.5, 1e-4) << "0.01 a pixel";
    EXPECT_NEAR(get_kv_world()->body_tables[0][0].pos[1], y0 + 0.5, 1e-4);

    // An object joint's marker and an object, from above: the first page
    // set opens on the page that edits them.
    world_t *w = get_kv_world();
    ASSERT_TRUE(w->env_joints[0].defined);
    double jat[3] = {w->env_joints[0].pos[0], w->env_joints[0].pos[1], w->env_joints[0].pos[2]};
    ray_onto(jat, 2, P, Q);
    ASSERT_TRUE(mm->pickRay(P, Q, 10, 10));
    EXPECT_TRUE(mm->getTabbedArea(0)->isVisible());
    // Tab 1 is the page of the object joints; the pick had to leave the fighter pages to get
    // there.
    EXPECT_EQ(mm->getTabbedArea(0)->getSelectedTabIndex(), 1);
    EXPECT_EQ(get_gamestate()->selected_env_joint, 0);
    const envObj_data_t &o = w->env_objects[2]; // the weight, clear of the hinge
    ASSERT_TRUE(o.defined);
    double oat[3] = {o.pos[0], o.pos[1], o.pos[2]};
    ray_onto(oat, 2, P, Q);
    // The Adv page edits objects too, so a pick made from it must not jump back to the first tab.
    selectTab(0, 3);
    ASSERT_TRUE(mm->pickRay(P, Q, 10, 10));
    EXPECT_EQ(mm->getTabbedArea(0)->getSelectedTabIndex(), 3) << "Adv is kept";
    EXPECT_EQ(get_gamestate()->selected_object, mm->getCurrentObject());
    // -1 means no fighter: picking an object ends the earlier selection of the head.
    EXPECT_EQ(get_gamestate()->selected_player, -1);
    const int obj = mm->getCurrentObject();
    // Picked a second time for the same reason as the head: the first pick of an item does not
    // drag it.
    ASSERT_TRUE(mm->pickRay(P, Q, 10, 10));
    const double oy = get_kv_world()->env_objects[obj].pos[1];
    mm->dragBy(100, 0);
    EXPECT_NEAR(reread().env_objects[obj].pos[1], oy + 1.0, 1e-3) << "camera at 0: x pixels move y";

    // Empty space, twice within 300 ms: a green box three units along.
    double sky[3] = {0, 0, 50}, P2[3] = {0, 0, 40};
    int before = 0;
    for (const envObj_data_t &e : get_kv_world()->env_objects)
        before += e.defined;
    // Nothing is hit, so the pick returns false and counts as the first click of a possible pair.
    // The second pick follows directly after the release, well within the time limit.
    EXPECT_FALSE(mm->pickRay(P2, sky, 5, 5));
    gcn::MouseEvent rel = release_event(mm->getViewField());
    mm->mouseReleased(rel);
    // False again, although this click adds a box: the result tells whether something was hit, not
    // whether the world changed.
    EXPECT_FALSE(mm->pickRay(P2, sky, 5, 5));
    world_t after = reread();
    int n = 0;
    for (const envObj_data_t &e : after.env_objects)
        n += e.defined;
    EXPECT_EQ(n, before + 1);
    const envObj_data_t &added = after.env_objects[mm->getCurrentObject()];
    // The ray starts at z = 40 and points straight up, so three units along it is z = 43.
    EXPECT_NEAR(added.pos[2], 43, 1e-3);
    EXPECT_EQ(added.shape, SHAPE_BOX);
    EXPECT_FLOAT_EQ(added.color[1], 1.0f);
    EXPECT_FLOAT_EQ(added.color[0], 0.0f);
    // A release on one of the editor's fields resets the count.
    gcn::MouseEvent relField = release_event(mm->getBodyField(0));
    mm->mouseReleased(relField);
    double sky2[3] = {20, 0, 50}, P3[3] = {20, 0, 40};
    // Since the count was reset, this is a first click again and must not add another box, however
    // soon it follows.
    EXPECT_FALSE(mm->pickRay(P3, sky2, 5, 5));
    int m = 0;
    for (const envObj_data_t &e : reread().env_objects)
        m += e.defined;
    EXPECT_EQ(m, n);
}
