/*
 * Shows the in-game overlay: scores, names, belts, hints, the player list, the credit bar and the
 * panel after a game. The constructor builds the widgets once; open places them in the top
 * container and close takes them out without deleting them. While the overlay is open, update
 * rewrites captions and colours from the game state, with the options deciding what stays blank.
 * Mouse events on the player list and the top container are passed to the pop-up menu, and a held
 * left Control key makes another button count as the right one.
 */
#include "gui/hud.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <guichan/key.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/textbox.hpp>

#include "beatdown.h"
#include "downloader.h"
#include "figure.h"
#include "font.h"
#include "gui/boutclicklistbox.h"
#include "gui/boutlistmodel.h"
#include "gui/coregui.h"
#include "gui/guicolor.h"
#include "gui/kvbuttonimage.h"
#include "gui/kvlabel.h"
#include "gui/kvpoplistbox.h"
#include "gui/kvscrollarea.h"
#include "gui/popupmenumodel.h"
#include "gui/postgame.h"
#include "gui/truetypefont.h"
#include "kv_bout.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_localize.h"
#include "kv_money.h"
#include "options.h"
#include "palette.h"
#include "network.h"
#include "replay_play.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// Localised hint texts.
enum {
    TEXT_SPECTATOR = 116,
    TEXT_WAITING_FOR_OTHER = 117,
    TEXT_NEWGAME_SAVE_REPLAY = 118,
    TEXT_SPACE_TO_PLAY = 119,
    TEXT_SPACE_FOR_REPLAY = 120,
    TEXT_WAITING_FOR_TURN = 121,
    TEXT_IN_QUEUE = 122,
    TEXT_WAITING_FOR_OPPONENT = 123,
    TEXT_CLICK_TO_SELECT = 124,
    TEXT_HIT_SPACE = 125,
};

static int screen_w()
{
    return options[OPT_WIDTH].value;
}

static int screen_h()
{
    return options[OPT_HEIGHT].value;
}

// A length of n GUI-scaled pixels, truncated.
static int S(float n)
{
    // At a dpiScale of 1.5, S(5) is 7, cut from 7.5.
    return (int)(n * dpiScale);
}

// Without KV_FONTS the slot number itself serves as the font id. The caller owns the new font; the
// Hud deletes its fonts in its destructor.
static TrueTypeFont *font_in(int slot)
{
    return new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[slot] : slot);
}

static KVLabel *label_in(const char *caption, TrueTypeFont *font)
{
    KVLabel *l = new KVLabel(caption);
    l->setFont(font);
    return l;
}

// The parent test keeps a widget from being listed twice in the container when it is placed again.
static void add_to(gcn::Container *c, gcn::Widget *w)
{
    if (w->getParent() != c)
        c->add(w);
}

// The library throws when asked to remove a widget the container does not hold, so a label that
// was not added is passed over.
static void remove_from(gcn::Container *c, gcn::Widget *w)
{
    if (w->getParent() == c)
        c->remove(w);
}

