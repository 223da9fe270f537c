/*
 * Runs the replay picker on top of the shared Explorer, adding its own buttons, rename field and
 * delete question to the explorer's window. open attaches this object as the listener and layout
 * places and adds the widgets; close takes them out again, since the scripts picker uses an
 * Explorer too. Presses arrive in action: commit enters a folder or loads a file, while a delete
 * first shows the question and is carried out on "ok". Deleting and renaming both finish by
 * reading the folder again.
 */
#include "gui/replays.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "dirfiles.h"
#include "drawstuff.h"
#include "gui/explorer.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/truetypefont.h"
#include "hair.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_game_camera.h"
#include "kv_localize.h"
#include "options.h"
#include "player_cache.h"
#include "render.h"
#include "replay_play.h"
#include "rules.h"
#include "sdl.h"
#include "sdl_sound.h"
#include "string_util.h"
#include "struct.h"
#include "beatdown.h"
#include "util.h"

// The replay folder's directory list.
static const int REPLAY_LIST = 0;

// The widgets are made once here but join the explorer's window in layout, at each opening. The
// delete question is a small window of its own that stays hidden until asked for.
Replays::Replays(gcn::Container *container_, Explorer *explorer_)
    : PickerWindow(container_, explorer_, disp_replay_close)
{
    gcn::Font *font = explorer->font;
    const gcn::Color white(255, 255, 255, 255);
    quick_load = makeButton("Quick Load", "quick load", font, white);
    delete_button = makeButton("Delete", "delete", font, white);
    rename_button = makeButton("Rename", "rename", font, white);
    rename_field = new gcn::TypedTextField("");
    rename_field->setWidth(200);
    rename_field->setBaseColor(gcn::Color(255, 255, 255, 160));
    rename_field->setBackgroundColor(gcn::Color(255, 255, 255, 160));
    // Both listeners serve the hint: key releases and typed text each check whether the field is
    // empty.
    rename_field->addKeyListener(this);
    gcn::addTextListener(rename_field, this);
    rename_hint = new gcn::Label("Enter New Replay Name");
    // In the field's own font: the hint stands for the text typed there.
    rename_hint->setFont(rename_field->getFont());
    rename_hint->adjustSize();

    confirmation = new gcn::Window("Delete Replay?");
    confirmation->setFont(font);
    confirmation->setSize(240, 100);
    confirmation->setTitleBarHeight(30);
    confirmation->setMovable(false);
    confirmation->setBaseColor(gcn::Color(255, 255, 255, 200));
    cancel_button = makeButton("Cancel", "cancel", font, white);
    ok_button = makeButton("Ok", "ok", font, white);
    confirmation->add(cancel_button, 0, 24);
    // Right-aligned in the window's inside: at 240 it stood past the padding.
    confirmation->add(ok_button, confirmation->getChildrenArea().width - ok_button->getWidth(), 24);
    confirmation->setVisible(false);
}

Replays::~Replays()
{
    // The text listener is taken off while the field still exists.
    gcn::removeTextListener(rename_field, this);
    delete cancel_button;
    delete ok_button;
    delete confirmation;
    delete rename_hint;
    delete rename_field;
    delete rename_button;
    delete delete_button;
    delete quick_load;
}

