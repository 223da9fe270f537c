// The options window (display 12): one row per shown settings row, read
// when it opens and written back on OK; a basic view with quality presets
// and an advanced view with every row.
#pragma once

#include <guichan/listmodel.hpp>
#include <guichan/mouselistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/radiobutton.hpp>
#include <guichan/widgets/scrollarea.hpp>
#include <guichan/widgets/slider.hpp>
#include <guichan/widgets/textfield.hpp>

#include "gui/kvwindow.h"
#include "config.h"
#include "gui/gcnx/textinput.hpp"

class TrueTypeFont;
class KVClickListBox;

// One quality preset: 14 pairs of settings row and value.
struct predef_setting_t {
    // The settings row this pair applies to, in the same numbering that indexes the control arrays
    // in Setup.
    int id;
    int value;
};
#define NUM_PREDEF_ROWS 14
// The first index is the preset, 0 to 4, and the second the pair within it. A preset listed with
// fewer than 14 pairs still compiles: the rest are zero-filled and read as row 0 with value 0, so
// NUM_PREDEF_ROWS must change together with the table.
extern const predef_setting_t predef_settings[5][NUM_PREDEF_ROWS];

class Setup : public KVWindow, public gcn::TextListener
{
  public:
    explicit Setup(gcn::Container *top);
    ~Setup() override;

    void mouseReleased(gcn::MouseEvent &event) override;
    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;

    void open() override;
    void close() override;
    void localizeText() override;
    void populate();
    void setDisplayMode(bool advanced);
    void commit();
    void create(int row);
    // Static, like convertToSDL, so key conversion needs no open window.
    static const char *convertToString(int key);
    static int convertToSDL(int key);

    // For tests and the GUI root.
    gcn::Window *getWindow() { return window; }
    // The row getters index their arrays directly, with no range check: row must lie from 0 to
    // NUM_SETUPS - 1.
    gcn::CheckBox *getCheckBox(int row) { return checkboxes[row]; }
    gcn::TextField *getField(int row) { return fields[row]; }
    gcn::Slider *getSlider(int row) { return sliders[row]; }
    gcn::Label *getCaption(int row) { return captions[row]; }
    // k runs from 0 to 4 here, but only from 0 to 3 in getEffect.
    gcn::RadioButton *getPreset(int k) { return presets[k]; }
    gcn::RadioButton *getEffect(int k) { return effects[k]; }
    gcn::Button *getAdvancedButton() { return advanced_button; }
    gcn::Button *getOkButton() { return ok_button; }
    gcn::Button *getCancelButton() { return cancel_button; }
    gcn::ScrollArea *getLanguageArea() { return language_area; }
    gcn::Slider *getScrollSlider() { return scroll_slider; }
    bool isAdvanced() const { return advanced; }

  private:
    void layout();
    // Rows up to 26 pass, and 37 is the one exception above them: 26 gives true, 27 false, 37
    // true. A negative row passes too, so this does not replace a bounds check.
    bool shown(int row) const { return row <= 26 || row == 37; }
    void hide_languages();
    void apply_language(const std::string &name);
    void switch_view() { setDisplayMode(!advanced); }

    // This array, fields, checkboxes, sliders and slider_at_open share one index, the settings
    // row.
    gcn::Label *captions[NUM_SETUPS];
    gcn::Label *graphics_caption;
    gcn::TextField *fields[NUM_SETUPS];
    gcn::Button *ok_button, *cancel_button, *advanced_button;
    gcn::CheckBox *checkboxes[NUM_SETUPS];
    gcn::RadioButton *presets[5];
    gcn::Window *window;
    TrueTypeFont *font;
    gcn::Slider *sliders[NUM_SETUPS];
    gcn::Slider *scroll_slider;
    gcn::ScrollArea *language_area;
    gcn::Label *effects_caption;
    gcn::RadioButton *effects[4];
    KVClickListBox *language_list;
    gcn::ListModel *language_model;
    // Holds at most 255 characters plus the terminating zero.
    char applied_locale[256];
    bool preset_changed;
    int preset;
    int slider_at_open[NUM_SETUPS];
    int effects_at_open;
    bool committed;
    bool advanced;
};
