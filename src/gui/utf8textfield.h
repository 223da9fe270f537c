// A one-line text field for UTF-8: the caret and the editing keys step over
// whole characters, an input-method composition is shown while it is being
// composed and replaced by the committed text, and right-to-left text goes
// in before the caret so that it reads correctly drawn left to right.
#pragma once

#include <string>

#include "gui/gcnx/textfield.hpp"

namespace gcn
{
class UTF8StringEditor;

class UTF8TextField : public TypedTextField
{
  public:
    explicit UTF8TextField(const std::string &text);
    ~UTF8TextField() override;

    void draw(Graphics *graphics) override;
    void mousePressed(MouseEvent &event) override;
    void keyPressed(KeyEvent &event) override;
    void textPressed(TextEvent &event) override;
    virtual void adjustSize();
    virtual void adjustHeight();

  protected:
    // The scroll offset that the library's rule gives for the caret now.
    int scrollFor(int caretX, int scroll) const;
    void insertAtCaret(const std::string &text, bool advance);
    // Typed text goes in at the caret, which stays before right-to-left
    // text, and before any text when what follows is right-to-left.
    void insertTyped(const std::string &text);
    void eraseBeforeCaret(int times);

    UTF8StringEditor *editor;
    bool enter_pressed;
};
} // namespace gcn

// Whether a UTF-8 text starts with a right-to-left character.
bool kv_text_is_rtl(const std::string &text);
