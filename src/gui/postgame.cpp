/*
 * Turns the finished match state into up to three lines of text, prints them over the game and
 * runs the panel shown afterwards. end_of_match_texts() only composes the lines, the colour and
 * the player to look at; show_end_texts() prints them, with or without moving the camera. The free
 * functions further down reach the windows through coregui and do nothing while there is none. The
 * panel's two buttons both close it and go back to display 0, and differ only in whether the
 * matchmaker is shown.
 */
#include "gui/postgame.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "font.h"
#include "game.h"
#include "gui/coregui.h"
#include "gui/kvbutton.h"
#include "gui/kvuiimage.h"
#include "gui/posttutorial.h"
#include "gui/truetypefont.h"
#include "kv_bout.h"
#include "kv_bout.h"
#include "kv_console.h"
#include "kv_displays_gui.h"
#include "kv_draw.h"
#include "kv_localize.h"
#include "kv_notification.h"
#include "kv_sound.h"
#include "matchmake_client.h"
#include "options.h"
#include "protocol.h"
#include "replay.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"

// ---- Turn alert

void game_alert_effect()
{
    // Matches of one or two bouts give no alert.
    if (!options[OPT_TURNALERT].value || get_gamestate()->num_bouts <= 2)
        return;
    play_fight_alert();
    if (!dsWindowHasFocus())
        user_alert_start();
}

void game_alert_effect_stop()
{
    if (options[OPT_TURNALERT].value)
        user_alert_stop();
}

// ---- Result texts

// The rewards of a one-winner online match: what the local loser earned,
// else what the winner earned, and the Qi to the next belt.
static std::string rewards_line(const worldstate_t *ws, const std::vector<int> &W,
                                const std::vector<int> &L)
{
    const gamestate_t *gs = get_gamestate();
    const net_gameinfo_t *info = get_net_gameinfo();
    // Needs a winner in W; the caller asks for this line only when there is exactly one.
    const rank_t *r = &info->winner_rows[W[0]].rank;
    bool local_loser = false;
    // Only the first two losers are compared with the local player's net id.
    for (size_t k = 0; k < L.size() && k < 2; k++)
        if (gs->net_id == players[L[k]].net_id) {
            r = &info->loser_rows[L[k]].rank;
            local_loser = true;
            break;
        }
    (void)ws;
    char prefix[96] = "";
    // A local loser is shown Qi alone, so the other two gains are set to zero and drop out of the
    // prefix.
    const int kc = local_loser ? 0 : r->kc_gained;
    const int bp = local_loser ? 0 : r->bpxp_gained;
    // Each part is appended at the current end with only the space left over, so a long prefix is
    // cut instead of overrunning. Gains of 5 KC, 12 Qi and no BP XP give "+5 KC, +12 Qi, ".
    if (kc > 0)
        snprintf(prefix + strlen(prefix), sizeof prefix - strlen(prefix), "+%i KC, ", kc);
    if (r->qi_gained > 0)
        snprintf(prefix + strlen(prefix), sizeof prefix - strlen(prefix), "+%i Qi, ", r->qi_gained);
    if (bp > 0)
        snprintf(prefix + strlen(prefix), sizeof prefix - strlen(prefix), "+%i BP XP, ", bp);
    const int missing = get_levels_to_next_rank(r->qi);
    char line[256];
    float colour[4];
    // The belt's colour is looked up one past the total at which nothing is missing: with 120 Qi
    // and 30 missing, at 151.
    snprintf(line, sizeof line, "%s%i %s %s Belt", prefix, missing, getText(76),
             get_rank_color(missing + r->qi + 1, colour));
    return line;
}

static std::string streak_line(const std::vector<int> &W)
{
    const gamestate_t *gs = get_gamestate();
    const net_gameinfo_t *info = get_net_gameinfo();
    // A streak is shown only in game type 1 and once more bouts than there are players have been
    // counted.
    if (gs->game_type != 1 || W.empty() || gs->num_bouts <= get_worldstate()->num_players)
        return "";
    // One winner with a stored streak of 2 or more is enough to show the line, which then lists
    // all winners. Each number is printed one higher than stored, so streaks of 2 and 0 come out
    // as 3, 1.
    bool long_streak = false;
    for (int w : W)
        if (info->winner_rows[w].rank.streak >= 2)
            long_streak = true;
    if (!long_streak)
        return "";
    char line[256];
    snprintf(line, sizeof line, "%s %i", getText(80), info->winner_rows[W[0]].rank.streak + 1);
    for (size_t k = 1; k < W.size(); k++)
        snprintf(line + strlen(line), sizeof line - strlen(line), ", %i",
                 info->winner_rows[W[k]].rank.streak + 1);
    return line;
}

