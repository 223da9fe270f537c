/*
 * Builds a file picker in the member window, which is what open and close add to and remove from
 * the parent; the Explorer object itself is not shown. The folder buffer and the model work
 * together: folder names the subfolder being listed, empty for the top one, and goes along with
 * each refresh and search. A driving window attaches its listeners, calls openList, then passes
 * events on to enterFolder, listKey and searchTyped, and builds the file's path with pathOf.
 */
#include "gui/explorer.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include <guichan/font.hpp>
#include <guichan/graphics.hpp>
#include <guichan/key.hpp>

#include "dirfiles.h"
#include "font.h"
#include "gui/coregui.h"
#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/truetypefont.h"
#include "kv_localize.h"
#include "string_util.h"

KVDirListBox::KVDirListBox() {}

KVDirListBox::~KVDirListBox() {}

// File rows, and lists whose model is not a FileListModel, are drawn by the base class.
void KVDirListBox::drawRowText(gcn::Graphics *graphics, int i, int y)
{
    FileListModel *files = dynamic_cast<FileListModel *>(mListModel);
    if (!files || !files->isDir(i)) {
        KVListBox::drawRowText(graphics, i, y);
        return;
    }
    TrueTypeFont *ttf = dynamic_cast<TrueTypeFont *>(getFont());
    // The rows share one font, so its colour is put back afterwards; otherwise the files below a
    // folder would turn green as well. The alpha is kept.
    gcn::Color saved = ttf ? ttf->getColor() : gcn::Color();
    if (ttf)
        ttf->setColor(gcn::Color(50, 150, 0, saved.a));
    graphics->drawText(mListModel->getElementAt(i) + "/", 1, y);
    if (ttf)
        ttf->setColor(saved);
}

Explorer::Explorer(gcn::Container *parent_) : parent(parent_), visible(false)
{
    const float s = dpiScale;
    font = new TrueTypeFont(gui_font_id(MEDIUM));
    font->setColor(gcn::Color(0, 0, 0, 255));

    closeButton = new gcn::Button("Close");
    closeButton->setFont(font);
    closeButton->adjustSize();
    closeButton->setBaseColor(gcn::Color(255, 255, 255, 255));
    loadButton = new gcn::Button("Load");
    loadButton->setFont(font);
    loadButton->adjustSize();
    loadButton->setBaseColor(gcn::Color(255, 255, 255, 255));
    // Equal widths are needed for the placing below. At scale 1 and 60 pixels each, Close covers
    // 120 to 180 and Load 190 to 250, leaving a gap of 10.
    loadButton->setWidth(closeButton->getWidth());
    loadButton->setActionEventId("load");
    closeButton->setActionEventId("close");

    model = new FileListModel(3);

    listBox = new KVDirListBox();
    listBox->setWidth((int)(250 * s));
    listBox->setActionEventId("listBox");
    listBox->setId("listBox");
    listBox->setListModel(model);
    listBox->setWrappingEnabled(true);

    scrollArea = new KVScrollArea(listBox);
    scrollArea->setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    scrollArea->setVerticalScrollPolicy(gcn::ScrollArea::SHOW_ALWAYS);
    scrollArea->setWidth((int)(250 * s));
    scrollArea->setHeight((int)(400 * s));
    scrollArea->setFrameSize(1);
    scrollArea->setY(10);
    scrollArea->setScrollbarWidth((int)(12 * s));

    searchField = new gcn::TypedTextField("");
    searchField->setBaseColor(gcn::Color(255, 255, 255, 160));
    searchField->setBackgroundColor(gcn::Color(255, 255, 255, 160));
    searchField->setId("search");
    searchField->setWidth((int)(250 * s));

    searchLabel = new gcn::Label("Type here");
    searchLabel->setEnabled(false);

    window = new gcn::Window("Explorer");
    window->setFont(font);
    window->setTitleBarHeight((int)(30 * s));
    window->setBaseColor(gcn::Color(255, 255, 255, 250));

    const int H = scrollArea->getHeight(), F = searchField->getHeight();
    window->add(scrollArea, scrollArea->getX(), scrollArea->getY());
    // The hint shares its place with the search field, 2 pixels in from the corner, which is why
    // it is hidden while there is text to search for.
    window->add(searchLabel, (int)(2 * s), (int)(12 * s) + H);
    window->add(searchField, 0, (int)(10 * s) + H);
    window->add(closeButton, (int)(240 * s) - 2 * closeButton->getWidth(), (int)(20 * s) + H + F);
    window->add(loadButton, (int)(250 * s) - loadButton->getWidth(), (int)(20 * s) + H + F);
    window->resizeToContent();

    // Kept so that close can put the scroll area back where it was built.
    listX = scrollArea->getX();
    listY = scrollArea->getY();
    memset(folder, 0, sizeof folder);
}

