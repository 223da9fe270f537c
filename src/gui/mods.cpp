/*
 * Lets the player choose a world from a browser borrowed from the explorer, shows a preview
 * picture for the selected row and loads the choice. open() attaches this object's listeners and
 * adds its check box and preview widgets; from then on, input either goes to commit(), which
 * enters a folder or loads a world, or to updateTexture(), which matches the picture to the
 * selected row. The folder is kept in the explorer, and the picture paths are built from it and
 * the row's name. close() takes the preview down but leaves the listeners attached until
 * removeListener() runs, and open() does that first if it is still due.
 */
#include "gui/mods.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <guichan/key.hpp>

#include "dirfiles.h"
#include "font.h"
#include "gui/coregui.h"
#include "gui/explorer.h"
#include "gui/kvbuttonimage.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"
#include "string_util.h"

// The worlds' directory list: data/mod/<folder>, worlds and folders.
static const int MODS_LIST = 2;
// Also the mark that tells the two preview states apart: a wider picture is treated as enlarged.
static const int PREVIEW_SIDE = 240;
// Caps the page number at three digits, which also bounds the file name built from it in pagePath.
static const int LAST_PAGE = 999;

// Creates the widgets hidden and without a parent; open() adds them and the destructor deletes
// them. The check box starts ticked, so loading a world also starts a new game unless the player
// clears it.
Mods::Mods(gcn::Container *parent_, Explorer *explorer_)
    : PickerWindow(parent_, explorer_, disp_mods_close), previewPage(0), attached(false)
{
    setCaption(getString(139));
    newGameBox = new gcn::CheckBox(getString(142), true);
    newGameBox->setBackgroundColor(gcn::Color(24, 24, 24, 255));
    newGameBox->setForegroundColor(gcn::Color(255, 255, 255, 255));
    newGameBox->adjustSize();

    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[4] : 4);
    font->setColor(gcn::Color(0, 0, 0, 255));

    previewImage = new KVButtonImage();
    previewImage->setActionEventId("preview");
    previewImage->setSize((int)(PREVIEW_SIDE * dpiScale), 1);
    previewImage->setVisible(false);
    if (explorer && explorer->font)
        previewImage->setFont(explorer->font);
    previewImage->addActionListener(this);

    closePreviewButton = new gcn::Button("X");
    closePreviewButton->setActionEventId("closePreview");
    if (explorer && explorer->font)
        closePreviewButton->setFont(explorer->font);
    previousButton = new gcn::Button("<");
    previousButton->setActionEventId("previous");
    previousButton->setFont(font);
    nextButton = new gcn::Button(">");
    nextButton->setActionEventId("next");
    nextButton->setFont(font);
    for (gcn::Button *b : {closePreviewButton, previousButton, nextButton}) {
        b->adjustSize();
        b->setBaseColor(gcn::Color(255, 255, 255, 0));
        b->addActionListener(this);
        b->setVisible(false);
    }
}

// Takes the widgets out of their containers before deleting them, so no container is left holding
// a dead pointer. The parent is checked first because guichan's remove throws for a widget the
// container does not hold. The font goes last, after the buttons that use it.
Mods::~Mods()
{
    if (top) {
        for (gcn::Widget *w : {(gcn::Widget *)previewImage, (gcn::Widget *)closePreviewButton,
                               (gcn::Widget *)previousButton, (gcn::Widget *)nextButton})
            if (w->getParent() == top)
                top->remove(w);
    }
    if (newGameBox->getParent())
        explorer->window->remove(newGameBox);
    delete newGameBox;
    delete previewImage;
    delete closePreviewButton;
    delete previousButton;
    delete nextButton;
    delete font;
}

