/*
 * Runs the chat entry line and its row of tabs: editing, pasting, history, completion and sending.
 * Key presses arrive in keyPressed, which changes the field; commit takes the finished text, hands
 * it to the console with the current chat tab and records it in the history. Tabs are fixed slots
 * that are shown and hidden, and a slot's number is also the tab number in the chat store, so
 * slots are never shifted. Texts are kept to 255 bytes, cut between characters. The field is
 * hidden after a commit, while the tabs stay until close.
 */
#include "gui/chatinput.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>
#include <guichan/key.hpp>

#include "dirfiles.h"
#include "config.h"
#include "font.h"
#include "gui/coregui.h"
#include "gui/gcnx/textlisteners.hpp"
#include "gui/kvbutton.h"
#include "gui/truetypefont.h"
#include "gui/utf8textfield.h"
#include "kv_chat.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "options.h"
#include "string_util.h"
#include "struct.h"
#include "textinput.h"
#include "unicode.h"

// The null name ends the table; autoComplete relies on it and reads nothing but the names. Matches
// are listed in this order, after those from apis.
const scmd_t scmd[] = {
    {"setowner", 4, 1, 0, 0},
    {"owner", 0, 2, 0, 0},
    {"bets", 0, 1, 0, 0},
    {"earnings", 0, 1, 0, 0},
    {"bet", 0, 1, 0, 0},
    {"maxrake", 4, 1, 0, 0},
    {"minbet", 4, 1, 0, 0},
    {"betframes", 4, 1, 0, 0},
    {"autobet", 0, 1, 0, 0},
    {"cancelbets", 4, 1, 0, 0},
    {"status", 3, 1, 0, 2},
    {"hotseat", 4, 1, 0, 0},
    {"fuke", 4, 1, 1, 0},
    {"ban", 3, 1, 0, 2},
    {"specall", 3, 1, 1, 2},
    {"permspec", 3, 1, 1, 0},
    {"muteall", 3, 1, 0, 2},
    {"unmuteall", 3, 1, 0, 2},
    {"mute", 3, 1, 0, 2},
    {"duel", 4, 1, 0, 0},
    {"hush", 0, 1, 0, 2},
    {"scramble", 4, 1, 0, 0},
    {"nudgeup", 4, 1, 0, 0},
    {"nudgedown", 4, 1, 0, 0},
    {"nudge", 4, 1, 0, 0},
    {"fspec", 3, 1, 1, 0},
    {"fenter", 3, 1, 0, 0},
    {"fknock", 4, 1, 0, 0},
    {"lockdown", 4, 1, 0, 0},
    {"knockout", 3, 1, 0, 0},
    {"pause", 3, 1, 0, 0},
    {"unpause", 3, 1, 0, 0},
    {"enterfee", 4, 1, 0, 0},
    {"afkpenalty", 4, 1, 0, 0},
    {"knockoutinterval", 5, 1, 0, 0},
    {"knockoutprize", 4, 1, 0, 0},
    {"tourneystats", 4, 1, 0, 0},
    {"tourneystatus", 4, 1, 0, 0},
    {"decapprize", 1, 1, 0, 0},
    {"dismemberprize", 1, 1, 0, 0},
    {"house", 4, 1, 0, 0},
    {"op", 4, 1, 0, 2},
    {"deop", 4, 1, 0, 2},
    {"passwd", 4, 1, 0, 2},
    {"whowas", 3, 1, 0, 2},
    {"rules", 0, 1, 0, 0},
    {"broadcast", 5, 1, 0, 2},
    {"stats", 0, 1, 0, 0},
    {"minbelt", 4, 1, 0, 0},
    {"maxbelt", 4, 1, 0, 0},
    {"queuejump", 4, 1, 0, 0},
    {"maxclients", 4, 1, 0, 0},
    {"motd", 4, 1, 0, 0},
    {"desc", 4, 1, 0, 0},
    {"ranking", 0, 1, 0, 0},
    {"vip", 4, 1, 0, 0},
    {"realtimeghost", 4, 1, 0, 0},
    {"nameopener", 2, 1, 0, 0},
    {"steamfriend", 0, 1, 0, 0},
    {"modlist", 4, 1, 0, 0},
    {"rankrange", 4, 1, 0, 0},
    {"elorange", 4, 1, 0, 0},
    {"buynudge", 0, 1, 0, 0},
    {"giftnudge", 0, 1, 0, 0},
    {"nudgeprice", 0, 1, 0, 0},
    {"selfbet", 0, 1, 0, 0},
    {"sponsor", 0, 1, 0, 0},
    {"minsb", 0, 1, 0, 0},
    {"stopbet", 4, 1, 0, 0},
    {nullptr, 0, 2, 0, 0},
};

