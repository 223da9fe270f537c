// The one file picker: a list of one of the game's directory lists with a
// search field, a hint and Close and Load buttons. It adds no handlers:
// the window that drives it (replays, scripts, mods, world shaders, the
// world editor) attaches its own listeners, chooses the list and does the
// loading; the picker walks the folders and runs the searches for it.
#pragma once

#include <string>

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/filelistmodel.h"
#include "gui/gcnx/textinput.hpp"
#include "gui/kvclicklistbox.h"
#include "gui/kvscrollarea.h"
#include "noncopyable.h"

class TrueTypeFont;

// Folder rows in green with a trailing "/".
class KVDirListBox : public KVClickListBox
{
  public:
    KVDirListBox();
    ~KVDirListBox() override;

  protected:
    void drawRowText(gcn::Graphics *graphics, int i, int y) override;
};

class Explorer : public gcn::Window, private NonCopyable
{
  public:
    explicit Explorer(gcn::Container *parent);
    ~Explorer() override;

    void open(std::string caption);
    void close();
    // The load button reads "Open" on a folder row, else "Load".
    void updateLoadButton();
    bool isVisible();
    void localizeText();

    // Hooks the driving window's listeners to the buttons, the list and
    // the search field; detach takes them off again.
    void attach(gcn::ActionListener *actions, gcn::KeyListener *keys, gcn::TextListener *text);
    void detach(gcn::ActionListener *actions, gcn::KeyListener *keys, gcn::TextListener *text);
    // Shows the directory list `list` from its top folder.
    void openList(int list, const std::string &caption);
    // The selected row's name.
    std::string selectedName();
    // "<prefix><folder>/<name>", or "<prefix><name>" in the top folder;
    // false when it does not fit.
    bool pathOf(const char *prefix, const char *name, char *out, int size);
    // On a folder row: goes into it (".." back to the top folder), lists it
    // from its first row and returns true. False on a file row.
    bool enterFolder(int list);
    // The event asks to load the selected row: the Load button, or a
    // double click on the list.
    bool loadRequested(const std::string &id);
    // Empties the search field and shows the whole folder from the top.
    void clearSearch();
    // Back to row 0 at the top of the list.
    void toTop();
    // A key other than Enter: Backspace in the search field searches again;
    // on the list, with `trickle`, a letter selects the next row starting
    // with it.
    void listKey(const gcn::KeyEvent &event, bool trickle);
    // The search field's text changed: one letter lists the names starting
    // with it, more search the folder for them.
    void searchTyped();

    gcn::Container *parent;
    gcn::Window *window;
    gcn::Button *closeButton;
    gcn::Button *loadButton;
    gcn::TextField *searchField;
    gcn::Label *searchLabel;
    KVDirListBox *listBox;
    FileListModel *model;
    KVScrollArea *scrollArea;
    TrueTypeFont *font;
    char folder[256];
    bool visible;
    int listX, listY;
};
