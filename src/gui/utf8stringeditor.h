// Stepping over whole UTF-8 characters in a byte string. Invalid bytes
// count as one-byte characters, and no step goes past either end.
#pragma once

#include <string>

namespace gcn
{
class UTF8StringEditor
{
  public:
    int nextChar(const std::string &text, int offset);
    int prevChar(const std::string &text, int offset);
    int eraseChar(std::string &text, int offset);
    // The offset of the first byte of the character that holds offset.
    static int leadByte(const std::string &text, int offset);
};
} // namespace gcn
