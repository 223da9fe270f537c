/*
 * Builds the widget library's graphics, input and root, then creates the windows under one top
 * container and routes calls to them by display id. SDL events enter through pushInput(); run()
 * then updates the current display, runs the widget logic, draws and releases closed pickers.
 * open() toggles or shows a window after closing those it can't share the screen with, while
 * close() finds it through windowOf(). Most of the remaining methods forward to a single window,
 * so the state lives there and not here. Since these methods use the window pointers unchecked,
 * they may be called only between construction and destruction.
 */
#include "gui/coregui.h"

#include <cstdio>

#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

#include "font.h"
#include "game.h"
#include "events.h"
#include "kv_displays_gui.h"
#include "kavoregister.h"
#include "options.h"
#include "sdl.h"

#include "gui/buddylist.h"
#include "gui/buycredit.h"
#include "gui/chatinput.h"
#include "gui/commandlist.h"
#include "gui/confirmationbox.h"
#include "gui/createroom.h"
#include "gui/credits.h"
#include "gui/explorer.h"
#include "gui/flamebrowser.h"
#include "gui/flameforge.h"
#include "gui/gamerules.h"
#include "gui/gcnx/gui.hpp"
#include "gui/gcnx/openglgraphics.hpp"
#include "gui/gcnx/sdlinput.hpp"
#include "gui/hairmaker.h"
#include "gui/hud.h"
#include "gui/login.h"
#include "gui/mainmenu.h"
#include "gui/matchmaker.h"
#include "gui/messagebox.h"
#include "gui/modmaker.h"
#include "gui/mods.h"
#include "gui/multiplayer.h"
#include "gui/posttutorial.h"
#include "gui/register.h"
#include "gui/replays.h"
#include "gui/savereplay.h"
#include "gui/scripts.h"
#include "gui/setup.h"
#include "gui/shaders.h"
#include "gui/sounds.h"
#include "gui/truetypefont.h"
#include "gui/uploadreplay.h"
#include "gui/uploadreport.h"

CoreGui *coregui = nullptr;
float dpiScale = 1.0f;

namespace
{
// The top container, with its children open to the GUI root.
class TopContainer : public gcn::Container
{
  public:
    const WidgetList &children() const { return mWidgets; }
};
} // namespace

CoreGui::CoreGui()
{
    const int width = options[OPT_WIDTH].value, height = options[OPT_HEIGHT].value;
    graphics = new gcn::GLGraphics();
    graphics->setTargetPlane(width, height);
    // Set before the windows are made, so their constructors already see the scale. resize()
    // leaves it alone.
    dpiScale = options[OPT_HIGHDPI].value ? 2.0f : 1.0f;
    input = new gcn::SDLInput();
    gui = new gcn::TypedGui();
    gui->setGraphics(graphics);
    gui->setInput(input);
    top = new TopContainer();
    top->setDimension(gcn::Rectangle(0, 0, width, height));
    // The top container covers the whole plane; painting a background would hide the game behind
    // it.
    top->setOpaque(false);
    gui->setTop(top);
    // Without the shared font table the plain SMALL value serves as the font id. The font becomes
    // global before the windows are built, so widgets without a font of their own can measure text
    // from the start.
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[SMALL] : (int)SMALL);
    gcn::Widget::setGlobalFont(font);

    // The file picker first: five windows take it.
    explorer = new Explorer(top);
    gamerules = new GameRules(top);
    mainmenu = new MainMenu(top, menus, 8);
    setupmenu = new MainMenu(top, sub_menu_setup, 8);
    fsmenu = new MainMenu(top, fs_menus, 5);
    utilsmenu = new MainMenu(top, sub_menu_utils, 8);
    buycredit = new BuyCredit(top);
    savereplay = new SaveReplay(top);
    mods = new Mods(top, explorer);
    createroom = new CreateRoom(top);
    flameforge = new FlameForge(top);
    hairmaker = new HairMaker(top);
    sounds = new Sounds(top);
    login = new Login(top);
    registerwin = new Register(top);
    multiplayer = new Multiplayer(top);
    hud = new Hud(top);
    chatinput = new ChatInput(top);
    setup = new Setup(top);
    scripts = new Scripts(top, explorer);
    shaders = new Shaders(top, explorer);
    flamebrowser = new FlameBrowser(top);
    matchmaker = new Matchmaker(top);
    replays = new Replays(top, explorer);
    modmaker = new ModMaker(top, explorer);
    buddylist = new BuddyList(top);
    commandlist = new CommandList(top);
    credits = new Credits(top);
    messagebox = new MessageBox(top);
    posttutorial = new PostTutorial(top);
    confirmationbox = new ConfirmationBox(top);
    uploadreplay = new UploadReplay(top);
    uploadreport = new UploadReport(top);
}

