/*
 * Edits the running world and its rules in place, through tabbed pages of fields. A change is
 * written into the live data, then reload() exports that data to a working copy and loads it back,
 * so what is seen is what a file would give. open() loads the configured world and attaches window
 * and view pad; close() takes them off and restores the display. Events pass one dispatcher per
 * kind, which asks whether the explorer is open, which tab area is visible and which tab is
 * chosen. page, currentObject and explorerTarget carry the choice between events.
 */
#include "gui/modmaker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include <unistd.h>

#include <SDL2/SDL.h>

#include <guichan/key.hpp>
#include <guichan/focushandler.hpp>
#include <guichan/widgets/tab.hpp>

#include "beatdown.h"
#include "camera.h"
#include "damage.h"
#include "dirfiles.h"
#include "events.h"
#include "game.h"
#include "ghost.h"
#include "gui/coregui.h"
#include "gui/explorer.h"
#include "gui/guicolor.h"
#include "gui/modmaker_text.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_network.h"
#include "load_mod.h"
#include "options.h"
#include "rules.h"
#include "sdl.h"
#include "string_util.h"
#include "util.h"
#include "world.h"
#include "world_shader.h"

namespace
{
const char *const CAPTION = "Mod Maker (Alt + M)";
// WORKING_COPY is the export path, given without an extension, and WORKING_NAME the name
// load_mod() gets for what reload() has just written. Change them together.
const char *const WORKING_COPY = "data/mod/modmaker";
const char *const WORKING_NAME = "modmaker.kvm";
const char *const EXPORT_FOLDER = "data/mod/modmaker/";
const char *const DRAFT_FOLDER = "data/mod/modmaker_draft/";
const int LIST_WORLDS = 2, LIST_SHADERS = 3, LIST_ASSETS = 7;

void set_mod_field(game_rules_t *rules, const char *name)
{
    strncpy(rules->mod, name, sizeof rules->mod);
    rules->mod[sizeof rules->mod - 1] = 0;
}

// Names the configured world may carry that mean the built-in one.
bool is_builtin_world(const char *m)
{
    static const char *const names[] = {"0", "classic", "default", "classic.kvm", "default.kvm"};
    for (const char *n : names)
        if (!strcmp(m, n))
            return true;
    return false;
}

// A typed world name reduced to one bare name: the last path component,
// never "." or "..".
void bare_name(const char *typed, char *out, int size)
{
    // "maps/arena" gives "arena"; "maps/" leaves nothing and "maps/.." leaves "..", so both become
    // "Untitled". The test comes after the cut because the cut can produce these names.
    const char *s = typed;
    for (const char *p = typed; *p; p++)
        if (*p == '/' || *p == '\\')
            s = p + 1;
    n_strncpyz(out, s, size);
    if (!out[0] || !strcmp(out, ".") || !strcmp(out, ".."))
        n_strncpyz(out, "Untitled", size);
}
} // namespace

// Order matters here. The first tab area is filled first because the others copy its size,
// fitPages() waits until all pages have their widgets, and the name field and buttons come after
// it because their y is taken from the area's final height.
ModMaker::ModMaker(gcn::Container *top, Explorer *explorer_)
    : KVWindow(top), explorer(explorer_), savedDisplay(0), currentObject(0),
      currentObjectJoint(0), currentBody(0), currentJoint(0), page(0), wheelStep(0.5f),
      savedCamera(), explorerTarget(nullptr), explorerListenersPending(false),
      explorerAttached(false), testing(false), modelWarned(false), connectedObjectA(0),
      connectedObjectB(1)
{
    n_strncpyz(modName, get_cfg_game_rules()->mod, sizeof modName);
    explorerExtension[0] = 0;
    focusText[0] = 0;
    for (gcn::Tab *&t : tabs)
        t = nullptr;

    window = new gcn::Window(CAPTION);
    window->setBaseColor(gcn::Color(255, 255, 255, 200));
    window->setTitleBarHeight(24);

    // Covers the whole screen to catch clicks and keys meant for the scene; open() adds it before
    // the window, which therefore lies on top.
    viewField = new ViewPad();
    viewField->setSize(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);

    for (gcn::Container *&p : pages) {
        p = new gcn::Container();
        p->setOpaque(true);
    }
    for (gcn::TabbedArea *&a : tabbedAreas)
        a = new gcn::TabbedArea();

    // Indexed by page number, so the order follows the MM_PAGE_ values. The order of the tabs
    // comes from PAGES instead: "Body II" stands right after "Body" there, not after "Joint".
    static const char *const captions[MM_NUM_PAGES] = {
        "Objects", "Joint Objects", "Rules", "Adv ", "Body", "Joint",
        "Body II", "Misc", "Console", "Body Score", "Joint Score"};
    // A tab handed over as an object is not deleted by its area, hence the pointer kept in tabs[]
    // for the destructor.
    auto add_tab = [&](int area, int pg) {
        gcn::Tab *t = new gcn::Tab();
        t->setCaption(captions[pg]);
        t->adjustSize();
        tabs[pg] = t;
        tabbedAreas[area]->addTab(t, pages[pg]);
    };
    // Each page made by its maker and put on its tab area, in order.
    static const struct {
        int area;
        void (ModMaker::*create)();
        int page;
    } PAGES[] = {
        {0, &ModMaker::createEnvObjMenu, MM_PAGE_OBJECTS},
        {0, &ModMaker::createJointEnvObjMenu, MM_PAGE_JOINT_OBJECTS},
        {0, &ModMaker::createGameruleMenu, MM_PAGE_RULES},
        {0, &ModMaker::createAdvanceMenu, MM_PAGE_ADV},
        {1, &ModMaker::createBodyModMenu, MM_PAGE_BODY},
        {1, &ModMaker::createBodyAdvMenu, MM_PAGE_BODY2},
        {1, &ModMaker::createJointModMenu, MM_PAGE_JOINT},
        {1, &ModMaker::createMiscMenu, MM_PAGE_MISC},
        {1, &ModMaker::createConsoleTab, MM_PAGE_CONSOLE},
        {2, &ModMaker::createPointBodiesMenu, MM_PAGE_BODY_SCORE},
        {2, &ModMaker::createPointJointsMenu, MM_PAGE_JOINT_SCORE},
    };
    for (int area = 0; area < 3; area++) {
        // The later areas take the first one's size and start hidden.
        if (area > 0) {
            tabbedAreas[area]->setSize(tabbedAreas[0]->getWidth(), tabbedAreas[0]->getHeight());
            tabbedAreas[area]->setVisible(false);
        }
        // The figure pages are laid out before the score pages are made.
        if (area == 2)
            placeFigureWidgets();
        for (const auto &p : PAGES)
            if (p.area == area) {
                (this->*p.create)();
                add_tab(area, p.page);
            }
        // The three areas lie on one spot, so no more than one may be visible: the one that page
        // names, and none during a test.
        tabbedAreas[area]->setFocusable(false);
        window->add(tabbedAreas[area], 0, 0);
    }
    fitPages();

    const float D = dpiScale;
    modNameField = newField(modName, "modName", "modName", false);
    gcn::Button **buttons[] = {&importButton, &exportButton, &testButton, &editButton,
                               &nextPageButton};
    const char *const names[] = {"Import", "Export", "Test", "Edit", "Next Page"};
    for (int i = 0; i < 5; i++) {
        gcn::Button *b = own(new gcn::Button(names[i]));
        b->setActionEventId(names[i]);
        b->addActionListener(this);
        b->setBaseColor(gcn::Color(170, 170, 170, 170));
        *buttons[i] = b;
    }
    // The name field and the buttons sit below the pages, not on them.
    const int x0 = (int)(5 * D), y0 = tabbedAreas[0]->getHeight() + (int)(5 * D);
    // Leaves room for Import on the same row. With scale 1, an area 300 wide and a button 50 wide
    // the field gets 238, so Import runs from 243 to 293.
    modNameField->setWidth(tabbedAreas[0]->getWidth() - importButton->getWidth() - (int)(12 * D));
    window->add(modNameField, x0, y0);
    window->add(importButton, x0 + modNameField->getWidth(), y0);
    const int y1 = y0 + modNameField->getHeight() + (int)(5 * D);
    int x = x0;
    window->add(exportButton, x, y1);
    x += exportButton->getWidth() + (int)(12 * D);
    window->add(testButton, x, y1);
    x += testButton->getWidth() + (int)(12 * D);
    window->add(editButton, x, y1);
    x += editButton->getWidth() + 12;
    window->add(nextPageButton, x, y1);
    window->resizeToContent();

    placeFigureWidgets();
    resetObj();
}