Hud::Hud(gcn::Container *top_container)
    : KVWindow(top_container), main(nullptr), control_held(false), dragged(false),
      kc_bar_shown(false)
{
    const int W = screen_w();
    const int H = screen_h();

    playerlist_model = new BoutListModel();
    popup_model = new PopUpMenuModel();

    list_font = font_in(SMALL);
    list_font->setColor(gcn::Color(255, 0, 0, 255));
    info_font = font_in(SMALL);
    speed_font = font_in(MEDIUM);
    // f refers to the array element itself, so the assignment fills the member array.
    for (TrueTypeFont *&f : score_font)
        f = font_in(BIG);
    for (TrueTypeFont *&f : name_font)
        f = font_in(MEDIUM);
    for (TrueTypeFont *&f : rank_font)
        f = font_in(SMALL);
    info_font->setColorgi(cur_color_text, 1.0f);

    poplist = new KVPopListBox();
    poplist->setActionEventId("popup");
    poplist->addActionListener(this);
    poplist->addMouseListener(this);
    poplist->addKeyListener(this);
    poplist->setFocusable(true);

    poparea = new KVScrollArea(poplist);
    poparea->setHorizontalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    poparea->setVerticalScrollPolicy(gcn::ScrollArea::SHOW_NEVER);
    poparea->setFrameSize(1);
    poparea->setForegroundColor(gcn::Color(255, 255, 255, 191));
    poparea->setBackgroundColor(gcn::Color(255, 255, 255, 0));
    poparea->setBaseColor(gcn::Color(255, 100, 100, 191));
    poparea->setOpaque(false);

    playerlist = new BoutClickListBox();
    playerlist->setListModel(playerlist_model);
    playerlist->setFont(list_font);
    playerlist->setWidth(S(250));
    playerlist->setHeight(S(600));
    playerlist->setSelectionColor(gcn::Color(255, 100, 0, 20));
    playerlist->setActionEventId("playerlist");
    playerlist->addActionListener(this);
    playerlist->addKeyListener(this);
    playerlist->addMouseListener(this);
    playerlist->setFocusable(true);

    playerlist_area = new KVScrollArea(playerlist);
    playerlist_area->setWidth(S(250));
    // At a height of 1080 and a scale of 1 the area is 840 high; placed at y 144 below, it ends at
    // 984.
    playerlist_area->setHeight(H - S(240));
    playerlist_area->useListLook();

    replayspeed = label_in("", speed_font);
    // hint, feedback and clanwar share this font, so the colour set in updateHints applies to the
    // three of them.
    line_font = font_in(MEDIUM);
    hint = label_in("Hint", line_font);
    feedback = label_in("Feedback", line_font);
    clanwar = label_in("Clan war", line_font);
    static const char *const score_captions[4] = {"KavoScore", "UkeScore", "p3Score", "p4Score"};
    static const char *const name_captions[4] = {"Kavo", "Uke", "", ""};
    for (int i = 0; i < 4; i++) {
        score[i] = label_in(score_captions[i], score_font[i]);
        score[i]->adjustSize();
    }
    for (int i = 0; i < 4; i++) {
        name[i] = label_in(name_captions[i], name_font[i]);
        name[i]->adjustSize();
    }
    // A player's belt and streak share one rank font, so updateColors recolours both with one
    // call.
    belt[0] = label_in("Kavo Belt", rank_font[0]);
    belt[1] = label_in("Uke Belt", rank_font[1]);
    streak[0] = label_in("Kavo Streak", rank_font[0]);
    streak[1] = label_in("Uke Streak", rank_font[1]);
    for (int i = 0; i < 2; i++) {
        belt[i]->adjustSize();
        streak[i]->adjustSize();
    }

    // Allocated as an array, so the destructor needs delete[]. setInfoLabel fills one box per
    // player, up to four.
    info_boxes = new gcn::TextBox[4];
    for (int i = 0; i < 4; i++) {
        gcn::TextBox &b = info_boxes[i];
        b.setEnabled(false);
        b.setBackgroundColor(gcn::Color(255, 255, 255, 0));
        b.setId("Opener");
        b.addMouseListener(this);
        b.setFont(info_font);
    }
    // Zeroed so that the lines are valid empty strings before setInfoLabel first writes them.
    memset(bet_line, 0, sizeof bet_line);
    memset(opener_line, 0, sizeof opener_line);

    main = new gcn::Container();
    main->setDimension(gcn::Rectangle(0, 0, W, H));
    main->setBaseColor(gcn::Color(255, 255, 255, 0));
    // Its base colour is fully transparent: filling the whole screen with it
    // every frame would cost time and show nothing.
    main->setOpaque(false);
    main->add(playerlist_area, W - playerlist_area->getWidth() - S(4), S(144));
    main->add(&info_boxes[0], W / 2, S(10));
    main->add(&info_boxes[1], W / 2, S(10));
    main->add(replayspeed, W - S(40), H - S(50));

    // Listening on the top container brings in presses and releases outside the player list as
    // well. Without a top container open does nothing.
    if (top)
        top->addMouseListener(this);

    // Needs the x position that main->add gave the area above, so it cannot move before that call.
    poplist->setboxresolution(playerlist_area->getX(), S(144), H - S(240), 1.0f, 1.0f, 250.0f);
    poplist->setWidth(poplist->getWidth() + S(10));

    buy_button = new KVButtonImage("data/textures/kc_icon.tga");
    buy_button->setAlignment(gcn::Graphics::LEFT);
    buy_button->setActionEventId("buycredit");
    buy_button->addActionListener(this);
    buy_button->setFont(list_font);
    buy_button->setSize(S(20), S(20));
    buy_button->setFocusable(false);

    kc_font = font_in(SMALL);
    kc_label = label_in("KC 0", kc_font);

    kc_bar = new gcn::Container();
    kc_bar->setBaseColor(gcn::Color(255, 255, 0, 0));
    kc_bar->setOpaque(true);
    kc_bar->add(buy_button, S(5), S(5));
    // The label starts where the button ends: at a scale of 1, x is 5 + 20 = 25.
    kc_bar->add(kc_label, buy_button->getX() + buy_button->getWidth(), S(7));
    kc_bar->setDimension(gcn::Rectangle(0, 0, W, S(32)));

    postgame = new PostGame(top);
}