// The top container may be gone already; each dying widget leaves its
// own container.
Explorer::~Explorer()
{
    delete searchLabel;
    delete searchField;
    // The list box is cut off from the model first, so that it never holds a pointer to a deleted
    // one.
    listBox->setListModel(nullptr);
    delete model;
    delete listBox;
    delete scrollArea;
    delete loadButton;
    delete closeButton;
    delete font;
    delete window;
}

void Explorer::open(std::string caption)
{
    // On a window already open only the caption changes; its position and the selected row stay as
    // they are.
    if (!visible) {
        visible = true;
        const int H = scrollArea->getHeight();
        searchLabel->setPosition(2, H + 12);
        searchField->setPosition(0, H + 10);
        if (parent)
            parent->add(window, 5, 5);
        listBox->setSelected(0);
        if (listBox->_getFocusHandler())
            listBox->requestFocus();
        window->setMovable(true);
    }
    window->setCaption(caption);
}

void Explorer::close()
{
    if (!visible)
        return;
    visible = false;
    // Frame, sizes and positions are set back to fixed values, so the next open starts from the
    // same layout whatever was changed meanwhile. resizeToContent comes after them because it
    // measures the result.
    window->setFrameSize(1);
    window->setPadding(2);
    searchField->setText("");
    listBox->setWidth(250);
    scrollArea->setDimension(gcn::Rectangle(listX, listY, 250, 400));
    const int H = scrollArea->getHeight(), F = searchField->getHeight();
    closeButton->setPosition(240 - 2 * closeButton->getWidth(), H + F + 20);
    loadButton->setPosition(250 - loadButton->getWidth(), H + F + 20);
    searchLabel->setPosition(2, H + 12);
    searchField->setPosition(0, H + 10);
    window->resizeToContent();
    if (parent)
        parent->remove(window);
}

void Explorer::updateLoadButton()
{
    // With no row selected the index is -1, for which isDir is false, so the button gets the file
    // caption.
    loadButton->setCaption(model->isDir(listBox->getSelected()) ? getString(141) : getString(140));
}

bool Explorer::isVisible()
{
    return visible;
}

void Explorer::localizeText()
{
    // Both buttons as wide as the widest of their captions (Load turns to
    // Open on a folder), laid out again as the window is built.
    int w = 0;
    // 140 comes last so that the button ends up with the file caption; an open window then
    // corrects it by the selected row. If the widest caption is 70, Close goes to 240 - 140 = 100
    // and Load to 180.
    for (int text : {141, 140}) {
        loadButton->setCaption(getString(text));
        loadButton->adjustSize();
        w = std::max(w, loadButton->getWidth());
    }
    closeButton->setCaption(getString(74));
    closeButton->adjustSize();
    w = std::max(w, closeButton->getWidth());
    closeButton->setWidth(w);
    loadButton->setWidth(w);
    closeButton->setX(240 - 2 * w);
    loadButton->setX(250 - w);
    if (visible)
        updateLoadButton();
    searchLabel->setCaption(getString(143));
    searchLabel->adjustSize();
}

