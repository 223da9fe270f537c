// The program's list boxes: transparent rows drawn with the GUI font, and
// a list that tells its window whether the latest click was a double click.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/widgets/listbox.hpp>

class TrueTypeFont;

class KVListBox : public gcn::ListBox
{
  public:
    KVListBox();
    ~KVListBox() override;

    void draw(gcn::Graphics *graphics) override;

  protected:
    // The text of row i at y, in the colour and font the pass set.
    virtual void drawRowText(gcn::Graphics *graphics, int i, int y);
    // The rows a drawing pass shows: from the first the scroll position
    // leaves in view, as many as the clip area holds plus two, within the
    // model's count. False without a model or a row height.
    bool drawnRows(gcn::Graphics *graphics, int &first, int &end) const;
};

class KVClickListBox : public KVListBox, public gcn::ActionListener
{
  public:
    KVClickListBox();
    ~KVClickListBox() override;

    void draw(gcn::Graphics *graphics) override;
    void action(const gcn::ActionEvent &event) override;

    // Two clicks on one row within 400 ms of the frame clock.
    bool isDoubleClicked() const { return double_clicked; }

  protected:
    int last_clicked;
    int deadline;
    bool clicked_once;
    bool double_clicked;
};

// A click list that draws its rows itself, in a font of the program's.
class KVFontListBox : public KVClickListBox
{
  public:
    void setFont(TrueTypeFont *font);

  protected:
    // The start of a drawing pass: the rows in view (drawnRows), the
    // foreground colour and the widget's font set; false without a font
    // or without rows to draw.
    bool beginRows(gcn::Graphics *graphics, int &first, int &end);

    TrueTypeFont *font = nullptr;
};