// The GUI root deletes its top container first, so nothing here touches it.
Hud::~Hud()
{
    // A container does not own its children, which is why they are deleted one by one. Each
    // container goes before the widgets inside it, and the fonts go last because the labels and
    // boxes point to them.
    delete postgame;
    delete kc_bar;
    delete buy_button;
    delete kc_label;
    delete main;
    delete[] info_boxes;
    delete replayspeed;
    delete hint;
    delete feedback;
    delete clanwar;
    for (int i = 0; i < 4; i++) {
        delete score[i];
        delete name[i];
    }
    for (int i = 0; i < 2; i++) {
        delete belt[i];
        delete streak[i];
    }
    delete playerlist_area;
    delete playerlist;
    delete poparea;
    delete poplist;
    delete playerlist_model;
    delete popup_model;
    delete list_font;
    delete info_font;
    delete speed_font;
    for (int i = 0; i < 4; i++) {
        delete score_font[i];
        delete name_font[i];
    }
    delete rank_font[0];
    delete rank_font[1];
    delete kc_font;
    delete line_font;
}

// Null for an index outside 0 to 3.
gcn::TextBox *Hud::getInfoBox(int i)
{
    return i >= 0 && i < 4 ? &info_boxes[i] : nullptr;
}

// One label of the open HUD's table: position, optional width, alignment.
static void place(gcn::Container *top, KVLabel *l, int x, int y, int width,
                  gcn::Graphics::Alignment align)
{
    l->setPosition(x, y);
    if (width > 0)
        l->setWidth(width);
    l->setAlignment(align);
    add_to(top, l);
}