// Does nothing while the browser is already showing.
void Mods::open()
{
    if (explorer->isVisible())
        return;
    memset(explorer->folder, 0, sizeof explorer->folder);
    // A detach left over from the last close has to be finished first, or the attach below would
    // add the same listeners a second time.
    if (detachPending)
        removeListener();
    explorer->attach(this, this, this);
    explorer->listBox->addMouseListener(this);
    explorer->window->addMouseListener(this);
    attached = true;

    explorer->searchField->setWidth(explorer->listBox->getWidth());
    explorer->open(getString(139));
    // Below the search field, clear of the picker's buttons; the picker's
    // window grows by the box while the browser drives it.
    int y = explorer->scrollArea->getHeight() + (int)(25 * dpiScale) +
            explorer->searchField->getHeight();
    // Lower bound for the check box, two pixels under the load button, for when the list is too
    // short to push it down that far.
    const int below = explorer->loadButton->getY() + explorer->loadButton->getHeight() + 2;
    if (y < below)
        y = below;
    explorer->window->add(newGameBox, 0, y);
    explorer->window->resizeToContent();
    explorer->model->setDirectory(MODS_LIST);
    refresh_mods_list("", 0);

    gcn::Window *w = explorer->window;
    previewImage->setPosition(w->getX() + (w->getWidth() - previewImage->getWidth()) / 2 -
                                  (int)w->getPadding(),
                              w->getY() + w->getHeight());
    if (top) {
        top->add(previewImage);
        top->add(closePreviewButton);
        top->add(previousButton);
        top->add(nextButton);
    }
    // Without a focus handler guichan's requestFocus throws, so it is asked for only once the list
    // is part of a gui.
    if (explorer->listBox->_getFocusHandler())
        explorer->listBox->requestFocus();

    memset(explorer->folder, 0, sizeof explorer->folder);
    explorer->searchLabel->setVisible(true);
    explorer->updateLoadButton();
    hidePreviewButtons();
    previewPage = 0;
}

// Clears the search filter even when the browser is hidden; the rest runs only while it is
// showing.
void Mods::close()
{
    explorer->model->searchFile("", "");
    if (!explorer->isVisible())
        return;
    smallPreview();
    hidePreviewButtons();
    explorer->searchLabel->setVisible(true);
    previewImage->setVisible(false);
    previewImage->unloadTexture();
    if (top) {
        for (gcn::Widget *w : {(gcn::Widget *)previewImage, (gcn::Widget *)closePreviewButton,
                               (gcn::Widget *)previousButton, (gcn::Widget *)nextButton})
            if (w->getParent() == top)
                top->remove(w);
    }
    // Only a request: the listeners and the check box stay until removeListener is called.
    detachPending = true;
    explorer->close();
}

void Mods::localizeText()
{
    setCaption(getString(139));
    newGameBox->setCaption(getString(142));
    newGameBox->adjustSize();
    explorer->localizeText();
    explorer->window->resizeToContent();
    // The new texts may have resized the window, so a small preview is placed under it again. An
    // enlarged one does not depend on the window and stays.
    if (previewImage->getWidth() <= (int)(PREVIEW_SIDE * dpiScale))
        smallPreview();
}

// Finishes what close() asked for. Without a pending request it returns at once, so repeated
// calls, or a call while the window is in use, change nothing.
void Mods::removeListener()
{
    if (!detachPending)
        return;
    if (attached) {
        explorer->detach(this, this, this);
        explorer->listBox->removeMouseListener(this);
        explorer->window->removeMouseListener(this);
        attached = false;
    }
    if (newGameBox->getParent() == explorer->window) {
        explorer->window->remove(newGameBox);
        explorer->window->resizeToContent();
    }
    detachPending = false;
}

void Mods::hidePreviewButtons()
{
    closePreviewButton->setVisible(false);
    previousButton->setVisible(false);
    nextButton->setVisible(false);
}

// 240 x 240 centred under the picker's window.
void Mods::smallPreview()
{
    gcn::Window *w = explorer->window;
    previewImage->setSize(PREVIEW_SIDE, PREVIEW_SIDE);
    previewImage->setPosition(w->getX() + (w->getWidth() - PREVIEW_SIDE) / 2,
                              w->getY() + w->getHeight() + (int)w->getPadding());
}

