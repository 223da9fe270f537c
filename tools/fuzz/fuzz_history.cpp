// The console's history.log as the game reads it at start-up.
#include "fuzz_util.h"
#include "textinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    history_queue.clear();
    if (!kvfuzz::as_file("history.log", data, size))
        return 0;
    load_history();
    char line[256];
    for (int n = 0; n < 4; n++) {
        peek_history_fifo(line, sizeof line, n);
        peek_history_lifo(line, sizeof line, n);
    }
    return 0;
}
