// Form encoding of values put into query strings.
#pragma once

// Encodes the NUL-terminated src into dst (dst_size characters, always
// terminated when dst_size >= 2); the same as _url_encode with strlen(src).
void url_encode(char *dst, const char *src, int dst_size);
// Encodes the first src_len bytes of src. Letters, digits and - _ . ! ~ * '
// ( ) stay, a blank becomes "+", every other byte "%xx" (lower-case hex).
// Nothing happens when src_len < 1 or dst_size < 2. An escape that does
// not fit is cut at the end of the buffer.
void _url_encode(char *dst, const char *src, int src_len, int dst_size);

#include <string>

// The whole of src, encoded as above, however long it is.
std::string url_encoded(const std::string &src);
