#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loop into assets/sounds/.

Standard library only, and deterministic: the same WAV files come out on every run.
    tools/make_sounds.py [--assets DIR]
"""
import math
import os
import struct
import sys
import wave

from generator_args import assets_folder

RATE = 22050  # mono, 16-bit


class Noise:
    """A small linear congruential generator, so the noise is the same on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def envelope(i, n, attack, release):
    """Linear attack, then an exponential fall that reaches zero at the end."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    left = (n - i) / RATE
    r = min(1.0, left / release) if release > 0 else 1.0
    return a * r


def chirp(seconds, f0, f1, harmonics=(1.0,), attack=0.005, decay=8.0, curve=1.0):
    """A tone gliding from f0 to f1 (Hz), with decaying loudness."""
    n = int(round(seconds * RATE))
    out, phase = [], 0.0
    for i in range(n):
        x = (i / n) ** curve
        f = f0 + (f1 - f0) * x
        phase += 2 * math.pi * f / RATE
        v = sum(h * math.sin(k * phase) for k, h in enumerate(harmonics, start=1))
        out.append(v * envelope(i, n, attack, 0.02) * math.exp(-decay * i / RATE))
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def shifted(track, seconds):
    return silence(seconds) + track


def low_pass(track, cutoff_start, cutoff_end=None):
    """One-pole low-pass filter with a cutoff (Hz) gliding over the sound."""
    cutoff_end = cutoff_start if cutoff_end is None else cutoff_end
    out, y, n = [], 0.0, max(1, len(track))
    for i, v in enumerate(track):
        fc = cutoff_start + (cutoff_end - cutoff_start) * i / n
        a = 1.0 - math.exp(-2 * math.pi * fc / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def normalised(track, peak=0.7):
    top = max(1e-9, max(abs(v) for v in track))
    return [v * peak / top for v in track]


def jump():
    return chirp(0.2, 320, 760, harmonics=(1.0, 0.3, 0.1), decay=9.0, curve=0.6)


def double_jump():
    first = chirp(0.11, 480, 900, harmonics=(1.0, 0.25), decay=12.0, curve=0.6)
    second = chirp(0.14, 640, 1250, harmonics=(1.0, 0.25), decay=10.0, curve=0.6)
    return mix(first, shifted(second, 0.1))


def hover():
    n = int(0.5 * RATE)
    noise = Noise(7)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = 560 + 45 * math.sin(2 * math.pi * 11 * t)  # a fluttering wing beat
        phase += 2 * math.pi * f / RATE
        tone = 0.6 * math.sin(phase) + 0.15 * math.sin(2 * phase)
        out.append((tone + 0.5 * noise.next()) * envelope(i, n, 0.06, 0.2))
    return low_pass(out, 2500, 1200)


def pain():
    n = int(0.38 * RATE)
    out, p1, p2 = [], 0.0, 0.0
    for i in range(n):
        x = i / n
        f = 430 * (1 - x) + 170 * x
        p1 += 2 * math.pi * f / RATE
        p2 += 2 * math.pi * f * 1.02 / RATE  # slightly out of tune: it hurts
        # A rounded square wave: odd harmonics only.
        v = sum(math.sin(k * p1) / k + math.sin(k * p2) / k for k in (1, 3, 5, 7))
        out.append(v * envelope(i, n, 0.004, 0.08) * math.exp(-3.0 * i / RATE))
    return low_pass(out, 3000)


def eat():
    noise = Noise(11)

    def chomp():
        n = int(0.08 * RATE)
        thump = chirp(0.08, 240, 120, harmonics=(1.0, 0.5), attack=0.002, decay=30.0)
        click = [noise.next() * math.exp(-90.0 * i / RATE) * 0.6 for i in range(n)]
        return mix(thump, low_pass(click, 4000))

    ding = mix(chirp(0.22, 880, 880, harmonics=(1.0, 0.2), decay=14.0),
               shifted(chirp(0.18, 1320, 1320, harmonics=(1.0,), decay=16.0), 0.05))
    return mix(chomp(), shifted(chomp(), 0.11), shifted([v * 0.5 for v in ding], 0.2))


def poof():
    n = int(0.32 * RATE)
    noise = Noise(3)
    burst = [noise.next() * envelope(i, n, 0.004, 0.15) * math.exp(-9.0 * i / RATE) for i in range(n)]
    return mix(low_pass(burst, 3500, 300), [v * 0.4 for v in chirp(0.32, 180, 70, decay=10.0)])


def note_hz(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def bell(midi, seconds, decay):
    f = note_hz(midi)
    return chirp(seconds, f, f, harmonics=(1.0, 0.35, 0.12), attack=0.004, decay=decay)


def run_start():
    # A bright rising arpeggio: off you go.
    notes = [(72, 0.0), (76, 0.09), (79, 0.18), (84, 0.27)]
    return mix(*[shifted(bell(m, 0.45 if i == 3 else 0.2, 5.0 if i == 3 else 12.0), t)
                 for i, (m, t) in enumerate(notes)])


def game_over():
    # Three falling notes, the last one long and low.
    notes = [(67, 0.0, 0.3), (63, 0.28, 0.3), (55, 0.56, 0.9)]
    return low_pass(mix(*[shifted(bell(m, d, 3.5), t) for m, t, d in notes]), 2500)


def connected():
    # Two quick notes a fifth apart, up: the device is there.
    notes = [(76, 0.0, 0.18), (83, 0.11, 0.4)]
    return mix(*[shifted(bell(m, d, 7.0), t) for m, t, d in notes])


def stage_up():
    # A quick fanfare a step higher than the run's start: the next stage.
    notes = [(74, 0.0, 0.14), (78, 0.1, 0.14), (81, 0.2, 0.14), (86, 0.3, 0.6)]
    return mix(*[shifted(bell(m, d, 4.0 if i == 3 else 10.0), t) for i, (m, t, d) in enumerate(notes)])


def music_loop(layers=0):
    """Four bars (C, A minor, F, G) at 120 beats a minute: 8 s that join without a seam.
    Each layer is one more voice over the same bars, so the loops of later stages are the
    first one grown: 1 a counter-melody, 2 a kick and snare, 3 a lead tune, 4 a faster
    hi-hat and a high arpeggio."""
    beat = 0.5
    total = int(round(16 * beat * RATE))
    out = [0.0] * total
    noise = Noise(5)
    chords = [(48, (60, 64, 67)), (45, (57, 60, 64)), (41, (53, 57, 60)), (43, (55, 59, 62))]

    def add(start_s, seconds, f, voice, loud):
        start = int(round(start_s * RATE))
        n = int(round(seconds * RATE))
        phase = 0.0
        for i in range(n):
            if start + i >= total:
                break
            phase += 2 * math.pi * f / RATE
            if voice == "bass":  # triangle
                v = 2 / math.pi * math.asin(math.sin(phase))
            elif voice == "lead":  # a square-ish reed, held
                v = math.sin(phase) + 0.33 * math.sin(3 * phase) + 0.2 * math.sin(5 * phase)
                v *= math.exp(3.0 * i / RATE)  # cancels most of the pluck's fall below
            else:  # soft pluck
                v = math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.1 * math.sin(3 * phase)
            out[start + i] += loud * v * envelope(i, n, 0.004, 0.03) * math.exp(-4.0 * i / RATE)

    def drum(start_s, seconds, f0, f1, loud, noisy):
        start = int(round(start_s * RATE))
        n = int(round(seconds * RATE))
        phase = 0.0
        for i in range(n):
            if start + i >= total:
                break
            f = f0 + (f1 - f0) * i / n
            phase += 2 * math.pi * f / RATE
            v = (1 - noisy) * math.sin(phase) + noisy * noise.next()
            out[start + i] += loud * v * math.exp(-18.0 * i / RATE)

    counter = [(64, 67), (64, 60), (65, 69), (67, 71)]
    tune = [(72, 74, 76, 79), (76, 74, 72, 69), (69, 72, 77, 76), (74, 71, 67, 74)]

    for bar, (root, tones) in enumerate(chords):
        t0 = bar * 4 * beat
        for b in range(4):
            add(t0 + b * beat, beat * 0.9, note_hz(root), "bass", 0.45)
        pattern = [0, 1, 2, 1, 0, 2, 1, 2]
        for e, k in enumerate(pattern):
            octave = 12 if e >= 4 else 0
            add(t0 + e * beat / 2, beat / 2 * 0.95, note_hz(tones[k] + octave), "pluck", 0.22)
        for b in range(4):  # hi-hat on the off-beats
            start = int(round((t0 + b * beat + beat / 2) * RATE))
            n = int(0.04 * RATE)
            for i in range(n):
                out[start + i] += 0.08 * noise.next() * math.exp(-120.0 * i / RATE)
        if layers >= 1:  # counter-melody: two long notes a bar
            for h, m in enumerate(counter[bar]):
                add(t0 + h * 2 * beat, 2 * beat * 0.95, note_hz(m + 12), "pluck", 0.12)
        if layers >= 2:  # kick on 1 and 3, snare on 2 and 4
            for b in range(4):
                if b % 2 == 0:
                    drum(t0 + b * beat, 0.18, 110, 45, 0.5, 0.0)
                else:
                    drum(t0 + b * beat, 0.12, 220, 180, 0.22, 0.75)
        if layers >= 3:  # a lead tune, a note a beat
            for b, m in enumerate(tune[bar]):
                add(t0 + b * beat, beat * 0.85, note_hz(m), "lead", 0.1)
        if layers >= 4:  # sixteenth hi-hats and a high arpeggio
            for q in range(16):
                start = int(round((t0 + q * beat / 4) * RATE))
                n = int(0.025 * RATE)
                for i in range(n):
                    out[start + i] += 0.035 * noise.next() * math.exp(-160.0 * i / RATE)
            for e in range(8):
                add(t0 + e * beat / 2 + beat / 4, beat / 4, note_hz(tones[(e + 1) % 3] + 24), "pluck", 0.06)
    return out


def write(folder, name, track, peak=0.7):
    track = normalised(track, peak)
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in track)
    path = os.path.join(folder, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"{path}: {len(track) / RATE:.2f} s")


def main():
    folder = os.path.join(assets_folder(__doc__), "sounds")
    os.makedirs(folder, exist_ok=True)
    write(folder, "jump", jump())
    write(folder, "double_jump", double_jump())
    write(folder, "hover", hover(), peak=0.5)
    write(folder, "pain", pain())
    write(folder, "eat", eat())
    write(folder, "poof", poof(), peak=0.6)
    write(folder, "music_loop", music_loop(), peak=0.5)
    for stage in range(2, 6):
        write(folder, "music_stage_%d" % stage, music_loop(layers=stage - 1), peak=0.5)
    write(folder, "stage_up", stage_up(), peak=0.6)
    write(folder, "run_start", run_start(), peak=0.6)
    write(folder, "game_over", game_over(), peak=0.6)
    write(folder, "connected", connected(), peak=0.5)


if __name__ == "__main__":
    main()
