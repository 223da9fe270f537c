// A widget that shows one texture-manager texture.
#pragma once

#include <guichan/widget.hpp>

class KVUiImage : public gcn::Widget
{
  public:
    KVUiImage();
    explicit KVUiImage(const char *file);
    ~KVUiImage() override;

    void draw(gcn::Graphics *graphics) override;
    // At a screen position, for lists that paint icons in their rows.
    void draw(int x, int y);
    void loadTexture(const char *file);

  private:
    int texture;
    float alpha;
};