// Takes the pointer by reference so the member itself becomes null; code that reaches for it later
// in the teardown finds null instead of a freed window.
template <typename T> static void drop(T *&p)
{
    delete p;
    p = nullptr;
}

// Most windows go after the top container: their destructors must not
// touch it.
CoreGui::~CoreGui()
{
    drop(posttutorial);
    drop(credits);
    drop(commandlist);
    drop(buddylist);
    drop(modmaker);
    drop(multiplayer);
    drop(createroom);
    // An upload dialog left open takes its panel off the top container.
    drop(uploadreplay);
    drop(uploadreport);
    drop(top);
    drop(gui);
    drop(input);
    drop(graphics);
    drop(mainmenu);
    drop(hud);
    drop(setupmenu);
    drop(fsmenu);
    drop(utilsmenu);
    drop(buycredit);
    drop(replays);
    drop(setup);
    drop(mods);
    drop(scripts);
    drop(shaders);
    drop(flamebrowser);
    drop(savereplay);
    drop(flameforge);
    drop(hairmaker);
    drop(sounds);
    // Widgets without their own font fall back on the global one, and some windows are still alive
    // here. Clearing it first keeps them from using the font deleted on the next line.
    gcn::Widget::setGlobalFont(nullptr);
    drop(font);
    drop(gamerules);
    drop(login);
    drop(registerwin);
    drop(chatinput);
    drop(messagebox);
    drop(matchmaker);
    drop(confirmationbox);
    // Last, because the windows built with the picker keep a pointer to it.
    drop(explorer);
}

void CoreGui::run()
{
    // The update comes first, so a window it opens or closes is handled and drawn correctly in the
    // same frame.
    update(get_game_display());
    gui->logic();
    // Only drawing is skipped while minimized; logic still runs, so queued input doesn't pile up.
    if (!IsGameMinimized())
        gui->draw();
    // Done after logic() has returned, so that no listener is taken away while the library is
    // still calling listeners.
    releaseClosedPickers();
}

void CoreGui::releaseClosedPickers()
{
    // These run every frame, whether or not a picker was closed, so each removeListener() must do
    // nothing when there is nothing to release.
    mods->removeListener();
    replays->removeListener();
    scripts->removeListener();
    shaders->removeListener();
}

void CoreGui::update(int display)
{
    switch (display) {
    case 0:
        // Runs every frame of display 0, which works because open(34) only shows the HUD and never
        // toggles it.
        if (options[OPT_HUD].value) {
            open(34);
        } else {
            // The chat closes only in the frame that hides the HUD. Closing it without this test
            // would shut a chat opened later, one frame after it appeared.
            if (hud->isVisible())
                chatinput->close();
            hud->close();
        }
        hud->update();
        break;
    case 1:
        hud->update();
        multiplayer->update();
        break;
    case 27:
        hud->update();
        break;
    case 35:
        hud->update();
        modmaker->update();
        break;
    case 38:
        credits->update();
        break;
    default:
        break;
    }
}

