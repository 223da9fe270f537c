// The language file reader, and the check of the language setting's path.
#include "fuzz_util.h"
#include "kv_localize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Localize loc;
    language_file_allowed(kvfuzz::text(data, size).c_str());
    if (!kvfuzz::as_file("fuzz.txt", data, size))
        return 0;
    loc.defaultLocale();
    loc.open("fuzz.txt");
    for (int id = -1; id <= LOCALIZE_ROWS; id++)
        getText(id);
    return 0;
}