// Places the button row from right to left, each button 20 left of the one before. At a screen
// width of 1024 the panel is 924 wide: a load button 60 wide goes to 1024 - 60 - 100 = 864, and a
// close button of 60 to 864 - 20 - 60 = 784.
void Replays::layout()
{
    const int W = options[OPT_WIDTH].value, H = options[OPT_HEIGHT].value;
    gcn::Window *panel = explorer->window;
    panel->setSize(W - 100, H);
    panel->setFrameSize(0);
    panel->setPadding(0);
    explorer->listBox->setWidth(W - 100);
    // The 120 pixels left under the list hold the button row and, when needed, the second row
    // below it.
    explorer->scrollArea->setSize(W - 100, H - 120);
    // The search row goes under the taller list, where the picker puts it
    // when it opens.
    const int list_h = explorer->scrollArea->getHeight();
    explorer->searchLabel->setPosition(2, list_h + 12);
    explorer->searchField->setPosition(0, list_h + 10);

    const int y = explorer->scrollArea->getHeight() + 12;
    gcn::Button *load = explorer->loadButton, *close = explorer->closeButton;
    load->setPosition(W - load->getWidth() - 100, y);
    close->setPosition(load->getX() - 20 - close->getWidth(), y);
    const bool cache = options[OPT_REPLAYCACHE].value != 0;
    quick_load->setVisible(cache);
    quick_load->setPosition(close->getX() - 20 - quick_load->getWidth(), y);
    // Without the replay cache option quick load is hidden, and delete moves up to stand beside
    // close.
    const int beside = cache ? quick_load->getX() : close->getX();
    delete_button->setPosition(beside - 20 - delete_button->getWidth(), y);

    // Rename, its hint and its field left of a button at (x, row).
    auto place_rename = [this](int x, int row) {
        rename_button->setPosition(x - 20 - rename_button->getWidth(), row);
        rename_field->setPosition(rename_button->getX() - 20 - rename_field->getWidth(), row - 2);
        // The hint reads as the empty field's placeholder: inside the field
        // from its left end (placed from the button's side it stuck out past
        // the field and over its frame).
        rename_hint->setPosition(rename_field->getX() + 2,
                                 rename_field->getY() +
                                     (rename_field->getHeight() - rename_hint->getHeight()) / 2);
    };
    place_rename(delete_button->getX(), y);

    gcn::TextField *search = explorer->searchField;
    const int search_end = search->getX() + search->getWidth();
    const int row2 = y + load->getHeight();
    // On a narrow screen the row would run into the search field at the left. If delete itself
    // reaches it, delete and rename both go to the second row; if just the rename field does,
    // rename goes down alone.
    if (delete_button->getX() < search_end) {
        delete_button->setPosition(W - delete_button->getWidth() - 100, row2);
        place_rename(delete_button->getX(), row2);
    } else if (rename_field->getX() < search_end) {
        // The extra 20 cancels the gap place_rename leaves, so the rename button ends at the
        // panel's right edge: with W 800 it starts at 720 - 20 - its width, which ends at 700.
        place_rename(W - 100 + 20, row2);
    }

    panel->add(quick_load);
    panel->add(delete_button);
    // The hint under the field: clicks on it reach the field.
    panel->add(rename_hint);
    panel->add(rename_field);
    panel->add(rename_button);
    panel->add(confirmation);
    rename_hint->setVisible(rename_field->getText().empty());
    confirmation->setVisible(false);
}

// Does nothing if the explorer is showing already. The list is opened before layout runs, and the
// question is placed after the panel has its position.
void Replays::open()
{
    if (explorer->isVisible())
        return;
    explorer->attach(this, this, this);
    // Lets wheel turns over the list reach the two wheel handlers below; released takes this
    // listener off again.
    explorer->listBox->addMouseListener(this);
    explorer->openList(REPLAY_LIST, getString(11));
    layout();
    const int W = options[OPT_WIDTH].value, H = options[OPT_HEIGHT].value;
    gcn::Window *panel = explorer->window;
    panel->setPosition((W - panel->getWidth()) / 2, 0);
    panel->setMovable(false);
    // The question is a child of the panel, so the screen centre is turned into panel coordinates.
    // With W 800 the panel is 700 wide at x 50, and the 240 wide question goes to 400 - 120 - 50 =
    // 230.
    confirmation->setPosition(W / 2 - confirmation->getWidth() / 2 - panel->getX(),
                              H / 2 - confirmation->getHeight() / 2 - panel->getY());
    explorer->updateLoadButton();
}

void Replays::close()
{
    if (!explorer->isVisible())
        return;
    // The list's mouse listener is not taken off here but in released.
    detachPending = true;
    gcn::Window *panel = explorer->window;
    // These widgets belong to this object, not to the explorer, so they leave the shared window
    // before it closes.
    panel->remove(quick_load);
    panel->remove(delete_button);
    panel->remove(rename_field);
    panel->remove(rename_hint);
    panel->remove(rename_button);
    panel->remove(confirmation);
    explorer->close();
}

