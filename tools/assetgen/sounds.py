"""Synthesised sounds: four engine loops, the start-up sound and the radio chatter."""
import math
import random

RATE = 22050


def _circular_lowpass(x, k):
    """One-pole low-pass run twice round the buffer so that its end joins its start."""
    y = 0.0
    out = [0.0] * len(x)
    for _ in range(2):
        for i, v in enumerate(x):
            y += k * (v - y)
            out[i] = y
    return out


def engine_loop(rpm, seed):
    """One second of a four-cylinder engine with a two-blade propeller; loops seamlessly.

    Every component repeats a whole number of times in the buffer, and the noise is
    filtered circularly, so the last sample leads straight into the first.
    """
    n = RATE
    fire = round(rpm / 30.0)              # four cylinders, four strokes: two firings per turn
    rng = random.Random(seed)
    noise = _circular_lowpass([rng.uniform(-1, 1) for _ in range(n)], 0.35)
    amps = [rng.uniform(0.85, 1.15) for _ in range(fire)]
    out = []
    for i in range(n):
        t = i / RATE
        ph = (t * fire) % 1.0
        cyc = int(t * fire) % fire
        pulse = math.exp(-ph * 7.0) * amps[cyc]
        tone = (0.45 * math.sin(2 * math.pi * fire * t) + 0.25 * math.sin(2 * math.pi * 2 * fire * t + 0.7)
                + 0.12 * math.sin(2 * math.pi * 3 * fire * t + 1.9) + 0.06 * math.sin(2 * math.pi * 5 * fire * t))
        v = 0.5 * tone + 0.45 * (pulse - 0.3) + 0.55 * noise[i] * (0.4 + pulse)
        out.append(v)
    peak = max(abs(v) for v in out)
    return [v / peak * 0.85 for v in out]


def startup():
    """Starter motor cranking, a few coughs, then the engine catching at idle: about 4 s."""
    rng = random.Random(7)
    out = []
    n = int(RATE * 4.2)
    y = 0.0
    for i in range(n):
        t = i / RATE
        v = 0.0
        if t < 1.6:
            crank = 0.5 + 0.5 * math.sin(2 * math.pi * 5.0 * t) ** 2
            whine = 0.25 * math.sin(2 * math.pi * (380 + 60 * t) * t)
            v = crank * (0.35 * math.sin(2 * math.pi * 40 * t) + whine)
        for c in (1.05, 1.3, 1.45):
            if c <= t < c + 0.12:
                v += 0.9 * math.exp(-(t - c) * 30) * rng.uniform(-1, 1)
        if t >= 1.55:
            rpm_f = min(1.0, (t - 1.55) / 0.8)
            f = 18 + 15 * rpm_f
            ph = (t * f) % 1.0
            v += (0.6 * math.exp(-ph * 6) + 0.2 * math.sin(2 * math.pi * f * t)) * min(1.0, (t - 1.55) * 4)
            v += 0.25 * rng.uniform(-1, 1) * math.exp(-ph * 4)
        if t > 3.8:
            v *= max(0.0, (4.2 - t) / 0.4)
        y += 0.5 * (v - y)
        out.append(y)
    peak = max(abs(v) for v in out) or 1.0
    return [v / peak * 0.9 for v in out]


def chatter(k):
    """A short radio call: squelch burst, a voice-like babble through a narrow band, squelch tail."""
    rng = random.Random(1000 + k)
    out = []
    def hiss(sec, level):
        for _ in range(int(sec * RATE)):
            out.append(rng.uniform(-level, level))
    hiss(0.08, 0.5)
    syllables = rng.randint(5, 12)
    pitch = rng.uniform(95, 150)
    for s in range(syllables):
        dur = rng.uniform(0.08, 0.2)
        f1, f2 = rng.choice([(700, 1200), (400, 2000), (300, 900), (550, 1700), (650, 1000), (350, 2300)])
        ns = int(dur * RATE)
        glide = rng.uniform(-0.25, 0.25)
        voiced = rng.random() < 0.85
        ph = 0.0
        for i in range(ns):
            t = i / RATE
            env = math.sin(math.pi * i / ns) ** 0.7
            f0 = pitch * (1 + glide * i / ns)
            ph += f0 / RATE
            if voiced:
                v = (math.sin(2 * math.pi * f1 * t) * (1 - (ph % 1.0))
                     + 0.6 * math.sin(2 * math.pi * f2 * t) * (1 - (ph % 1.0)) ** 2)
            else:
                v = rng.uniform(-0.8, 0.8)
            out.append(env * v * 0.7 + rng.uniform(-0.06, 0.06))
        if rng.random() < 0.3:
            hiss(rng.uniform(0.03, 0.12), 0.05)
    hiss(0.18, 0.45)
    # radio band: cut lows and highs, then clip a little as a small transmitter does
    lo = hi = 0.0
    res = []
    for v in out:
        hi += 0.45 * (v - hi)
        lo += 0.08 * (hi - lo)
        w = (hi - lo) * 1.8
        res.append(max(-0.9, min(0.9, w)))
    return res
