// The Shaders window (display 4): drives the shared file picker over
// data/shader/; choosing a .inc file makes it the user's world shader.
// With "Auto load" ticked, moving the selection applies each file at once
// so that looks can be previewed.
#pragma once

#include <guichan/selectionlistener.hpp>
#include <guichan/widgets/checkbox.hpp>

#include "gui/pickerwindow.h"

class Shaders : public PickerWindow, public gcn::SelectionListener
{
  public:
    Shaders(gcn::Container *top, Explorer *explorer);
    ~Shaders() override;

    void open() override;
    void close() override;
    void localizeText() override;
    void commit() override;
    void loadShaders();

    void valueChanged(const gcn::SelectionEvent &event) override;

    gcn::CheckBox *autoLoad;

  private:
    void released() override;
};
