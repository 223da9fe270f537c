// The buy-credits window: five KavoCredits packs with their prices; a pack
// opens its payment page in the system browser.
#pragma once

#include <string>

#include <guichan/widgets/label.hpp>

#include "gui/kvwindow.h"

class KVButton;
class KVButtonImage;
class TrueTypeFont;

#define CREDIT_PACKS 5

// The packs in button order and, last, the close button's action id.
extern char credit_menu_name[CREDIT_PACKS + 1][260];
// The payment page item of each pack.
extern const int credit_item[CREDIT_PACKS];

struct credit_price_t {
    char code[32];
    char symbol[64];
    int two_decimals;
    double price[CREDIT_PACKS];
};
#define CREDIT_CURRENCIES 6
extern credit_price_t credit_price[CREDIT_CURRENCIES];

class BuyCredit : public KVWindow
{
  public:
    explicit BuyCredit(gcn::Container *parent);
    ~BuyCredit() override;
    void open() override;
    void close() override;
    void localizeText() override;
    void action(const gcn::ActionEvent &event) override;
    // The pack buttons, for the window's users and tests.
    KVButtonImage *packButton(int i) { return buttons[i]; }

  private:
    KVButtonImage **buttons;
    gcn::Container *container;
    TrueTypeFont *font;
    int rows;
    gcn::Label *title;
    KVButton *close_button;
};
