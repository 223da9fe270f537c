#include "save_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// A file size limit (ulimit -f) must turn into a failed write that the
// save reports and cleans up, not a signal that kills the program with a
// half-written temporary file.
void ignore_size_limit_signal()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    struct sigaction old;
    if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        signal(SIGXFSZ, SIG_IGN);
}

} // namespace

SaveFile::~SaveFile()
{
    abandon();
}

bool SaveFile::open(const char *path, const char *mode)
{
    abandon();
    if (!path || !*path) {
        fprintf(stderr, "Unable to save: no file name\n");
        return false;
    }
    ignore_size_limit_signal();
    target = path;
    tmp = target + ".tmp";
    f = fopen(tmp.c_str(), mode ? mode : "w");
    if (!f) {
        fprintf(stderr, "Unable to save %s: %s\n", target.c_str(), strerror(errno));
        target.clear();
        return false;
    }
    return true;
}

bool SaveFile::commit()
{
    if (!f) {
        if (!target.empty())
            fprintf(stderr, "Unable to save %s\n", target.c_str());
        target.clear();
        return false;
    }
    // The first failing step gives the reason; a write error seen by the
    // stream earlier shows as the flush's failure or as a plain write error.
    int err = 0;
    bool failed = ferror(f) != 0;
    if (fflush(f) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    if (!failed && sync && fsync(fileno(f)) != 0) {
        failed = true;
        err = errno;
    }
    if (fclose(f) != 0 && !failed) {
        failed = true;
        err = errno;
    }
    f = nullptr;
    if (!failed && rename(tmp.c_str(), target.c_str()) != 0) {
        failed = true;
        err = errno;
    }
    if (failed) {
        remove(tmp.c_str());
        fprintf(stderr, "Unable to save %s: %s\n", target.c_str(),
                err ? strerror(err) : "write error");
        target.clear();
        return false;
    }
    target.clear();
    return true;
}

void SaveFile::abandon()
{
    if (f) {
        fclose(f);
        f = nullptr;
        remove(tmp.c_str());
    }
    target.clear();
}

int save_file_atomic(const char *path, const void *data, size_t len)
{
    SaveFile save;
    if (!save.open(path, "wb"))
        return 1;
    // A short write sets the stream's error; commit() reports it and
    // removes the temporary file.
    if (len) {
        size_t written = fwrite(data, 1, len, save.fp());
        (void)written;
    }
    return save.commit() ? 0 : 1;
}

bool is_save_temporary(const char *name)
{
    size_t n = name ? strlen(name) : 0;
    return n > 4 && strcmp(name + n - 4, ".tmp") == 0;
}

// "<base>.<ext>.tmp" with an extension of a file the program saves: a
// player's own "notes.tmp" is not the save routine's.
static bool is_own_temporary(const char *name)
{
    static const char *const kinds[] = {".rpl", ".kvm", ".cfg", ".dat", ".log",
                                        ".kvs", ".txt", ".inc", ".pov", nullptr};
    if (!is_save_temporary(name))
        return false;
    std::string target(name, strlen(name) - 4);
    for (int i = 0; kinds[i]; i++) {
        size_t k = strlen(kinds[i]);
        if (target.size() > k && target.compare(target.size() - k, k, kinds[i]) == 0)
            return true;
    }
    return false;
}

int remove_stale_save_temporaries(const char *folder, int depth)
{
    DIR *dir = opendir(folder);
    if (!dir)
        return 0;
    int removed = 0;
    std::vector<std::string> subs;
    while (struct dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::string path = std::string(folder) + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0)
                subs.push_back(path);
        } else if (S_ISREG(st.st_mode) && is_own_temporary(e->d_name) &&
                   unlink(path.c_str()) == 0) {
            fprintf(stderr, "Removed %s, left by a save that did not finish\n", path.c_str());
            removed++;
        }
    }
    closedir(dir);
    for (const std::string &sub : subs)
        removed += remove_stale_save_temporaries(sub.c_str(), depth - 1);
    return removed;
}
