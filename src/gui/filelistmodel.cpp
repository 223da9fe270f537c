/*
 * Feeds a list box from one of the directory lists or, during a search, from its own copies of the
 * matching names. results and resultFolders run in parallel, one folder flag for each name, so
 * every change must keep them the same length. searchFile builds the results from the listing,
 * while searchResult narrows them as the text grows and falls back to searchFile when it shrinks.
 * Rows out of range give null, false or an empty string.
 */
#include "gui/filelistmodel.h"

#include <cstring>
#include <string>
#include <vector>

#include "kv_malloc.h"
#include "string_util.h"

// Result names are fixed 64-byte copies, counted under this category.
static const int RESULT_MEM = 27;
static const int RESULT_SIZE = 64;

FileListModel::FileListModel(int k)
    : results(20, 20), resultFolders(new kv_vector<char>(20, 20)), kind(k), suffixShown(true)
{
    memset(pattern, 0, sizeof pattern);
}

FileListModel::~FileListModel()
{
    clearResults();
    delete resultFolders;
}

kv_vector<char *> *FileListModel::listing()
{
    // An unknown kind or an empty slot gives null, which the callers treat as an empty list.
    if (kind < 0 || kind >= (int)dirfiles.size() || !dirfiles[kind])
        return nullptr;
    return get_dir_files(kind);
}

kv_vector<char> *FileListModel::listingFolders()
{
    if (kind < 0 || kind >= (int)dirfiles.size() || !dirfiles[kind])
        return nullptr;
    return is_directory(kind);
}

int FileListModel::getNumberOfElements()
{
    if (searchActive())
        return results.size();
    kv_vector<char *> *l = listing();
    return l ? l->size() : 0;
}

// The pointer belongs to the results or the listing, so it must not be kept across a search or a
// refresh.
const char *FileListModel::name(int row)
{
    if (row < 0)
        return nullptr;
    if (searchActive())
        return row < results.size() ? results[row] : nullptr;
    kv_vector<char *> *l = listing();
    return l && row < l->size() ? (*l)[row] : nullptr;
}

bool FileListModel::isDir(int row)
{
    if (row < 0)
        return false;
    // Search rows are numbered differently from the listing, so they need flags of their own.
    if (searchActive())
        return row < resultFolders->size() && (*resultFolders)[row] == 1;
    kv_vector<char> *f = listingFolders();
    return f && row < f->size() && (*f)[row] == 1;
}

std::string FileListModel::getElementAt(int row)
{
    const char *n = name(row);
    if (!n)
        return "";
    if (suffixShown)
        return n;
    bool folder;
    if (resultFolders->size() > 0) {
        folder = row < resultFolders->size() && (*resultFolders)[row] == 1;
    } else {
        kv_vector<char> *f = listingFolders();
        folder = f && row < f->size() && (*f)[row] == 1;
    }
    if (folder)
        return n;
    char buf[256];
    n_strncpyz(buf, n, sizeof buf);
    // Cuts at the first dot, not the last: "duel.v2.rpl" is shown as "duel". Folders have returned
    // above with their full name.
    if (char *dot = strchr(buf, '.'))
        *dot = 0;
    return buf;
}

int FileListModel::trickle(int key, int from)
{
    const int count = getNumberOfElements();
    for (int pass = 0; pass < 2; pass++) {
        // The first pass starts below the current row, and the second wraps round to the top. From
        // row 4 of 10 it tries 5 to 9, then 0 to 9. From row 0 or no selection one pass is enough.
        // Case counts: 'a' does not find "Alpha".
        const int first = pass == 0 ? (from < 0 ? 0 : from + 1) : 0;
        for (int i = first; i < count; i++) {
            const char *n = name(i);
            if (n && (unsigned char)n[0] == key)
                return i;
        }
        if (from <= 0)
            break;
    }
    return -1;
}

void FileListModel::clearResults()
{
    for (int i = 0; i < results.size(); i++)
        kv_free(results[i], RESULT_MEM);
    results.clear();
    resultFolders->clear();
}