// Fractions are dropped: at a dpiScale of 1.25, 200 becomes 250 and 5 becomes 6.
static int scaled(float v)
{
    return (int)(v * dpiScale);
}

// Tabs of these chat-store types cannot be closed.
static bool fixed_tab(int tab)
{
    const int type = get_chat_tab_type(tab);
    return type == 1 || type == 3;
}

ChatInput::ChatInput(gcn::Container *top_)
    : KVWindow(top_), history_position(0), pasted_lines(false)
{
    const int width = options[OPT_WIDTH].value;
    memset(completion_line, 0, sizeof completion_line);
    memset(candidate_message, 0, sizeof candidate_message);

    chat_container = new gcn::Container();
    chat_container->setDimension(gcn::Rectangle(0, 0, width - scaled(200), scaled(56)));
    chat_container->setBaseColor(gcn::Color(0, 0, 200, 0));
    chat_container->setOpaque(false);

    alert_font = new TrueTypeFont(gui_font_id(SMALL));
    alert_font->setColor(gcn::Color(255, 0, 0, 255));
    normal_font = new TrueTypeFont(gui_font_id(SMALL));
    normal_font->SetFontChange(true);

    entry = new gcn::UTF8TextField("");
    entry->setBaseColor(gcn::Color(0, 0, 0, 191));
    entry->setBackgroundColor(gcn::Color(255, 255, 255, 100));
    entry->adjustSize();
    entry->setWidth(scaled(500));
    entry->setActionEventId("chatinput");
    entry->addActionListener(this);
    entry->addKeyListener(this);
    // Registered apart from the action and key listeners, and taken back by the destructor while
    // the field still exists.
    gcn::addTextListener(entry, this);
    chat_container->add(entry, 0, 0);

    // Both arrays share one index, which is also what the ids "tab%i" and "close%i" carry back to
    // action.
    tabs = new gcn::Button[CHAT_INPUT_TABS];
    close_buttons = new KVButton[CHAT_INPUT_TABS];
    char id[16], caption[32];
    for (int i = 0; i < CHAT_INPUT_TABS; i++) {
        gcn::Button &t = tabs[i];
        t.setCaption("main");
        t.setAlignment(gcn::Graphics::LEFT);
        t.adjustSize();
        t.setWidth(scaled(100));
        // Clicking a tab must not take the keyboard away from the entry field.
        t.setFocusable(false);
        t.setBaseColor(gcn::Color(255, 255, 255, 50));
        snprintf(id, sizeof id, "tab%i", i);
        t.setActionEventId(id);
        t.addActionListener(this);
        chat_container->add(&t, scaled(2), scaled(26));
        // All slots exist from the start but stay hidden until addTab shows them; slot 0 alone is
        // shown below.
        t.setVisible(false);
    }
    tabs[0].setVisible(true);
    tabs[0].setCaption("game");
    tabs[0].setBaseColor(gcn::Color(150, 150, 150, 150));
    tabs[0].adjustSize();

    // The symbol font's asterisk, grey and black when highlighted.
    const int symbols = gui_font_id(3);
    int x = 0;
    for (int i = 0; i < CHAT_INPUT_TABS; i++) {
        KVButton &c = close_buttons[i];
        // Font and colour are written into the caption as two-digit codes: a font id of 3 gives
        // "~03^08*".
        snprintf(caption, sizeof caption, "~%02i^%02i*", symbols, 8);
        c.setCaption(caption);
        snprintf(caption, sizeof caption, "~%02i^%02i*", symbols, 7);
        c.setHighLightCaption(caption);
        snprintf(id, sizeof id, "close%i", i);
        c.setActionEventId(id);
        c.addActionListener(this);
        c.setFocusable(false);
        c.setFont(normal_font);
        c.setWidth(scaled(20));
        x += tabs[i].getWidth() + scaled(2);
        chat_container->add(&c, x, scaled(21));
        c.setVisible(false);
    }
    // Places the visible tabs under the entry field and replaces the rough positions given above.
    adjustSize();
}

