// End of match presentation: the result texts, the turn alert, the
// post-game window that the server can ask for, and the glue that the
// network and script code call to show and hide these windows.
#pragma once

#include <string>

#include <guichan/focuslistener.hpp>
#include <guichan/widgets/label.hpp>

#include "gui/kvwindow.h"

struct worldstate_t;
class KVButton;
class KVUiImage;
class TrueTypeFont;

// The turn alert at the start of a match, and its end.
void game_alert_effect();
void game_alert_effect_stop();
// The end of a match: sounds, then the result texts with the camera on the
// winner.
void game_end_effect(worldstate_t *ws);
void game_end_zoom(worldstate_t *ws);
// The result texts without camera change, once the server's rewards came.
void game_end_no_zoom(worldstate_t *ws);

// The result texts of a match that is over: false when the end type shows
// none; colour is the palette row they print in, zoom the player the
// camera turns to.
struct end_texts_t {
    std::string lines[3];
    int colour;
    int zoom;
};
bool end_of_match_texts(const worldstate_t *ws, end_texts_t *out);

void show_post_game(const char *text);
void close_post_game();
// Has the HUD show or hide the matchmaking panel.
void show_match_maker(bool show);
void start_free_play();
void on_matchmake_started();
void open_post_tutorial();
void close_post_tutorial();
void post_tutorial_alpha(float alpha);

// The post-game panel over the match, owned by the in-game HUD.
class PostGame : public KVWindow, public gcn::FocusListener
{
  public:
    explicit PostGame(gcn::Container *parent);
    ~PostGame() override;

    void action(const gcn::ActionEvent &event) override;

    void open() override;
    void close() override;
    void setMessage(const char *text);
    void localizeText() override;

    gcn::Window *getPanel() { return panel; }
    gcn::Label *getLabel(int n) { return labels[n]; }
    KVButton *getMatchmakeButton() { return matchmake_button; }
    KVButton *getCloseButton() { return close_button; }
    KVUiImage *getImage() { return image; }

  private:
    void centre_panel();

    gcn::Label *labels[3];
    KVButton *matchmake_button;
    KVButton *close_button;
    gcn::Window *panel;
    TrueTypeFont *button_font;
    TrueTypeFont *label_font;
    KVUiImage *image;
};
