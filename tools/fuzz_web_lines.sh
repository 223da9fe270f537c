#!/usr/bin/env bash
# Fuzzes the readers of the web code's outside text (download lines, list
# files, object lists, store replies, zlib streams) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of CI.
# Usage: tools/fuzz_web_lines.sh [seconds]   (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
secs=${1:-60}
out=${FUZZ_OUT:-/tmp/kvfuzz-web}
mkdir -p "$out/corpus"
cp -n "$here"/fuzz/seeds/web_lines/* "$out/corpus/" 2>/dev/null || true
srcs=(downloader OVCurl kv_compress md5sum urlencode purchase util string_util save_file kv_malloc)
files=()
for s in "${srcs[@]}"; do files+=("$root/src/$s.cpp"); done
# Neighbours the downloader calls; their least bodies live in these modules.
cat > "$out/neighbours.cpp" <<'CPP'
#include <string>
#include "lua_wrapper.h"
#include "struct.h"
#include "config.h"
int Config::getKey(const char *, char *, int) { return 1; }
void disp_set_uploadreplay_state(int, int) {}
void disp_set_uploadreport_state(int, int) {}
void reward_client_connect(const char *, const char *, const char *, int) {}
DIRodAvoruvo *get_lua_wrapper() { return nullptr; }
void DIRodAvoruvo::queue_downloader_complete_callback(std::string) {}
player_t *get_player(int) { return nullptr; }
const char *get_master_nick_clean() { return ""; }
const char *get_master_nick() { return ""; }
const char *get_master_password() { return ""; }
int master_userid = 0;
CPP
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/src" \
  $(pkg-config --cflags libcurl zlib libmd sdl2) \
  "$here/fuzz/fuzz_web_lines.cpp" "${files[@]}" "$out/neighbours.cpp" \
  $(pkg-config --libs libcurl zlib libmd sdl2) -o "$out/fuzz_web_lines"
"$out/fuzz_web_lines" -max_total_time="$secs" -max_len=4096 "$out/corpus"
