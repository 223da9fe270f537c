// The script picker (display 7): drives the shared file picker over the
// scripts folder; choosing a .lua file runs it and closes the display.
#pragma once

#include "gui/pickerwindow.h"

class Scripts : public PickerWindow
{
  public:
    Scripts(gcn::Container *container, Explorer *explorer);

    void open() override;
    void close() override;
    void commit() override;
    void loadMod();

  private:
};
