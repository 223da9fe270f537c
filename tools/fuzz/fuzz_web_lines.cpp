// Outside text the web code parses: download lines, list files, object
// lists from a web reply, store replies and zlib streams. The first byte
// picks the reader, the rest is its input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "downloader.h"
#include "kv_compress.h"
#include "purchase.h"

static std::string work_dir()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/kvfuzz.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        if (chdir(dir.c_str()) != 0)
            abort();
        downloader_init();
    }
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    work_dir();
    if (size < 1)
        return 0;
    std::string text((const char *)data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        downloader_push_ugc(text.c_str());
        break;
    case 1: {
        FILE *f = fopen("list.tmp", "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        downloader_parse_ugcfile("list.tmp");
        downloader_parse_ugcfile_find("list.tmp", "head.tga");
        break;
    }
    case 2:
        downloader_parse_ugcdata(text.c_str());
        break;
    case 3: {
        int value;
        char out[1024];
        purchase_classify(text.c_str(), &value, out, sizeof out);
        break;
    }
    case 4: {
        FILE *f = fopen("in.zlib", "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        decompress("in.zlib", "out.bin");
        break;
    }
    }
    downloader_clear_queue();
    return 0;
}
