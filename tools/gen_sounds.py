#!/usr/bin/env python3
"""Synthesises the game's sound effects as short WAV files.

    gen_sounds.py OUTDIR     writes OUTDIR/<effect>.wav and the female
                             voices OUTDIR/female/<effect>.wav
    gen_sounds.py --list     prints the relative paths it would write

Every effect is made from plain building blocks (tones, filtered noise, a
pulse-train voice through formant filters, bells) with parameters chosen
per file, so each file sounds different. The output is the same on every
run: random parts are seeded from the file name. The files are written in
the mixer's own format (44,100 Hz, signed 16-bit, two channels), so that
loading them converts nothing.
"""

import math
import os
import random
import struct
import sys
import wave
import zlib

RATE = 44100
CHANNELS = 2
TWO_PI = 2.0 * math.pi

# The effect files in the order of their ids.
EFFECTS = (
    ["pain%d.wav" % i for i in range(1, 9)]
    + ["body_hit_head%d.wav" % i for i in range(1, 4)]
    + ["body_hit%d.wav" % i for i in range(1, 6)]
    + ["body_impact_hard1.wav", "body_impact_hard2.wav",
       "body_impact_soft1.wav", "body_impact_soft2.wav",
       "body_impact_mini1.wav", "body_impact_mini2.wav"]
    + ["dismember%d.wav" % i for i in range(1, 6)]
    + ["body_swoosh_hand.wav", "body_swoosh_feet.wav", "body_swoosh.wav",
       "footstep.wav", "menu_click.wav", "select_player.wav",
       "joint_hold.wav", "joint_over.wav", "joint_change.wav",
       "fight_alert.wav", "win.wav", "dq.wav", "draw.wav"]
    + ["splash%d.wav" % i for i in range(0, 9)]
    + ["slowdown.wav", "grading.wav", "ready.wav", "kiai.wav", "shout.wav",
       "freeze_enter.wav", "freeze_exit.wav", "grip.wav",
       "neck_fracture.wav", "trigger.wav"]
    + ["trigger%d.wav" % i for i in range(1, 8)]
    + ["dismember6.wav"]
)

# Effects spoken by the fighter: these have a female version as well; the
# game takes every other effect of the female voice from the male folder.
VOICED = ["pain%d.wav" % i for i in range(1, 9)] + ["kiai.wav", "shout.wav"]


def samples(seconds):
    return max(1, int(seconds * RATE))


def rng_for(name):
    return random.Random(zlib.crc32(name.encode("ascii")))


# ---- Building blocks (lists of floats, about -1..1)

def envelope(n, attack, decay):
    """Linear attack over `attack` seconds, then exponential decay with
    time constant `decay` seconds."""
    a = max(1, int(attack * RATE))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (decay * RATE)))
    return out


def tone(seconds, f0, f1=None, shape="sine", phase=0.0):
    """A tone gliding exponentially from f0 to f1."""
    n = samples(seconds)
    f1 = f0 if f1 is None else f1
    out = []
    ph = phase
    ratio = f1 / f0
    for i in range(n):
        f = f0 * ratio ** (i / n)
        ph += TWO_PI * f / RATE
        if shape == "sine":
            out.append(math.sin(ph))
        elif shape == "square":
            out.append(0.6 if math.sin(ph) >= 0 else -0.6)
        elif shape == "saw":
            out.append(((ph / TWO_PI) % 1.0) * 2.0 - 1.0)
        else:  # triangle
            t = (ph / TWO_PI) % 1.0
            out.append(4.0 * t - 1.0 if t < 0.5 else 3.0 - 4.0 * t)
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(samples(seconds))]


def lowpass(x, cutoff):
    a = math.exp(-TWO_PI * cutoff / RATE)
    y, prev = [], 0.0
    for v in x:
        prev = (1.0 - a) * v + a * prev
        y.append(prev)
    return y


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def resonator(x, freq, bandwidth, freq_end=None):
    """Two-pole band-pass; the centre may sweep from freq to freq_end."""
    freq_end = freq if freq_end is None else freq_end
    r = math.exp(-math.pi * bandwidth / RATE)
    y1 = y2 = 0.0
    n = len(x)
    out = []
    for i, v in enumerate(x):
        f = freq + (freq_end - freq) * i / n
        a1 = 2.0 * r * math.cos(TWO_PI * f / RATE)
        y = (1.0 - r) * v + a1 * y1 - r * r * y2
        y2, y1 = y1, y
        out.append(y)
    return out


def mul(x, env):
    return [a * b for a, b in zip(x, env)]


