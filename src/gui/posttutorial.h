// The small window after the tutorials: three buttons that open the
// community pages (addresses from the settings, none by default).
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/focuslistener.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/window.hpp>

class KVButton;
class TrueTypeFont;

// The settings keys of the three pages, in button order.
extern const char *const post_tutorial_page_keys[3];

class PostTutorial : public gcn::Window, public gcn::ActionListener, public gcn::FocusListener
{
  public:
    explicit PostTutorial(gcn::Container *parent);
    ~PostTutorial() override;
    PostTutorial(const PostTutorial &) = delete;
    PostTutorial &operator=(const PostTutorial &) = delete;

    void action(const gcn::ActionEvent &event) override;

    void open();
    void close();
    bool isVisible() { return is_open; }
    void localizeText() {}
    void setFontsAlpha(float alpha);

    gcn::Window *getPanel() { return panel; }
    KVButton *getButton(int n) { return buttons[n]; }

  private:
    gcn::Container *parent;
    KVButton *buttons[3];
    gcn::Window *panel;
    TrueTypeFont *font;
    TrueTypeFont *highlight_font;
    bool is_open;
};
