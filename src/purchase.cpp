#include "purchase.h"

void (*purchase_complete_callback)(int, const char *, int) = nullptr;

void purchase_init() {}
void purchase_delete() {}
void purchase_update() {}
