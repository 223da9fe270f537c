#include "gui/buycredit.h"

BuyCredit::BuyCredit(gcn::Container *top)
{
    (void)top;
}

BuyCredit::~BuyCredit() {}

void BuyCredit::open() {}

void BuyCredit::close() {}

bool BuyCredit::isVisible()
{
    return false;
}

void BuyCredit::localizeText() {}