// The explorer was passed in and is not deleted here, so the editor first withdraws its listeners
// from it. Tab areas go before the tabs and pages they show, and the owned widgets before the
// pages.
ModMaker::~ModMaker()
{
    if (explorerAttached)
        explorer->detach(this, this, this);
    if (window->getParent())
        top->remove(window);
    if (viewField->getParent())
        top->remove(viewField);
    for (gcn::TabbedArea *a : tabbedAreas)
        delete a;
    for (gcn::Tab *t : tabs)
        delete t;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        delete *it;
    for (gcn::Container *p : pages)
        delete p;
    delete window;
    delete viewField;
}

namespace
{
// The lowest edge of a container's children, shown or hidden.
struct ChildrenBottom : gcn::Container {
    static int of(gcn::Container *c)
    {
        // The widget list is protected. A pointer to member may be formed through a derived class,
        // and it then works on any container, which is what this struct is for; it is not meant to
        // be created.
        static std::list<gcn::Widget *> gcn::BasicContainer::*list = &ChildrenBottom::mWidgets;
        int bottom = 0;
        for (gcn::Widget *w : c->*list)
            bottom = std::max(bottom, w->getY() + w->getHeight());
        return bottom;
    }
};
} // namespace

// Every page as high as the tallest page's widgets need, the tabbed areas
// just large enough to hold a page inside their frame and below their tabs.
void ModMaker::fitPages()
{
    // A lowest child edge at 395 gives pages 400 high at scale 1; with tabs 20 high the areas
    // become 422, the 2 leaving one pixel at either edge. The width is that of the first page, and
    // the others are set to it too.
    int bottom = 0, tab = 0;
    for (gcn::Container *p : pages)
        bottom = std::max(bottom, ChildrenBottom::of(p));
    for (gcn::Tab *t : tabs)
        tab = std::max(tab, t->getHeight());
    const int W = pages[0]->getWidth(), H = bottom + (int)(5 * dpiScale);
    for (gcn::Container *p : pages)
        p->setSize(W, H);
    for (gcn::TabbedArea *a : tabbedAreas)
        a->setSize(W + 2, tab + H + 2);
    fitConsole();
}

// A label as large as its caption.
gcn::Label *ModMaker::newLabel(const char *text)
{
    gcn::Label *l = own(new gcn::Label(text));
    l->adjustSize();
    return l;
}

// A field of the editor: it takes typed text, and the editor hears its
// focus and its keys, and its wheel when wheel is set.
gcn::TextField *ModMaker::newField(const std::string &text, const char *id,
                                   const std::string &action, bool wheel)
{
    // The id tells the key and focus handlers which group the field is in; the figure pages put
    // the field's index into the action id, where focusedField() reads it back.
    gcn::TextField *f = own(new gcn::TypedTextField(text));
    f->setId(id);
    f->setActionEventId(action);
    f->addFocusListener(this);
    f->addKeyListener(this);
    if (wheel)
        f->addMouseListener(this);
    f->setBaseColor(gui_color_white);
    return f;
}

