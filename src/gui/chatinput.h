// The chat entry line at the bottom of the screen (display 27): one text
// field for chat lines and slash commands, and under it a row of up to
// eight chat tabs with close buttons. Tab completes command names, a few
// commands' second words and player names; committed lines go to the
// console-input router and into the line history.
#pragma once

#include <guichan/widgets/button.hpp>

#include "gui/kvwindow.h"
#include "gui/gcnx/textinput.hpp"

class KVButton;
class TrueTypeFont;
namespace gcn
{
class UTF8TextField;
}

// One row of the game server's room commands. The client completes and
// lists only the names; the numbers travel unchanged.
struct scmd_t {
    const char *name;
    int level;
    int a;
    int b;
    int c;
};

// 69 rows and an end row whose name is null.
extern const scmd_t scmd[];

#define CHAT_INPUT_TABS 8

class ChatInput : public KVWindow, public gcn::TextListener
{
  public:
    explicit ChatInput(gcn::Container *top);
    ~ChatInput() override;

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;

    void open() override;
    void close() override;
    void focus();
    void unFocus();
    bool isModal();
    void setText(const char *text);
    void paste(const char *text);
    void commit();
    int addTab(const char *caption);
    void addMainTab(const char *caption);
    void setTabCaption(int tab, const char *caption);
    void closeTab(int tab);
    int getNumTabs();
    void alertTab(int tab);
    void selected(int tab);
    void adjustSize();
    void autoComplete();
    void findAndStore(char *prefix, const char *candidate, int prefix_length, char *slot,
                      int &count, int slot_size);

    // For the GUI root and tests.
    gcn::UTF8TextField *getEntryField() { return entry; }
    gcn::Container *getChatContainer() { return chat_container; }
    gcn::Button *getTabButton(int i) { return &tabs[i]; }
    KVButton *getCloseButton(int i);
    int getHistoryPosition() const { return history_position; }

  private:
    void showHistoryLine();
    // Sends one finished line and keeps it in the history.
    void send(const char *line);

    gcn::Container *chat_container;
    TrueTypeFont *alert_font;
    TrueTypeFont *normal_font;
    gcn::UTF8TextField *entry;
    gcn::Button *tabs;
    KVButton *close_buttons;
    int history_position;
    // Set by a paste of several lines: Enter sends the field in lines.
    bool pasted_lines;
    char completion_line[256];
    char candidate_message[256];
};