// The top container may be gone already: each dying widget leaves the
// chat container by itself.
ChatInput::~ChatInput()
{
    gcn::removeTextListener(entry, this);
    delete[] tabs;
    delete[] close_buttons;
    delete entry;
    delete normal_font;
    delete alert_font;
    delete chat_container;
}

KVButton *ChatInput::getCloseButton(int i)
{
    return &close_buttons[i];
}

void ChatInput::open()
{
    if (visible)
        return;
    const int width = options[OPT_WIDTH].value, height = options[OPT_HEIGHT].value;
    // Worked out anew from the options, as the screen size may have changed since the last visit.
    // At 1280 by 720 and scale 1 the container is 1080 wide and sits at y = 720 - 56 - 26 = 638.
    chat_container->setDimension(gcn::Rectangle(0, 0, width - scaled(200), scaled(56)));
    entry->setVisible(true);
    // With a null font a guichan widget uses the global one, so the height is then measured from
    // that.
    entry->setFont(nullptr);
    entry->adjustHeight();
    adjustSize();
    attach(chat_container, scaled(5), height - chat_container->getHeight() - scaled(26));
    // guichan throws on requestFocus without a focus handler, which a widget has only while it is
    // part of the shown tree.
    if (entry->_getFocusHandler())
        entry->requestFocus();
    resize_chat();
}

void ChatInput::close()
{
    if (visible)
        detach(chat_container);
}

void ChatInput::focus()
{
    if (!visible)
        return;
    entry->setVisible(true);
    if (entry->_getFocusHandler())
        entry->requestFocus();
    // Positions count bytes, so the text's size puts the caret behind the last character.
    entry->setCaretPosition((unsigned)entry->getText().size());
}

// Hides the entry field alone; the tabs remain in view.
void ChatInput::unFocus()
{
    if (visible)
        entry->setVisible(false);
}

bool ChatInput::isModal()
{
    return entry->isFocused();
}

// Null counts as empty text. The field is shown and focused first, so a history line can appear
// even after commit has hidden it.
void ChatInput::setText(const char *text)
{
    entry->setVisible(true);
    if (entry->_getFocusHandler())
        entry->requestFocus();
    entry->setText(text ? text : "");
    entry->setCaretPosition((unsigned)entry->getText().size());
}

// ---- Tabs

void ChatInput::adjustSize()
{
    // Lays the visible tabs out from left to right; hidden slots take no room. It has to run after
    // each change of a caption or of visibility, because each x depends on the widths before it.
    const int y0 = entry->getY() + entry->getHeight();
    int x = 2;
    for (int i = 0; i < CHAT_INPUT_TABS; i++) {
        gcn::Button &t = tabs[i];
        if (!t.isVisible())
            continue;
        chat_container->remove(&t);
        chat_container->add(&t, x, y0);
        KVButton &c = close_buttons[i];
        // A fixed tab has its button's place to the right of it, a closable one over its end. With
        // x = 2, a tab 100 wide, a button 20 wide and scale 1, that is 104 against 82; the next
        // tab starts at 104 either way.
        if (fixed_tab(i)) {
            x += scaled(2) + t.getWidth();
            c.setPosition(x, y0 - scaled(5));
        } else {
            c.setPosition(x + t.getWidth() - c.getWidth(), y0 - scaled(5));
            x += scaled(2) + t.getWidth();
        }
    }
}

// Takes slot 0 if it is hidden, otherwise the lowest hidden slot, and returns its number, or -1
// when all are in use. Slot 0 gets no close button.
int ChatInput::addTab(const char *caption)
{
    int tab = -1;
    if (!tabs[0].isVisible()) {
        tab = 0;
    } else {
        for (int i = 1; i < CHAT_INPUT_TABS; i++)
            if (!tabs[i].isVisible()) {
                tab = i;
                break;
            }
        if (tab == -1)
            return -1;
        close_buttons[tab].setVisible(true);
    }
    tabs[tab].setVisible(true);
    setTabCaption(tab, caption);
    return tab;
}

void ChatInput::addMainTab(const char *caption)
{
    tabs[0].setVisible(true);
    tabs[0].setCaption(caption ? caption : "");
    adjustSize();
}

