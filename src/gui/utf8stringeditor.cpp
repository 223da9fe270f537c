/*
 * Finds character boundaries in UTF-8 text from lead and continuation bytes; offsets count bytes.
 * nextChar decides what a whole character is, and the other three methods ask it: eraseChar for
 * the length to cut, prevChar and leadByte to confirm a start they reached by stepping back.
 */
#include "gui/utf8stringeditor.h"

namespace gcn
{
static bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Bytes of the character whose lead byte is c; 0 for a byte that cannot
// start one.
static int sequence_length(unsigned char c)
{
    if (c < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms of ASCII, so they are invalid.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

int UTF8StringEditor::nextChar(const std::string &text, int offset)
{
    const int size = (int)text.size();
    if (offset < 0)
        return 0;
    if (offset >= size)
        return size;
    const int n = sequence_length((unsigned char)text[offset]);
    if (n <= 1 || offset + n > size)
        return offset + 1;
    // A broken sequence, such as E2 82 41, advances one byte.
    for (int i = 1; i < n; i++)
        if (!continuation((unsigned char)text[offset + i]))
            return offset + 1;
    return offset + n;
}

int UTF8StringEditor::prevChar(const std::string &text, int offset)
{
    const int size = (int)text.size();
    if (offset > size)
        offset = size;
    if (offset <= 0)
        return 0;
    int lead = offset - 1;
    // For E2 82 AC and offset 3, lead goes from 2 to 0; three steps back cover the longest
    // character.
    while (lead > 0 && offset - lead < 4 && continuation((unsigned char)text[lead]))
        lead--;
    // A stray continuation byte fails this test and is stepped over alone.
    if (nextChar(text, lead) == offset)
        return lead;
    return offset - 1;
}

int UTF8StringEditor::eraseChar(std::string &text, int offset)
{
    if (offset < 0 || offset >= (int)text.size())
        return offset;
    text.erase(offset, nextChar(text, offset) - offset);
    return offset;
}

int UTF8StringEditor::leadByte(const std::string &text, int offset)
{
    const int size = (int)text.size();
    if (offset <= 0)
        return 0;
    if (offset >= size)
        return size;
    int lead = offset;
    while (lead > 0 && offset - lead < 3 && continuation((unsigned char)text[lead]))
        lead--;
    UTF8StringEditor e;
    // Only a valid character that spans offset moves it back.
    if (lead < offset && e.nextChar(text, lead) > offset)
        return lead;
    return offset;
}
} // namespace gcn