void Hud::open()
{
    // A second call while open would add main and kc_bar to the top container again.
    if (visible || !top)
        return;
    const int W = screen_w();
    const int H = screen_h();

    // The font id is looked up again at each opening, so a font table that was null or different
    // at construction is picked up.
    if (KV_FONTS)
        kc_font->setFontId(KV_FONTS->slot[SMALL]);
    buy_button->setPosition(S(5), S(5));
    kc_label->setPosition(buy_button->getX() + buy_button->getWidth(), S(7));
    buy_button->setSize(S(20), S(20));
    kc_bar->setDimension(gcn::Rectangle(0, 0, W, S(32)));

    // Sizes are settled first because the positions below are stacked from the label heights.
    for (KVLabel *l : {replayspeed, kc_label, hint, feedback, clanwar, score[0], score[1], name[0],
                       name[1], belt[0], belt[1], streak[0], streak[1]})
        l->adjustSize();

    const gcn::Graphics::Alignment R = gcn::Graphics::RIGHT, L = gcn::Graphics::LEFT;
    // The labels are as wide as the screen and shifted: right-aligned from -S(10), player 0's
    // score ends S(10) short of the right edge, and player 1's starts S(10) from the left edge.
    place(top, score[0], -S(10), 0, W, R);
    place(top, score[1], S(10), 0, W, L);
    // With a score 40 high and a scale of 1 the name starts at 40 - 14 = 26; a name 20 high then
    // puts the belt at 26 + 20 + 4 = 50.
    place(top, name[0], -S(8), score[0]->getY() + score[0]->getHeight() - S(14), W, R);
    place(top, name[1], S(9), score[1]->getY() + score[1]->getHeight() - S(14), W, L);
    place(top, belt[0], -S(8), name[0]->getY() + name[0]->getHeight() + S(4), W, R);
    place(top, belt[1], S(11), name[1]->getY() + name[1]->getHeight() + S(4), W, L);
    place(top, streak[0], -S(8), belt[0]->getY() + belt[0]->getHeight() + S(2), W, R);
    place(top, streak[1], S(11), belt[1]->getY() + belt[1]->getHeight() + S(2), W, L);
    // The third and fourth scores start on the belts' row, below the first two names.
    place(top, score[2], -S(10), belt[0]->getY(), W, R);
    place(top, score[3], S(10), score[2]->getY(), W, L);
    place(top, name[2], -S(8), score[2]->getY() + score[2]->getHeight() - S(14), W, R);
    place(top, name[3], S(9), name[2]->getY(), W, L);
    hint->setPosition(0, H - S(36));
    add_to(top, hint);
    // The bottom lines are stacked upwards: feedback above the hint, the clan war line above the
    // feedback.
    feedback->setPosition(0, hint->getY() - hint->getHeight());
    add_to(top, feedback);
    clanwar->setPosition(0, feedback->getY() - feedback->getHeight());
    clanwar->setWidth(W);
    add_to(top, clanwar);

    playerlist->setSelected(0);
    visible = true;

    // The menu needs its model, the player list, the container it appears in and its scroll area
    // before it can be opened; the area then takes the list's size.
    poplist->setListModel(popup_model);
    playerlist->setListModel(playerlist_model);
    poplist->setPlayerList(playerlist);
    poplist->setContainer(main);
    poplist->setScrollArea(poparea);
    poparea->setSize(poplist->getWidth(), poplist->getHeight());

    // main keeps the width it got at construction, so the centring gives x 0 as long as the screen
    // width has not changed.
    top->add(main, (int)(W * 0.5 - main->getWidth() * 0.5), 0);

    // A menu left open when the HUD closed does not come back.
    if (poplist->isOpen()) {
        remove_from(main, poparea);
        poplist->setOpen(false);
    }

    updateHints();

    kc_font->setColorgi(cur_color_text, 0.6f);
    info_font->setColorgi(cur_color_text, 1.0f);

    // At a height of 1080 and a scale of 1 the bar sits at 1080 - 32 + 3 = 1051, so its last three
    // pixels fall below the screen's edge.
    top->add(kc_bar, 0, H - kc_bar->getHeight() + S(3));
    kc_bar_shown = true;

    playerlist_area->setY(S(144));
}

void Hud::close()
{
    if (!visible)
        return;
    // replayspeed and kc_label are missing here because they sit inside main and kc_bar, which are
    // removed below.
    for (KVLabel *l : {hint, feedback, clanwar, score[0], score[1], score[2], score[3], name[0],
                       name[1], name[2], name[3], belt[0], belt[1], streak[0], streak[1]})
        remove_from(top, l);
    // Undoes what showPostGame may have left behind, so the next opening starts with the button
    // enabled, the panel closed and the hint and clan war lines visible.
    buy_button->setEnabled(true);
    postgame->close();
    postgame->setMessage(" ");
    hint->setVisible(true);
    clanwar->setVisible(true);
    if (kc_bar_shown)
        remove_from(top, kc_bar);
    kc_bar_shown = false;
    remove_from(top, main);
    visible = false;
}

void Hud::localizeText()
{
    postgame->localizeText();
}

// text is used when showing; hiding replaces it with a single space. The buy button is disabled
// while the panel is up.
void Hud::showPostGame(bool show, const char *text)
{
    buy_button->setEnabled(!show);
    if (show) {
        postgame->open();
    } else {
        postgame->close();
        text = " ";
    }
    postgame->setMessage(text);
    // updateHints returns early while the hint is hidden, so its caption stands still until the
    // panel closes.
    hint->setVisible(!show);
    clanwar->setVisible(!show);
}

bool Hud::isPostGameVisible()
{
    return postgame->isVisible();
}

// Acts just for show in the new menus; a call with false changes nothing.
void Hud::showMatchmaker(bool show)
{
    if (options[OPT_NEWMENU].value && show)
        open_menu_arg("matchmake");
}