// Adds to both lists or to neither: if the flag cannot be stored, the name is taken out again. A
// failed allocation just leaves the row out.
void FileListModel::addResult(const char *n, char folder)
{
    char *copy = (char *)kv_malloc(RESULT_SIZE, RESULT_MEM);
    if (!copy)
        return;
    n_strncpyz(copy, n, RESULT_SIZE);
    if (!results.push_back(copy)) {
        kv_free(copy, RESULT_MEM);
        return;
    }
    if (!resultFolders->push_back(folder)) {
        results.pop_back();
        kv_free(copy, RESULT_MEM);
    }
}

void FileListModel::searchFile(const char *text, const char *subfolder)
{
    clearResults();
    if (!text || !text[0]) {
        memset(pattern, 0, sizeof pattern);
        return;
    }
    if (!strcmp(text, ".") || !strcmp(text, ".."))
        return;
    n_strncpyz(pattern, text, sizeof pattern);

    if (kind == 2 && kind < (int)dirfiles.size() && has_directory(2)) {
        // Worlds in folders: the folders whose names match are searched
        // one level deep, their entries shown under their bare names.
        refresh_dir_list(2, "", true);
        // The names are copied because the loop below reloads this same list for each matching
        // folder, replacing the rows being walked.
        std::vector<std::string> names;
        std::vector<char> flags;
        {
            kv_vector<char *> *l = listing();
            kv_vector<char> *f = listingFolders();
            for (int i = 0; l && i < l->size(); i++) {
                names.push_back((*l)[i]);
                flags.push_back(f && i < f->size() ? (*f)[i] : 0);
            }
        }
        // With the pattern "duel", a folder "duels" holding "duel1" and "park" adds "duels" and
        // "duel1". Folders whose own name does not match are not looked into.
        for (size_t i = 0; i < names.size(); i++) {
            if (!strcasestr(names[i].c_str(), pattern))
                continue;
            if (flags[i] == 1 && names[i] != "..") {
                addResult(names[i].c_str(), 1);
                refresh_dir_list(2, names[i].c_str(), true);
                kv_vector<char *> *inner = listing();
                for (int j = 0; inner && j < inner->size(); j++)
                    if (strcasestr((*inner)[j], pattern))
                        addResult((*inner)[j], 0);
                refresh_dir_list(2, "", true);
            } else {
                addResult(names[i].c_str(), 0);
            }
        }
        // The loop leaves the top folder loaded, so the one the picker was showing is loaded
        // again; null counts as the top.
        refresh_dir_list(2, subfolder ? subfolder : "", true);
        return;
    }

    kv_vector<char *> *l = listing();
    for (int i = 0; l && i < l->size(); i++)
        if (strcasestr((*l)[i], pattern))
            addResult((*l)[i], 0);
}

void FileListModel::searchResult(const char *text, const char *subfolder)
{
    if (!searchActive())
        return;
    if (!text || !text[0]) {
        memset(pattern, 0, sizeof pattern);
        return;
    }
    if (!strcmp(text, ".") || !strcmp(text, ".."))
        return;
    // A shorter text may match names already dropped, which only a full search can find again.
    if (strnlen(text, sizeof pattern) < strnlen(pattern, sizeof pattern)) {
        searchFile(text, subfolder);
        return;
    }
    n_strncpyz(pattern, text, sizeof pattern);
    int kept = 0;
    // Packs the matches to the front in place. kept never passes i, so no unread entry is
    // overwritten: of three names with the second dropped, the third moves to index 1.
    for (int i = 0; i < results.size(); i++) {
        if (strcasestr(results[i], pattern)) {
            results[kept] = results[i];
            (*resultFolders)[kept] = (*resultFolders)[i];
            kept++;
        } else {
            kv_free(results[i], RESULT_MEM);
        }
    }
    // The tail is popped without freeing, since its pointers were either freed above or moved
    // forward and are still in use.
    while (results.size() > kept) {
        results.pop_back();
        resultFolders->pop_back();
    }
}
