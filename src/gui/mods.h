// The world browser (display 3): drives the shared file picker over
// data/mod/ and its first-level folders, with a "New game" box inside the
// picker and a preview of the selected world under it that can be enlarged
// and paged through.
#pragma once

#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>

#include "gui/pickerwindow.h"

class Explorer;
class KVButtonImage;
class TrueTypeFont;

class Mods : public PickerWindow
{
  public:
    Mods(gcn::Container *parent, Explorer *explorer);
    ~Mods() override;

    void open() override;
    void close() override;
    void localizeText() override;
    void removeListener() override;

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;
    void mouseDragged(gcn::MouseEvent &event) override;

    // The selected world's preview: page 0 is the main image, 1..999 the
    // numbered pages. Empty for a folder row or a row without ".kvm".
    void getTexturePath(char *buf, int size);
    void commit() override;

    KVButtonImage *getPreview() { return previewImage; }
    gcn::CheckBox *getNewGameBox() { return newGameBox; }
    gcn::Button *getPreviousButton() { return previousButton; }
    gcn::Button *getNextButton() { return nextButton; }
    gcn::Button *getClosePreviewButton() { return closePreviewButton; }
    int getPreviewPage() const { return previewPage; }

  private:
    void updateTexture();
    void changePreview();
    void pagePath(int page, char *buf, int size);
    void smallPreview();
    void hidePreviewButtons();

    gcn::CheckBox *newGameBox;
    TrueTypeFont *font;
    KVButtonImage *previewImage;
    gcn::Button *closePreviewButton;
    gcn::Button *previousButton;
    gcn::Button *nextButton;
    int previewPage;
    bool attached;
};
