/*
 * Fills a fixed table of 64-byte names from the scmd and apis arrays and hands it to a list widget
 * by index. The constructor builds the unfiltered table; searchCommand() stores the typed text and
 * rebuilds from scratch, so an index may mean another name after each search.
 */
#include "gui/commandlistmodel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "gui/chatinput.h"
#include "kv_console.h"

// Client commands the list never offers.
static bool hidden(const char *name)
{
    for (const char *h : {"invokecrash", "chat", "GET", "ECHO", "POST"})
        if (!strcasecmp(name, h))
            return true;
    return false;
}

CommandListModel::CommandListModel() : server_rows(0), client_rows(0)
{
    memset(rows, 0, sizeof rows);
    search[0] = 0;
    build("");
}

CommandListModel::~CommandListModel() {}

// Both passes share n, so together they stop at 512 rows: scmd goes first and apis gets what is
// left. Names over 63 characters are cut by snprintf.
void CommandListModel::build(const char *text)
{
    const size_t m = std::min(strlen(text), (size_t)64);
    int n = 0;
    server_rows = client_rows = 0;
    for (const scmd_t *r = scmd; r->name && n < COMMAND_LIST_ROWS; r++)
        if (!m || !strncasecmp(r->name, text, m)) {
            snprintf(rows[n++], sizeof rows[0], "%s", r->name);
            server_rows++;
        }
    for (const api_cmd_t *r = apis; r->name && n < COMMAND_LIST_ROWS; r++)
        if (!hidden(r->name) && (!m || !strncasecmp(r->name, text, m))) {
            snprintf(rows[n++], sizeof rows[0], "%s", r->name);
            client_rows++;
        }
    // Sorted as fixed rows: the order of whole 64-byte records.
    struct row_t {
        char name[64];
    };
    row_t *begin = reinterpret_cast<row_t *>(rows);
    std::sort(begin, begin + n,
              [](const row_t &a, const row_t &b) { return strncasecmp(a.name, b.name, 64) < 0; });
}

int CommandListModel::getNumberOfElements()
{
    return server_rows + client_rows;
}

std::string CommandListModel::getElementAt(int i)
{
    // Rows past the count may still hold names of an earlier, longer list, so an index kept from
    // it gives an empty string.
    if (i < 0 || i >= getNumberOfElements())
        return "";
    return rows[i];
}

void CommandListModel::searchCommand(const char *text)
{
    if (!text || !text[0]) {
        search[0] = 0;
        build("");
        return;
    }
    snprintf(search, sizeof search, "%s", text);
    build(search);
}
