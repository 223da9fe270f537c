#include "gui/postgame.h"

#include "gui/coregui.h"
#include "kv_sound.h"

// The alert sound and the attention request come with the end-of-match
// presentation; until then a new match starts without them.
void game_alert_effect() {}

// The end-of-match sounds play; the zoom comes with the presentation.
void game_end_effect(worldstate_t *ws)
{
    play_game_end_sounds(ws);
}

void game_alert_effect_stop() {}

void game_end_zoom(worldstate_t *ws)
{
    (void)ws;
}

void show_match_maker(bool show)
{
    if (coregui)
        coregui->showMatchmaker(show);
}

// The end-of-match window comes with the end-of-match presentation; until
// then it stays hidden and keeps no message.
PostGame::PostGame(gcn::Container *top)
{
    (void)top;
}

PostGame::~PostGame() {}

void PostGame::open() {}

void PostGame::close() {}

void PostGame::setMessage(const char *text)
{
    (void)text;
}

bool PostGame::isVisible()
{
    return false;
}

void PostGame::localizeText() {}