gcn::Button *ModMaker::getButton(const char *caption)
{
    for (gcn::Button *b : {importButton, exportButton, testButton, editButton, nextPageButton})
        if (b->getCaption() == caption)
            return b;
    return nullptr;
}

const char *ModMaker::getModName()
{
    // The buffer is static, so the next call overwrites an earlier result: copy it to keep it, as
    // commit() does. The name is cut at the first ".kvm", which turns "modmaker.kvm" into
    // "modmaker".
    static char name[256];
    n_strncpyz(name, modName, sizeof name);
    if (char *k = strstr(name, ".kvm"))
        *k = 0;
    return name;
}

// A model name is relative to data/mod_assets/<world>/: a bare name, or
// "../<folder>/<name>" for another world's assets, and nothing further.
bool ModMaker::modelExists(const char *model_name)
{
    // One leading "../" is stepped over before the check, so that a further one in the rest is
    // still tested: "../ring/box" is checked as "ring/box" but looked up with its prefix.
    const char *rest = model_name;
    if (!strncmp(rest, "../", 3))
        rest += 3;
    if (!path_is_safe(rest, false) || !path_is_safe(getModName(), false))
        return false;
    char path[768];
    snprintf(path, sizeof path, "data/mod_assets/%s/%s.obj", getModName(), model_name);
    return file_exists(path);
}

int ModMaker::selectedTab(int area)
{
    return tabbedAreas[area]->getSelectedTabIndex();
}

// The handlers of the fields of the first tab area's pages: Objects,
// Joint Objects and Adv (the Rules page has its own).
struct ModMaker::FieldPage {
    // Lets the four dispatchers share one lookup: they fetch the row for the chosen tab and call
    // through its member pointers.
    int tab;
    void (ModMaker::*focusGained)(const gcn::Event &);
    void (ModMaker::*focusLost)(const gcn::Event &);
    void (ModMaker::*keyReleased)(const gcn::KeyEvent &);
    void (ModMaker::*wheel)(gcn::MouseEvent &, int);
};

const ModMaker::FieldPage *ModMaker::fieldPage()
{
    // The first tab area holds its pages in their numbers' order.
    static const FieldPage rows[] = {
        {MM_PAGE_OBJECTS, &ModMaker::objFocusGained, &ModMaker::objFocusLost,
         &ModMaker::objKeyReleased, &ModMaker::objWheel},
        {MM_PAGE_JOINT_OBJECTS, &ModMaker::jntObjFocusGained, &ModMaker::jntObjFocusLost,
         &ModMaker::jntObjKeyReleased, &ModMaker::jntobjWheel},
        {MM_PAGE_ADV, &ModMaker::advFocusGained, &ModMaker::advFocusLost, &ModMaker::advKeyReleased,
         &ModMaker::advWheel},
    };
    // The Rules tab has no row, so callers must be ready for null.
    const int tab = selectedTab(0);
    for (const FieldPage &p : rows)
        if (p.tab == tab)
            return &p;
    return nullptr;
}

// ---- Life cycle

void ModMaker::open()
{
    gamestate_t *gs = get_gamestate();
    // A second call while the editor is open skips this set-up and just resets the tabs, the mouse
    // and the selections further down.
    if (!visible) {
        if (!options[OPT_HUD].value)
            hide_chat_tab();
        testing = false;
        disable_camera_angle();
        gs->selected_object = gs->selected_env_joint = -1;

        viewField->setSize(options[OPT_WIDTH].value, options[OPT_HEIGHT].value);
        top->add(viewField, 0, 0);
        top->add(window, 0, 0);
        visible = true;

        initDefaultEnvironment();
        mod_message[0] = 0;
        destroy_ode_world();

        game_rules_t *cfg = get_cfg_game_rules();
        char m[256];
        n_strncpyz(m, cfg->mod, sizeof m);
        // The world's message is posted once, by the load below.
        bool loaded = false;
        mod_message_quiet = true;
        // The configured world is tried when it is a named, non-built-in one with an acceptable
        // path; otherwise, or when its load fails, the working copy is. m ends as the name really
        // in use, since the settings, modName and the later load_mod() all take it.
        if (m[0] && !is_builtin_world(m) && path_is_safe(m, false))
            loaded = file_load_modmaker(m) == 0;
        if (!loaded) {
            n_strncpyz(m, WORKING_NAME, sizeof m);
            loaded = file_load_modmaker(WORKING_NAME) == 0;
        }
        mod_message_quiet = false;
        if (strcmp(cfg->mod, m))
            set_mod_field(cfg, m);
        if (!loaded) {
            // A fresh world, written as the new working copy.
            destroy_ode_world();
            set_replay_version(13);
            init_game_rules(0, cfg);
            set_mod_field(cfg, m);
            load_default_world();
            new_client_game();
            // Written to disk before load_mod() asks for it: this is the file that both the load
            // here and the one after the block read.
            export_world_gamerules_fast(get_kv_world(), WORKING_COPY);
            load_mod(WORKING_NAME);
            initDefaultEnvironment();
            refreshGamerule();
        }
        destroy_ode_world();
        load_world(get_mod_world());
        new_client_game();
        n_strncpyz(modName, m, sizeof modName);
        load_mod(m);
        modNameField->setText(modName);
        copyGamerules(cfg, get_mod_game_rules());

        remove_ghost();
        getObjectValues(0);
        getJointObjectValues(0);
        getBodyValues(0);
        getJointValues(0);
        messageField->setText(mod_message);
        initGamerules();

        savedDisplay = get_game_display();
        // Added on opening and taken off by close(); without the pairing a reopened editor would
        // hear events twice.
        window->addKeyListener(this);
        viewField->addMouseListener(this);
        viewField->addKeyListener(this);
        viewField->addFocusListener(this);

        // From here on edits land in the working copy: reload() writes there and points the
        // settings at it, while modName keeps the name of the world that was opened.
        refreshWorld();
        // The last session may have ended during a test, which leaves the page hidden.
        if (!tabbedAreas[page]->isVisible())
            editLook();
    }
    for (gcn::TabbedArea *a : tabbedAreas)
        a->setSelectedTab(0u);
    // Relative mode hides the pointer and reports movement alone, which would make the widgets
    // unusable; a failure is logged and the editor opens anyway.
    if (SDL_SetRelativeMouseMode(SDL_FALSE) != 0)
        fprintf(stderr, "Failed to unset GrabInput\n");
    mod_state = 0;
    clickCount = 0;
    gs->selected_joint = gs->selected_body = -1;
    gs->selected_object = gs->selected_env_joint = -1;
}

