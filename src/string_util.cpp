#include "string_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void n_strncpyz(char *dst, const char *src, int size)
{
    if (!src)
        fprintf(stderr, "n_strncpyz: NULL src");
    if (size < 1)
        fprintf(stderr, "n_strncpyz: destsize < 1");
    if (!src || size < 1)
        return;
    strncpy(dst, src, (size_t)size - 1);
    dst[size - 1] = 0;
}

#define VA_BUFFER 32000

char *va(const char *fmt, ...)
{
    static char buffers[2][VA_BUFFER];
    static int calls = 0;
    char *buf = buffers[calls & 1];
    calls++;
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, VA_BUFFER, fmt, args);
    va_end(args);
    return buf;
}
