#!/usr/bin/env python3
"""Reads a running game's /proc/PID/smaps for tools/mem_idle.sh.

    mem_smaps.py PID NAME FRAMES_USED RECORDS_USED ARGS

Finds the history and replay caches by the "kvmap:" tag in the page just
before each (the mapping after the tagged page is the storage), sets their resident size against the bytes of the frames
the match used, and sorts the rest of the resident set by what each mapping
is. The last line, "totals ...", is for the calling script.
"""

import re
import sys

# Frames of the history and of the caches the default "memsize" gives.
FRAMES = {
    "kv history": 4096,
    "kv replay cache": 4198,
    "kv sound cache": 4198,
    "kv emote cache": 4198,
}


def read_maps(pid):
    maps, cur = [], None
    for line in open("/proc/%s/smaps" % pid):
        m = re.match(r"([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)", line)
        if m:
            cur = {"start": int(m.group(1), 16), "path": m.group(3).strip(), "Rss": 0, "Size": 0}
            maps.append(cur)
            continue
        key = line.split(":")[0]
        if cur is not None and key in ("Rss", "Size"):
            cur[key] = int(line.split()[1])
    return maps


def tag(mem, m):
    if m["path"] and not m["path"].startswith("[anon"):
        return None
    try:
        mem.seek(m["start"])
        head = mem.read(64)
    except (OSError, ValueError, OverflowError):
        return None
    t = head[8:].split(b"\0")[0]
    return t[6:].decode() if t.startswith(b"kvmap:") else None


def kind(path):
    if re.search(r"libLLVM|/dri/|libGL|libEGL|libgallium|swrast|libglapi|libdrm|libvulkan", path):
        return "graphics driver (its libraries)"
    if re.search(r"\.(ttf|ttc|otf)$", path):
        return "fonts (mapped files)"
    if path == "[heap]":
        return "heap: small allocations (glyph caches, worlds, GUI, textures' pixel copies)"
    if path == "":
        return "anonymous: large allocations (decoded sounds, the software GL's buffers and textures)"
    if path.startswith("[stack"):
        return "stacks"
    if path.startswith("/dev/") or "SYSV" in path or "memfd" in path:
        return "shared buffers (X server, driver)"
    if ".so" in path or path.endswith("kavoslam"):
        return "the program and its other libraries"
    return "other (%s)" % path


def main(argv):
    pid, name, frames_used, records_used, args = argv[1], argv[2], int(argv[3]), int(argv[4]), argv[5]
    maps = read_maps(pid)
    caches, rest = {}, {}
    storage = {}
    with open("/proc/%s/mem" % pid, "rb") as mem:
        for i, m in enumerate(maps):
            t = tag(mem, m)
            if t and i + 1 < len(maps):
                storage[i + 1] = t
        for i, m in enumerate(maps):
            t = storage.get(i)
            if t:
                c = caches.setdefault(t, [0, 0])
                c[0] += m["Rss"]
                c[1] += m["Size"]
            else:
                k = kind(m["path"])
                rest[k] = rest.get(k, 0) + m["Rss"]
    total = sum(m["Rss"] for m in maps)
    print("== %s (%s)" % (name, args))
    print("resident set: %.1f MB" % (total / 1024))
    # Bytes a frame: the storage (in whole pages) by the frames it holds.
    unit = {t: (c[1] * 1024 // FRAMES[t] if t in FRAMES else 0) for t, c in caches.items()}
    for t, c in sorted(caches.items()):
        print("  %-16s %8d kB resident of %8d kB allocated (%d B a frame)" % (t, c[0], c[1], unit[t]))
    used = records_used * unit.get("kv history", 0) + frames_used * unit.get("kv replay cache", 0)
    held = (caches.get("kv history", [0])[0] + caches.get("kv replay cache", [0])[0]) * 1024
    if used:
        print("  the frames the match used: %d records and %d cache frames, %d kB; the history and "
              "the replay cache hold %.2fx of that" % (records_used, frames_used, used // 1024,
                                                       held / used))
    print("the rest of the resident set (kB):")
    for k, v in sorted(rest.items(), key=lambda kv: -kv[1]):
        print("  %8d  %s" % (v, k))
    print("totals total_%s=%d caches_%s=%d" % (name, total, name, sum(c[0] for c in caches.values())))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