void CoreGui::pushInput(SDL_Event event)
{
    if (options[OPT_HIGHDPI].value) {
        // The GUI's plane is the drawable: a window point times the
        // drawable/window ratio, which is 1 where the drawable is not
        // double-sized.
        const float f = dpiScaleFactor > 0.0f ? dpiScaleFactor : 1.0f;
        // The event is a copy, so the caller's coordinates stay in window points. With a ratio of
        // 2, a click at (100, 50) reaches the widgets as (200, 100). Relative motion is scaled
        // too, to match the positions.
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.button.x = (Sint32)(event.button.x * f);
            event.button.y = (Sint32)(event.button.y * f);
            break;
        case SDL_MOUSEMOTION:
            event.motion.x = (Sint32)(event.motion.x * f);
            event.motion.y = (Sint32)(event.motion.y * f);
            event.motion.xrel = (Sint32)(event.motion.xrel * f);
            event.motion.yrel = (Sint32)(event.motion.yrel * f);
            break;
        default:
            break;
        }
    }
    input->pushInput(event);
}

void CoreGui::resize()
{
    const int width = options[OPT_WIDTH].value, height = options[OPT_HEIGHT].value;
    // Plane and top container must keep the same size, as in the constructor, or widgets would be
    // laid out for another area than the one drawn.
    graphics->setTargetPlane(width, height);
    top->setDimension(gcn::Rectangle(0, 0, width, height));
}

void CoreGui::localizeText()
{
    mainmenu->localizeText();
    setupmenu->localizeText();
    fsmenu->localizeText();
    utilsmenu->localizeText();
    setup->localizeText();
    registerwin->localizeText();
    login->localizeText();
    buycredit->localizeText();
    multiplayer->localizeText();
    createroom->localizeText();
    mods->localizeText();
    replays->localizeText();
    shaders->localizeText();
    scripts->localizeText();
    sounds->localizeText();
    hud->localizeText();
    savereplay->localizeText();
    register_set_error("");
}

// Reports the chat line only; an open dialog doesn't make this true.
bool CoreGui::isModal()
{
    return chatinput->isModal();
}

// Leaves the main menu alone, so callers that need it gone close it themselves.
void CoreGui::closeSidePanels()
{
    fsmenu->close();
    utilsmenu->close();
    setupmenu->close();
    chatinput->close();
}

// Unlike closeSidePanels(), this leaves fsmenu and the chat as they are.
void CoreGui::closeThreePanels()
{
    mainmenu->close();
    setupmenu->close();
    utilsmenu->close();
}

// Toggles a window: shown, it closes (motion: the keyboard goes back to the
// camera); hidden, it closes the panels that may not stay beside it, then
// opens.
template <typename W, typename F> static void toggle(W *w, bool motion, F before)
{
    if (w->isVisible()) {
        w->close();
        if (motion)
            dsEnableMotion();
    } else {
        before();
        w->open();
    }
}

