// Replay files read through a buffer of their own: a line is found by
// scanning the buffer, not by one library call per byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// One open file; the caller keeps and closes it.
class ReplayStream
{
public:
    explicit ReplayStream(FILE *f) : f_(f), buf_(1 << 16) {}

    // What ended a line.
    enum End { NEWLINE, NUL, END_OF_FILE };

    // The next line up to its newline or NUL, at most max - 1 characters
    // of it kept (*cut when more were skipped); *len characters without
    // the terminator.
    End line(char *out, int max, int *len, bool *cut)
    {
        *len = 0;
        *cut = false;
        for (;;) {
            if (pos_ == end_ && !refill())
                return END_OF_FILE;
            const char *p = buf_.data() + pos_, *e = buf_.data() + end_, *q = p;
            while (q < e && *q != '\n' && *q != 0)
                q++;
            size_t n = (size_t)(q - p);
            size_t room = (size_t)(max - 1 - *len);
            if (n > room) {
                *cut = true;
                n = room;
            }
            memcpy(out + *len, p, n);
            *len += (int)n;
            pos_ = (size_t)(q - buf_.data());
            if (q < e) {
                pos_++;
                return *q == '\n' ? NEWLINE : NUL;
            }
        }
    }

    // n bytes; false when the file ends first.
    bool bytes(void *out, size_t n)
    {
        char *o = (char *)out;
        while (n > 0) {
            if (pos_ == end_ && !refill())
                return false;
            size_t k = end_ - pos_ < n ? end_ - pos_ : n;
            memcpy(o, buf_.data() + pos_, k);
            o += k;
            pos_ += k;
            n -= k;
        }
        return true;
    }

    // Little-endian on every host.
    bool word(int *out)
    {
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        *out = (int)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                     (uint32_t)b[3] << 24);
        return true;
    }

    // Skips n bytes; false when the file ends first.
    bool skip(long n)
    {
        long have = (long)(end_ - pos_);
        if (n <= have) {
            pos_ += (size_t)n;
            return true;
        }
        pos_ = end_ = 0;
        return fseek(f_, n - have, SEEK_CUR) == 0;
    }

private:
    bool refill()
    {
        pos_ = 0;
        end_ = fread(buf_.data(), 1, buf_.size(), f_);
        return end_ > 0;
    }

    FILE *f_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
};