// Guichan stores bare pointers and does not own listeners, so these must live until detach is
// called with the same three.
void Explorer::attach(gcn::ActionListener *actions, gcn::KeyListener *keys, gcn::TextListener *text)
{
    closeButton->addActionListener(actions);
    loadButton->addActionListener(actions);
    listBox->addActionListener(actions);
    listBox->addKeyListener(keys);
    searchField->addKeyListener(keys);
    gcn::addTextListener(searchField, text);
}

void Explorer::detach(gcn::ActionListener *actions, gcn::KeyListener *keys, gcn::TextListener *text)
{
    closeButton->removeActionListener(actions);
    loadButton->removeActionListener(actions);
    listBox->removeActionListener(actions);
    listBox->removeKeyListener(keys);
    searchField->removeKeyListener(keys);
    gcn::removeTextListener(searchField, text);
}

void Explorer::openList(int list, const std::string &caption)
{
    // The folder is emptied before the refresh, which reads it, and the list is filled before open
    // selects row 0.
    memset(folder, 0, sizeof folder);
    model->setDirectory(list);
    refresh_dir_list(list, folder, true);
    open(caption);
}

// Gives an empty string when no row is selected.
std::string Explorer::selectedName()
{
    return model->getElementAt(listBox->getSelected());
}

// Prefix "world/", folder "duel" and name "a.rpl" make 16 characters and need a size of at least
// 17. After a false result, out must not be used, as it may hold a cut path.
bool Explorer::pathOf(const char *prefix, const char *name, char *out, int size)
{
    int n;
    if (folder[0])
        n = snprintf(out, size, "%s%s/%s", prefix, folder, name);
    else
        n = snprintf(out, size, "%s%s", prefix, name);
    return n >= 0 && n < size;
}

bool Explorer::enterFolder(int list)
{
    const int row = listBox->getSelected();
    if (!model->isDir(row))
        return false;
    // Copied before the refresh, which reloads the rows. The name replaces the old folder instead
    // of being appended, so the picker goes one level deep and ".." can simply empty it.
    const std::string name = model->getElementAt(row);
    if (name == "..")
        memset(folder, 0, sizeof folder);
    else
        n_strncpyz(folder, name.c_str(), sizeof folder);
    refresh_dir_list(list, folder, true);
    listBox->setSelected(0);
    return true;
}

bool Explorer::loadRequested(const std::string &id)
{
    // The list's own event is not enough, since a single click can raise it too.
    return id == "load" || (id == "listBox" && listBox->isDoubleClicked());
}

void Explorer::clearSearch()
{
    searchField->setText("");
    // Setting the field's text does not touch the model; the empty search is what drops its
    // results and pattern.
    model->searchFile("", folder);
    toTop();
    searchLabel->setVisible(true);
}

void Explorer::toTop()
{
    scrollArea->setVerticalScrollAmount(0);
    listBox->setSelected(0);
}

void Explorer::listKey(const gcn::KeyEvent &event, bool trickle)
{
    const int key = event.getKey().getValue();
    if (searchField->isFocused()) {
        if (event.getSource() && event.getSource()->getId() == "search" &&
            key == gcn::Key::BACKSPACE) {
            // A shorter text can match names that narrowing has thrown away, so the search runs
            // afresh: going from "ab" to "a" has to bring back rows without "ab".
            model->searchFile(searchField->getText().c_str(), folder);
            toTop();
            searchLabel->setVisible(false);
        }
    } else if (trickle) {
        const int row = model->trickle(key, listBox->getSelected());
        if (row != -1)
            listBox->setSelected(row);
    }
}

void Explorer::searchTyped()
{
    const std::string text = searchField->getText();
    // Empty or one-letter text starts a new search, and longer text narrows the results already
    // found. Both match the text anywhere in a name, ignoring case.
    if (text.size() < 2)
        model->searchFile(text.c_str(), folder);
    else
        model->searchResult(text.c_str(), folder);
    // Row 0 is selected before the button is updated, as the caption depends on the selected row.
    toTop();
    searchLabel->setVisible(text.empty());
    updateLoadButton();
}