void ChatInput::setTabCaption(int tab, const char *caption)
{
    if (tab < 0 || tab >= CHAT_INPUT_TABS)
        return;
    const char *c = caption ? caption : "";
    char text[64];
    // Four blanks leave room for the close button over the caption's end;
    // the cut never splits a character.
    snprintf(text, sizeof text, "%.*s    ", (int)utf8_fit(c, 32), c);
    tabs[tab].setCaption(text);
    tabs[tab].adjustSize();
    adjustSize();
}

// The slot is hidden and the others keep their numbers, so the gap can be reused by the next
// addTab.
void ChatInput::closeTab(int tab)
{
    if (tab < 0 || tab >= CHAT_INPUT_TABS)
        return;
    tabs[tab].setVisible(false);
    close_buttons[tab].setVisible(false);
    adjustSize();
}

int ChatInput::getNumTabs()
{
    int n = 0;
    for (int i = 0; i < CHAT_INPUT_TABS; i++)
        if (tabs[i].isVisible())
            n++;
    return n;
}

// The alert font stays on until selected puts the normal one back.
void ChatInput::alertTab(int tab)
{
    if (tab >= 0 && tab < CHAT_INPUT_TABS)
        tabs[tab].setFont(alert_font);
}

// An invalid number still clears the highlight from all tabs, because the loop runs before the
// check.
void ChatInput::selected(int tab)
{
    for (int i = 0; i < CHAT_INPUT_TABS; i++)
        tabs[i].setBaseColor(gcn::Color(255, 255, 255, 50));
    if (tab < 0 || tab >= CHAT_INPUT_TABS)
        return;
    tabs[tab].setBaseColor(gcn::Color(150, 150, 150, 150));
    tabs[tab].setFont(normal_font);
}

void ChatInput::action(const gcn::ActionEvent &event)
{
    // Ids that match neither pattern, such as the entry field's own "chatinput", fall through the
    // loop without effect.
    const std::string &id = event.getId();
    char name[16];
    for (int i = 0; i < CHAT_INPUT_TABS; i++) {
        snprintf(name, sizeof name, "tab%i", i);
        if (id == name) {
            set_chat_tab(i);
            selected(i);
            return;
        }
        snprintf(name, sizeof name, "close%i", i);
        if (id == name) {
            // The main tab never closes, whatever type the store gives it.
            if (i != 0 && !fixed_tab(i))
                disp_close_tab(i);
            return;
        }
    }
}

// ---- Lines

void ChatInput::send(const char *line)
{
    // The tab is asked for at each line, so a command that switches tabs affects the lines sent
    // after it.
    handle_console_input(get_chat_tab(), line);
    push_history(line);
}

void ChatInput::commit()
{
    char text[256];
    const std::string &t = entry->getText();
    // 255 bytes and the end mark fill the buffer exactly; utf8_fit keeps the cut off the middle of
    // a character.
    snprintf(text, sizeof text, "%.*s", (int)utf8_fit(t.c_str(), 255), t.c_str());
    if (pasted_lines) {
        // A paste of several lines goes out only now, on Enter, in the
        // lines it breaks into; what does not fit is named, not lost
        // silently.
        char lines[4][CUT_STRING_ROW];
        // Four rows are asked for though three are sent: the fourth exists to tell whether
        // something was left over.
        const int n = cut_string(text, 64, lines, 4);
        for (int i = 0; i < n && i < 3; i++)
            if (lines[i][0])
                send(lines[i]);
        if (n > 3 && lines[3][0])
            push_chat_message("Only the first three lines of the paste were sent.", 4);
    } else {
        send(text);
    }
    pasted_lines = false;
    entry->setText("");
    entry->setVisible(false);
    // The next UP starts again from the beginning of the history.
    history_position = 0;
}

void ChatInput::paste(const char *text)
{
    if (!text)
        return;
    std::string line = entry->getText();
    unsigned p = entry->getCaretPosition();
    // insert throws on a position past the end, so the caret is brought back into the text first.
    if (p > line.size())
        p = (unsigned)line.size();
    line.insert(p, localizeRTL(text));
    char lines[3][CUT_STRING_ROW];
    const int n = cut_string(line.c_str(), 64, lines, 3);
    entry->setVisible(true);
    if (entry->_getFocusHandler())
        entry->requestFocus();
    // A result of one row goes into the field, with the caret after the pasted part: " all" pasted
    // at 5 behind "hello" puts it at 9.
    if (n < 2) {
        entry->setText(lines[0]);
        unsigned caret = p + (unsigned)strlen(text);
        entry->setCaretPosition(
            caret < entry->getText().size() ? caret : (unsigned)entry->getText().size());
        return;
    }
    // Several lines wait in the field for Enter: a paste never sends by
    // itself.
    entry->setText(line.substr(0, utf8_fit(line.c_str(), 255)));
    entry->setCaretPosition((unsigned)entry->getText().size());
    pasted_lines = true;
}