def mix(*parts):
    """Sums (signal, gain, start seconds) parts into one signal."""
    length = max(int(start * RATE) + len(sig) for sig, _, start in parts)
    out = [0.0] * length
    for sig, gain, start in parts:
        s = int(start * RATE)
        for i, v in enumerate(sig):
            out[s + i] += v * gain
    return out


def shaped(sig, attack, decay):
    return mul(sig, envelope(len(sig), attack, decay))


VOWELS = {
    "a": (730, 1090, 2440),
    "o": (570, 840, 2410),
    "u": (440, 1020, 2240),
    "e": (530, 1840, 2480),
    "i": (390, 1990, 2550),
    "ae": (660, 1720, 2410),
}


def voice(seconds, f0, f1, vowel, rng, formant_scale=1.0, breath=0.15, vowel_end=None):
    """A pulse-train voice through three formant filters; the vowel may
    move towards vowel_end."""
    n = samples(seconds)
    src, ph = [], 0.0
    for i in range(n):
        t = i / n
        f = f0 + (f1 - f0) * t
        f *= 1.0 + 0.02 * math.sin(TWO_PI * 5.5 * i / RATE)
        ph += f / RATE
        pulse = 1.0 if (ph % 1.0) < 0.08 else 0.0
        src.append(pulse + breath * rng.uniform(-1.0, 1.0))
    start = VOWELS[vowel]
    end = VOWELS[vowel_end or vowel]
    out = [0.0] * n
    for k, gain in enumerate((1.0, 0.7, 0.35)):
        band = resonator(src, start[k] * formant_scale, 90 + 40 * k, end[k] * formant_scale)
        for i in range(n):
            out[i] += band[i] * gain
    return out


def bell(seconds, f0, decay):
    parts = []
    for ratio, gain in ((1.0, 1.0), (2.76, 0.5), (5.40, 0.25), (8.93, 0.12)):
        parts.append((shaped(tone(seconds, f0 * ratio), 0.002, decay / ratio ** 0.5), gain, 0.0))
    return mix(*parts)


def crackle(seconds, rng, density, brightness):
    """Sparse snaps: bone and gristle."""
    n = samples(seconds)
    out = [0.0] * n
    i = 0
    while i < n:
        length = rng.randint(20, 120)
        amp = rng.uniform(0.4, 1.0) * (1.0 - i / n)
        for j in range(length):
            if i + j < n:
                out[i + j] += amp * rng.uniform(-1.0, 1.0) * math.exp(-j / (length / 3.0))
        i += int(rng.expovariate(density) * RATE) + length
    return highpass(out, brightness)


def thump(seconds, f0, f1, decay):
    return shaped(tone(seconds, f0, f1), 0.002, decay)


# ---- The effects

def make_pain(i, rng, female):
    vowels = ["a", "o", "u", "ae", "a", "o", "e", "a"]
    base = (230 + 14 * i) if female else (105 + 9 * i)
    length = 0.22 + 0.07 * i
    v = voice(length, base * 1.35, base * 0.8, vowels[i], rng,
              formant_scale=1.17 if female else 1.0, vowel_end="u")
    return shaped(v, 0.02, length * 0.45)


def make_kiai(rng, female):
    base = 250 if female else 140
    v = voice(0.42, base * 1.3, base * 1.55, "a", rng,
              formant_scale=1.17 if female else 1.0, breath=0.3, vowel_end="i")
    return shaped(v, 0.01, 0.22)


def make_shout(rng, female):
    base = 270 if female else 155
    v = voice(0.36, base * 1.1, base * 1.4, "e", rng,
              formant_scale=1.17 if female else 1.0, breath=0.25, vowel_end="i")
    return shaped(v, 0.015, 0.18)


def make_hit_head(i, rng):
    body = thump(0.3, 150 - 20 * i, 55, 0.06 + 0.02 * i)
    knock = shaped(resonator(noise(0.08, rng), 900 + 300 * i, 400), 0.001, 0.015)
    ring = shaped(tone(0.3, 420 + 90 * i), 0.001, 0.05)
    return mix((body, 1.0, 0.0), (knock, 2.5, 0.0), (ring, 0.2, 0.0))


def make_hit(i, rng):
    body = thump(0.25 + 0.03 * i, 110 - 8 * i, 45, 0.04 + 0.015 * i)
    slap = shaped(lowpass(noise(0.12, rng), 1800 + 500 * i), 0.001, 0.02 + 0.005 * i)
    return mix((body, 1.0, 0.0), (slap, 1.4, 0.0))