void Replays::released()
{
    explorer->listBox->removeMouseListener(this);
}

bool Replays::selectedIsReplay()
{
    // Folders are ruled out first, as a folder's name may contain ".rpl" too.
    return !explorer->model->isDir(explorer->listBox->getSelected()) &&
           explorer->selectedName().find(".rpl") != std::string::npos;
}

void Replays::relist()
{
    // Passes the explorer's current folder, so the list stays in the subfolder being shown.
    refresh_dir_list(REPLAY_LIST, explorer->folder, true);
}

void Replays::commit()
{
    // A selected folder is entered and the display stays open; a replay file is loaded and the
    // display closed. The cache option chooses between the full load, which steps the match
    // through once, and the quick one.
    if (!explorer->enterFolder(REPLAY_LIST) &&
        explorer->selectedName().find(".rpl") != std::string::npos) {
        relist();
        if (options[OPT_REPLAYCACHE].value)
            loadReplay();
        else
            quickLoadReplay();
        disp_replay_close();
    }
    explorer->clearSearch();
}

// Loads the selected replay and, if its history covers the whole match, runs it through once in
// silence to fill the replay cache. The replay speed is set to 1.0 meanwhile and put back at the
// end.
void Replays::loadReplay()
{
    char path[256];
    if (!explorer->pathOf("", explorer->selectedName().c_str(), path, sizeof path))
        return;
    worldstate_t *ws = get_worldstate();
    // The pause is lifted before the speed is read, so the value put back at the end is the one in
    // force after the pause.
    if (ws->game_paused) {
        set_prev_replay_speed();
        un_pause_game();
    }
    const double speed = get_replay_speed();
    set_replay_speed(1.0);
    get_gamestate()->replay_mode = 1;
    api_load_replay(path);
    init_camera(ws, 0);
    // A recording shorter than the match is left to play without the run ahead: with 500 match
    // frames, a history of 300 skips this block.
    if (get_num_history() >= get_gamerules()->matchframes) {
        reset_hair();
        const int volume = options[OPT_SOUNDVOLUME].value;
        // Keeps the sounds of the run ahead from being heard; the volume from the options comes
        // back after the loop.
        dsSetVolume(0);
        // Step the whole replay once so that the replay cache holds it. A
        // match that never ends (a script may switch the end of match
        // off) or a world that stops moving must not hold the frame loop.
        const int limit = get_gamerules()->matchframes + 101;
        for (int n = 0; n < limit; n++) {
            const int before = ws->match_frame;
            step_game(0);
            presim_frame_effects(ws);
            // A frame count of 0, or one the step did not change, ends the run early; otherwise
            // the limit does, at 601 steps for a match of 500 frames.
            if (ws->match_frame == 0 || ws->match_frame == before)
                break;
        }
        dsSetVolume(volume);
    }
    set_replay_speed(speed);
}

// Loads without the run ahead. The name is tested here as well, because the quick load button
// calls this without going through commit.
void Replays::quickLoadReplay()
{
    const std::string name = explorer->selectedName();
    char path[256];
    if (name.find(".rpl") == std::string::npos ||
        !explorer->pathOf("", name.c_str(), path, sizeof path))
        return;
    get_gamestate()->replay_mode = 1;
    api_load_replay(path);
    init_camera(get_worldstate(), 0);
}

void Replays::deleteReplay()
{
    // Tested again although the Delete button tested it: the selection may have changed while the
    // question was open.
    if (!selectedIsReplay())
        return;
    char path[512];
    // The file calls need the path with the "replay/" prefix, while api_load_replay is given one
    // without it.
    if (!explorer->pathOf("replay/", explorer->selectedName().c_str(), path, sizeof path))
        return;
    if (::remove(path) != 0)
        push_chat_message(va("unable to delete %s", path), 4);
    // Read again even after a failed removal, so the list shows what is on the disk.
    relist();
    refresh_auto_replay_list();
}