void ChatInput::showHistoryLine()
{
    char line[256];
    // Starts empty, so the field is cleared if the history writes nothing for this position.
    line[0] = 0;
    peek_history_fifo(line, sizeof line, history_position);
    setText(line);
}

void ChatInput::keyPressed(gcn::KeyEvent &event)
{
    const int height = options[OPT_HEIGHT].value;
    texteditevent_t *state = texteditevent_get();
    // Text is still being composed by an input method. The keys belong to it, so the place of the
    // field is passed on for its candidate window and nothing else is handled.
    if (state->text[0]) {
        SDL_Rect r;
        r.x = entry->getX() + 10;
        r.y = height - chat_container->getHeight() - entry->getHeight() - 6;
        r.w = entry->getWidth();
        r.h = entry->getHeight();
        SDL_SetTextInputRect(&r);
        return;
    }
    const int key = event.getKey().getValue();
    bool handled = true;
    if (SDL_HasClipboardText() &&
        (((key == 'v' || key == 'V') && (event.isControlPressed() || event.isMetaPressed())) ||
         key == 22)) {
        // SDL hands over a buffer that must be released with SDL_free, so the text is copied
        // first. A null result is pasted as empty text.
        char *clip = SDL_GetClipboardText();
        char text[256];
        snprintf(text, sizeof text, "%.*s", (int)utf8_fit(clip ? clip : "", 255), clip ? clip : "");
        SDL_free(clip);
        paste(text);
    } else if (key == gcn::Key::TAB) {
        autoComplete();
    } else if (key == gcn::Key::UP) {
        // Shows the line first and steps afterwards, so the first press after a commit shows
        // position 0. DOWN steps first; the position stays within 0 and 1023.
        showHistoryLine();
        history_position = history_position + 1 < 1023 ? history_position + 1 : 1023;
    } else if (key == gcn::Key::DOWN) {
        history_position = history_position > 0 ? history_position - 1 : 0;
        showHistoryLine();
    } else {
        handled = false;
    }
    if (handled)
        state->inserted = (int)entry->getCaretPosition();
}

void ChatInput::keyReleased(gcn::KeyEvent &event)
{
    (void)event;
    const std::string &t = entry->getText();
    // The length is enforced on release, when the key's character is already in the field; one cut
    // serves typed and held keys alike.
    if (t.size() >= 256)
        setText(t.substr(0, utf8_fit(t.c_str(), 255)).c_str());
}

// ---- Tab completion

void ChatInput::findAndStore(char *prefix, const char *candidate, int prefix_length, char *slot,
                             int &count, int slot_size)
{
    // count rises only when a candidate is accepted, so a rejected one leaves the slot for the
    // next. The caller must check that a slot is free. Case is ignored, an empty prefix accepts
    // all, and the hidden words are compared whole, so a longer name beginning with "chat" still
    // passes.
    if (!candidate)
        return;
    if (prefix_length > 0 && strncasecmp(candidate, prefix, prefix_length) != 0)
        return;
    for (const char *hidden : {"invokecrash", "chat", "GET", "POST"})
        if (!strcasecmp(candidate, hidden))
            return;
    memset(slot, 0, slot_size);
    snprintf(slot, slot_size, "%s", candidate);
    count++;
}

namespace
{
// Where the completion's candidates come from.
enum completion_list_t { LIST_NONE, LIST_COMMANDS, LIST_RULES, LIST_OPTIONS, LIST_WORLDS };

// Either layout fills store exactly: 32 * 256 and 256 * 32 are both 8192. Raising one of these
// numbers means enlarging store.
const int SHORT_SLOT = 32, SHORT_SLOTS = 256, NAME_SLOT = 256, NAME_SLOTS = 32;
const int MAX_WORLDS = 200;
} // namespace

