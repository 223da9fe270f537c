// The yes/no dialog of account and shop actions.
#pragma once

class ConfirmationBox
{
  public:
    bool isVisible();
};
