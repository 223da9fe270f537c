// MD5 digests of texts and files as 32 lower-case hexadecimal digits.
#pragma once

#include <cstdio>

// The digest of the bytes of text into out (32 digits and a NUL); nothing
// when size < 33.
void mdbuf(const char *text, char *out, int size);
// The digest of an open file from its position to its end (16 bytes);
// 0, or -1 after a read error (the digest covers what was read).
int mdfile(FILE *file, unsigned char *digest);
// A 16-byte digest as 32 lower-case hexadecimal digits and a NUL (33 bytes).
void store_digest(const unsigned char *digest, char *out);
// The digest of the whole file at path as 32 digits and a NUL; false when
// it cannot be opened or read to its end.
bool file_digest(const char *path, char out[33]);
