#include "folder_listing.h"

#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

#include "dirfiles.h"

std::shared_ptr<const FileNames> folder_listing(const std::string &dir)
{
    struct Listing {
        struct timespec mtime;
        // A listing taken within a second of the folder's change may miss
        // a file written in the same tick of the file system's clock (the
        // folder's time would not move again): such a listing is taken
        // anew on the next look.
        bool settled;
        std::shared_ptr<const FileNames> names;
    };
    static std::mutex mutex;
    static std::map<std::string, Listing> &listings = *new std::map<std::string, Listing>();
    struct stat st;
    if (stat(kvdata(dir.c_str(), 0), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = listings.find(dir);
    if (it != listings.end() && it->second.settled &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return it->second.names;
    auto names = std::make_shared<FileNames>();
    if (DIR *d = opendir(kvdata(dir.c_str(), 0))) {
        while (dirent *e = readdir(d))
            names->insert(e->d_name);
        closedir(d);
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    listings[dir] = Listing{st.st_mtim, now.tv_sec > st.st_mtim.tv_sec + 1, names};
    return names;
}

namespace
{

// The folders this thread's FolderLookups has looked up so far; null
// outside one. A missing folder is kept as a null listing.
thread_local std::map<std::string, std::shared_ptr<const FileNames>> *looked_up = nullptr;

} // namespace

FolderLookups::FolderLookups() : outermost(looked_up == nullptr)
{
    if (outermost)
        looked_up = new std::map<std::string, std::shared_ptr<const FileNames>>();
}

FolderLookups::~FolderLookups()
{
    if (!outermost)
        return;
    delete looked_up;
    looked_up = nullptr;
}

bool folder_may_hold(const char *path)
{
    if (!looked_up || !path)
        return true;
    const char *slash = strrchr(path, '/');
    const std::string dir = slash ? std::string(path, (size_t)(slash - path)) : std::string(".");
    const char *name = slash ? slash + 1 : path;
    auto it = looked_up->find(dir);
    if (it == looked_up->end())
        it = looked_up->emplace(dir, folder_listing(dir.empty() ? "/" : dir)).first;
    return it->second && it->second->count(name) != 0;
}
