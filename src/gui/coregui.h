// The GUI root: binds the widget library to the game, owns one instance of
// every window and addresses each by its display id, runs the widget logic
// and drawing once per displayed frame and takes every SDL event after the
// game's own handling.
#pragma once

#include <SDL.h>

#include <vector>

#include <guichan/rectangle.hpp>

#include "noncopyable.h"

namespace gcn
{
class Container;
class TypedGui;
class GLGraphics;
class SDLInput;
} // namespace gcn

class KVWindow;
class TrueTypeFont;
class GameRules;
class Hud;
class MainMenu;
class BuyCredit;
class MessageBox;
class Replays;
class Login;
class ChatInput;
class Multiplayer;
class Setup;
class Mods;
class Shaders;
class FlameBrowser;
class Register;
class Scripts;
class SaveReplay;
class CreateRoom;
class FlameForge;
class HairMaker;
class Matchmaker;
class Sounds;
class ModMaker;
class BuddyList;
class CommandList;
class Credits;
class PostTutorial;
class Explorer;
class ConfirmationBox;
class UploadReplay;
class UploadReport;

// The GUI scale: 2 when option highdpi was on as the GUI root was built.
extern float dpiScale;

class CoreGui : private NonCopyable
{
  public:
    CoreGui();
    ~CoreGui();

    // One GUI frame: the current display's updates, widget logic, drawing.
    void run();
    // The end of a frame: the file pickers closed during it let go of the
    // shared picker window (its listeners and the widgets they added).
    void releaseClosedPickers();
    void update(int display);
    // One SDL event into the widget library.
    void pushInput(SDL_Event event);
    // Follows a change of the width and height options.
    void resize();
    void localizeText();
    // True while the chat entry line takes the keyboard.
    bool isModal();

    // Toggles the window of a display, closing the ones that may not stay
    // beside it; close only hides.
    void open(int display);
    void close(int display);

    void openMessageBox(const char *title, const char *text, int buttons);
    void closeChat();
    void unFocus(int display);
    void setCaption(int display, int tab, const char *text);
    void commit(int display);
    void setText(int display, const char *text);
    int addTab(const char *caption);
    int addMainTab(const char *caption);
    void closeTab(int tab);
    void alertTab(int tab);
    void selectTab(int tab);
    int getNumTabs();
    void setServerOption();
    bool isHudVisible();
    // The boxes of the windows on the screen that draw a panel.
    std::vector<gcn::Rectangle> shownWindows();
    void showPostGame(bool show, const char *text);
    bool isPostGameVisible();
    void showMatchmaker(bool show);
    void showConfirmationBox(int action, const char *data, const char *text, bool luaNetwork);
    bool isModmakerTesting();
    void showUploadReplay(const char *text, const char *a, const char *b, const char *c,
                          const char *d, bool event);
    int GetUploadState();
    int GetUploadErrorCode();
    void SetUploadState(int state, int code);
    void showUploadReport(const char *text, const char *a, const char *b, const char *c,
                          const char *d);
    int GetUploadReportState();
    int GetUploadReportErrorCode();
    void SetUploadReportState(int state, int code);

    gcn::Container *getTop() { return top; }
    gcn::TypedGui *getGui() { return gui; }
    gcn::SDLInput *getInput() { return input; }

    TrueTypeFont *font;
    gcn::Container *top;
    gcn::TypedGui *gui;
    gcn::GLGraphics *graphics;
    gcn::SDLInput *input;
    GameRules *gamerules;
    Hud *hud;
    MainMenu *mainmenu;
    MainMenu *setupmenu;
    MainMenu *fsmenu;
    MainMenu *utilsmenu;
    BuyCredit *buycredit;
    MessageBox *messagebox;
    Replays *replays;
    Login *login;
    ChatInput *chatinput;
    Multiplayer *multiplayer;
    Setup *setup;
    Mods *mods;
    Shaders *shaders;
    FlameBrowser *flamebrowser;
    Register *registerwin;
    Scripts *scripts;
    SaveReplay *savereplay;
    CreateRoom *createroom;
    FlameForge *flameforge;
    HairMaker *hairmaker;
    Matchmaker *matchmaker;
    Sounds *sounds;
    ModMaker *modmaker;
    BuddyList *buddylist;
    CommandList *commandlist;
    Credits *credits;
    PostTutorial *posttutorial;
    Explorer *explorer;
    ConfirmationBox *confirmationbox;
    UploadReplay *uploadreplay;
    UploadReport *uploadreport;

  private:
    KVWindow *windowOf(int display);
    void closeSidePanels();
    void closeThreePanels();
};

// The one GUI root; null before it is made and after shutdown.
extern CoreGui *coregui;
