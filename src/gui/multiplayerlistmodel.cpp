/*
 * Keeps its own copies of the browser's visible rooms and the list of those that the room list
 * shows. The rows hold record indexes in view order, and the copies are stored under the same
 * indexes, so a search drops indexes and leaves the copies alone. A refresh replaces the copies,
 * while a new search text only rebuilds the rows and tests them against the copies already held.
 * The player list looks up the selected row's copy afresh on each call.
 */
#include "gui/multiplayerlistmodel.h"

#include <cstring>
#include <strings.h>

#include "gui/kvmultilistbox.h"
#include "sdl.h"

MultiplayerListModel::MultiplayerListModel() : num_rows(0)
{
    memset(copies, 0, sizeof copies);
    memset(rows, 0, sizeof rows);
}

MultiplayerListModel::~MultiplayerListModel()
{
    clearCopies();
}

void MultiplayerListModel::clearCopies()
{
    for (server_data_t *&c : copies) {
        delete c;
        c = nullptr;
    }
}

const server_data_t *MultiplayerListModel::copy(int index) const
{
    return index >= 0 && index < BROWSER_SLOTS ? copies[index] : nullptr;
}

void MultiplayerListModel::rows_from_view()
{
    num_rows = 0;
    const Browser *b = get_browser();
    if (!b)
        return;
    const int n = b->get_num_visible();
    for (int i = 0; i < n && i < BROWSER_SLOTS; i++)
        rows[num_rows++] = b->get_view(i);
}

void MultiplayerListModel::apply_search()
{
    if (search.empty() || num_rows <= 0)
        return;
    // Compacts in place: kept never passes i, so no row is overwritten before it is read. Rows 4,
    // 7, 2 with matches on 7 and 2 become 7, 2.
    int kept = 0;
    for (int i = 0; i < num_rows; i++)
        if (searchServer(rows[i], search.c_str()))
            rows[kept++] = rows[i];
    num_rows = kept;
}

void MultiplayerListModel::refreshServerData()
{
    clearCopies();
    rows_from_view();
    const Browser *b = get_browser();
    for (int i = 0; b && i < num_rows; i++) {
        const int index = rows[i];
        if (index < 0 || index >= BROWSER_SLOTS)
            continue;
        server_data_t *c = new server_data_t();
        if (b->get_server(index, c))
            copies[index] = c;
        else
            delete c;
    }
    // Must come last, as the search reads the copies made above; a room without a copy never
    // matches.
    apply_search();
}

void MultiplayerListModel::setSearchText(const std::string &text)
{
    search = text;
    rows_from_view();
    apply_search();
}

static bool has_text(const char *field, const char *text, size_t len)
{
    // Tries the text at every start position, ignoring case, so "ell" is found in "Hello".
    for (const char *p = field; *p; p++)
        if (!strncasecmp(p, text, len))
            return true;
    return false;
}

bool MultiplayerListModel::searchServer(int index, const char *text) const
{
    const server_data_t *c = copy(index);
    if (!c)
        return false;
    const size_t len = strlen(text);
    if (has_text(c->rules.mod, text, len) || has_text(c->room, text, len) ||
        has_text(c->desc, text, len))
        return true;
    for (int i = 0; i < c->num_players && i < 32; i++)
        if (has_text(c->clients[i], text, len))
            return true;
    return false;
}

ServerListModel::ServerListModel(KVMultiListBox *list_, MultiplayerListModel *model_)
    : list(list_), model(model_)
{
}

const server_data_t *ServerListModel::selected() const
{
    const Browser *b = get_browser();
    if (!list || !model || !b || b->get_num_servers() < 1)
        return nullptr;
    const int sel = list->getSelected();
    if (sel < 0)
        return nullptr;
    return model->copy(model->row(sel));
}

int ServerListModel::getNumberOfElements()
{
    const server_data_t *c = selected();
    if (!c)
        return 0;
    // The first empty name ends the list, and at most 16 names are counted.
    int n = 0;
    while (n < 16 && c->clients[n][0])
        n++;
    return n;
}

std::string ServerListModel::getElementAt(int i)
{
    const server_data_t *c = selected();
    if (!c || i < 0 || i >= getNumberOfElements())
        return "";
    if (fit_font)
        return KVMultiListBox::fit_to(fit_font, c->clients[i], fit_width);
    return c->clients[i];
}