void ModMaker::editLook()
{
    // Undoes what startTest() changed on the window; the current page decides which area comes
    // back.
    nextPageButton->setVisible(true);
    tabbedAreas[page]->setVisible(true);
    window->setBaseColor(gcn::Color(255, 255, 255, 200));
    window->setCaption(CAPTION);
    viewField->setVisible(true);
}

void ModMaker::close()
{
    if (!visible)
        return;
    if (explorer->isVisible()) {
        explorer->close();
        explorerListenersPending = true;
    }
    enable_camera_angle();
    gamestate_t *gs = get_gamestate();
    gs->selected_object = gs->selected_env_joint = -1;
    top->remove(viewField);
    game_display = savedDisplay;
    top->remove(window);
    // A replay keeps playing: no world is reloaded, but the editor is
    // closed all the same so that it can be opened again.
    if (gs->replay_mode == 0) {
        ghost_player(0);
        load_mod(get_cfg_game_rules()->mod);
        new_client_game();
        close_menu();
    }
    testing = false;
    visible = false;
    window->removeKeyListener(this);
    viewField->removeMouseListener(this);
    viewField->removeKeyListener(this);
    viewField->removeFocusListener(this);
    set_modal(0);
}

void ModMaker::update()
{
    // Listeners come off here and not where the explorer is closed, because that can happen inside
    // one of its own events, while its widgets still walk their listener lists.
    if (explorerListenersPending) {
        if (explorerAttached)
            explorer->detach(this, this, this);
        explorerAttached = false;
        explorerListenersPending = false;
    }
    placeFigureWidgets();
    // currentObject indexes env_objects below, so a value outside the array, such as a negative
    // one, ends the update.
    if (currentObject < 0 || currentObject >= MAX_ENV_OBJECTS)
        return;
    // A model whose file is gone is switched off once, with a message,
    // instead of being reloaded every frame.
    world_t *w = get_kv_world();
    envObj_data_t &o = w->env_objects[currentObject];
    bool changed = false;
    if (o.defined && o.use_model && !modelExists(o.model_name)) {
        o.use_model = 0;
        log_print("Model not found: data/mod_assets/%s/%s.obj\n", getModName(), o.model_name);
        changed = true;
    }
    if (w->use_model && !modelExists(w->model_name)) {
        w->use_model = 0;
        log_print("Model not found: data/mod_assets/%s/%s.obj\n", getModName(), w->model_name);
        changed = true;
    }
    if (changed) {
        refreshWorldFast();
        getObjectValues(currentObject);
    }
}

void ModMaker::initDefaultEnvironment()
{
    // Fills the slots that are not in use and leaves defined ones alone. The reload and import
    // paths run it before they export, so unused slots hold these values and not leftovers of a
    // removed object.
    world_t *w = get_kv_world();
    for (envObj_data_t &o : w->env_objects) {
        if (o.defined)
            continue;
        o.pos[0] = 1.0;
        // The float constant widened to double is about -0.1000000015, not the double nearest to
        // -0.1; writing -0.1 would give a different value.
        o.pos[1] = (double)-0.1f;
        o.pos[2] = 0.25;
        o.net_pos[0] = o.net_pos[1] = 0;
        o.net_pos[2] = 0.25;
        memset(o.net_qat, 0, sizeof o.net_qat);
        memset(o.net_angvel, 0, sizeof o.net_angvel);
        memset(o.net_linvel, 0, sizeof o.net_linvel);
        mmtext::default_object_look(o);
        o.use_model = 0;
    }
    for (envJoint_data_t &j : w->env_joints) {
        if (j.defined)
            continue;
        // Zeroes first, then the few fields that differ. object2 is 1 so that a new joint does not
        // start with object 0 at both ends.
        memset(&j, 0, sizeof j);
        j.object2 = 1;
        j.pos[0] = 1.0f;
        j.pos[1] = -0.1f;
    }
}

// ---- Live reload

void ModMaker::saveCamera()
{
    // Taken before a reload, which starts a new game and could otherwise move the view away from
    // what is being edited.
    memcpy(savedCamera.lookat, lookat, sizeof savedCamera.lookat);
    memcpy(savedCamera.lookfrom, lookfrom, sizeof savedCamera.lookfrom);
    memcpy(savedCamera.angle, camera_angle, sizeof savedCamera.angle);
    savedCamera.hyp = camera_hyp;
    savedCamera.height_offset = camera_height_offset;
    savedCamera.height = camera_height;
}

void ModMaker::restoreCamera()
{
    memcpy(lookat, savedCamera.lookat, sizeof savedCamera.lookat);
    memcpy(camera_angle, savedCamera.angle, sizeof savedCamera.angle);
    camera_hyp = savedCamera.hyp;
    camera_height_offset = savedCamera.height_offset;
    camera_height = savedCamera.height;
    set_camera(get_worldstate(), 0);
}

