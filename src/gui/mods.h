// The world browser (display 3): drives the shared file picker over
// data/mod/ and its first-level folders, with a "New game" box inside the
// picker and a preview of the selected world under it that can be enlarged
// and paged through.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/mouselistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

#include "gui/gcnx/textinput.hpp"

class Explorer;
class KVButtonImage;
class TrueTypeFont;

class Mods : public gcn::Window,
             public gcn::ActionListener,
             public gcn::KeyListener,
             public gcn::TextListener
{
  public:
    Mods(gcn::Container *parent, Explorer *explorer);
    ~Mods() override;
    Mods(const Mods &) = delete;
    Mods &operator=(const Mods &) = delete;

    void open();
    void close();
    bool isVisible();
    void localizeText();
    void removeListener();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;
    void mouseDragged(gcn::MouseEvent &event) override;

    // The selected world's preview: page 0 is the main image, 1..999 the
    // numbered pages. Empty for a folder row or a row without ".kvm".
    void getTexturePath(char *buf, int size);
    void commit();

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

    Explorer *explorer;
    gcn::Container *parent;
    gcn::CheckBox *newGameBox;
    TrueTypeFont *font;
    KVButtonImage *previewImage;
    gcn::Button *closePreviewButton;
    gcn::Button *previousButton;
    gcn::Button *nextButton;
    int previewPage;
    bool listenersPending;
    bool attached;
};