void Hud::action(const gcn::ActionEvent &event)
{
    // The pop-up list and the player list report their actions here too, and those are ignored.
    if (event.getId() != "buycredit")
        return;
    if (options[OPT_NEWMENU].value)
        open_menu_arg("15");
    else
        open_display(39);
}

// Remembers the key between events: mousePressed reads the flag, and mouseReleased passes it on to
// the menu.
void Hud::keyPressed(gcn::KeyEvent &event)
{
    if (event.getKey().getValue() == gcn::Key::LEFT_CONTROL)
        control_held = true;
}

void Hud::keyReleased(gcn::KeyEvent &event)
{
    if (event.getKey().getValue() == gcn::Key::LEFT_CONTROL)
        control_held = false;
}

// The pop-up menu hears the mouse only in the old menus, while the HUD
// shows; the new menus hand the player list to the scripts.
static bool popup_routed(bool visible)
{
    return visible && !options[OPT_NEWMENU].value;
}

void Hud::mousePressed(gcn::MouseEvent &event)
{
    if (!popup_routed(visible))
        return;
    if (event.getButton() == gcn::MouseEvent::RIGHT || control_held) {
        // Cleared at each press that reaches the menu and set by mouseDragged, so at the release
        // the flag tells a drag from a click.
        dragged = false;
        poplist->checkmousePressed(event);
    }
}

void Hud::mouseMoved(gcn::MouseEvent &event)
{
    if (popup_routed(visible))
        poplist->checkmouseMoved(event);
}

void Hud::mouseDragged(gcn::MouseEvent &event)
{
    dragged = true;
    if (popup_routed(visible))
        poplist->checkmouseDragged(event);
}

void Hud::mouseReleased(gcn::MouseEvent &event)
{
    if (popup_routed(visible))
        poplist->checkmouseReleased(event, control_held, dragged);
}

// ---- Content, once per frame

void hud_format_kc(int balance, char *out, int size)
{
    char digits[32];
    snprintf(digits, sizeof digits, "%i", balance);
    // The sign is not a digit: "-1,234", never "-,123".
    const int start = digits[0] == '-' ? 1 : 0;
    const int len = (int)strlen(digits);
    char grouped[48];
    int o = 0;
    // A comma goes before a digit when the digits left, itself included, are a multiple of three.
    // In "-1234" the length is 5, so at i = 2 three are left and the result is "-1,234". In "-123"
    // three are left at i = 1, but that is the start, so no comma follows the sign.
    for (int i = 0; i < len; i++) {
        if (i > start && (len - i) % 3 == 0)
            grouped[o++] = ',';
        grouped[o++] = digits[i];
    }
    grouped[o] = '\0';
    snprintf(out, size, "KC %s", grouped);
}

void Hud::update()
{
    if (!visible)
        return;
    hint->setAlignment(gcn::Graphics::CENTER);
    feedback->setAlignment(gcn::Graphics::CENTER);
    clanwar->setAlignment(gcn::Graphics::CENTER);

    if (options[OPT_MONEY].value) {
        const money_t *m = get_moneys();
        // The label stays hidden until the balance is valid, so no stale or zero amount is shown
        // meanwhile.
        kc_label->setVisible(m->valid != 0);
        if (m->valid) {
            char text[64];
            hud_format_kc(m->value1, text, sizeof text);
            kc_label->setCaption(text);
            kc_label->adjustSize();
        }
    } else {
        kc_label->setVisible(false);
    }

    // Done outside the OPT_TEXT branch because the scores, which have an option of their own, use
    // these fonts too.
    updateColors();

    if (!options[OPT_TEXT].value) {
        for (KVLabel *l :
             {hint, feedback, clanwar, name[0], name[1], belt[0], belt[1], streak[0], streak[1]})
            l->setCaption("");
    } else {
        updateHints();
        updateFeedback();
        updateBouts();
        const clan_war_t *ours = get_clan_war(0), *theirs = get_clan_war(1);
        if (ours->active == 1) {
            char text[128];
            // Entry 1 stands on the left and entry 0 on the right, the same sides as the two
            // players' labels. Names are cut to 15 bytes so that both values fit in the buffer.
            snprintf(text, sizeof text, "%.15s %i vs %i %.15s", theirs->name, theirs->value,
                     ours->value, ours->name);
            clanwar->setCaption(text);
        } else {
            clanwar->setCaption("");
        }
    }

    updateScore();
    setInfoLabel();
}