// The way by which an edit takes effect. Defaults and rules are brought up to date before the
// export, the export stands before the load that reads it, and the widgets are refreshed at the
// end from what was loaded. With fast set the game restarts through new_client_mod() in place of
// new_client_game().
void ModMaker::reload(bool fast)
{
    saveCamera();
    initDefaultEnvironment();
    refreshGamerule();
    // A failed write keeps the previous copy whole (the writer says so), and
    // that copy is what the reload reads.
    export_world_gamerules_fast(get_kv_world(), WORKING_COPY);
    // From now on the settings name the working copy, so later loads by that name find the edits
    // and not the world they started from.
    set_mod_field(get_cfg_game_rules(), WORKING_NAME);
    mod_message_quiet = true;
    load_mod(get_cfg_game_rules()->mod);
    if (fast)
        new_client_mod();
    else
        new_client_game();
    mod_message_quiet = false;
    remove_ghost();
    restoreCamera();
    initGamerules();
    showConsole();
}

void ModMaker::refreshWorld()
{
    reload(false);
}

void ModMaker::refreshWorldFast()
{
    reload(true);
}

// ---- Import, export, Test and Edit

void ModMaker::openExplorer(int kind, const char *caption, const char *folder,
                            const char *extension)
{
    if (explorer->isVisible())
        return;
    // The explorer may be reopened before update() has taken the old listeners off. The flag then
    // prevents a second attach, and clearing the pending mark at the end keeps update() from
    // detaching from a window in use.
    if (!explorerAttached)
        explorer->attach(this, this, this);
    explorerAttached = true;
    n_strncpyz(explorer->folder, folder, sizeof explorer->folder);
    n_strncpyz(explorerExtension, extension, sizeof explorerExtension);
    explorer->open(caption);
    explorer->model->setDirectory(kind);
    // Assets are listed by extension, shaders and worlds by list number. The folder must be set
    // beforehand, since both calls take it.
    if (kind == LIST_ASSETS)
        refresh_mod_assets(explorer->folder, extension, true);
    else
        refresh_dir_list(kind, explorer->folder, true);
    explorer->updateLoadButton();
    explorer->searchLabel->setVisible(explorer->searchField->getText().empty());
    explorerListenersPending = false;
}

void ModMaker::explorerAction(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    // Handled before the count test, so an explorer with an empty list can still be closed.
    if (id == "close") {
        explorer->close();
        explorerListenersPending = true;
        return;
    }
    if (explorer->model->getNumberOfElements() < 1)
        return;
    if (explorer->loadRequested(id))
        commit();
    if (explorer->isVisible())
        explorer->updateLoadButton();
}

void ModMaker::explorerKeyPressed(gcn::KeyEvent &event)
{
    if (event.getKey().getValue() == gcn::Key::ENTER)
        commit();
    else
        explorer->listKey(event, true);
    if (explorer->isVisible())
        explorer->updateLoadButton();
}

void ModMaker::textPressed(gcn::TextEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "search")
        explorer->searchTyped();
}

void ModMaker::commit()
{
    const int row = explorer->listBox->getSelected();
    if (row < 0 || row >= explorer->model->getNumberOfElements())
        return;
    // A copy, because relist() below refills the model while N is still in use.
    const std::string name = explorer->model->getElementAt(row);
    const char *N = name.c_str();
    const bool obj = strstr(explorerExtension, ".obj") != nullptr;
    const bool inc = strstr(explorerExtension, ".inc") != nullptr;
    // What was asked for follows from the extension that openExplorer() stored, so the code below
    // knows whether the row is a model, a shader or a world to import.
    const int kind = obj ? LIST_ASSETS : inc ? LIST_SHADERS : LIST_WORLDS;
    auto relist = [&] {
        if (obj)
            refresh_mod_assets(explorer->folder, ".obj", true);
        else
            refresh_dir_list(kind, explorer->folder, true);
    };
    auto finish = [&] {
        explorer->listBox->setSelected(0);
        explorer->close();
        explorerListenersPending = true;
    };

    if (explorer->model->isDir(row)) {
        // ".." empties the folder, which means back to the top, and entering a folder replaces the
        // text instead of adding to it.
        if (name == "..")
            memset(explorer->folder, 0, sizeof explorer->folder);
        else
            n_strncpyz(explorer->folder, N, sizeof explorer->folder);
        relist();
        explorer->listBox->setSelected(0);
    } else if (obj && strstr(N, ".obj")) {
        relist();
        char base[256];
        n_strncpyz(base, getModName(), sizeof base);
        char rel[512];
        // Names are relative to the current world's assets. With world "arena", "box.obj" becomes
        // "box" from folder "arena", "../ring/box" from "ring" and "../box" from the top.
        if (!strcmp(explorer->folder, base))
            n_strncpyz(rel, N, sizeof rel);
        else if (explorer->folder[0])
            snprintf(rel, sizeof rel, "../%s/%s", explorer->folder, N);
        else
            snprintf(rel, sizeof rel, "../%s", N);
        if (char *k = strstr(rel, ".obj"))
            *k = 0;
        world_t *w = get_kv_world();
        gcn::Button *target = dynamic_cast<gcn::Button *>(explorerTarget);
        const bool found = modelExists(rel);
        // explorerTarget is the button that opened the explorer, and its caption is the model's
        // name. When the file is not found the caption stays as it was, and that unchanged caption
        // is what gets copied into the world.
        if (explorerTarget && explorerTarget->getActionEventId() == "envobj model") {
            envObj_data_t &o = w->env_objects[currentObject];
            if (found) {
                target->setCaption(rel);
                o.use_model = 1;
            }
            n_strncpyz(o.model_name, target->getCaption().c_str(), sizeof o.model_name);
        } else if (explorerTarget && explorerTarget->getActionEventId() == "World Model") {
            if (found) {
                target->setCaption(rel);
                w->use_model = 1;
            }
            n_strncpyz(w->model_name, target->getCaption().c_str(), sizeof w->model_name);
        }
        refreshWorldFast();
        getObjectValues(currentObject);
        finish();
    } else if (inc && strstr(N, ".inc")) {
        relist();
        char path[512];
        if (explorer->pathOf("data/shader/", N, path, sizeof path)) {
            load_world_shader_newgame(path);
            refreshWorld();
            if (gcn::Button *b = dynamic_cast<gcn::Button *>(explorerTarget))
                b->setCaption(get_world_shader_filename());
        }
        finish();
    } else if (!obj && !inc && strstr(N, ".kvm")) {
        relist();
        char F[512];
        if (explorer->pathOf("", N, F, sizeof F) && path_is_safe(F, false)) {
            if (!tabbedAreas[page]->isVisible())
                editLook();
            testing = false;
            dsDisableMotion();
            saveCamera();
            // Unused slots and the rules are brought up to date first, so that the draft is
            // exported with them.
            initDefaultEnvironment();
            refreshGamerule();

            // The world being replaced is kept as a draft.
            mkdir_ifneeded(DRAFT_FOLDER);
            char base[256], draft[768];
            bare_name(getModName(), base, sizeof base);
            snprintf(draft, sizeof draft, "%s%s.kvm", DRAFT_FOLDER, base);
            // The first free name is taken: with arena.kvm and arena(1).kvm there, the draft
            // becomes arena(2).kvm and no earlier draft is overwritten.
            for (int i = 1; file_exists(draft); i++)
                snprintf(draft, sizeof draft, "%s%s(%i).kvm", DRAFT_FOLDER, base, i);
            if (export_world_gamerules_fast(get_kv_world(), draft) != 0)
                push_chat_message("The world being replaced could not be kept as a draft", 4);

            game_rules_t *cfg = get_cfg_game_rules();
            // The chosen world is loaded under its own name, exported as the working copy and
            // loaded again from there. Settings and modName switch to the working name as well, so
            // later edits leave the chosen file alone.
            set_mod_field(cfg, F);
            load_mod(F);
            export_world_gamerules_fast(get_kv_world(), WORKING_COPY);
            new_client_game();
            set_mod_field(cfg, WORKING_NAME);
            n_strncpyz(modName, WORKING_NAME, sizeof modName);
            load_mod(WORKING_NAME);
            modNameField->setText(WORKING_NAME);
            remove_ghost();
            restoreCamera();
            initGamerules();
            refreshGamerule();
            refreshWorld();
            getObjectValues(0);
            getJointObjectValues(0);
        }
        finish();
    }
    // Reached after each branch, also after entering a folder: a search typed for the old list
    // would hide entries of the new one.
    explorer->searchField->setText("");
    explorer->model->searchFile("", explorer->folder);
    explorer->toTop();
    explorer->searchLabel->setVisible(true);
}