bool end_of_match_texts(const worldstate_t *ws, end_texts_t *out)
{
    // Keeps the loop inside the winners and losers arrays whatever the player count says.
    const int n =
        ws->num_players < 0 ? 0 : (ws->num_players > MAX_FIGHTERS ? MAX_FIGHTERS : ws->num_players);
    std::vector<int> W, L;
    for (int i = 0; i < n; i++) {
        // An entry of -1 means that the player in that slot is not among the winners, or the
        // losers below; W and L collect the slot numbers of the others.
        if (ws->winners[i] != -1)
            W.push_back(i);
        if (ws->losers[i] != -1)
            L.push_back(i);
    }
    std::string rewards;
    if (get_gamestate()->game_type == 1 && W.size() == 1) {
        // Rewards that arrived before the result was known come in now.
        cmd_net_earned_cached();
        rewards = rewards_line(ws, W, L);
    }
    std::string winners;
    for (size_t k = 0; k < W.size(); k++) {
        if (k)
            winners += " & ";
        winners += players[W[k]].name;
    }
    winners += "  ";
    winners += getText(79);
    const std::string streak = streak_line(W);
    // The default colour, which only end type 1 replaces. On an end type that shows nothing the
    // lines and zoom are left unset, so a caller must check the result before using them.
    out->colour = cur_color_text;
    switch (ws->end_type) {
    case 1:
        out->lines[0] = getText(81);
        out->lines[1] = out->lines[2] = "";
        out->colour = 16;
        // A negative zoom leaves the camera where it is.
        out->zoom = -1;
        return true;
    case 2:
        out->lines[0] = getText(82);
        out->lines[1] = W.empty() ? getText(77) : winners;
        // There is one line left here, so a streak takes the place of the rewards; end types 0 and
        // 3 have room for both.
        out->lines[2] = streak.empty() ? rewards : streak;
        // This end type turns the camera to the first loser, not to a winner.
        out->zoom = L.empty() ? 0 : L[0];
        return true;
    case 0:
    case 3:
        out->lines[0] = winners;
        if (!streak.empty()) {
            out->lines[1] = streak;
            out->lines[2] = rewards;
        } else {
            out->lines[1] = rewards;
            out->lines[2] = "";
        }
        out->zoom = W.empty() ? 0 : W[0];
        return true;
    default:
        return false;
    }
}

static void show_end_texts(worldstate_t *ws, bool zoom)
{
    if (options[OPT_BENCHMARK].value) {
        const int elapsed = (int)time(nullptr) - ws->start_time;
        // The clock counts whole seconds, so a match that ended within the first one would divide
        // by zero. 600 frames in 10 seconds print as 60.00.
        if (elapsed >= 1)
            console_print(
                va("framerate %.2f time %.2f", ws->match_frame / (double)elapsed, (double)elapsed),
                0);
    }
    end_texts_t t;
    if (!end_of_match_texts(ws, &t))
        return;
    if (zoom && t.zoom >= 0)
        zoom_player(t.zoom);
    center_print(ws, gui_font_id(MEDIUM), t.colour, 3, t.lines[0].c_str(), t.lines[1].c_str(),
                 t.lines[2].c_str(), 0, 0);
}

void game_end_effect(worldstate_t *ws)
{
    play_game_end_sounds(ws);
    game_end_zoom(ws);
}

void game_end_zoom(worldstate_t *ws)
{
    show_end_texts(ws, true);
}

void game_end_no_zoom(worldstate_t *ws)
{
    const net_gameinfo_t *info = get_net_gameinfo();
    // Waits until the match is over here, the network info says so too, and play has reached the
    // frame it names; before that nothing is printed.
    if (!ws->game_over || info->game_over != 1 || ws->match_frame < info->game_over_frame)
        return;
    show_end_texts(ws, false);
}

// ---- Glue for the network and the scripts

void show_post_game(const char *text)
{
    // Pauses a replay that is still running; a live match is left alone.
    if (get_gamestate()->replay_mode != 0 && !get_worldstate()->game_paused)
        hit_button_pause(1);
    if (coregui)
        coregui->showPostGame(true, text ? text : "");
}

void close_post_game()
{
    if (coregui)
        coregui->showPostGame(false, " ");
}

void show_match_maker(bool show)
{
    if (coregui)
        coregui->showMatchmaker(show);
}

void start_free_play()
{
    open_display(0);
}

void on_matchmake_started()
{
    const worldstate_t *ws = get_worldstate();
    // Saves the match being left, but only if the matchmaker is connected and at least one turn
    // was played.
    if (get_gamestate()->replay_mode != 2 && matchmake_client_is_connected() && ws->match_turn > 0)
        hit_button_save_auto(true);
    show_match_maker(false);
}

void open_post_tutorial()
{
    if (coregui)
        coregui->posttutorial->open();
}

void close_post_tutorial()
{
    if (coregui)
        coregui->posttutorial->close();
}

void post_tutorial_alpha(float alpha)
{
    if (coregui)
        coregui->posttutorial->setFontsAlpha(alpha);
}

// ---- The post-game window

