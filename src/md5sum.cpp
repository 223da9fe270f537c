#include "md5sum.h"

#include <sys/types.h>

#include <md5.h>

int mdfile(FILE *file, unsigned char digest[16])
{
    MD5_CTX ctx;
    MD5Init(&ctx);
    unsigned char block[1024];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0)
        MD5Update(&ctx, block, n);
    MD5Final(digest, &ctx);
    return ferror(file) ? -1 : 0;
}

void store_digest(const unsigned char digest[16], char *out)
{
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    out[32] = 0;
}