// Handles the buttons, the preview and the list. The preview branches return early, because the
// tail reloads the picture at its small size and would undo an enlargement.
void Mods::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    // Handled before the check for an empty list, so the window can be closed when there is
    // nothing to choose.
    if (id == "close") {
        closeDisplay();
        return;
    }
    if (!explorer->model || explorer->model->getNumberOfElements() <= 0)
        return;
    if (explorer->loadRequested(id)) {
        commit();
    } else if (id == "preview") {
        if (previewImage->isTextureLoaded() && previewImage->getWidth() <= PREVIEW_SIDE) {
            const int width = options[OPT_WIDTH].value, height = options[OPT_HEIGHT].value;
            // In a wide window the square leaves 100 pixels of the height free: 1280 by 720 gives
            // s = 620 and x = 330, with the close button at 950. Otherwise it fills the width.
            const int s = height < width ? height - 100 : width;
            const int x = (width - s) / 2;
            previewImage->setSize(s, s);
            previewImage->setPosition(x, 0);
            closePreviewButton->setPosition(x + s, 0);
            closePreviewButton->setVisible(true);
            previousButton->setPosition(x - previousButton->getWidth(), s / 2);
            nextButton->setPosition(x + s, s / 2);
            nextButton->setVisible(true);
            previousButton->setVisible(previewPage > 0);
        }
        return;
    } else if (id == "closePreview") {
        if (previewImage->isTextureLoaded() && previewImage->getWidth() != PREVIEW_SIDE) {
            smallPreview();
            updateTexture();
            hidePreviewButtons();
        }
        return;
    } else if (id == "previous" || id == "next") {
        if (previewImage->isTextureLoaded()) {
            // May step out of range here; changePreview brings it back.
            previewPage += id == "next" ? 1 : -1;
            changePreview();
        }
        return;
    }
    // commit() may have closed the browser by now, in which case there is nothing left to update.
    if (!explorer->isVisible())
        return;
    explorer->updateLoadButton();
    explorer->searchLabel->setVisible(explorer->searchField->getText().empty());
    updateTexture();
}

// Acts on the selected row: a folder is entered, a .kvm file is loaded and closes the window, and
// for other names only the search and the preview are reset.
void Mods::commit()
{
    const int row = explorer->listBox->getSelected();
    if (row < 0 || row >= explorer->model->getNumberOfElements())
        return;
    char name[256];
    // Copied out because the list is refreshed below while the name is still needed.
    n_strncpyz(name, explorer->model->getElementAt(row).c_str(), sizeof name);
    bool close_after = false;
    if (explorer->model->isDir(row)) {
        // Only data/mod and its first-level folders are reachable.
        if (!strcmp(name, ".."))
            memset(explorer->folder, 0, sizeof explorer->folder);
        else
            n_strncpyz(explorer->folder, name, sizeof explorer->folder);
        refresh_mods_list(explorer->folder, 0);
        explorer->listBox->setSelected(0);
    } else if (strstr(name, ".kvm")) {
        refresh_mods_list(explorer->folder, 0);
        char path[512];
        if (explorer->pathOf("", name, path, sizeof path)) {
            api_load_mod(path);
            // The game is reset after the world is loaded, and only if the box is ticked.
            if (newGameBox->isSelected())
                api_reset();
        }
        // Set even when no path could be built, so choosing a world file closes the window either
        // way.
        close_after = true;
    }
    explorer->searchField->setText("");
    explorer->model->searchFile("", explorer->folder);
    explorer->toTop();
    explorer->searchLabel->setVisible(true);
    smallPreview();
    previewImage->setVisible(false);
    hidePreviewButtons();
    previewImage->unloadTexture();
    // Comes last, once the search and the preview have been put back to their starting state.
    if (close_after)
        disp_mods_close();
}

void Mods::keyPressed(gcn::KeyEvent &event)
{
    if (event.getKey().getValue() == gcn::Key::ENTER)
        commit();
    else
        explorer->listKey(event, true);
    // Enter may have loaded a world and closed the browser.
    if (!explorer->isVisible())
        return;
    explorer->updateLoadButton();
    updateTexture();
}