void Replays::renameReplay(const char *typed)
{
    if (!typed || !selectedIsReplay())
        return;
    char name[256];
    n_strncpyz(name, typed, sizeof name);
    // Adds the ending where it is missing and fits: "fight" becomes "fight.rpl". A name of up to
    // 251 characters has room, as 251 + 4 and the closing zero fill the 256 bytes.
    if (!strstr(name, ".rpl") && strlen(name) + 4 < sizeof name)
        strcat(name, ".rpl");
    // A typed name stays one file of the current folder and never
    // replaces another replay.
    if (!path_is_safe(name, true) || has_control_char(name)) {
        push_chat_message("unable to rename replay: give a file name without folders", 4);
        return;
    }
    char from[512], to[512];
    if (!explorer->pathOf("replay/", explorer->selectedName().c_str(), from, sizeof from) ||
        !explorer->pathOf("replay/", name, to, sizeof to))
        return;
    // Needed because rename replaces an existing target without asking on POSIX systems. It also
    // means that giving a replay the name it already has is refused.
    if (file_exists(to)) {
        push_chat_message(va("unable to rename replay: %s exists already", name), 4);
        return;
    }
    if (::rename(from, to) != 0)
        push_chat_message(va("unable to rename %s", from), 4);
    relist();
    refresh_auto_replay_list();
}

void Replays::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    // Handled before the list is looked at, so the window can be closed with an empty list; the
    // other actions need at least one row.
    if (id == "close") {
        closeDisplay();
        return;
    }
    gcn::ListModel *lm = explorer->listBox->getListModel();
    if (!lm || lm->getNumberOfElements() <= 0)
        return;
    if (id == "listBox") {
        // A single click falls through to the button update at the end; a double click loads.
        if (explorer->listBox->isDoubleClicked())
            commit();
    } else if (id == "load") {
        commit();
    } else if (id == "quick load") {
        quickLoadReplay();
        disp_replay_close();
    } else if (id == "delete") {
        if (selectedIsReplay()) {
            confirmation->setVisible(true);
            confirmation->requestMoveToTop();
        }
        // Returns early to keep the question on screen. The other actions go on to hide it, which
        // is why "cancel" needs no branch.
        return;
    } else if (id == "ok") {
        deleteReplay();
    } else if (id == "rename") {
        if (!rename_field->getText().empty())
            renameReplay(rename_field->getText().c_str());
    }
    confirmation->setVisible(false);
    explorer->updateLoadButton();
    explorer->searchLabel->setVisible(explorer->searchField->getText().empty());
}

void Replays::keyPressed(gcn::KeyEvent &event)
{
    pickerKey(event, !rename_field->isFocused());
}

void Replays::keyReleased(gcn::KeyEvent &event)
{
    // Brings the hint back once the field has been emptied, for example with Backspace.
    if (event.getSource() == rename_field)
        rename_hint->setVisible(rename_field->getText().empty());
}

void Replays::textPressed(gcn::TextEvent &event)
{
    // Text typed into the rename field stops here; text from other sources goes on to the picker.
    if (event.getSource() == rename_field) {
        rename_hint->setVisible(rename_field->getText().empty());
        return;
    }
    PickerWindow::textPressed(event);
}

void Replays::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    (void)event;
    explorer->updateLoadButton();
}

void Replays::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    (void)event;
    explorer->updateLoadButton();
}

// Captions change the button widths, so sizes are adjusted here; the button row itself is placed
// again by layout at the next opening.
void Replays::localizeText()
{
    explorer->window->setCaption(getString(11));
    quick_load->setCaption(getString(144));
    delete_button->setCaption(getString(188));
    rename_button->setCaption(getString(189));
    cancel_button->setCaption(getString(25));
    ok_button->setCaption(getString(26));
    rename_hint->setCaption(getString(191));
    for (gcn::Button *b : {quick_load, delete_button, rename_button, cancel_button, ok_button})
        b->adjustSize();
    // OK keeps to the right edge of the question's inside at its new width.
    ok_button->setX(confirmation->getChildrenArea().width - ok_button->getWidth());
    rename_hint->adjustSize();
    explorer->localizeText();
}
