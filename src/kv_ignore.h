// The ignore list.
#pragma once

void ignore_import();
void ignore_export();