void ModMaker::exportWorld()
{
    if (modNameField->getText().empty())
        modNameField->setText("Untitled");
    char typed[256];
    n_strncpyz(typed, modNameField->getText().c_str(), sizeof typed);
    // Exports stay in data/mod/modmaker/: the typed name is one bare name.
    bare_name(typed, modName, sizeof modName);
    // A typed ".kvm" passes bare_name() but is empty once the extension is cut, so the fallback is
    // needed a second time.
    char base[256];
    n_strncpyz(base, getModName(), sizeof base);
    if (!base[0])
        n_strncpyz(base, "Untitled", sizeof base);
    mkdir_ifneeded(EXPORT_FOLDER);
    char P[768];
    snprintf(P, sizeof P, "%s%s.kvm", EXPORT_FOLDER, base);
    // The file of that name stays until the new one stands: it gets the
    // next free "<name>(i).kvm" as a second name (a hard link: nothing is
    // written), and loses that name again when the export fails.
    char older[768] = "";
    if (file_exists(P)) {
        // With arena.kvm and arena(0).kvm present, older becomes arena(1).kvm. link() refuses an
        // existing name, so a file that turns up in between is not lost; the export is then given
        // up before the old file is touched.
        for (int i = 0;; i++) {
            snprintf(older, sizeof older, "%s%s(%i).kvm", EXPORT_FOLDER, base, i);
            if (!file_exists(older))
                break;
        }
        if (link(P, older) != 0) {
            char line[1600];
            snprintf(line, sizeof line, "Unable to keep %s as %s: %s", P, older, strerror(errno));
            push_chat_message(line, 4);
            return;
        }
    }
    char shown[300];
    snprintf(shown, sizeof shown, "%s.kvm", base);
    modNameField->setText(shown);
    // Both names share one file after link(), so this relies on the export putting a new file at
    // P: writing into the old one in place would change the kept version too.
    if (export_world_gamerules(get_kv_world(), P) != 0) {
        if (older[0])
            unlink(older);
        char line[1600];
        snprintf(line, sizeof line, "Unable to export %s: %s", P,
                 older[0] ? "the file there is kept as it was" : "nothing was written");
        push_chat_message(line, 4);
        return;
    }
    if (older[0]) {
        char line[1600];
        snprintf(line, sizeof line, "renamed: %s%s.kvm => %s", EXPORT_FOLDER, base, older);
        push_chat_message(line, 4);
    }
}

void ModMaker::startEdit()
{
    disable_camera_angle();
    // A hidden page means a test is running, so the display saved at its start is brought back.
    // Pressed while already editing, Edit just reloads the world.
    if (!tabbedAreas[page]->isVisible()) {
        game_display = savedDisplay;
        editLook();
    }
    dsDisableMotion();
    refreshWorld();
    testing = false;
}

