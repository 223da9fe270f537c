// Folder listings kept until the folder changes, for loaders that would
// otherwise try to open many file names of which few exist (a player's or
// a world's sounds, a player's textures). Safe on any thread.
#pragma once

#include <memory>
#include <set>
#include <string>

using FileNames = std::set<std::string>;

// The names in the folder dir (a data path), listed once and kept until
// the folder's modification time moves (every file added, removed or
// renamed in it moves it); null when dir is no folder.
std::shared_ptr<const FileNames> folder_listing(const std::string &dir);

// While one lives, this thread's folder_may_hold looks each folder up
// once (a reload of a player's items probes a hundred file names in the
// same few folders). A file added while it lives may be missed until the
// next one.
class FolderLookups
{
public:
    FolderLookups();
    ~FolderLookups();
    FolderLookups(const FolderLookups &) = delete;
    FolderLookups &operator=(const FolderLookups &) = delete;

private:
    bool outermost; // an inner one leaves the outer one's look-ups alone
};

// Whether path may name a file: false when, inside a FolderLookups of this
// thread, its folder is missing or its listing lacks the name. Outside
// one it is always true (the caller's open finds out).
bool folder_may_hold(const char *path);