def make_impact(kind, i, rng):
    if kind == "hard":
        body = thump(0.5, 75 - 10 * i, 32, 0.14 + 0.04 * i)
        rumble = shaped(lowpass(noise(0.5, rng), 300), 0.003, 0.12)
        return mix((body, 1.0, 0.0), (rumble, 2.0, 0.0))
    if kind == "soft":
        body = thump(0.3, 95 - 10 * i, 45, 0.07 + 0.02 * i)
        dust = shaped(lowpass(noise(0.3, rng), 700 + 200 * i), 0.004, 0.06)
        return mix((body, 0.8, 0.0), (dust, 1.2, 0.0))
    tap = thump(0.1, 180 + 40 * i, 120, 0.02)
    grit = shaped(lowpass(noise(0.08, rng), 2500), 0.001, 0.012)
    return mix((tap, 0.8, 0.0), (grit, 0.8, 0.0))


def make_dismember(i, rng):
    length = 0.45 + 0.05 * i
    crunch = shaped(crackle(length, rng, 35 + 10 * i, 400 + 150 * i), 0.002, length * 0.35)
    tear = shaped(resonator(noise(length, rng), 700 + 120 * i, 500, 300), 0.01, length * 0.3)
    body = thump(0.3, 90, 40, 0.08)
    return mix((crunch, 1.0, 0.0), (tear, 1.5, 0.02), (body, 0.8, 0.0))


def make_dismember6(rng):
    crunch = shaped(crackle(0.8, rng, 60, 300), 0.002, 0.3)
    squelch = shaped(resonator(noise(0.7, rng), 400, 250, 1200), 0.02, 0.25)
    body = thump(0.5, 70, 30, 0.15)
    return mix((crunch, 1.0, 0.0), (squelch, 2.0, 0.05), (body, 1.0, 0.0))


def make_neck_fracture(rng):
    snap1 = shaped(highpass(noise(0.05, rng), 2000), 0.0005, 0.006)
    snap2 = shaped(highpass(noise(0.05, rng), 1500), 0.0005, 0.008)
    grind = shaped(crackle(0.35, rng, 80, 800), 0.002, 0.12)
    return mix((snap1, 1.0, 0.0), (snap2, 0.9, 0.045), (grind, 0.6, 0.06))


def make_swoosh(f0, f1, length, rng):
    n = noise(length, rng)
    band = resonator(n, f0, f0 * 0.6, f1)
    env = [math.sin(math.pi * i / len(band)) ** 2 for i in range(len(band))]
    return mul(band, env)


def blip(f0, f1, length, shape="sine", decay=None):
    return shaped(tone(length, f0, f1, shape), 0.002, decay or length / 3.0)


def notes(freqs, each, shape, decay, gap=0.0):
    parts = []
    for k, f in enumerate(freqs):
        parts.append((shaped(tone(each * 1.6, f, None, shape), 0.005, decay), 1.0, k * (each + gap)))
    return mix(*parts)


