/*
 * Turns bytes into MD5 digests and digests into text: mdbuf hashes a string in one update, mdfile
 * hashes a stream block by block, and mdbuf and file_digest both print through store_digest.
 */
#include "md5sum.h"

#include <cstring>
#include <memory>

#include <md5.h>

void store_digest(const unsigned char *digest, char *out)
{
    static const char digits[] = "0123456789abcdef";
    // The high four bits come first, so byte 0x3f becomes "3f".
    for (int i = 0; i < 16; i++) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = 0;
}

void mdbuf(const char *text, char *out, int size)
{
    if (size < 33)
        return;
    MD5_CTX ctx;
    unsigned char digest[16];
    MD5Init(&ctx);
    MD5Update(&ctx, (const unsigned char *)text, strlen(text));
    MD5Final(digest, &ctx);
    store_digest(digest, out);
}

int mdfile(FILE *file, unsigned char *digest)
{
    // Reads of this size go past stdio's own buffer straight into ours.
    const size_t BLOCK = 64 * 1024;
    std::unique_ptr<unsigned char[]> block(new unsigned char[BLOCK]);
    MD5_CTX ctx;
    size_t n;
    MD5Init(&ctx);
    // A count of 0 means end of file or a read error; ferror tells them apart afterwards.
    while ((n = fread(block.get(), 1, BLOCK, file)) > 0)
        MD5Update(&ctx, block.get(), n);
    MD5Final(digest, &ctx);
    return ferror(file) ? -1 : 0;
}

bool file_digest(const char *path, char out[33])
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char digest[16];
    int rc = mdfile(f, digest);
    // Closed before the result is checked, so a read error does not leak the handle.
    fclose(f);
    if (rc != 0)
        return false;
    store_digest(digest, out);
    return true;
}
