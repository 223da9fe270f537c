/*
 * Offers credit packs in a small window and opens the payment page of the one clicked. The pack
 * index ties everything together: names, item numbers, prices and buttons are parallel arrays. The
 * names double as action ids, by which action finds the index again. Prices are written into the
 * captions on each opening, while localizeText handles the title, the close button and the font.
 */
#include "gui/buycredit.h"

#include <cstdio>
#include <cstring>

#include "downloader.h"
#include "events.h"
#include "font.h"
#include "gui/kvbutton.h"
#include "gui/kvbuttonimage.h"
#include "gui/truetypefont.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "sdl.h"

char credit_menu_name[CREDIT_PACKS + 1][260] = {
    "  5,000 KC", "  12,000 KC", "  28,000 KC", "  100,000 KC", "  250,000 KC", "Close",
};
// Matched to credit_menu_name by position, not by size: "  28,000 KC" at index 2 opens item 1568.
// Reordering one table means reordering the other and the price columns.
const int credit_item[CREDIT_PACKS] = {1538, 1571, 1568, 1569, 1570};

credit_price_t credit_price[CREDIT_CURRENCIES] = {
    {"USD", "$", 1, {5.00, 9.95, 19.95, 49.95, 99.95}},
    {"GBP", "$", 1, {4.00, 6.95, 14.95, 29.95, 75.95}},
    {"EUR", "$", 1, {5.00, 8.95, 18.95, 45.95, 92.95}},
    {"RUB", "$", 0, {160, 320, 640, 1600, 3300}},
    {"CIS", "$", 1, {3.00, 7.95, 11.95, 24.95, 49.95}},
    {"BRL", "$", 1, {8.50, 16.95, 34.95, 84.95, 169.95}},
};

BuyCredit::BuyCredit(gcn::Container *parent_) : KVWindow(parent_), rows(6)
{
    font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : 0);
    font->setColor(gcn::Color(0, 0, 0, 255));
    font->SetFontChange(true);

    buttons = new KVButtonImage *[CREDIT_PACKS];
    container = new gcn::Container();
    container->setId("mainmenu");
    container->setBaseColor(gcn::Color(255, 255, 255, 240));
    container->setOpaque(true);
    for (int i = 0; i < CREDIT_PACKS; i++) {
        KVButtonImage *b = new KVButtonImage("data/textures/button.tga");
        b->setAlignment(gcn::Graphics::LEFT);
        b->setActionEventId(credit_menu_name[i]);
        b->addActionListener(this);
        b->setFont(font);
        // Colour 7 is for the normal caption and 67 for the highlighted one. open replaces both
        // with captions that carry the price.
        b->setCaption(colour_coded(7, credit_menu_name[i]));
        b->setHighLightCaption(colour_coded(67, credit_menu_name[i]));
        b->setSize(260, 40);
        // Steps of 52 leave 12 pixels between buttons; the fifth spans 268 to 308 and so ends
        // above the close button at 320.
        container->add(b, 25, 60 + i * 52);
        buttons[i] = b;
    }

    close_button = new KVButton();
    close_button->setAlignment(gcn::Graphics::LEFT);
    close_button->setActionEventId("Close");
    close_button->addActionListener(this);
    close_button->setFont(font);
    close_button->setCaption(colour_coded(7, "Close"));
    close_button->setHighLightCaption(colour_coded(67, "Close"));
    close_button->setWidth(60);
    close_button->setSpacing(0);

    title = new gcn::Label("Buy KavoCredits");
    title->setFont(font);
    title->adjustSize();

    container->add(title, 10, 20);
    container->add(close_button, 250, 320);
    container->setDimension(gcn::Rectangle(0, 0, 320, 345));
}

BuyCredit::~BuyCredit()
{
    if (visible)
        detach(container);
    // A guichan container does not delete its children, so the widgets are deleted here one by
    // one, and the font last because they draw with it.
    delete container;
    for (int i = 0; i < CREDIT_PACKS; i++)
        delete buttons[i];
    delete[] buttons;
    delete title;
    delete close_button;
    delete font;
}

void BuyCredit::open()
{
    if (visible)
        return;
    dsDisableMotion();
    // The USD row; without one the first row, shown with two decimals.
    const credit_price_t *row = &credit_price[0];
    bool two_decimals = true;
    for (const credit_price_t &p : credit_price) {
        if (!strcmp(p.code, "USD")) {
            row = &p;
            two_decimals = p.two_decimals != 0;
            break;
        }
    }
    for (int i = 0; i < CREDIT_PACKS; i++) {
        // The colour code comes first, so the first pack reads "^07  5,000 KC USD 5.00"; without
        // decimals the price is rounded to a whole number.
        const char *format = two_decimals ? "^%02i%s %s %.2f" : "^%02i%s %s %.0f";
        char buf[400];
        snprintf(buf, sizeof buf, format, 7, credit_menu_name[i], row->code, row->price[i]);
        buttons[i]->setCaption(buf);
        snprintf(buf, sizeof buf, format, 67, credit_menu_name[i], row->code, row->price[i]);
        buttons[i]->setHighLightCaption(buf);
    }
    attach(container, 0, 0);
}

void BuyCredit::close()
{
    if (!visible)
        return;
    // guichan throws on requestFocus for a widget without a focus handler, hence the test. It must
    // come before detach, while the button is still in the window.
    if (close_button->_getFocusHandler())
        close_button->requestFocus();
    detach(container);
}

void BuyCredit::localizeText()
{
    // A null result keeps the present font. With a new one, each widget is switched over before
    // the old font is deleted, or they would draw with a dead pointer.
    if (TrueTypeFont *f =
            font_change_to(font, KV_FONTS ? KV_FONTS->slot[locale_font_slot(2)] : 0)) {
        for (int i = 0; i < CREDIT_PACKS; i++)
            buttons[i]->setFont(f);
        close_button->setFont(f);
        title->setFont(f);
        delete font;
        font = f;
    }
    title->setFont(font);
    title->setCaption(getText(5));
    title->adjustSize();
    const char *text = getText(74);
    close_button->setFont(font);
    close_button->setCaption(colour_coded(7, text));
    close_button->setHighLightCaption(colour_coded(67, text));
    // Measured from the plain text, since the colour codes in the caption take no room on screen.
    // The right edge then stays 30 from the container's: a width of 60 gives x = 320 - 60 - 30 =
    // 230.
    close_button->setWidth(font->getWidth(text));
    close_button->setX(container->getWidth() - close_button->getWidth() - 30);
}

void BuyCredit::action(const gcn::ActionEvent &event)
{
    const std::string &id = event.getId();
    for (int i = 0; i < CREDIT_PACKS; i++) {
        // The pack's name is compared whole, leading blanks included, as it was set for the
        // button's id.
        if (id == credit_menu_name[i]) {
            // An address with no host opens nothing; the player is told
            // once which setting is empty.
            if (!web_host_ready(HOST_WEB))
                return;
            char page[512];
            snprintf(page, sizeof page, "%s/kavo_depositcredits_paypal.php?action=process&item=%i",
                     web_host(), credit_item[i]);
            LaunchWebPage(page, nullptr); // a page that cannot open is ignored
            return;
        }
    }
    if (id == "Close")
        disp_menu_toggle();
}
