// MD5 digests of files, as the model loaders compare them.
#pragma once

#include <cstdio>

// The MD5 digest of the open file, read from where it stands to its end in
// 1024-byte blocks: 0, or -1 on a read error.
int mdfile(FILE *file, unsigned char digest[16]);
// Writes the digest as 32 lower-case hex digits and a NUL into out (33 bytes).
void store_digest(const unsigned char digest[16], char *out);
