#include "kv_ignore.h"

void ignore_import() {}
void ignore_export() {}
