#include "save_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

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
    target = path;
    tmp = target + ".tmp";
    f = fopen(tmp.c_str(), mode ? mode : "w");
    if (!f) {
        fprintf(stderr, "Unable to open %s: %s\n", tmp.c_str(), strerror(errno));
        return false;
    }
    return true;
}

bool SaveFile::commit()
{
    if (!f) {
        if (!target.empty())
            fprintf(stderr, "Unable to write %s\n", target.c_str());
        return false;
    }
    bool failed = ferror(f) != 0;
    if (!failed && fflush(f) != 0)
        failed = true;
    if (!failed && fsync(fileno(f)) != 0)
        failed = true;
    int err = errno;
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
        fprintf(stderr, "Unable to write %s: %s\n", target.c_str(),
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
    if (len && fwrite(data, 1, len, save.fp()) != len) {
        // commit() sees the stream's error, reports and cleans up
    }
    return save.commit() ? 0 : 1;
}