void ModMaker::startTest()
{
    enable_camera_angle();
    gamestate_t *gs = get_gamestate();
    // Skipped when a test already runs: savedDisplay would otherwise be overwritten with the
    // display of the test.
    if (tabbedAreas[page]->isVisible()) {
        gs->selected_object = gs->selected_env_joint = -1;
        nextPageButton->setVisible(false);
        savedDisplay = get_game_display();
        set_prev_display(0);
        // Before the page is hidden, because dropping the focus calls focusLost(), which picks the
        // field's handler by the visible area and commits the typed value.
        if (window->_getFocusHandler())
            window->_getFocusHandler()->focusNone();
        tabbedAreas[page]->setVisible(false);
        window->setBaseColor(gcn::Color(255, 255, 255, 0));
        window->setCaption("");
        viewField->setVisible(false);
    }
    // The game starts again with the edits in it before motion is switched on.
    refreshWorld();
    dsEnableMotion();
    ghost_player(0);
    if (window->_getFocusHandler())
        window->_getFocusHandler()->focusNone();
    set_modal(0);
    testing = true;
}

// ---- Dispatch

void ModMaker::action(const gcn::ActionEvent &event)
{
    // The explorer shares this listener, so while it is open its events are taken here first.
    if (explorer->isVisible()) {
        explorerAction(event);
        return;
    }
    // The fixed buttons are tested first and work from any page. For the rest the visible area,
    // and in the first area the chosen tab, decides who gets the event.
    const std::string &id = event.getId();
    if (id == "Import") {
        explorerTarget = importButton;
        openExplorer(LIST_WORLDS, "Import mod", "", ".kvm");
    } else if (id == "Export") {
        exportWorld();
    } else if (id == "Test") {
        startTest();
    } else if (id == "Edit") {
        startEdit();
    } else if (id == "Next Page") {
        tabbedAreas[page]->setVisible(false);
        page = (page + 1) % 3;
        tabbedAreas[page]->setVisible(true);
    } else if (id == "envobj model" && currentObject >= 0) {
        explorerTarget = advModelButton;
        char caption[64];
        snprintf(caption, sizeof caption, "Obj for env_obj%i", currentObject);
        openExplorer(LIST_ASSETS, caption, getModName(), ".obj");
    } else if (id == "World Model") {
        explorerTarget = worldModelButton;
        openExplorer(LIST_ASSETS, "Obj for world", getModName(), ".obj");
    } else if (id == "WorldShader") {
        explorerTarget = worldShaderButton;
        openExplorer(LIST_SHADERS, "World Shader", "", ".inc");
    } else if (tabbedAreas[2]->isVisible()) {
        scoreAction(event);
    } else if (tabbedAreas[1]->isVisible()) {
        if (!miscAction(event))
            figureAction(event);
    } else if (selectedTab(0) == 0) {
        objAction(event);
    } else if (selectedTab(0) == 1) {
        jntObjAction(event);
    } else if (id == "Mod Rule") {
        refreshWorld();
    } else if (selectedTab(0) == 3) {
        advAction(event);
    }
}

namespace
{
// The camera keys: the bit held alone and the bit held with Shift.
struct CameraKey {
    // Letters change their value with Shift, arrow keys do not, hence three codes per entry; -1
    // stands for no arrow key.
    int lower, upper, other;
    int bit, shift_bit;
};
const CameraKey CAMERA_KEYS[] = {
    {'w', 'W', gcn::Key::UP, 1, 0x40},    {'s', 'S', gcn::Key::DOWN, 2, 0x80},
    {'a', 'A', gcn::Key::LEFT, 4, 0x100}, {'d', 'D', gcn::Key::RIGHT, 8, 0x200},
    {'q', 'Q', -1, 16, 0x400},            {'e', 'E', -1, 32, 0x800},
};
} // namespace

// The text field of the editor that has the keyboard, if any.
bool ModMaker::fieldHasFocus()
{
    gcn::FocusHandler *fh = window->_getFocusHandler();
    if (!fh)
        return false;
    return dynamic_cast<gcn::TextField *>(fh->getFocused()) != nullptr;
}

void ModMaker::keyPressed(gcn::KeyEvent &event)
{
    if (explorer->isVisible()) {
        explorerKeyPressed(event);
        return;
    }
    gcn::FocusHandler *fh = window->_getFocusHandler();
    if (fh && fh->getFocused() == consoleBox) {
        fitConsole();
        return;
    }
    // Otherwise typing a "w" into a name would move the camera.
    if (fieldHasFocus())
        return;
    const int v = event.getKey().getValue();
    for (const CameraKey &k : CAMERA_KEYS) {
        if (event.isShiftPressed() && (v == k.upper || v == k.other)) {
            // Shift replaces the plain bit by its partner: with 'w' held, 1 becomes 0x40. Without
            // Shift the plain bit is just added.
            wasd_key = (wasd_key & ~(k.bit | k.shift_bit)) | k.shift_bit;
            break;
        }
        if (!event.isShiftPressed() && (v == k.lower || v == k.other)) {
            wasd_key |= k.bit;
            break;
        }
    }
}

// Which fields a widget id names: the figure pages' arrays.
gcn::TextField *ModMaker::focusedField(int *kind, int *index, const gcn::Event &event)
{
    gcn::TextField *f = dynamic_cast<gcn::TextField *>(event.getSource());
    if (!f)
        return nullptr;
    const std::string &id = f->getId();
    // The index alone proves nothing, since atoi() gives 0 for text that is no number; comparing
    // the array entry with f does. When the widget fits no array the result is null and kind stays
    // unset, so callers must test the result first.
    const int i = atoi(f->getActionEventId().c_str());
    *index = i;
    if (id == "Body Mod" && i >= 0 && i < 17 && bodyFields[i] == f)
        *kind = 0;
    else if (id == "Badv Mod" && i >= 0 && i < 8 && badvFields[i] == f)
        *kind = 1;
    else if (id == "Joint Mod" && i >= 0 && i < 17 && jointFields[i] == f)
        *kind = 2;
    else
        return nullptr;
    return f;
}

