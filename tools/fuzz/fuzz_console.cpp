// The console's dispatcher on arbitrary command lines, as a game server's
// RUN line and a script's run_cmd bring them (in UTF-8 and UTF-16): any
// line is run, refused or reported, never a crash, an overflow or a hang,
// and no line of these origins writes a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz_util.h"
#include "kv_console.h"
#include "struct.h"

namespace
{

// The commands a script may not run: each input is also tried behind one,
// so that the refusal sees every form of argument and redirect.
const char *const file_commands[] = {"exportworld ", "savereplay ", "exec ",
                                     "povshot ",     "loadscript ", "help "};

// Whether the scratch folder gained a file: nothing these origins run may
// write one (the checked-in seeds stay in their own folders).
long entries()
{
    struct stat st;
    return stat(".", &st) == 0 ? (long)st.st_nlink + (long)st.st_size : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    get_gamestate()->game_type = 0;
    std::string text = kvfuzz::text(data, size);
    const long before = entries();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        parse_api_cmd(line.c_str(), CONSOLE_SERVER);
        const char *word = file_commands[(unsigned char)(line.empty() ? 0 : line[0]) %
                                         (sizeof file_commands / sizeof *file_commands)];
        if (parse_api_cmd((word + line).c_str(), CONSOLE_SCRIPT) == 0 &&
            std::string(word) != "help ")
            abort();
        // The same line as the chat line's UTF-16 units.
        std::vector<unsigned short> units;
        for (unsigned char c : line)
            units.push_back(c);
        units.push_back(0);
        parse_api_cmd(units.data(), CONSOLE_SERVER);
        start = end + 1;
    }
    if (entries() != before)
        abort();
    return 0;
}
