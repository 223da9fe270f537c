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

@texture("data/textures/splatt1.tga", 64, 64)
def splatt1():
    # A blood splat: white, so that the drawing colour tints it.
    rnd = rng_for("splatt1")
    blobs = [(32 + rnd.uniform(-14, 14), 32 + rnd.uniform(-14, 14), rnd.uniform(4, 12))
             for _ in range(9)]
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            a = 0.0
            for bx, by, br in blobs:
                a = max(a, min(1.0, (br - math.hypot(x - bx, y - by)) / 1.5 + 0.5))
            row.append((255, 255, 255, clamp8(255 * a)))
        rows.append(row)
    return rows


@texture("data/textures/logo.tga", 256, 128)
def logo():
    rows = []
    for y in range(128):
        row = []
        for x in range(256):
            # Two slanted bars and a ring: the game's mark, no lettering.
            ring = abs(math.hypot(x - 64, y - 64) - 44) < 9
            bar = abs((x - 130) - (y - 64) * 0.4) < 10 or abs((x - 190) - (y - 64) * 0.4) < 10
            inside = 20 < y < 108
            if ring or (bar and inside):
                row.append((200, 30, 30, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# The classic main menu's panel: light behind the logo, then a slate as deep
# as the button column, where the menu prints white captions after a black
# marker (both read on it, about 4.5:1); the right part fades into the sky.
@texture("data/textures/background.tga", 512, 512)
def background():
    light_top, light_low, slate = (236, 236, 240), (200, 204, 214), (100, 110, 126)
    rows = []
    for y in range(512):
        if y < 166:
            t = y / 165.0
            c = [light_top[i] + (light_low[i] - light_top[i]) * t for i in range(3)]
        elif y < 190:
            t = (y - 166) / 24.0
            c = [light_low[i] + (slate[i] - light_low[i]) * t for i in range(3)]
        else:
            c = list(slate)
        row = []
        for x in range(512):
            a = 255 if x < 320 else max(0, 255 - (x - 320) * 255 // 100)
            row.append((clamp8(c[0]), clamp8(c[1]), clamp8(c[2]), a))
        rows.append(row)
    return rows


@texture("data/textures/header.tga", 512, 64)
def header():
    return gradient(512, 64, (60, 60, 70, 230), (25, 25, 30, 230))


@texture("data/textures/indicator.tga", 32, 32)
def indicator():
    return disc(32, 32, (255, 255, 255, 255), radius=12)


@texture("data/textures/av_shadow.tga", 64, 64)
def av_shadow():
    return disc(64, 64, (0, 0, 0, 160), radius=28, soft=8)


@texture("data/textures/postgamebg.tga", 256, 256)
def postgamebg():
    return gradient(256, 256, (20, 20, 28, 200), (50, 50, 64, 200))


@texture("data/textures/matchmake-bg.tga", 256, 256)
def matchmake_bg():
    return gradient(256, 256, (28, 32, 44, 230), (60, 66, 84, 230))


# The login backdrop's picture, drawn at the bottom left over a sky
# gradient made at run time: clear above, the dojo floor below, a post at
# each side of it. 1024 rows: the screen's height at scale 1; 2048 columns:
# the width the backdrop is laid out for, so the floor reaches the right
# edge of a wide screen.
@texture("data/textures/loginsplash.tga", 2048, 1024)
def loginsplash():
    clear = (0, 0, 0, 0)
    post = (90, 60, 40, 255)
    rows = []
    for y in range(1024):
        if y < 800:
            row = [clear] * 2048
            if y >= 420:
                for x0 in (120, 1700):
                    row[x0:x0 + 24] = [post] * 24
        elif y < 812:
            row = [(150, 130, 100, 255)] * 2048  # the floor's front edge
        else:
            t = (y - 812) / 211.0
            row = [(clamp8(200 - 40 * t), clamp8(190 - 40 * t), clamp8(170 - 40 * t), 255)] * 2048
        rows.append(row)
    return rows


# The country-flag atlases: 16 x 16 cells of 16 x 16 texels, cell 0 at the
# top left. Each cell is three bands whose colours come from its number.
FLAG_PALETTE = [(200, 30, 30), (250, 250, 250), (30, 60, 170), (30, 140, 60),
                (250, 200, 20), (20, 20, 20), (240, 120, 20), (120, 40, 140)]


def flag_atlas(first):
    rows = [[None] * 256 for _ in range(256)]
    for cell in range(256):
        n = first + cell
        cols = [FLAG_PALETTE[(n >> s) % 8] for s in (0, 3, 6)]
        vertical = n % 2 == 1
        cx, cy = (cell % 16) * 16, (cell // 16) * 16
        for y in range(16):
            for x in range(16):
                band = (x if vertical else y) * 3 // 16
                rows[cy + y][cx + x] = cols[band] + (255,)
    return rows


@texture("data/textures/flag0.tga", 256, 256)
def flag0():
    return flag_atlas(0)


@texture("data/textures/flag1.tga", 256, 256)
def flag1():
    return flag_atlas(256)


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



# ==== Server browser
# Flat bars with a lighter top edge; the pressed forms are darker.

def bar_face(width, height, base, top_light=40, rounded=None):
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        c = tuple(clamp8(base[i] + top_light * (1.0 - t) - 20 * t) for i in range(3))
        row = []
        for x in range(width):
            a = base[3]
            if rounded == "left" and x < 4 and (y < 4 - x or y > height - 5 + x):
                a = 0
            if rounded == "right" and x > width - 5 and (y < x - width + 5 or y > height - 1 - (x - width + 5)):
                a = 0
            row.append(c + (a,))
        rows.append(row)
    return rows


SORT_BAR = (226, 226, 230, 255)
# The faces behind dark captions are light (the captions are colour 30).
TOGGLE_UP = (206, 208, 214, 240)
TOGGLE_DOWN = (150, 20, 20, 240)


@texture("data/textures/multiplayer/sortleft.tga", 64, 32)
def mp_sort_left():
    return bar_face(64, 32, SORT_BAR, rounded="left")


@texture("data/textures/multiplayer/sortmid.tga", 64, 32)
def mp_sort_mid():
    return bar_face(64, 32, SORT_BAR)


@texture("data/textures/multiplayer/sortright.tga", 64, 32)
def mp_sort_right():
    return bar_face(64, 32, SORT_BAR, rounded="right")


@texture("data/textures/multiplayer/sortborder.tga", 4, 32)
def mp_sort_border():
    return [[(150, 150, 158, 255)] * 4 for _ in range(32)]


for _side in ("left", "mid", "right"):
    def _up(side=_side):
        return bar_face(64, 32, TOGGLE_UP, rounded=None if side == "mid" else side)

    def _down(side=_side):
        return bar_face(64, 32, TOGGLE_DOWN, rounded=None if side == "mid" else side)
    texture("data/textures/multiplayer/buttond%s.tga" % _side, 64, 32)(_up)
    texture("data/textures/multiplayer/button%s.tga" % _side, 64, 32)(_down)


@texture("data/textures/multiplayer/enter.tga", 128, 32)
def mp_enter():
    return bar_face(128, 32, (172, 0, 0, 255), top_light=60)


@texture("data/textures/multiplayer/enterd.tga", 128, 32)
def mp_enter_down():
    return bar_face(128, 32, (110, 0, 0, 255), top_light=20)


@texture("data/textures/multiplayer/detail.tga", 128, 32)
def mp_detail():
    return bar_face(128, 32, SORT_BAR)


@texture("data/textures/multiplayer/search.tga", 128, 32)
def mp_search():
    rows = bar_face(128, 32, (250, 250, 250, 200), top_light=0)
    # A magnifier in the left 28 pixels.
    for y in range(32):
        for x in range(28):
            d = math.hypot(x - 12, y - 14)
            if 5.5 <= d <= 7.5 or (x > 16 and x < 22 and abs((x - 17) - (y - 19)) < 1.5):
                rows[y][x] = (90, 90, 96, 255)
    return rows


@texture("data/textures/multiplayer/gear.tga", 32, 32)
def mp_gear():
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            dx, dy = x - 15.5, y - 15.5
            r = math.hypot(dx, dy)
            teeth = 11 + 3 * (math.cos(8 * math.atan2(dy, dx)) > 0)
            on = 4.5 < r < teeth
            row.append((220, 220, 226, 255) if on else (0, 0, 0, 0))
        rows.append(row)
    return rows


@texture("data/textures/multiplayer/splat.tga", 64, 128)
def mp_splat():
    rnd = rng_for("mp_splat")
    blobs = [(rnd.uniform(8, 56), rnd.uniform(10, 118), rnd.uniform(5, 16)) for _ in range(10)]
    rows = []
    for y in range(128):
        row = []
        for x in range(64):
            a = max(0.0, max(1.0 - math.hypot(x - bx, y - by) / br for bx, by, br in blobs))
            row.append((150, 0, 0, clamp8(255 * min(1.0, a * 3))))
        rows.append(row)
    return rows


@texture("data/textures/multiplayer/logo.tga", 128, 128)
def mp_logo():
    rows = []
    for y in range(128):
        row = []
        for x in range(128):
            d = math.hypot(x - 63.5, y - 63.5)
            ring = 40 < d < 56
            cross = abs(x - y) < 6 or abs(x + y - 127) < 6
            row.append((172, 0, 0, 230) if ring else (230, 230, 230, 230) if cross and d < 40 else (0, 0, 0, 0))
        rows.append(row)
    return rows


@texture("data/textures/multiplayer/legend.tga", 32, 32)
def mp_legend():
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            dx, dy = x - 15.5, y - 15.5
            ang = math.atan2(dy, dx)
            star = math.hypot(dx, dy) < 8 + 6 * math.cos(5 * ang)
            row.append((240, 200, 40, 255) if star else (0, 0, 0, 0))
        rows.append(row)
    return rows


@texture("data/textures/voicechat.tga", 32, 32)
def voicechat():
    return disc(32, 32, (60, 180, 90, 255), radius=10)

# ==== HUD


# ==== Menus and windows

# The splat beside a lost match's post-game text: dark red drops, so that
# it reads on the light panel.
@texture("data/textures/postgame_splatt.tga", 128, 128)
def postgame_splatt():
    rnd = rng_for("postgame_splatt")
    blobs = [(64 + rnd.uniform(-34, 34), 64 + rnd.uniform(-34, 34), rnd.uniform(6, 22))
             for _ in range(12)]
    rows = []
    for y in range(128):
        row = []
        for x in range(128):
            a = 0.0
            for bx, by, br in blobs:
                a = max(a, min(1.0, (br - math.hypot(x - bx, y - by)) / 1.5 + 0.5))
            row.append((150, 10, 10, clamp8(230 * a)))
        rows.append(row)
    return rows


# ==== Account windows


@texture("data/textures/showpassword.tga", 24, 24)
def showpassword():
    """An eye: a white almond with a dark pupil, on transparency."""
    rows = []
    for y in range(24):
        row = []
        for x in range(24):
            u, v = (x - 11.5) / 11.0, (y - 11.5) / 11.0
            # The almond: between two arcs meeting at the corners of the eye.
            lid = 0.55 * (1.0 - u * u)
            inside = abs(u) < 1.0 and abs(v) < lid
            edge = abs(u) < 1.0 and abs(abs(v) - lid) < 0.09
            d = math.hypot(x - 11.5, y - 11.5)
            if d < 2.5 and inside:
                row.append((20, 20, 20, 255))
            elif d < 5.0 and inside:
                row.append((90, 60, 40, 255))
            elif edge:
                row.append((255, 255, 255, 255))
            elif inside:
                row.append((235, 235, 235, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows




@texture("data/textures/button.tga", 256, 64)
def button():
    """A pack button of the buy-credits window: a light rounded bar with a
    soft top-to-bottom shade and a darker rim; the caption is drawn over it
    in dark text."""
    width, height, radius = 256, 64, 14.0
    top, bottom, rim = (250, 250, 246), (214, 214, 206), (150, 150, 142)
    rows = []
    for y in range(height):
        t = y / (height - 1)
        shade = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        row = []
        for x in range(width):
            # Distance outside the rounded rectangle inset by the radius.
            dx = max(radius - x - 0.5, 0.0, x + 0.5 - (width - radius))
            dy = max(radius - y - 0.5, 0.0, y + 0.5 - (height - radius))
            d = math.hypot(dx, dy) - radius
            if d > 0.5:
                row.append((0, 0, 0, 0))
                continue
            alpha = 255 if d < -0.5 else int(255 * (0.5 - d))
            colour = rim if d > -2.5 else shade
            row.append((colour[0], colour[1], colour[2], alpha))
        rows.append(row)
    return rows


# ==== Items, heads and the ground

@texture("data/textures/kc_icon.tga", 32, 32)
def kc_icon():
    rows = disc(32, 32, (230, 180, 40, 255), radius=14)
    for y in range(32):
        for x in range(32):
            if abs(math.hypot(x - 15.5, y - 15.5) - 9) < 1.2:
                rows[y][x] = (150, 100, 10, 255)
    return rows


# The default head of each player slot and gender: a face on a sphere
# texture (the head's texture wraps the sphere left to right).
HEAD_FOLDERS = {
    "custom/kavo": (235, 200, 170), "custom/zerodo": (230, 190, 160),
    "custom/uke": (210, 170, 140), "custom/ukeko": (215, 175, 145),
    "custom/nage_": (190, 150, 120), "custom/nageko_": (195, 155, 125),
    "custom/player4_": (170, 130, 100), "custom/player4ko_": (175, 135, 105),
}


def head(skin):
    rows = []
    for y in range(128):
        row = []
        for x in range(128):
            eye = any(math.hypot(x - ex, y - 56) < 5 for ex in (52, 76))
            mouth = abs(y - 84) < 2 and 54 < x < 74
            row.append((30, 30, 30, 255) if eye or mouth else skin + (255,))
        rows.append(row)
    return rows


for _folder, _skin in HEAD_FOLDERS.items():
    texture(_folder + "/head.tga", 128, 128)(lambda skin=_skin: head(skin))


@texture("custom/kavo/ground.tga", 256, 256)
def ground():
    # A ring and cross on the dojo floor; alpha marks where it shows.
    rows = []
    for y in range(256):
        row = []
        for x in range(256):
            d = math.hypot(x - 127.5, y - 127.5)
            mark = abs(d - 100) < 6 or (d < 100 and (abs(x - 127.5) < 4 or abs(y - 127.5) < 4))
            row.append((40, 60, 160, 255) if mark else (0, 0, 0, 0))
        rows.append(row)
    return rows


# ==== Hair and flames

@texture("custom/kavo/hair.tga", 64, 64)
def hair():
    # Strands along the tube (v runs down the strand): dark streaks on
    # white, so that the hair colour tints it; opaque.
    rnd = rng_for("hair")
    streaks = [rnd.uniform(0.55, 1.0) for _ in range(64)]
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            k = streaks[x] * (0.9 + 0.1 * math.sin(y * 0.4 + x))
            v = clamp8(255 * k)
            row.append((v, v, v, 255))
        rows.append(row)
    return rows


@texture("custom/uke/flame.tga", 32, 32)
def flame():
    # A soft white puff: the particle colour tints it, alpha fades it out.
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            d = math.hypot(x - 15.5, y - 15.5) / 15.5
            a = clamp8(255 * max(0.0, 1.0 - d) ** 1.5)
            row.append((255, 255, 255, a))
        rows.append(row)
    return rows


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
