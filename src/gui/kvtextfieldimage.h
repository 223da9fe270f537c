// A one-line text field drawn over a texture, with a horizontal text
// offset that leaves room for a picture inside the texture.
#pragma once

#include <string>

#include "gui/gcnx/textfield.hpp"

class KVTextfieldImage : public gcn::TypedTextField
{
  public:
    KVTextfieldImage(std::string &text, const char *textureFile);
    ~KVTextfieldImage() override;

    void draw(gcn::Graphics *graphics) override;

    void setTextX(float x) { text_x = x; }

  private:
    int texture;
    float text_x;
};
