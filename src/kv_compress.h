// Inflating zlib streams, from a file or as the bytes arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <zlib.h>

#include "noncopyable.h"

// Inflated output beyond this is refused: a small download must not be
// able to fill the disk.
constexpr uint64_t KV_INFLATE_LIMIT = 64ull << 20;

// One zlib stream (with header) inflated chunk by chunk into a file.
class Inflater : private NonCopyable
{
  public:
    Inflater();
    ~Inflater();

    // Inflates len bytes into out. 0 while the stream goes on or after its
    // end (bytes past the end are ignored); otherwise the result code of
    // decompress (-1 write failure or output past KV_INFLATE_LIMIT, -2,
    // -3, -4, -6), which stays until the object is destroyed.
    int feed(const void *data, size_t len, FILE *out);
    // True once the stream's end was seen.
    bool finished() const { return done; }
    int result() const { return error; }

  private:
    z_stream strm;
    bool ready;
    bool done;
    int error;
    uint64_t produced;
};

// The message decompress prints after "zpipe: " for a result code.
const char *zpipe_message(int code);

// Inflates the zlib stream of the source file into the target file; 0 on
// success. The target is written through the save routine, so after any
// failure it keeps its old contents and no partial file is left. Results:
// 1 a file cannot be opened; -1 read or write failure or output beyond
// KV_INFLATE_LIMIT; -3 invalid or truncated data; -4 out of memory; -2
// stream error; -6 version mismatch.
int decompress(const char *source, const char *target);
