"""A few seconds of music-like stereo audio, the same bits on every run.

Chords give the equaliser's bands and the resonance suppressor sustained partials to work on,
the kick low-end transients, the hats dense highs. The noise comes from a fixed LCG, not from
the random module, so the file never changes between Python versions.
"""

import math

TEMPO_BPM = 120.0
CHORDS = [  # MIDI notes, one chord per half bar
    (48, 55, 60, 64, 67),
    (45, 52, 57, 60, 64),
    (41, 48, 53, 57, 60),
    (43, 50, 55, 59, 62),
]


def _note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def _lcg(seed):
    state = seed
    while True:
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        yield state / float(0x3FFFFFFF) - 1.0


def render(seconds, rate):
    n = int(round(seconds * rate))
    beat = 60.0 / TEMPO_BPM
    chord_len = 2.0 * beat
    left = [0.0] * n
    right = [0.0] * n

    # Chords: a few harmonics per note with a soft attack and decay, spread across the image.
    for i, chord in enumerate(CHORDS * int(math.ceil(seconds / (chord_len * len(CHORDS))))):
        start = int(i * chord_len * rate)
        if start >= n:
            break
        length = min(int(chord_len * rate), n - start)
        for k, note in enumerate(chord):
            hz = _note_hz(note)
            pan = (k / (len(chord) - 1)) * 0.8 + 0.1
            gl, gr = math.cos(pan * math.pi / 2), math.sin(pan * math.pi / 2)
            w = 2.0 * math.pi * hz / rate
            for j in range(length):
                t = j / rate
                env = min(1.0, t / 0.02) * math.exp(-1.6 * t)
                s = (math.sin(w * j) + 0.35 * math.sin(2 * w * j) + 0.15 * math.sin(3 * w * j)) * env * 0.045
                left[start + j] += s * gl
                right[start + j] += s * gr

    # Kick on every beat: a sine swept from 150 Hz down to 50 Hz.
    kick_len = int(0.25 * rate)
    for b in range(int(seconds / beat) + 1):
        start = int(b * beat * rate)
        phase = 0.0
        for j in range(min(kick_len, n - start)):
            t = j / rate
            hz = 50.0 + 100.0 * math.exp(-t * 30.0)
            phase += 2.0 * math.pi * hz / rate
            s = math.sin(phase) * math.exp(-t * 12.0) * 0.5
            left[start + j] += s
            right[start + j] += s

    # Hats on every eighth: first-differenced noise, panned a little to each side in turn.
    noise = _lcg(20240611)
    hat_len = int(0.05 * rate)
    for e in range(int(seconds / (beat / 2)) + 1):
        start = int(e * beat / 2 * rate)
        gl, gr = (0.9, 0.6) if e % 2 == 0 else (0.6, 0.9)
        prev = 0.0
        for j in range(min(hat_len, n - start)):
            x = next(noise)
            s = (x - prev) * math.exp(-j / rate * 80.0) * 0.12
            prev = x
            left[start + j] += s * gl
            right[start + j] += s * gr

    return left, right
