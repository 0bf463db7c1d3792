#!/usr/bin/env python3
"""Synthesises every sound of the game as 44.1 kHz 16-bit WAV files.

usage: sound.py OUT_DIR     (writes game_music.wav, button.wav, ..., bullet.wav)

Noise comes from a fixed LCG, so each run writes the same samples.
"""
import math
import os
import struct
import sys
import wave

SR = 44100
TAU = 2 * math.pi


class Noise:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def __call__(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 2147483648.0 - 1.0


def write_wav(path, samples, channels=1):
    """samples: floats in -1..1 (interleaved when stereo)."""
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(SR)
        data = bytearray()
        for v in samples:
            v = max(-1.0, min(1.0, v))
            data += struct.pack("<h", int(round(v * 32767)))
        w.writeframes(bytes(data))


# The loudest any effect may peak: the music at the game's half volume (peak 0.33 / 2), the firing
# loop (0.09) and any one effect together stay under full scale (with room for the MP3 coding to
# overshoot a little), so the mix does not clip.
HEADROOM = 0.7


def normalise(buf, peak=0.89):
    m = max(abs(v) for v in buf) or 1.0
    k = peak / m
    return [v * k for v in buf]


def lowpass(buf, cutoff_at):
    """One-pole low-pass whose cutoff (Hz) may change with the sample index."""
    out = [0.0] * len(buf)
    y = 0.0
    for i, v in enumerate(buf):
        c = cutoff_at(i) if callable(cutoff_at) else cutoff_at
        a = 1.0 - math.exp(-TAU * c / SR)
        y += a * (v - y)
        out[i] = y
    return out


def fade_edges(buf, fin=0.002, fout=0.01):
    n = len(buf)
    a, b = int(fin * SR), int(fout * SR)
    for i in range(min(a, n)):
        buf[i] *= i / float(a)
    for i in range(min(b, n)):
        buf[n - 1 - i] *= i / float(b)
    return buf


def tail(buf, secs=0.01):
    """Fades the last secs to zero, so a part never stops on a step."""
    m = min(len(buf), int(secs * SR))
    for i in range(m):
        buf[len(buf) - 1 - i] *= i / float(m)
    return buf


def memo(fn):
    cache = {}

    def wrapped(*args):
        if args not in cache:
            cache[args] = fn(*args)
        return cache[args]
    return wrapped


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


# ---------------------------------------------------------------- effects

def button():
    n = int(0.12 * SR)
    out = []
    ph = 0.0
    for i in range(n):
        t = i / SR
        fr = 700 + 900 * min(1.0, t / 0.03)
        ph += TAU * fr / SR
        env = math.exp(-t * 38)
        out.append(env * (0.7 * math.sin(ph) + 0.25 * math.sin(2 * ph)))
    return fade_edges(normalise(out, HEADROOM))


def explosion(length, body_hz, sub_from, sub_to, decay, seed, crackle):
    n = int(length * SR)
    noise = Noise(seed)
    raw = [noise() for _ in range(n)]
    cut = lambda i: 200 + body_hz * math.exp(-i / SR * 3.2)
    body = lowpass(lowpass(raw, cut), cut)
    out = []
    ph = 0.0
    cr = Noise(seed + 7)
    for i in range(n):
        t = i / SR
        fr = sub_to + (sub_from - sub_to) * math.exp(-t * 9)
        ph += TAU * fr / SR
        env = math.exp(-t * decay) * min(1.0, t / 0.004)
        v = body[i] * 3.2 + 0.8 * math.sin(ph) * math.exp(-t * decay * 0.8)
        if crackle and cr() > 0.996 - 0.004 * math.exp(-t * 2):
            v += cr() * 0.6 * math.exp(-t * 3)
        out.append(v * env)
    return fade_edges(normalise(out, HEADROOM), 0.001, 0.05)


def enemy1_down():
    return explosion(0.55, 2600, 180, 55, 7.5, 11, False)


def enemy3_down():
    # longer, deeper, with a second blast a moment later
    a = explosion(1.6, 1800, 120, 32, 2.6, 21, True)
    b = explosion(1.2, 2400, 160, 40, 4.0, 22, True)
    off = int(0.18 * SR)
    out = a[:]
    for i, v in enumerate(b):
        if off + i < len(out):
            out[off + i] += 0.6 * v
    return fade_edges(normalise(out, HEADROOM), 0.001, 0.1)


def plane_down():
    # the player's own plane: the deepest blast, a second one, and a long falling whine over them
    a = explosion(2.0, 1500, 100, 26, 1.9, 31, True)
    b = explosion(1.4, 2200, 140, 36, 3.2, 32, True)
    out = a[:]
    off = int(0.26 * SR)
    for i, v in enumerate(b):
        if off + i < len(out):
            out[off + i] += 0.7 * v
    ph = 0.0
    for i in range(int(1.1 * SR)):
        t = i / SR
        ph += TAU * (880 * math.exp(-t * 1.6) + 60) / SR
        out[i] += 0.22 * math.sin(ph) * math.exp(-t * 2.2) * min(1.0, t / 0.01)
    return fade_edges(normalise(out, HEADROOM), 0.001, 0.12)


def big_spaceship_flying():
    """A heavy engine drone that swells and passes (about 3 s)."""
    n = int(3.0 * SR)
    noise = Noise(31)
    raw = [noise() for _ in range(n)]
    rumble = lowpass(lowpass(raw, 180), 180)
    out = []
    p1 = p2 = p3 = 0.0
    for i in range(n):
        t = i / SR
        wob = 1 + 0.03 * math.sin(TAU * 5.5 * t)
        p1 += TAU * 55 * wob / SR
        p2 += TAU * 55.7 * wob / SR
        p3 += TAU * 110.4 / SR
        saw = ((p1 / TAU) % 1.0) * 2 - 1 + ((p2 / TAU) % 1.0) * 2 - 1
        env = math.sin(math.pi * t / 3.0) ** 1.5
        out.append(env * (0.25 * saw + 0.25 * math.sin(p3) + 2.5 * rumble[i]))
    out = lowpass(out, 900)
    return fade_edges(normalise(out, 0.6), 0.01, 0.05)


def tone(freq, length, kind="square", decay=3.0, vib=0.0):
    n = int(length * SR)
    out = []
    ph = 0.0
    for i in range(n):
        t = i / SR
        fr = freq * (1 + vib * math.sin(TAU * 5 * t))
        ph += TAU * fr / SR
        if kind == "square":
            v = 0.6 * math.sin(ph) + 0.2 * math.sin(3 * ph) + 0.1 * math.sin(5 * ph)
        elif kind == "bell":
            v = math.sin(ph) + 0.4 * math.sin(2.76 * ph) * math.exp(-t * 8) + 0.2 * math.sin(5.4 * ph) * math.exp(-t * 14)
        else:
            v = math.sin(ph)
        env = min(1.0, t / 0.005) * math.exp(-t * decay)
        out.append(v * env)
    return tail(out, 0.02)


def mix_into(buf, part, at, gain=1.0):
    o = int(at * SR)
    for i, v in enumerate(part):
        if o + i < len(buf):
            buf[o + i] += v * gain


def game_over():
    """A falling minor phrase with a soft echo (about 2.6 s)."""
    buf = [0.0] * int(2.8 * SR)
    notes = [(67, 0.0, 0.3), (63, 0.28, 0.3), (60, 0.56, 0.3), (55, 0.84, 1.6)]
    for m, at, ln in notes:
        part = tone(midi(m), ln + 0.4, "square", 2.2 if ln < 1 else 1.5, 0.004)
        mix_into(buf, part, at, 0.5)
        mix_into(buf, tone(midi(m - 12), ln + 0.4, "sine", 2.0), at, 0.35)
    for d, g in ((0.22, 0.35), (0.44, 0.15)):
        echo = buf[:]
        mix_into(buf, echo, d, g)
    buf = lowpass(buf, 3500)
    return fade_edges(normalise(buf, 0.6), 0.002, 0.2)


def get_bomb():
    """Pick-up chime: a quick rising arpeggio of bell tones."""
    buf = [0.0] * int(0.7 * SR)
    for k, m in enumerate((84, 88, 91, 96)):
        mix_into(buf, tone(midi(m), 0.5, "bell", 7.0), k * 0.055, 0.4)
    return fade_edges(normalise(buf, 0.55), 0.001, 0.05)


def bullet():
    """One laser shot, as long as the fire interval (0.08 s). It starts and ends on a zero
    crossing, so the looped stream does not click."""
    n = int(0.08 * SR)
    out = []
    ph = 0.0
    noise = Noise(41)
    for i in range(n):
        t = i / SR
        fr = 2200 * math.exp(-t * 28) + 380
        ph += TAU * fr / SR
        # a short snap: most of it is over in 30 ms, so the stream reads as shots, not a drone
        env = math.exp(-t * 75) * min(1.0, t / 0.0015)
        # a raised-cosine close over the last 30 %, down to silence on the last sample
        k = (i - 0.7 * (n - 1)) / (0.3 * (n - 1))
        tail = 0.5 * (1 + math.cos(math.pi * k)) if k > 0 else 1.0
        v = 0.75 * math.sin(ph) + 0.25 * (1 if math.sin(ph) > 0 else -1) * math.exp(-t * 60) + 0.1 * noise() * math.exp(-t * 90)
        out.append(v * env * tail)
    # it loops for the whole battle, under every other sound: keep it well below them
    out = normalise(out, 0.09)
    out[0] = 0.0
    out[-1] = 0.0
    return out


# ---------------------------------------------------------------- music

BPM = 120
BEAT = 60.0 / BPM
BARS = 16             # 16 bars of 4/4 at 120 BPM: 32 s
LOOP = BARS * 4 * BEAT


def music():
    """A driving space loop in A minor. Every note ends before the loop point and the echo is
    rendered circularly, so the end runs straight into the start."""
    n = int(round(LOOP * SR))
    L = [0.0] * n
    R = [0.0] * n

    def add(part, at, gl, gr):
        o = int(round(at * SR))
        for i, v in enumerate(part):
            j = (o + i) % n       # circular: a tail past the end sounds at the start
            L[j] += v * gl
            R[j] += v * gr

    prog = [(57, [57, 60, 64]), (53, [53, 57, 60]), (48, [55, 60, 64]), (55, [55, 59, 62])]  # Am F C G
    noise = Noise(51)

    def kick():
        m = int(0.28 * SR)
        out = []
        ph = 0.0
        for i in range(m):
            t = i / SR
            ph += TAU * (45 + 110 * math.exp(-t * 30)) / SR
            out.append(math.sin(ph) * math.exp(-t * 11) * min(1.0, t / 0.001))
        return tail(out, 0.03)

    def snare():
        m = int(0.2 * SR)
        raw = [noise() for _ in range(m)]
        hp = [raw[i] - raw[i - 1] if i else 0.0 for i in range(m)]
        out = []
        ph = 0.0
        for i in range(m):
            t = i / SR
            ph += TAU * 190 / SR
            out.append((0.55 * hp[i] + 0.4 * math.sin(ph) * math.exp(-t * 30)) * math.exp(-t * 18))
        return tail(out, 0.03)

    def hat(open_=False):
        m = int((0.12 if open_ else 0.04) * SR)
        out = []
        prev = 0.0
        for i in range(m):
            t = i / SR
            v = noise()
            out.append((v - prev) * math.exp(-t * (25 if open_ else 90)))
            prev = v
        return tail(out, 0.01)

    @memo
    def bass(freq, length):
        m = int(length * SR)
        out = []
        ph = 0.0
        y = 0.0
        for i in range(m):
            t = i / SR
            ph += freq / SR
            saw = (ph % 1.0) * 2 - 1
            c = 300 + 1400 * math.exp(-t * 14)
            a = 1.0 - math.exp(-TAU * c / SR)
            y += a * (saw - y)
            env = min(1.0, t / 0.003) * (1.0 if t < length - 0.02 else max(0.0, (length - t) / 0.02))
            out.append(y * env)
        return out

    @memo
    def pluck(freq, length):
        m = int(length * SR)
        out = []
        ph = 0.0
        for i in range(m):
            t = i / SR
            ph += freq / SR
            x = ph % 1.0
            sq = 1.0 if x < 0.3 else -1.0
            out.append((0.5 * sq + 0.5 * math.sin(TAU * x)) * math.exp(-t * 9) * min(1.0, t / 0.002))
        out = lowpass(out, 3200)
        for i in range(min(200, m)):
            out[m - 1 - i] *= i / 200.0
        return out

    @memo
    def pad(freqs, length):
        m = int(length * SR)
        out = [0.0] * m
        for fq in freqs:
            for det in (-0.004, 0.004):
                ph = 0.0
                for i in range(m):
                    ph += fq * (1 + det) / SR
                    out[i] += ((ph % 1.0) * 2 - 1) * 0.18
        out = lowpass(lowpass(out, 1100), 1100)
        att, rel = int(0.4 * SR), int(0.6 * SR)
        for i in range(m):
            e = min(1.0, i / att)
            if i > m - rel:
                e *= (m - i) / rel
            out[i] *= e
        return out

    lead_notes = [
        # (bar, beat, midi, beats) -- a short theme over bars 8..15
        (8, 0, 76, 1.5), (8, 1.5, 74, 0.5), (8, 2, 72, 1), (8, 3, 71, 1),
        (9, 0, 72, 2), (9, 2, 69, 2),
        (10, 0, 67, 1.5), (10, 1.5, 69, 0.5), (10, 2, 72, 1), (10, 3, 76, 1),
        (11, 0, 74, 3), (11, 3, 71, 1),
        (12, 0, 76, 1.5), (12, 1.5, 79, 0.5), (12, 2, 77, 1), (12, 3, 76, 1),
        (13, 0, 72, 2), (13, 2, 77, 2),
        (14, 0, 79, 1), (14, 1, 76, 1), (14, 2, 72, 1), (14, 3, 74, 1),
        (15, 0, 71, 2.5),
    ]

    K, S = kick(), snare()
    HC, HO = hat(), hat(True)
    for bar in range(BARS):
        root, chord = prog[bar % 4]
        t0 = bar * 4 * BEAT
        # drums: the first two bars build up with hats only
        for beat in range(4):
            tb = t0 + beat * BEAT
            if bar >= 2 or beat == 0:
                add(K, tb, 0.9, 0.9)
            if bar >= 2 and beat in (1, 3):
                add(S, tb, 0.36, 0.4)
            for half in (0, 1):
                h = HO if (half == 1 and beat == 3) else HC
                add(h, tb + half * BEAT / 2, 0.08, 0.12)
        # bass: eighth notes on the root, octave jump on the offbeat of beat 4
        for e in range(8):
            fq = midi(root - 12 + (12 if e == 7 else 0))
            add(bass(fq, BEAT / 2 * 0.9), t0 + e * BEAT / 2, 0.32, 0.32)
        # pad
        add(pad(tuple(midi(m) for m in chord), 4 * BEAT), t0, 0.2, 0.2)
        # arpeggio (sixteenths) from bar 4
        if bar >= 4:
            seq = chord + [chord[0] + 12]
            for s in range(16):
                m = seq[[0, 1, 2, 3, 2, 1, 0, 1][s % 8]] + 12
                pan = 0.3 if s % 2 else -0.3
                add(pluck(midi(m), BEAT / 4 * 1.6), t0 + s * BEAT / 4, 0.12 * (1 - pan), 0.12 * (1 + pan))
    for bar, beat, m, beats in lead_notes:
        length = beats * BEAT * 0.95
        part = tone(midi(m), length, "square", 1.2, 0.006)
        rel = int(0.03 * SR)
        for i in range(min(rel, len(part))):
            part[len(part) - 1 - i] *= i / float(rel)
        add(lowpass(part, 2600), (bar * 4 + beat) * BEAT, 0.16, 0.13)

    # a ping-pong echo of three-sixteenths, run twice round the loop so it is circular too
    d = int(round(BEAT * 0.75 * SR))
    eL, eR = [0.0] * n, [0.0] * n
    for _ in range(2):
        for i in range(n):
            j = (i - d) % n
            eL[i] = 0.22 * (L[j] + R[j]) * 0.5 + 0.35 * eR[j]
            eR[i] = 0.35 * eL[j]
    out = []
    for i in range(n):
        out.append(math.tanh((L[i] + eL[i]) * 1.1))
        out.append(math.tanh((R[i] + eR[i]) * 1.1))
    # The game plays it at half volume: a bed under the effects, with room left for them to sum.
    out = normalise(out, 0.33)
    # The audio is circular and the MP3 carries its encoder delay and padding in its LAME tag (a
    # gapless decoder removes both), so the end runs straight into the start with no gap to hide.
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, fn in (("button", button), ("enemy1_down", enemy1_down), ("enemy3_down", enemy3_down),
                     ("plane_down", plane_down),
                     ("big_spaceship_flying", big_spaceship_flying), ("game_over", game_over),
                     ("get_bomb", get_bomb), ("bullet", bullet)):
        write_wav(os.path.join(out, name + ".wav"), fn())
    write_wav(os.path.join(out, "game_music.wav"), music(), 2)


if __name__ == "__main__":
    main()