void CoreGui::open(int display)
{
    // Windows that need nothing beyond a plain toggle. Unused places in before are null and
    // skipped, so {} closes nothing. Example: open(3) with mods hidden closes the main, setup and
    // utils menus and then shows mods; the next open(3) hides it and gives the keyboard back to
    // the camera.
    const struct {
        int display;
        KVWindow *window;
        bool motion;
        KVWindow *before[3];
    } toggles[] = {
        {1, multiplayer, true, {mainmenu, createroom}},
        {3, mods, true, {mainmenu, setupmenu, utilsmenu}},
        {4, shaders, true, {mainmenu, setupmenu, utilsmenu}},
        {5, flamebrowser, true, {mainmenu, setupmenu, utilsmenu}},
        {6, savereplay, true, {}},
        {7, scripts, true, {mainmenu, setupmenu, utilsmenu}},
        {8, sounds, false, {utilsmenu}},
        {12, setup, true, {setupmenu}},
        {14, gamerules, true, {setupmenu}},
        {17, setupmenu, false, {mainmenu, utilsmenu}},
        {20, fsmenu, false, {}},
        {21, utilsmenu, false, {mainmenu, setupmenu}},
        {28, login, true, {mainmenu, setupmenu}},
        {29, registerwin, false, {}},
        {30, createroom, false, {}},
        {31, flameforge, false, {utilsmenu}},
        {32, hairmaker, false, {utilsmenu}},
        {36, buddylist, false, {mainmenu, setupmenu, utilsmenu}},
        {37, commandlist, false, {mainmenu, setupmenu, utilsmenu}},
    };
    for (const auto &t : toggles) {
        if (t.display != display)
            continue;
        toggle(t.window, t.motion, [&t] {
            for (KVWindow *w : t.before)
                if (w)
                    w->close();
        });
        // A display with a row here never reaches the switch below, so a case for the same id
        // there would have no effect.
        return;
    }
    switch (display) {
    case 2:
        // The chat gives way to the replay list and is opened again when the list closes, even if
        // it was hidden before.
        if (replays->isVisible()) {
            replays->close();
            dsEnableMotion();
            chatinput->open();
        } else {
            closeThreePanels();
            replays->open();
            chatinput->close();
        }
        break;
    case 16:
        // Tab moves the focus between widgets only while the menu is up; it is switched off again
        // on closing so the game can have the key.
        if (mainmenu->isVisible()) {
            gui->setTabbingEnabled(false);
            mainmenu->close();
        } else {
            gui->setTabbingEnabled(true);
            flameforge->close();
            closeSidePanels();
            posttutorial->close();
            mainmenu->open();
        }
        break;
    case 27:
        // Not a toggle: a visible chat gets the focus instead of closing, and nothing happens
        // while the multiplayer window is shown.
        if (multiplayer->isVisible())
            break;
        if (chatinput->isVisible())
            chatinput->focus();
        else
            chatinput->open();
        break;
    case 34:
        gui->setTabbingEnabled(false);
        hud->open();
        break;
    case 35:
        // The world editor has no row in the table of KVWindow pointers, so it goes through the
        // template with its own type.
        toggle(modmaker, true, [this] { closeThreePanels(); });
        break;
    case 38:
        if (credits->isVisible()) {
            gui->setTabbingEnabled(false);
            credits->close();
        } else {
            gui->setTabbingEnabled(true);
            closeSidePanels();
            mainmenu->close();
            credits->open();
        }
        break;
    case 42:
        if (messagebox->isVisible()) {
            messagebox->close();
        } else {
            // Must be tested before closeSidePanels(), which hides three of these four menus and
            // would make the test miss them.
            if (mainmenu->isVisible() || setupmenu->isVisible() || fsmenu->isVisible() ||
                utilsmenu->isVisible()) {
                set_prev_display(0);
                disp_menu_close();
            }
            closeSidePanels();
            messagebox->open();
        }
        break;
    default:
        break;
    }
}

// The window each display shows; the world editor (35) is closed apart.
std::vector<gcn::Rectangle> CoreGui::shownWindows()
{
    std::vector<gcn::Rectangle> boxes;
    // The cast holds because the constructor makes top a TopContainer. Children that are not
    // windows give null from the dynamic_cast and are passed over.
    for (gcn::Widget *w : static_cast<TopContainer *>(top)->children()) {
        auto *win = dynamic_cast<gcn::Window *>(w);
        // A window that draws no panel of its own (the HUD's, a world
        // editor testing its world) hides nothing.
        if (win && win->isVisible() && win->isOpaque() && win->getBaseColor().a > 0)
            boxes.push_back(win->getDimension());
    }
    return boxes;
}

// Serves close() only. It also holds the windows that open() treats in its switch, so a display
// added to either place there needs a row here before it can be closed by id. Null means no row.
KVWindow *CoreGui::windowOf(int display)
{
    const struct {
        int display;
        KVWindow *window;
    } rows[] = {
        {1, multiplayer},  {2, replays},      {3, mods},        {4, shaders},     {5, flamebrowser},
        {6, savereplay},   {7, scripts},      {8, sounds},      {12, setup},      {14, gamerules},
        {16, mainmenu},    {17, setupmenu},   {20, fsmenu},     {21, utilsmenu},  {28, login},
        {29, registerwin}, {30, createroom},  {31, flameforge}, {32, hairmaker},  {34, hud},
        {36, buddylist},   {37, commandlist}, {38, credits},    {42, messagebox},
    };
    for (const auto &row : rows)
        if (row.display == display)
            return row.window;
    return nullptr;
}