void ModMaker::keyReleased(gcn::KeyEvent &event)
{
    if (explorer->isVisible())
        return;
    const int v = event.getKey().getValue();
    // Both bits go, because Shift may have changed between press and release; a bit left behind
    // would keep the camera moving.
    for (const CameraKey &k : CAMERA_KEYS)
        if (v == k.lower || v == k.upper || v == k.other)
            wasd_key &= ~(k.bit | k.shift_bit);
    gcn::Widget *src = event.getSource();
    if (!src)
        return;
    if (v == gcn::Key::ESCAPE) {
        // Dropping the focus calls focusLost(), as a click elsewhere would, so Escape leaves the
        // field without bringing back the former text.
        if (src->_getFocusHandler())
            src->_getFocusHandler()->focusNone();
        return;
    }
    if (v != gcn::Key::ENTER)
        return;
    const std::string &id = src->getId();
    if (id == "modName") {
        if (src->_getFocusHandler())
            src->_getFocusHandler()->focusNone();
    } else if (id == "Mod Rule") {
        rulesCommit(event, true);
    } else if (tabbedAreas[2]->isVisible()) {
        if (isScoreField(src)) {
            scoreCommit(static_cast<gcn::TextField *>(src));
            n_strncpyz(focusText, static_cast<gcn::TextField *>(src)->getText().c_str(), sizeof focusText);
        }
    } else if (tabbedAreas[1]->isVisible()) {
        if (src == messageField) {
            n_strncpyz(mod_message, messageField->getText().c_str(), sizeof mod_message);
            refreshWorld();
            return;
        }
        int kind = 0, i = 0;
        gcn::TextField *f = focusedField(&kind, &i, event);
        if (!f)
            return;
        if (figureCommit(f, kind) && kind == 1 && i >= 4) {
            toggle_grip(chosenPlayer(), currentBody);
            getBodyValues(currentBody);
        }
        // The value is taken: a later focus loss takes the same text again.
        n_strncpyz(focusText, f->getText().c_str(), sizeof focusText);
    } else if (const FieldPage *p = fieldPage()) {
        (this->*p->keyReleased)(event);
    }
}

void ModMaker::focusGained(const gcn::Event &event)
{
    gcn::Widget *src = event.getSource();
    // The game's keys are not held off here: the editor keeps typed keys
    // from the camera itself, and F5 and Alt + M work from any field.
    if (!src || explorer->isVisible() || src == viewField)
        return;
    const std::string &id = src->getId();
    if (id == "modName" || src == viewField || src == messageField || src == consoleBox)
        return;
    // The field's own keys reach the editor (every field has it as key
    // listener); the window's are held off while it has the keyboard.
    window->removeKeyListener(this);
    if (id == "Mod Rule") {
        rulesFocusGained(event);
    } else if (tabbedAreas[2]->isVisible()) {
        if (isScoreField(src)) {
            gcn::TextField *f = static_cast<gcn::TextField *>(src);
            holdFieldText(f);
        }
    } else if (tabbedAreas[1]->isVisible()) {
        int kind = 0, i = 0;
        gcn::TextField *f = focusedField(&kind, &i, event);
        if (!f)
            return;
        holdFieldText(f);
        // Indexes 4 to 7 are the grip fields: the grip is toggled when one gets the focus, and
        // focusLost() toggles it again before it commits.
        if (kind == 1 && i >= 4)
            toggle_grip(chosenPlayer(), currentBody);
    } else if (const FieldPage *p = fieldPage()) {
        (this->*p->focusGained)(event);
    }
}

void ModMaker::focusLost(const gcn::Event &event)
{
    gcn::Widget *src = event.getSource();
    if (!src || explorer->isVisible())
        return;
    const std::string &id = src->getId();
    if (id == "modName") {
        n_strncpyz(modName, modNameField->getText().c_str(), sizeof modName);
        return;
    }
    if (src == viewField || src == consoleBox)
        return;
    if (src == messageField) {
        n_strncpyz(mod_message, messageField->getText().c_str(), sizeof mod_message);
        refreshWorld();
        return;
    }
    // Removing first keeps the listener single, however many focus events came before; removing
    // one that is absent does nothing. It stays off when the editor is not visible.
    window->removeKeyListener(this);
    if (visible)
        window->addKeyListener(this);
    if (id == "Mod Rule") {
        rulesCommit(event, false);
    } else if (tabbedAreas[2]->isVisible()) {
        if (isScoreField(src))
            scoreCommit(static_cast<gcn::TextField *>(src));
    } else if (tabbedAreas[1]->isVisible()) {
        int kind = 0, i = 0;
        gcn::TextField *f = focusedField(&kind, &i, event);
        if (!f)
            return;
        if (kind == 1 && i >= 4)
            toggle_grip(chosenPlayer(), currentBody);
        figureCommit(f, kind);
    } else if (const FieldPage *p = fieldPage()) {
        (this->*p->focusLost)(event);
    }
}

void ModMaker::wheel(gcn::MouseEvent &event, int d)
{
    gcn::Widget *src = event.getSource();
    if (!src || explorer->isVisible() || tabbedAreas[2]->isVisible())
        return;
    if (tabbedAreas[1]->isVisible()) {
        int kind = 0, i = 0;
        // The field under the pointer decides, not the one with the focus; d is 1 for up and -1
        // for down.
        if (!focusedField(&kind, &i, event))
            return;
        if (kind == 0)
            bodyWheel(event, d);
        else if (kind == 1)
            badvWheel(event, d);
        else
            jointWheel(event, d);
    } else if (const FieldPage *p = fieldPage()) {
        (this->*p->wheel)(event, d);
    }
}

void ModMaker::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    wheel(event, 1);
}

void ModMaker::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    wheel(event, -1);
}