// False for a missing player, so the result of get_player can be passed in unchecked.
static bool committed(const player_t *p)
{
    return p && p->ready == 1;
}

void Hud::updateHints()
{
    if (!hint->isVisible())
        return;
    if (!options[OPT_HINT].value) {
        hint->setCaption("");
        return;
    }
    hint->setWidth(screen_w());
    hint->setX(0);
    line_font->setColor(get_gamecolor(cur_color_text));

    const gamestate_t *gs = get_gamestate();
    worldstate_t *w = get_worldstate();
    const bool connected = multi_game_is_on() != 0;
    const player_t *own = get_player(gs->own_player);
    std::string caption;
    // The first matching case wins, so the order matters: replay, finished game of type 0, running
    // game, offline, not in the queue, fighter, waiting in the queue. If none matches, the caption
    // stays empty.
    if (gs->replay_mode != 0) {
        if (!connected)
            caption =
                getString(gs->replay_mode == 2 ? TEXT_SPACE_TO_PLAY : TEXT_NEWGAME_SAVE_REPLAY);
        else if (!is_bout_fighter())
            caption = getString(TEXT_SPECTATOR);
        else if (!get_net_gameinfo()->ready && !committed(own))
            caption = getString(TEXT_NEWGAME_SAVE_REPLAY);
        else
            caption = getString(TEXT_WAITING_FOR_OTHER);
    } else if (w->game_over && gs->game_type == 0) {
        caption = getString(TEXT_SPACE_FOR_REPLAY);
    } else if (!w->game_paused && w->ghost_mode == 0) {
        // While the game runs and no ghost is shown there is nothing to prompt for.
        caption = "";
    } else if (!connected) {
        caption =
            getString(get_player(gs->selected_player) ? TEXT_HIT_SPACE : TEXT_CLICK_TO_SELECT);
    } else if (gs->in_queue == 0) {
        caption = getString(TEXT_SPECTATOR);
    } else if (is_bout_fighter()) {
        // A fighter sees a text while the opponent is missing or after committing the move; while
        // the own move is still open the line is blank.
        if (!have_opponent())
            caption = getString(TEXT_WAITING_FOR_OPPONENT);
        else if (committed(own))
            caption = getString(TEXT_WAITING_FOR_OTHER);
        else
            caption = "";
    } else if (get_bout_queue_number() > 0) {
        char text[256];
        // The format puts no space between the first text and the number, but one after the
        // number.
        snprintf(text, sizeof text, "%s%d %s", getText(TEXT_WAITING_FOR_TURN),
                 get_bout_queue_number(), getText(TEXT_IN_QUEUE));
        caption = text;
    }
    hint->setCaption(caption);
}

void Hud::updateFeedback()
{
    if (!feedback->isVisible())
        return;
    const gamestate_t *gs = get_gamestate();
    const worldstate_t *w = get_worldstate();
    const player_t *own = get_player(gs->own_player);
    bool empty = !options[OPT_FEEDBACK].value;
    // In game type 1 the line is blank without an opponent or an own player, once the own move is
    // committed, and after the game.
    if (gs->game_type == 1 && (!have_opponent() || !own || committed(own) || w->game_over))
        empty = true;
    if (gs->selected_joint < 0 || gs->selected_player == -1 || gs->replay_mode != 0)
        empty = true;
    if (!w->game_paused && w->ghost_mode == 0)
        empty = true;
    // The selected player is checked before get_motor_state is asked about one of its joints.
    if (empty || !get_player(gs->selected_player)) {
        feedback->setCaption("");
        return;
    }
    char text[512];
    snprintf(text, sizeof text, "%s %s",
             get_state_screen_name(get_motor_state(gs->selected_player, gs->selected_joint),
                                   gs->selected_joint),
             get_joint_screen_name(gs->selected_joint));
    feedback->setCaption(text);
    feedback->setWidth(screen_w());
    feedback->setX(0);
}