void CoreGui::close(int display)
{
    // Display 33 is accepted silently though it has no window here. The chat, 27, has no row
    // either and is hidden with closeChat().
    if (KVWindow *w = windowOf(display))
        w->close();
    else if (display == 35)
        modmaker->close();
    else if (display != 33)
        fprintf(stderr, "no such display %i\n", display);
}

void CoreGui::openMessageBox(const char *title, const char *text, int buttons)
{
    messagebox->setMessage(title, text, buttons);
    open(42);
}

void CoreGui::closeChat()
{
    chatinput->close();
}

// The display is ignored: the focus leaves the chat whichever id is given. setText() likewise
// always writes to the chat.
void CoreGui::unFocus(int display)
{
    (void)display;
    chatinput->unFocus();
}

void CoreGui::setCaption(int display, int tab, const char *text)
{
    if (display == 27)
        chatinput->setTabCaption(tab, text);
}

void CoreGui::commit(int display)
{
    // Displays other than these two have nothing to commit from here and are ignored.
    if (display == 1)
        multiplayer->commit();
    else if (display == 27)
        chatinput->commit();
}

void CoreGui::setText(int display, const char *text)
{
    (void)display;
    chatinput->setText(text);
}

int CoreGui::addTab(const char *caption)
{
    return chatinput->addTab(caption);
}

// The result is always 0, whereas addTab() returns what the chat window reports.
int CoreGui::addMainTab(const char *caption)
{
    chatinput->addMainTab(caption);
    return 0;
}

void CoreGui::closeTab(int tab)
{
    chatinput->closeTab(tab);
}

void CoreGui::alertTab(int tab)
{
    chatinput->alertTab(tab);
}

void CoreGui::selectTab(int tab)
{
    chatinput->selected(tab);
}

int CoreGui::getNumTabs()
{
    return chatinput->getNumTabs();
}

void CoreGui::setServerOption()
{
    createroom->setServerOption();
}

bool CoreGui::isHudVisible()
{
    return hud->isVisible();
}

void CoreGui::showPostGame(bool show, const char *text)
{
    hud->showPostGame(show, text);
}

bool CoreGui::isPostGameVisible()
{
    return hud->isPostGameVisible();
}

void CoreGui::showMatchmaker(bool show)
{
    hud->showMatchmaker(show);
}

// open() comes last because it lays the panel out from the text, code and data set before it.
void CoreGui::showConfirmationBox(int action, const char *data, const char *text, bool luaNetwork)
{
    confirmationbox->setText(text);
    confirmationbox->setAction(action);
    confirmationbox->setActionData(data);
    confirmationbox->setLuaNetwork(luaNetwork);
    confirmationbox->open();
}

bool CoreGui::isModmakerTesting()
{
    return modmaker->isTesting();
}

void CoreGui::showUploadReplay(const char *text, const char *a, const char *b, const char *c,
                               const char *d, bool event)
{
    // Text and data are filled in first, so the dialog has them when openEvent() shows it. The
    // event flag goes with the opening rather than with the data.
    uploadreplay->setText(text);
    uploadreplay->setData(a, b, c, d);
    uploadreplay->openEvent(event);
}

int CoreGui::GetUploadState()
{
    return uploadreplay->GetUploadState();
}

int CoreGui::GetUploadErrorCode()
{
    return uploadreplay->GetErrorCode();
}

// The replay and report dialogs are separate objects, so setting the state or error code of one
// upload leaves the other's unchanged.
void CoreGui::SetUploadState(int state, int code)
{
    uploadreplay->SetUploadState(state, code);
}

void CoreGui::showUploadReport(const char *text, const char *a, const char *b, const char *c,
                               const char *d)
{
    // Same order as for a replay, but a report has no event variant and uses the plain open().
    uploadreport->setText(text);
    uploadreport->setData(a, b, c, d);
    uploadreport->open();
}

int CoreGui::GetUploadReportState()
{
    return uploadreport->GetUploadState();
}

int CoreGui::GetUploadReportErrorCode()
{
    return uploadreport->GetErrorCode();
}

void CoreGui::SetUploadReportState(int state, int code)
{
    uploadreport->SetUploadState(state, code);
}
