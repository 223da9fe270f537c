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

# The frame of the textured text boxes and scroll areas: a dark translucent
# inner area, edge columns and a bottom row that shade towards the outside,
# and rounded bottom corners. Edges are 32 pixels, drawn stretched.
FRAME_INNER = (16, 20, 28, 200)
FRAME_EDGE = (70, 78, 92, 230)


def edge_ramp(t):
    """Edge colour at t (0 outside, 1 inside)."""
    return tuple(clamp8(FRAME_EDGE[i] + (FRAME_INNER[i] - FRAME_EDGE[i]) * t)
                 for i in range(4))


@texture("data/textures/multiplayer/textbg.tga", 32, 32)
def frame_background():
    return fill(32, 32, FRAME_INNER)


@texture("data/textures/multiplayer/textmidleft.tga", 32, 32)
def frame_mid_left():
    return [[edge_ramp(x / 31.0) for x in range(32)] for _ in range(32)]


@texture("data/textures/multiplayer/textmidright.tga", 32, 32)
def frame_mid_right():
    return [[edge_ramp((31 - x) / 31.0) for x in range(32)] for _ in range(32)]


@texture("data/textures/multiplayer/textmidbot.tga", 32, 32)
def frame_mid_bottom():
    return [[edge_ramp((31 - y) / 31.0)] * 32 for y in range(32)]


def frame_corner(flip):
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            cx = 31 - x if flip else x
            # Distance from the corner's outer rounding centre.
            d = math.hypot(max(0, 8 - cx), max(0, y - 23))
            inside = min(cx, 31 - y) / 31.0
            r, g, b, a = edge_ramp(inside)
            row.append((r, g, b, clamp8(a * max(0.0, min(1.0, 8.5 - d)))))
        rows.append(row)
    return rows


@texture("data/textures/multiplayer/textbotleft.tga", 32, 32)
def frame_bottom_left():
    return frame_corner(False)


@texture("data/textures/multiplayer/textbotright.tga", 32, 32)
def frame_bottom_right():
    return frame_corner(True)


# The scroll marker: a rounded light bar with caps.
BAR = (200, 206, 216, 255)


def bar_cap(top):
    rows = []
    for y in range(8):
        row = []
        t = (y + 0.5) / 8.0 if top else (7.5 - y) / 8.0
        for x in range(16):
            dx = abs(x - 7.5) / 8.0
            inside = t * t + dx * dx <= 1.0 or (t >= 1.0)
            row.append(BAR if inside and dx < 1.0 else (BAR[0], BAR[1], BAR[2], 0))
        rows.append(row)
    return rows


@texture("data/textures/multiplayer/bartop.tga", 16, 8)
def bar_top():
    return bar_cap(True)


@texture("data/textures/multiplayer/barbot.tga", 16, 8)
def bar_bottom():
    return bar_cap(False)


@texture("data/textures/multiplayer/barmid.tga", 16, 16)
def bar_middle():
    return [[tuple(clamp8(BAR[i] * (0.85 + 0.15 * math.cos((x - 7.5) / 8.0)))
                   for i in range(3)) + (255,) for x in range(16)] for _ in range(16)]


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