void Mods::textPressed(gcn::TextEvent &event)
{
    if (!event.getSource() || event.getSource()->getId() != "search")
        return;
    explorer->searchTyped();
    // The filter can put another world on the selected row, so the preview is looked up again.
    updateTexture();
}

void Mods::mouseWheelMovedUp(gcn::MouseEvent &event)
{
    if (event.getSource() && event.getSource()->getId() == "listBox") {
        explorer->updateLoadButton();
        updateTexture();
    }
}

void Mods::mouseWheelMovedDown(gcn::MouseEvent &event)
{
    // The direction does not matter: both handlers only bring the button and preview in line with
    // the current row.
    mouseWheelMovedUp(event);
}

void Mods::mouseDragged(gcn::MouseEvent &event)
{
    (void)event;
    // Keeps a small preview under the picker's window as that is dragged; an enlarged one stays
    // where it is.
    if (previewImage->getWidth() == PREVIEW_SIDE)
        smallPreview();
}

// Builds the picture's path for the selected world, or leaves buf empty when there is none. In
// folder "duel", "ring.kvm" with page 2 gives "data/mod preview/duel/ring/ring_2.tga"; page 0 has
// no number and gives "ring.tga" in the same place.
void Mods::pagePath(int page, char *buf, int size)
{
    buf[0] = 0;
    const int row = explorer->listBox->getSelected();
    if (row < 0 || row >= explorer->model->getNumberOfElements() || explorer->model->isDir(row))
        return;
    char base[128];
    n_strncpyz(base, explorer->model->getElementAt(row).c_str(), sizeof base);
    char *ext = strstr(base, ".kvm");
    if (!ext)
        return;
    *ext = 0;
    char file[160];
    if (page > 0)
        snprintf(file, sizeof file, "%s_%i.tga", base, page);
    else
        snprintf(file, sizeof file, "%s.tga", base);
    int n;
    if (explorer->folder[0])
        n = snprintf(buf, size, "data/mod preview/%s/%s/%s", explorer->folder, base, file);
    else
        n = snprintf(buf, size, "data/mod preview/%s/%s", base, file);
    // snprintf returns the length it needed, so a path that did not fit is dropped instead of
    // being used cut short.
    if (n < 0 || n >= size)
        buf[0] = 0;
}

void Mods::getTexturePath(char *buf, int size)
{
    pagePath(0, buf, size);
}

// Clears the old picture first, so each early return below leaves no preview showing: a screen
// lower than 700, no row, a folder, or a picture that does not load.
void Mods::updateTexture()
{
    previewImage->unloadTexture();
    previewImage->setVisible(false);
    hidePreviewButtons();
    if (options[OPT_HEIGHT].value < 700)
        return;
    const int row = explorer->listBox->getSelected();
    if (row < 0 || row >= explorer->model->getNumberOfElements() || explorer->model->isDir(row))
        return;
    char path[512];
    getTexturePath(path, sizeof path);
    if (!path[0])
        return;
    previewImage->loadTexture(path);
    if (!previewImage->isTextureLoaded())
        return;
    smallPreview();
    previewImage->setVisible(true);
}

void Mods::changePreview()
{
    // Unloading first matters for the check further down, which must report on the new page and
    // not on the old picture.
    previewImage->unloadTexture();
    char main[512];
    getTexturePath(main, sizeof main);
    if (previewPage < 1) {
        previewPage = 0;
        previewImage->loadTexture(main);
    } else {
        if (previewPage > LAST_PAGE)
            previewPage = LAST_PAGE;
        char page[512];
        pagePath(previewPage, page, sizeof page);
        if (page[0])
            previewImage->loadTexture(page);
        // A missing page falls back to the main picture and page 0. With pages 1 and 2 present,
        // "next" on page 2 tries 3, fails and so wraps round to the start.
        if (!previewImage->isTextureLoaded()) {
            previewImage->loadTexture(main);
            previewPage = 0;
        }
    }
    previousButton->setVisible(previewPage > 0);
}
