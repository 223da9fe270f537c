// The one way the program writes a file. Every writer (settings, replays,
// history.log, item and world files, exports) goes through SaveFile, so a
// kill, a crash or a full disk in the middle of a save never costs the
// player the file they had: the new text is written to "<name>.tmp" beside
// the target, checked, flushed, synced and closed, and only then renamed
// over the target. On any failure the temporary file is removed, the old
// file stays as it was and the failure is reported on standard error.
#pragma once

#include <cstdio>
#include <string>

#include "noncopyable.h"

class SaveFile : private NonCopyable {
public:
    SaveFile() = default;
    ~SaveFile(); // an uncommitted save is abandoned

    // Opens "<path>.tmp" for writing (mode "w" or "wb"). False, with a
    // message, when it cannot be created.
    bool open(const char *path, const char *mode = "w");
    // The stream to write to; null when not open.
    FILE *fp() const { return f; }
    // Checks every write, flushes, syncs, closes and renames over the
    // target. False, with a message, when any step failed; the target is
    // then untouched and no temporary file is left.
    bool commit();
    // Drops what was written; the target is untouched.
    void abandon();
    // A scratch file rewritten many times a minute (the world editor's
    // working copy) skips the sync: the rename still replaces the old file
    // only with a whole new one, so a killed program never leaves a cut
    // file, but the last change may be lost with the power.
    void skipSync() { sync = false; }

private:
    FILE *f = nullptr;
    bool sync = true;
    std::string target;
    std::string tmp;
};

// Saves len bytes as the whole of path through SaveFile. 0 on success,
// 1 on failure (reported, old file kept).
int save_file_atomic(const char *path, const void *data, size_t len);

// Whether name is a temporary file of the save routine ("<name>.tmp"):
// lists of replays and worlds never show one.
bool is_save_temporary(const char *name);
// Removes the temporary files a killed save left in folder and in its
// sub-folders down to depth levels (0: the folder only); the count removed.
// Only "<name>.<ext>.tmp" files of the kinds the program writes are taken.
int remove_stale_save_temporaries(const char *folder, int depth);
