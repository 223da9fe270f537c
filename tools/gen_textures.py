#!/usr/bin/env python3
"""Draws every texture the game ships, as TGA files.

    gen_textures.py OUTDIR     writes OUTDIR/<path>.tga for every texture
    gen_textures.py --list     prints the relative paths it would write,
                               ";"-separated

Textures are registered with @texture(path, width, height); the function
returns rows of (r, g, b, a) tuples, top row first. Files are written as
uncompressed 32-bit true-colour TGA (image type 2, origin bottom-left),
which the game reads without conversion. Output is the same on every run:
random parts are seeded from the file name.
"""

import math
import os
import random
import struct
import sys
import zlib

TEXTURES = {}


def texture(path, width, height):
    def register(fn):
        if path in TEXTURES:
            raise SystemExit("gen_textures: %s registered twice" % path)
        TEXTURES[path] = (width, height, fn)
        return fn
    return register


def rng_for(name):
    return random.Random(zlib.crc32(name.encode("ascii")))


def write_tga(path, width, height, rows):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0,
                         width, height, 32, 8)
    body = bytearray()
    for row in reversed(rows):  # bottom-left origin
        if len(row) != width:
            raise SystemExit("gen_textures: %s: row of %d pixels, want %d"
                             % (path, len(row), width))
        for r, g, b, a in row:
            body += bytes((b & 255, g & 255, r & 255, a & 255))
    if len(rows) != height:
        raise SystemExit("gen_textures: %s: %d rows, want %d"
                         % (path, len(rows), height))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header)
        f.write(body)
    os.replace(tmp, path)


# ---- Drawing helpers

def clamp8(v):
    return max(0, min(255, int(round(v))))


def fill(width, height, colour):
    return [[colour] * width for _ in range(height)]


def gradient(width, height, top, bottom):
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        c = tuple(clamp8(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
        rows.append([c] * width)
    return rows


def disc(width, height, colour, radius=None, soft=1.5):
    """A filled circle in the middle, alpha fading over soft pixels."""
    cx, cy = (width - 1) / 2.0, (height - 1) / 2.0
    r = radius if radius is not None else min(width, height) / 2.0 - 0.5
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            d = math.hypot(x - cx, y - cy)
            a = clamp8(colour[3] * max(0.0, min(1.0, (r - d) / soft + 0.5)))
            row.append((colour[0], colour[1], colour[2], a))
        rows.append(row)
    return rows


def noise(width, height, name, base, spread):
    rnd = rng_for(name)
    rows = []
    for _ in range(height):
        row = []
        for _ in range(width):
            k = rnd.uniform(-spread, spread)
            row.append((clamp8(base[0] + k), clamp8(base[1] + k),
                        clamp8(base[2] + k), base[3]))
        rows.append(row)
    return rows


# ==== Interface images loaded at start-up


# ==== GUI frame pieces and widgets


# ==== HUD


# ==== Menus and windows


# ==== Account windows


# ==== Items, heads and the ground


# ==== Hair and flames


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        # One line, ";"-separated: the build reads it as a CMake list.
        print(";".join(sorted(TEXTURES)))
        return 0
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    for path in sorted(TEXTURES):
        width, height, fn = TEXTURES[path]
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        write_tga(target, width, height, fn())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