// Completes the word before the caret in three stages: find the word, collect candidates for it,
// then rewrite the line. A line starting with a slash draws on commands, rules, options or worlds,
// depending on which word the caret is in, and falls back to player names if nothing matches;
// other lines go straight to the names.
void ChatInput::autoComplete()
{
    const std::string L = entry->getText();
    if (L.empty() || L.size() > 250)
        return;
    int p = (int)entry->getCaretPosition();
    if (p > (int)L.size())
        p = (int)L.size();
    const std::string tail = L.substr(p, 255);

    // The word runs back to the nearest blank. In "/set mod fo" with the caret at 11, start is 9
    // and w is 2.
    int start = p;
    while (start > 0 && L[start - 1] != ' ')
        start--;
    const int w = p - start;
    const bool after_blank = w > 0 && start > 0;

    // Holds short or long slots depending on the list. It is static, so each path clears it before
    // storing, or matches of an earlier call would remain.
    static char store[8192];
    int count = 0;
    char prefix[256];
    int prefix_len = 0;
    int replace_at = start;
    completion_list_t list = LIST_NONE;
    bool keep_tail = true;

    auto set_prefix = [&](int from, int len) {
        snprintf(prefix, sizeof prefix, "%.*s", len, L.c_str() + from);
        prefix_len = (int)strlen(prefix);
    };
    // Reads count by reference, so each call gives the first free slot.
    auto slot = [&](int size) { return store + count * size; };

    if (L[0] == '/') {
        // The number of blanks before the word tells its place: 0 is the command itself, 1 its
        // first argument. "/set mod fo" gives 2 and so leads to the worlds.
        int k = 0;
        for (int i = 1; i <= start && i < (int)L.size(); i++)
            if (L[i] == ' ')
                k++;
        const char *cmd = L.c_str() + 1;
        // Here w includes the slash, so at least one letter is needed. The prefix starts behind
        // the slash, and replace_at = 1 keeps the slash in the line.
        if (k == 0 && w >= 2) {
            list = LIST_COMMANDS;
            set_prefix(1, w - 1);
            replace_at = 1;
            memset(store, 0, sizeof store);
            for (const api_cmd_t *r = apis; r->name && count < SHORT_SLOTS; r++)
                findAndStore(prefix, r->name, prefix_len, slot(SHORT_SLOT), count, SHORT_SLOT);
            for (const scmd_t *r = scmd; r->name && count < SHORT_SLOTS; r++)
                findAndStore(prefix, r->name, prefix_len, slot(SHORT_SLOT), count, SHORT_SLOT);
        } else if ((k == 1 && start >= 4) ||
                   (k == 2 && start >= 5 && !strncmp(cmd, "set mod", 7))) {
            set_prefix(start, w);
            if (k == 2)
                list = LIST_WORLDS;
            else if (!strncmp(cmd, "set", 3))
                list = LIST_RULES;
            else if (!strncmp(cmd, "opt", 3))
                list = LIST_OPTIONS;
            else if (!strncmp(cmd, "lm", 2) || !strncmp(cmd, "loadmod", 7)) {
                list = LIST_WORLDS;
                // What stands behind the caret is dropped when the world's name is filled in.
                keep_tail = false;
            }
            memset(store, 0, sizeof store);
            if (list == LIST_RULES) {
                for (const setup_t *r = gamerules; r->key && count < SHORT_SLOTS; r++)
                    findAndStore(prefix, r->key, prefix_len, slot(SHORT_SLOT), count, SHORT_SLOT);
            } else if (list == LIST_OPTIONS) {
                for (const option_t *r = options; r->name && count < SHORT_SLOTS; r++)
                    findAndStore(prefix, r->name, prefix_len, slot(SHORT_SLOT), count, SHORT_SLOT);
            } else if (list == LIST_WORLDS) {
                KVDIR *dir = kvdata_opendir("data/mod");
                while (struct dirent *e = kvdata_readdir(dir)) {
                    // 200 slots of 32 bytes take 6400, which keeps the directory scan inside
                    // store.
                    if (count >= MAX_WORLDS)
                        break;
                    // Drops the entries "." and ".." along with other names of one or two
                    // characters.
                    if (strlen(e->d_name) > 2)
                        findAndStore(prefix, e->d_name, prefix_len, slot(SHORT_SLOT), count,
                                     SHORT_SLOT);
                }
                kvdata_closedir(dir);
            }
        }
        if (count == 0) {
            // Nothing for the command: try the word as a player's name.
            if (list == LIST_COMMANDS) {
                // The slash is no part of a player's name, so it is left out of the prefix again.
                set_prefix(1, w - 1);
                replace_at = 1;
            } else {
                set_prefix(start, w);
                replace_at = start;
            }
            list = LIST_NONE;
            keep_tail = true;
        }
    } else {
        set_prefix(start, w);
    }

    if (list == LIST_NONE) {
        const gamestate_t *gs = get_gamestate();
        if (gs->num_bouts + gs->num_specs == 0)
            return;
        memset(store, 0, sizeof store);
        for (int i = 0; i < gs->num_bouts && count < NAME_SLOTS; i++) {
            const bout_t *b = get_bout(i);
            if (!b)
                break;
            char name[256];
            snprintf(name, sizeof name, "%.*s", (int)utf8_fit(b->name, 255), b->name);
            // A clan tag in front is skipped.
            const char *n = name;
            // "[abc]Bob" is offered as "Bob". Without a closing bracket cut lands on the end mark
            // and the whole name is used.
            const size_t cut = strcspn(name, "})]");
            if (name[cut])
                n = name + cut + 1;
            findAndStore(prefix, n, prefix_len, slot(NAME_SLOT), count, NAME_SLOT);
        }
    }

    const bool commands = list != LIST_NONE;
    // The step must equal the slot size used when storing, or the loop below would read from the
    // middle of names.
    const int size = commands ? SHORT_SLOT : NAME_SLOT;
    if (count == 0)
        return;

    std::string head = L.substr(0, replace_at);
    std::string line;
    int caret;
    if (count == 1) {
        const char *c = store;
        const int clen = (int)strlen(c);
        if (commands) {
            // "/hotse", if "hotseat" is its sole match, becomes "/hotseat " with the caret at 6 +
            // 7 - 5 + 1 = 9, behind the blank.
            line = head + c + " ";
            if (!tail.empty() && keep_tail)
                line += " " + tail;
            caret = p + clen - prefix_len + 1;
        } else if (after_blank) {
            line = head + c + tail;
            caret = p + clen - prefix_len;
        } else {
            // A name that opens the line addresses that player: "bo" becomes "Bob: " with the
            // caret at 2 + 3 - 2 + 2 = 5.
            line = head + c + ": ";
            caret = p + clen - prefix_len + 2;
        }
    } else {
        char *msg = candidate_message;
        memset(candidate_message, 0, sizeof candidate_message);
        if (commands)
            snprintf(msg, sizeof candidate_message, "%i ", count);
        size_t used = strlen(msg);
        std::string common = store;
        for (int i = 0; i < count; i++) {
            const char *c = store + i * size;
            if (i > 0 && used > 200)
                break;
            snprintf(msg + used, sizeof candidate_message - used, "%s ", c);
            // Measured again instead of adding snprintf's result, which on a cut would count bytes
            // that were not written.
            used = strlen(msg);
            // common shrinks to what it shares with each candidate in turn: "muteall" and "mute"
            // leave "mute", so "/mut" can grow to "/mute".
            size_t n = 0;
            while (n < common.size() && c[n] == common[n])
                n++;
            common.resize(n);
        }
        size_t shared = 0;
        while (shared < (size_t)prefix_len && shared < common.size() &&
               prefix[shared] == common[shared])
            shared++;
        // The line changes only if common goes beyond what was typed. Case matters here, unlike in
        // the search, so a differing capital is taken over from the candidates. Otherwise the -1
        // below means that the candidates are listed and the field stays as it is.
        if (shared < common.size()) {
            line = head + common;
            if (!tail.empty() && keep_tail)
                line += " " + tail;
            caret = p + (int)common.size() - prefix_len + 1;
        } else {
            caret = -1;
        }
        push_chat_message(candidate_message, 4);
        if (caret < 0)
            return;
    }
    snprintf(completion_line, sizeof completion_line, "%.*s", (int)utf8_fit(line.c_str(), 255),
             line.c_str());
    entry->setText(completion_line);
    const int len = (int)entry->getText().size();
    // The sums above may point past the end: "/mut" grown to "/mute" gives 4 + 4 - 3 + 1 = 6,
    // which is brought back to 5.
    entry->setCaretPosition((unsigned)(caret < len ? caret : len));
}
