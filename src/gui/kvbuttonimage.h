// A button drawn from texture-manager textures: a normal and a pressed
// picture over the whole button and optional 3-pixel border strips.
#pragma once

#include <string>

#include <guichan/widgets/button.hpp>

class TrueTypeFont;

class KVButtonImage : public gcn::Button
{
  public:
    KVButtonImage();
    explicit KVButtonImage(const char *file);
    ~KVButtonImage() override;

    void draw(gcn::Graphics *graphics) override;
    void mouseEntered(gcn::MouseEvent &event) override;
    void mouseExited(gcn::MouseEvent &event) override;

    void loadTexture(const char *file);
    void loadPressedTexture(const char *file);
    void loadBorderTexture(const char *file);
    void unloadTexture();
    bool isTextureLoaded();
    void setFont(TrueTypeFont *f) { font = f; }
    void setHighLightCaption(const std::string &caption) { highlight_caption = caption; }
    const std::string &getHighLightCaption() const { return highlight_caption; }

  private:
    float scale;
    TrueTypeFont *font;
    std::string highlight_caption;
    float wobble;
    int texture;
    int pressed_texture;
    int border_texture;
    bool hovered;
};