// "<belt> Belt", with the title and, from title level 61, the rank.
static std::string belt_line(const player_t *p, const bout_t *b)
{
    // get_rank_color fills rgba as a side result; just the returned name is used here.
    float rgba[4] = {0, 0, 0, 1};
    const char *belt_name = get_rank_color(b->rank.qi, rgba);
    // A player's own belt name replaces the standard one from the qi that get_belt_level(3)
    // returns.
    if (p->custom.belt_name[0] && b->rank.qi >= get_belt_level(3))
        belt_name = p->custom.belt_name;
    // ranking chooses the form and rank is the number printed: a ranking of 61 with rank 5 ends in
    // "Rank 5", while a ranking of 60 stops after the title.
    char text[512];
    if (!b->rank.title[0])
        snprintf(text, sizeof text, "%s Belt", belt_name);
    else if (b->rank.ranking < 61)
        snprintf(text, sizeof text, "%s Belt, %s", belt_name, b->rank.title);
    else
        snprintf(text, sizeof text, "%s Belt, %s Rank %i", belt_name, b->rank.title, b->rank.rank);
    return text;
}

static std::string streak_line(const bout_t *b)
{
    // An empty text or a lone "." counts as no text, and the line is then made from the streak
    // number.
    const char *t = b->rank.streak_text;
    if (t[0] && strcmp(t, ".") != 0)
        return t;
    return get_streak_line(b->rank.streak);
}

void Hud::updateBouts()
{
    // Blanked first, so the early returns and the skipped seats below leave no caption from an
    // earlier frame.
    for (int i = 0; i < 4; i++)
        name[i]->setCaption("");
    for (int i = 0; i < 2; i++) {
        belt[i]->setCaption("");
        streak[i]->setCaption("");
    }
    // The server browser stands where the names are, as it does over the
    // scores.
    if (!options[OPT_NAME].value || get_game_display() == 1)
        return;
    const gamestate_t *gs = get_gamestate();
    const int n = get_worldstate()->num_players;
    // Outside a live bout the names come straight from the player slots, up to four, with no belt
    // or streak.
    if (gs->game_type == 0 || get_net_gameinfo()->game_over) {
        for (int i = 0; i < 4 && i < n; i++)
            if (const player_t *p = get_player(i))
                name[i]->setCaption(p->name);
        return;
    }
    if (gs->game_type != 1)
        return;
    for (int i = 0; i < 2; i++) {
        const bout_t *b = get_bout(i);
        const player_t *p = get_player(i);
        if (!b || !p)
            continue;
        // A net_id of 0 marks an empty seat. Seat 1 then says so, while seat 0 stays blank.
        if (b->net_id == 0) {
            if (i == 1)
                name[i]->setCaption("Waiting..");
            continue;
        }
        name[i]->setCaption(p->name);
        belt[i]->setCaption(belt_line(p, b));
        streak[i]->setCaption(streak_line(b));
    }
}

void Hud::updateScore()
{
    for (KVLabel *l : score)
        l->setCaption("");
    if (!options[OPT_SCORE].value || get_game_display() == 1)
        return;
    const int n = get_worldstate()->num_players;
    // A missing player counts as 0. "%.0f" rounds, so 1234.6 is shown as "1235".
    auto value = [](int i, bool injury) {
        char text[64];
        const player_t *p = get_player(i);
        snprintf(text, sizeof text, "%.0f", p ? (injury ? p->injury : p->score) : 0.0f);
        return std::string(text);
    };
    if (n == 2) {
        // Each shows the damage its player dealt: the other one's injury.
        score[0]->setCaption(value(1, true));
        score[1]->setCaption(value(0, true));
    } else if (n == 3 || n == 4) {
        for (int i = 0; i < n; i++)
            score[i]->setCaption(value(i, false));
    } else {
        // With another number of players just the first label is filled, from player 1's injury,
        // which reads 0 when there is no player 1.
        score[0]->setCaption(value(1, true));
    }
}

