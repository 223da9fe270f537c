/*
 * Keeps typed text in fixed 64-byte buffers; inputs and events that are given a text both take it
 * through copyTextCut and so share one truncation rule.
 */
#include "gui/gcnx/textinput.hpp"

#include <cstdio>
#include <cstring>

#include <guichan/exception.hpp>

namespace gcn
{
void throwLogged(const char *message, const char *function, const char *file, unsigned line)
{
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    throw Exception(message, function, file, line);
}

void copyTextCut(char dst[64], const char *text)
{
    // Clearing the whole buffer first supplies the terminator and leaves an empty string for null.
    memset(dst, 0, 64);
    if (!text)
        return;
    size_t n = strnlen(text, 63);
    // A cut inside a character drops its lead and continuation bytes.
    if (n == 63 && text[63] != '\0') {
        // With a two-byte character at bytes 62 and 63, text[63] is a continuation byte, so lead
        // steps back to 62 and neither byte is copied.
        size_t lead = n;
        while (lead > 0 && ((unsigned char)text[lead] & 0xC0) == 0x80)
            lead--;
        n = lead;
    }
    memcpy(dst, text, n);
}

TextInput::TextInput() : mType(PRESSED), mText{0}, mTimeStamp(0) {}

TextInput::TextInput(const char *text, unsigned type, unsigned timeStamp)
    : mType(type), mTimeStamp(timeStamp)
{
    copyTextCut(mText, text);
}

void TextInput::setString(const char *text)
{
    copyTextCut(mText, text);
}

TextEvent::TextEvent(Widget *source, bool shift, bool control, bool alt, bool meta, unsigned type,
                     const char *text, unsigned timeStamp)
    : InputEvent(source, shift, control, alt, meta), mType(type), mTimeStamp(timeStamp)
{
    copyTextCut(mText, text);
}

TextEvent::~TextEvent() {}
} // namespace gcn
