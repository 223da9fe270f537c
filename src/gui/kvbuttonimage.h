// A button drawn from texture-manager textures, with a caption and a
// highlight caption.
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
    void loadTexture(const char *file);
    void loadPressedTexture(const char *file);
    void loadBorderTexture(const char *file);
    void unloadTexture();
    void setFont(TrueTypeFont *f) { font = f; }
    void setHighLightCaption(const std::string &caption) { highlight_caption = caption; }
    const std::string &getHighLightCaption() const { return highlight_caption; }

  private:
    TrueTypeFont *font;
    std::string highlight_caption;
    int normal_texture;
    int pressed_texture;
    int border_texture;
};
