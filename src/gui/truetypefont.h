// The font every widget measures and draws its text with: a font id of
// the font table, a colour and a few flags over the shared glyph caches.
// It owns no glyphs, so widgets copy it freely.
#pragma once

#include <string>

#include <guichan/color.hpp>
#include <guichan/font.hpp>
#include <guichan/graphics.hpp>

class TrueTypeFont : public gcn::Font
{
  public:
    // The SMALL slot's font at the moment of construction, transparent.
    TrueTypeFont();
    // Opaque black.
    explicit TrueTypeFont(int id);
    ~TrueTypeFont() override;

    int getWidth(const std::string &text) const override;
    int getHeight() const override;
    void drawString(gcn::Graphics *graphics, const std::string &text, int x, int y) override;

    // Counts glyph by glyph; once more than maxGlyphs are counted, index is
    // the unit position of the glyph that went over and the width includes
    // it; otherwise index is left alone.
    int getWidthCropped(const std::string &text, int maxGlyphs, int &index) const;
    // Inside the graphics' clip area; RIGHT ends x pixels left of the
    // screen's right edge.
    void drawString(gcn::Graphics *graphics, const std::string &text, int x, int y,
                    gcn::Graphics::Alignment alignment);
    // Never masked.
    void drawStringf(gcn::Graphics *graphics, const std::string &text, float x, float y);
    void drawStringf(gcn::Graphics *graphics, const std::string &text, float x, float y,
                     float scale);

    gcn::Color getColor() const { return color; }
    void setColor(gcn::Color c) { color = c; }
    // A palette colour.
    void setColori(int id, float alpha);
    // A text-colour row.
    void setColorgi(int index, float alpha);
    // Masked mode: the text is measured and drawn as asterisks.
    void setHiddenText(bool hidden);
    // Lets a drawn text switch font with "~NN".
    void SetFontChange(bool on);
    void setRowSpacing(int spacing) { row_spacing = spacing; }
    int getRowSpacing() const { return row_spacing; }
    void setGlyphSpacing(int spacing) { glyph_spacing = spacing; }
    int getGlyphSpacing() const { return glyph_spacing; }
    int getFontId() const { return font_id; }
    void setFontId(int id) { font_id = id; }

  private:
    int font_id;
    int glyph_spacing;
    int row_spacing;
    gcn::Color color;
    bool hidden;
    bool font_change;
};

// The font table's id of a slot; the slot itself before there is a table.
int gui_font_id(int slot);
// The current language's font slot: 4, 6 or 8 for its font types 1 to 3,
// otherwise fallback.
int locale_font_slot(int fallback);
// The text in a palette colour, by the "^NN" code a drawn text reads (the
// text cut to fit 300 bytes in all).
std::string colour_coded(int colour, const char *text);
// For a language change: a white font of id that may switch fonts within
// a text, when current is not of id; null when it is.
TrueTypeFont *font_change_to(const TrueTypeFont *current, int id);