void Hud::setInfoLabel()
{
    const int W = screen_w();
    const int H = screen_h();
    const gamestate_t *gs = get_gamestate();
    const worldstate_t *w = get_worldstate();
    set_gamecolor(cur_color_text);

    if (options[OPT_REPLAYSPEED].value && options[OPT_REPLAYCACHE].value) {
        // In a replay without a replay cache the speed is drawn in the disabled colour.
        const int row =
            gs->replay_mode != 0 && !is_replay_cache() ? cur_color_text_disabled : cur_color_text;
        speed_font->setColorgi(row, 1.0f);
        char text[64];
        // Paused outside game type 1, the previous speed is shown, as in "Pause (1.00x)".
        if (w->game_paused && gs->game_type != 1)
            snprintf(text, sizeof text, "Pause (%.2fx)", get_prev_replay_speed());
        else
            snprintf(text, sizeof text, "%.2fx", get_replay_speed());
        replayspeed->setCaption(text);
        replayspeed->adjustSize();
        // The line sits 20 scaled pixels higher while downloads are queued. Its x depends on the
        // width that adjustSize has just set, so that call comes first.
        const int y = downloader_get_queue_size() == 0 ? H - S(50) : H - S(70);
        replayspeed->setPosition(W - replayspeed->getWidth(), y);
    } else {
        replayspeed->setCaption("");
    }

    // Capped at four, the size of info_boxes and of the line buffers filled below.
    const int n = w->num_players < 4 ? w->num_players : 4;
    if (!options[OPT_INFO].value) {
        // Emptied, the boxes keep their size.
        for (int i = 0; i < n; i++) {
            // setText refits a box to its text, so the size is read before and put back after.
            const int bw = info_boxes[i].getWidth(), bh = info_boxes[i].getHeight();
            info_boxes[i].setText("");
            info_boxes[i].setSize(bw, bh);
        }
        return;
    }
    const game_rules_t *rules = get_gamerules();
    // The opener appears from the first turn's frame count on, or at once when the rules list no
    // turns.
    const int first_turn = rules->numturnframes > 0 ? rules->turnframes[0] : 0;
    for (int i = 0; i < n; i++) {
        const player_t *p = get_player(i);
        bet_line[i][0] = '\0';
        opener_line[i][0] = '\0';
        if (!p)
            continue;
        // bet[1] is the number of bettors and bet[0] the amount, as in "Bet:500 by 2 players". The
        // newline at the end puts the opener on its own line when the two are joined.
        if (p->bet[1] >= 1)
            snprintf(bet_line[i], sizeof bet_line[i], "Bet:%i by %i players\n", p->bet[0],
                     p->bet[1]);
        // An opener name shorter than two bytes counts as none.
        if (w->match_frame >= first_turn && strlen(p->openers.name) >= 2)
            snprintf(opener_line[i], sizeof opener_line[i], "%s\nW:%i L:%i D:%i", p->openers.name,
                     p->openers.values[0], p->openers.values[1], p->openers.values[2]);
    }
    for (int i = 0; i < n; i++) {
        char text[520];
        snprintf(text, sizeof text, "%s%s", bet_line[i], opener_line[i]);
        info_boxes[i].setText(text);
    }
    // Box 1 ends 100 scaled pixels left of the middle and box 0 starts 100 right of it. With W
    // 1920, a scale of 1 and a box 80 wide, they sit at 960 - 100 - 80 = 780 and at 1060.
    info_boxes[1].setX((int)((float)(W / 2) - 100.0f * dpiScale - (float)info_boxes[1].getWidth()));
    info_boxes[0].setX((int)(100.0f * dpiScale + (float)(W / 2)));
}

void Hud::updateColors()
{
    const int n = get_worldstate()->num_players;
    // A text_color of 0 means that none was chosen, so the default colour applies; a missing
    // player gets palette row 0.
    auto colour_of = [](int i) {
        const player_t *p = get_player(i);
        if (!p)
            return 0;
        return p->custom.text_color ? p->custom.text_color : p->default_color;
    };
    for (int i = 0; i < n && i < 4; i++) {
        // The colour belongs to the font and not to the label, which is why each player has
        // separate score and name fonts.
        const gcn::Color c = get_color(colour_of(i));
        score_font[i]->setColor(c);
        name_font[i]->setColor(c);
    }
    rank_font[0]->setColor(get_color(colour_of(0)));
    rank_font[1]->setColor(get_color(colour_of(1)));
}
