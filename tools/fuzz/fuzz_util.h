// What the fuzz harnesses share: the input as a text, or written as a file
// of the working folder (run.sh runs each harness in a scratch folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvfuzz
{

// The input as a C string: cut at its first zero byte by the parsers.
inline std::string text(const uint8_t *data, size_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Writes the input as name; false when it cannot be written.
inline bool as_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// Splits the input at its first zero byte or line feed: two texts for the
// parsers that take a key and a value.
inline void split(const std::string &in, std::string &first, std::string &rest)
{
    size_t cut = in.find_first_of(std::string("\0\n", 2));
    first = in.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : in.substr(cut + 1);
}

} // namespace kvfuzz
