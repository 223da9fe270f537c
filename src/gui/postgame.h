// End of match presentation: result texts, the turn alert and the
// post-game windows.
#pragma once

struct worldstate_t;
namespace gcn
{
class Container;
}

// The end-of-match window of the HUD.
class PostGame
{
  public:
    explicit PostGame(gcn::Container *top);
    ~PostGame();
    PostGame(const PostGame &) = delete;
    PostGame &operator=(const PostGame &) = delete;

    void open();
    void close();
    void setMessage(const char *text);
    bool isVisible();
    void localizeText();
};

// The turn alert at the start of a match.
void game_alert_effect();
// The end of a match: result text, sounds and windows.
void game_end_effect(worldstate_t *ws);
// The camera zoom onto the end of the match.
void game_end_zoom(worldstate_t *ws);
// Stops the end-of-match alert.
void game_alert_effect_stop();
// Has the HUD show or hide the matchmaking panel.
void show_match_maker(bool show);
