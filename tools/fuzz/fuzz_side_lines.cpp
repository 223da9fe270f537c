// The side services' lines as the clients take them: each line of the
// input is dispatched through the matchmaking table and the rewards table
// (records, counts, claim results), and handed to the room browser as the
// directory's stream (rooms, names, descriptions, rules), then the
// browser's view is sorted under every column and filter.
#include <cstring>
#include <string>

#include "fuzz_util.h"
#include "kv_browser.h"
#include "kv_chat.h"
#include "matchmake_client.h"
#include "protocol.h"
#include "reward_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Browser *browser = nullptr;
    if (!browser) {
        browser = new Browser();
        matchmake_client_init();
        reward_client_init();
    }
    set_browser(browser);
    std::string in = kvfuzz::text(data, size);
    size_t at = 0;
    static char payload[4096];
    while (at < in.size()) {
        size_t end = in.find('\n', at);
        if (end == std::string::npos)
            end = in.size();
        std::string line = in.substr(at, end - at);
        at = end + 1;
        if (line.size() >= 4096)
            continue; // the connection refuses such lines before any table
        char work[4096];
        strcpy(work, line.c_str());
        side_strip_line(work);
        int number;
        // FORWARD and SAY reach the game connection and the chat: skipped.
        if (strncmp(work, "FORWARD", 7) != 0 && strncmp(work, "SAY", 3) != 0)
            get_parse_cmd(0, parse_cmds, work, &number, payload, sizeof payload);
        if (strncmp(work, "SAY", 3) != 0)
            get_parse_cmd(0, parse_reward_cmds, work, &number, payload, sizeof payload);
        parse_cmd_type(2, line.c_str(), nullptr);
    }
    for (int type = 0; type <= 6; type++) {
        server_sort_pref p = {type, type % 2};
        browser->set_servers_sort(&p);
    }
    browser->toggle_show_all_rank(size % 2);
    browser->toggle_show_only_duel(size % 3 == 0);
    browser->toggle_show_all_belt(false);
    for (int i = 0; i < browser->get_num_visible(); i++) {
        server_data_t s;
        browser->get_server(browser->get_view(i), &s);
    }
    return 0;
}
