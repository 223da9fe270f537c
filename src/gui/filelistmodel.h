// The rows of one of the game's directory lists for a list box, with a
// case-insensitive substring search over them and type-ahead.
#pragma once

#include <string>

#include <guichan/listmodel.hpp>

#include "dirfiles.h"
#include "noncopyable.h"

class FileListModel : public gcn::ListModel, private NonCopyable
{
  public:
    explicit FileListModel(int kind);
    ~FileListModel() override;

    int getNumberOfElements() override;
    std::string getElementAt(int row) override;

    bool isDir(int row);
    // The row to select for a typed character after row `from`, or -1.
    int trickle(int key, int from);
    // A new search over the listing; an empty pattern ends the search.
    void searchFile(const char *pattern, const char *subfolder);
    // Narrows the current search to the results that hold pattern.
    void searchResult(const char *pattern, const char *subfolder);
    void showSuffix(bool shown) { suffixShown = shown; }
    void setDirectory(int k) { kind = k; }
    int getDirectory() const { return kind; }
    bool searchActive() const { return results.size() > 0; }
    const char *getPattern() const { return pattern; }

  private:
    // The directory list of the model's kind; null while the program has
    // not made it.
    kv_vector<char *> *listing();
    kv_vector<char> *listingFolders();
    const char *name(int row);
    void clearResults();
    void addResult(const char *name, char folder);

    kv_vector<char *> results;
    kv_vector<char> *resultFolders;
    char pattern[256];
    int kind;
    bool suffixShown;
};
