// The console's dispatcher on arbitrary command lines, as a game server's
// RUN line and a script's run_cmd bring them (in UTF-8 and UTF-16): any
// line is run, refused or reported, never a crash, an overflow or a hang,
// and no line of these origins writes a file, but a script's savereplay of
// a plain name, which writes into the replay folder only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz_util.h"
#include "kv_console.h"
#include "struct.h"

namespace
{

// The commands a script may not run (savereplay on a name that leaves the
// replay folder): each input is also tried behind one, so that the
// refusal sees every form of argument and redirect.
const char *const file_commands[] = {"exportworld ", "savereplay ", "exec ",
                                     "povshot ",     "loadscript ", "help "};

// Whether the scratch folder gained a file: nothing these origins run may
// write one (the checked-in seeds stay in their own folders).
long entries()
{
    struct stat st;
    return stat(".", &st) == 0 ? (long)st.st_nlink + (long)st.st_size : -1;
}

// Whether a script's savereplay may run on args: a name that stays in the
// replay folder (no parent step, no absolute name, no backslash, no
// redirect, no control character).
bool plain_name(const std::string &args)
{
    const size_t first = args.find_first_not_of(' ');
    if (first == std::string::npos)
        return true;
    if (args[first] == '/' || args.find("..") != std::string::npos)
        return false;
    for (unsigned char c : args)
        if (c == '\\' || c == '>' || c < 0x20)
            return false;
    return true;
}

// The console reads the first 255 units of a line: the rule is checked on
// the lines it reads whole, ends trimmed as it trims them.
bool read_whole(const std::string &line)
{
    return line.size() < 200 && line.find_first_of("\t\r\n") == std::string::npos;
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
        const bool saving = !strcmp(word, "savereplay ");
        const bool had_replays = std::filesystem::exists("replay");
        const int rc = parse_api_cmd((word + line).c_str(), CONSOLE_SCRIPT);
        if (saving) {
            // What the console reads of the line: up to its first zero byte.
            const std::string args(line.c_str());
            if (read_whole(args) && plain_name(args) == (rc == 1))
                abort();
            if (!had_replays) {
                std::error_code ec;
                std::filesystem::remove_all("replay", ec);
            }
        } else if (rc == 0 && strcmp(word, "help ") != 0) {
            abort();
        }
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