def make_splash(i, rng):
    length = 0.15 + 0.045 * i
    wet = shaped(lowpass(noise(length, rng), 1200 + 150 * i), 0.003, length * 0.3)
    parts = [(wet, 1.0, 0.0)]
    for _ in range(1 + i // 2):
        start = rng.uniform(0.0, length * 0.6)
        f = rng.uniform(300, 700)
        parts.append((shaped(tone(0.06, f, f * 2.2), 0.002, 0.02), 0.5, start))
    return mix(*parts)


def make_grip(rng):
    squeeze = shaped(resonator(noise(0.14, rng), 450, 300), 0.01, 0.05)
    buzz = shaped(tone(0.14, 190, 150, "saw"), 0.01, 0.04)
    return mix((squeeze, 2.0, 0.0), (buzz, 0.25, 0.0))


def make_footstep(rng):
    tap = thump(0.12, 140, 70, 0.03)
    scuff = shaped(lowpass(noise(0.1, rng), 1500), 0.002, 0.025)
    return mix((tap, 1.0, 0.0), (scuff, 0.9, 0.0))


TRIGGER_NOTES = [392.0, 440.0, 523.3, 587.3, 659.3, 784.0, 880.0]


def make(name, female=False):
    rng = rng_for(("female/" if female else "") + name)
    stem = name[:-4]
    if stem.startswith("pain"):
        return make_pain(int(stem[4:]) - 1, rng, female)
    if stem == "kiai":
        return make_kiai(rng, female)
    if stem == "shout":
        return make_shout(rng, female)
    if stem.startswith("body_hit_head"):
        return make_hit_head(int(stem[-1]) - 1, rng)
    if stem.startswith("body_hit"):
        return make_hit(int(stem[-1]) - 1, rng)
    if stem.startswith("body_impact_"):
        kind = stem[len("body_impact_"):-1]
        return make_impact(kind, int(stem[-1]) - 1, rng)
    if stem == "dismember6":
        return make_dismember6(rng)
    if stem.startswith("dismember"):
        return make_dismember(int(stem[-1]) - 1, rng)
    if stem == "neck_fracture":
        return make_neck_fracture(rng)
    if stem == "body_swoosh_hand":
        return make_swoosh(900, 2400, 0.22, rng)
    if stem == "body_swoosh_feet":
        return make_swoosh(500, 1300, 0.3, rng)
    if stem == "body_swoosh":
        return make_swoosh(700, 1800, 0.26, rng)
    if stem == "footstep":
        return make_footstep(rng)
    if stem == "menu_click":
        return blip(1500, 1400, 0.03, "triangle", 0.008)
    if stem == "select_player":
        return notes([660, 990], 0.06, "triangle", 0.05)
    if stem == "joint_hold":
        return blip(330, 300, 0.09, "square", 0.03)
    if stem == "joint_over":
        return blip(1250, 1250, 0.04, "sine", 0.012)
    if stem == "joint_change":
        return blip(880, 1040, 0.06, "triangle", 0.02)
    if stem == "fight_alert":
        return notes([880, 660, 880, 660], 0.14, "square", 0.08, 0.01)
    if stem == "win":
        return notes([523.3, 659.3, 784.0, 1046.5], 0.13, "triangle", 0.2)
    if stem == "dq":
        return notes([392.0, 311.1, 261.6], 0.18, "square", 0.15)
    if stem == "draw":
        return notes([440.0, 440.0], 0.2, "triangle", 0.12, 0.05)
    if stem.startswith("splash"):
        return make_splash(int(stem[-1]), rng)
    if stem == "slowdown":
        return shaped(tone(0.6, 800, 180, "triangle"), 0.01, 0.4)
    if stem == "grading":
        return mix((bell(0.9, 660, 0.35), 1.0, 0.0), (bell(0.9, 990, 0.3), 0.6, 0.12))
    if stem == "ready":
        return bell(0.7, 330, 0.3)
    if stem == "freeze_enter":
        return mix((shaped(tone(0.3, 1400, 350, "sine"), 0.005, 0.12), 1.0, 0.0),
                   (shaped(highpass(noise(0.3, rng), 4000), 0.02, 0.08), 0.15, 0.0))
    if stem == "freeze_exit":
        return mix((shaped(tone(0.3, 350, 1400, "sine"), 0.005, 0.12), 1.0, 0.0),
                   (shaped(highpass(noise(0.3, rng), 4000), 0.02, 0.08), 0.15, 0.0))
    if stem == "grip":
        return make_grip(rng)
    if stem == "trigger":
        return bell(0.6, 520, 0.25)
    if stem.startswith("trigger"):
        f = TRIGGER_NOTES[int(stem[-1]) - 1]
        return mix((shaped(tone(0.28, f, None, "triangle"), 0.004, 0.09), 1.0, 0.0),
                   (shaped(tone(0.28, f * 1.5), 0.004, 0.07), 0.3, 0.0))
    raise ValueError("no recipe for " + name)


def write_wav(path, signal):
    # Peaks at 0.8 of full scale, but steady tones no louder than the rest.
    peak = max(1e-9, max(abs(v) for v in signal))
    rms = max(1e-9, math.sqrt(sum(v * v for v in signal) / len(signal)))
    gain = min(0.8 / peak, 0.22 / rms)
    fade = min(len(signal), int(0.01 * RATE))
    frames = bytearray()
    for i, v in enumerate(signal):
        if i >= len(signal) - fade:
            v *= (len(signal) - i) / fade
        sample = struct.pack("<h", int(max(-1.0, min(1.0, v * gain)) * 32767))
        frames += sample * CHANNELS
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(CHANNELS)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    os.replace(tmp, path)


def outputs():
    return EFFECTS + ["female/" + name for name in VOICED]


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print(";".join(outputs()))
        return 0
    if len(argv) != 2:
        sys.stderr.write("usage: gen_sounds.py OUTDIR | --list\n")
        return 2
    out = argv[1]
    os.makedirs(os.path.join(out, "female"), exist_ok=True)
    for name in EFFECTS:
        write_wav(os.path.join(out, name), make(name))
    for name in VOICED:
        write_wav(os.path.join(out, "female", name), make(name, female=True))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