PostGame::PostGame(gcn::Container *parent_) : KVWindow(parent_)
{
    const float x = dpiScale;
    button_font = new TrueTypeFont(gui_font_id(MEDIUM));
    label_font = new TrueTypeFont(gui_font_id(BIG));
    label_font->setColor(gcn::Color(245, 245, 245, 255));

    panel = new gcn::Window("");
    panel->setTitleBarHeight(1);
    panel->setMovable(false);
    panel->setBaseColor(gcn::Color(245, 245, 245, 0));

    image = new KVUiImage("data/textures/postgame_splatt.tga");
    panel->add(image, (int)(5 * x), (int)(10 * x));
    // All three labels carry the same text. The font has to be set before adjustSize(), which
    // measures the caption with it.
    for (gcn::Label *&l : labels) {
        l = new gcn::Label("Post Game");
        l->setFont(label_font);
        l->adjustSize();
        panel->add(l, 0, 0);
    }
    matchmake_button = new KVButton();
    close_button = new KVButton();
    const char *captions[2] = {"Matchmake Again", "Close"};
    KVButton *buttons[2] = {matchmake_button, close_button};
    for (int i = 0; i < 2; i++) {
        buttons[i]->setCaption(colour_coded(1, captions[i]));
        buttons[i]->setHighLightCaption(colour_coded(67, captions[i]));
        buttons[i]->setActionEventId(captions[i]);
        buttons[i]->setFont(button_font);
        buttons[i]->setHighlightFont(button_font);
        buttons[i]->adjustSize();
        buttons[i]->addActionListener(this);
    }
    panel->add(matchmake_button, 0, (int)(180 * x));
    // The second button stands directly under the first, so the first must have its final height
    // by now.
    panel->add(close_button, 0, matchmake_button->getY() + matchmake_button->getHeight());
    panel->resizeToContent();
    labels[0]->setX((panel->getWidth() - labels[0]->getWidth()) / 2);
}

// The container may be gone already; a dying widget leaves its container
// by itself.
PostGame::~PostGame()
{
    // The widgets point at the two fonts, so the fonts are deleted last.
    for (gcn::Label *l : labels)
        delete l;
    delete matchmake_button;
    delete close_button;
    delete image;
    delete panel;
    delete button_font;
    delete label_font;
}

void PostGame::centre_panel()
{
    const float x = dpiScale;
    panel->setPosition((options[OPT_WIDTH].value - panel->getWidth()) / 2,
                       (int)((options[OPT_HEIGHT].value - panel->getHeight()) / 2 + 10 * x));
}

void PostGame::open()
{
    // A second open would attach the panel again, and close() likewise detaches only what is
    // shown.
    if (visible)
        return;
    centre_panel();
    attachModal(panel, panel->getX(), panel->getY());
}

void PostGame::close()
{
    if (visible)
        detachModal(panel, false);
}

void PostGame::setMessage(const char *text)
{
    const std::string t = text ? text : "";
    for (gcn::Label *l : labels) {
        l->setCaption(t);
        l->adjustSize();
    }
    const int buttons = matchmake_button->getWidth() + close_button->getWidth();
    // A text more than 30 layout units wider than both buttons together sets the panel's width
    // itself. At scale 1 with buttons of 120 and 80, a label of 240 starts at the left edge, while
    // one of 220 is centred.
    if (labels[0]->getWidth() > buttons + 30 * dpiScale) {
        // Moved to the edge before resizing, or their old offset would be counted into the panel's
        // new width.
        for (gcn::Label *l : labels)
            l->setX(0);
        panel->resizeToContent();
    } else {
        panel->resizeToContent();
        for (gcn::Label *l : labels)
            l->setX((panel->getWidth() - l->getWidth()) / 2);
    }
    // The panel's size has just changed, so its place on screen and the buttons inside it are
    // worked out again.
    centre_panel();
    for (KVButton *b : {matchmake_button, close_button})
        b->setX((panel->getWidth() - b->getWidth()) / 2);
    // The picture goes by the wording: it shows only when the text contains "lost" in lower case.
    image->setVisible(t.find("lost") != std::string::npos);
}

void PostGame::localizeText()
{
    const int id = locale_font_slot(2);
    // The buttons still point at the old font until the loop below gives them the new one, so it
    // is deleted only at the end.
    TrueTypeFont *old = nullptr;
    if (button_font->getFontId() != gui_font_id(id)) {
        old = button_font;
        button_font = new TrueTypeFont(gui_font_id(id));
        button_font->setColori(1, 1.0f);
    }
    const char *texts[2] = {getText(203), getText(74)};
    KVButton *buttons[2] = {matchmake_button, close_button};
    for (int i = 0; i < 2; i++) {
        buttons[i]->setCaption(colour_coded(1, texts[i]));
        buttons[i]->setHighLightCaption(colour_coded(67, texts[i]));
        buttons[i]->setFont(button_font);
        buttons[i]->setHighlightFont(button_font);
        buttons[i]->adjustSize();
    }
    delete old;
}

void PostGame::action(const gcn::ActionEvent &event)
{
    // Told apart by the widget and not by the event id, so translated captions make no difference
    // here.
    const bool again = event.getSource() == matchmake_button;
    if (!again && event.getSource() != close_button)
        return;
    close_post_game();
    start_free_play();
    // Close passes false, which also hides a matchmaker that is still showing.
    show_match_maker(again);
}
