// The one file picker: a list of one of the game's directory lists with a
// search field, a hint and Close and Load buttons. It adds no handlers:
// the window that drives it (replays, scripts, mods, world shaders, the
// world editor) attaches its own listeners, chooses the list and does the
// loading and searching with the picker's model.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/filelistmodel.h"
#include "gui/kvclicklistbox.h"
#include "gui/kvscrollarea.h"

class TrueTypeFont;

// Folder rows in green with a trailing "/".
class KVDirListBox : public KVClickListBox
{
  public:
    KVDirListBox();
    ~KVDirListBox() override;

    void draw(gcn::Graphics *graphics) override;
};

class Explorer : public gcn::Window
{
  public:
    explicit Explorer(gcn::Container *parent);
    ~Explorer() override;
    Explorer(const Explorer &) = delete;
    Explorer &operator=(const Explorer &) = delete;

    void open(std::string caption);
    void close();
    // The load button reads "Open" on a folder row, else "Load".
    void updateLoadButton();
    bool isVisible();
    void localizeText();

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
