// Typed text as a third kind of widget input, beside keys and mouse: the
// UTF-8 string that the platform's text input composed for a key press or
// an input method.
#pragma once

#include <cstdint>

#include <guichan/inputevent.hpp>

namespace gcn
{
class Widget;

// Writes the message to standard error, then throws the widget library's
// exception with the raising function, file and line.
[[noreturn]] void throwLogged(const char *message, const char *function, const char *file,
                              unsigned line);

class TextInput
{
  public:
    enum { PRESSED = 0 };

    TextInput();
    TextInput(const char *text, unsigned type, unsigned timeStamp);

    // At most 63 bytes are kept, cut at a character boundary.
    void setString(const char *text);
    char *getString() { return mText; }
    const char *getString() const { return mText; }
    void setType(unsigned type) { mType = type; }
    unsigned getType() const { return mType; }
    void setTimeStamp(unsigned timeStamp) { mTimeStamp = timeStamp; }
    unsigned getTimeStamp() const { return mTimeStamp; }

  private:
    uint32_t mType;
    char mText[64];
    uint32_t mTimeStamp;
};

class TextEvent : public InputEvent
{
  public:
    TextEvent(Widget *source, bool shift, bool control, bool alt, bool meta, unsigned type,
              const char *text, unsigned timeStamp);
    ~TextEvent() override;

    const char *getString() const { return mText; }
    unsigned getType() const { return mType; }
    unsigned getTimestamp() const { return mTimeStamp; }

  private:
    uint32_t mType;
    char mText[64];
    uint32_t mTimeStamp;
};

class TextListener
{
  public:
    virtual ~TextListener() {}
    virtual void textPressed(TextEvent &event) { (void)event; }
};

// Copies text into a 64-byte buffer: at most 63 bytes, never ending inside
// a UTF-8 character, always terminated.
void copyTextCut(char dst[64], const char *text);
} // namespace gcn
