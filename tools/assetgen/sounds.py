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


RING_GEAR_TEETH = 149            # flywheel ring gear: the pinion's mesh sets the whine's pitch
ARMATURE_SLOTS = 12 * 13         # motor slots x reduction: the motor's own higher whine
STARTER_OFF = 1.6                # seconds: the engine has caught, the starter lets go


def _starter(t, rng, state):
    """One sample of a geared starter cranking a four-cylinder engine.

    The cranking speed sags on every compression stroke and picks up after it, so the whine's
    pitch and level swing with the compression rhythm; the gear mesh grinds with ragged noise.
    """
    crank, mesh, arm, thud = state["crank"], state["mesh"], state["arm"], state["thud"]
    spin_up = min(1.0, t / 0.25)
    if t > STARTER_OFF:
        spin_up = max(0.0, 1.0 - (t - STARTER_OFF) / 0.2)      # the pinion lets go and runs down
    phase = (crank * 2.0) % 1.0                                   # two compressions per turn
    load = math.exp(-((phase - 0.7) / 0.13) ** 2)
    rev = 3.0 * spin_up * (1.0 - 0.32 * load + 0.08 * math.exp(-((phase - 0.92) / 0.06) ** 2))
    crank += rev / RATE
    mesh += RING_GEAR_TEETH * rev / RATE
    arm += ARMATURE_SLOTS * rev / RATE
    if state["phase"] < 0.92 <= phase and spin_up > 0.5:
        thud = 1.0                                                # the piston goes over the top
    state["phase"] = phase
    thud *= 0.9985
    m = mesh % 1.0
    tooth = (1.0 - 2.0 * m) + 0.5 * math.sin(2 * math.pi * 2 * mesh) + 0.3 * math.sin(2 * math.pi * 3 * mesh + 1.0)
    grind = rng.uniform(-1, 1) * (0.35 + 0.65 * (1.0 - m) ** 4)
    whine = 0.25 * math.sin(2 * math.pi * arm) + 0.1 * math.sin(2 * math.pi * 2 * arm)
    labour = 0.7 + 0.5 * load
    v = spin_up * labour * (0.32 * tooth + 0.3 * grind + whine * spin_up)
    v += 0.6 * thud * math.sin(2 * math.pi * 70 * t) * spin_up
    state.update(crank=crank, mesh=mesh, arm=arm, thud=thud)
    return v


def startup():
    """Starter motor cranking, a few coughs, then the engine catching at idle: about 4 s."""
    rng = random.Random(7)
    out = []
    n = int(RATE * 4.2)
    y = 0.0
    state = {"crank": 0.0, "mesh": 0.0, "arm": 0.0, "thud": 0.0, "phase": 0.0}
    for i in range(n):
        t = i / RATE
        v = 0.0
        if t < STARTER_OFF + 0.2:
            v = 0.8 * _starter(t, rng, state)
            if t < 0.03:
                v += 0.8 * rng.uniform(-1, 1) * (1 - t / 0.03)           # the pinion snaps into mesh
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


# -- radio chatter ----------------------------------------------------------
# A small formant synthesiser: a glottal pulse train of varying pitch and noise run through
# moving resonators, frame by frame, then the radio: compression, a steep 300-3,000 Hz band,
# carrier hiss, and the squelch opening and closing.
VOICE_RATE = RATE // 2            # speech is made at half rate; the band ends well below its limit
FRAME = 55                        # samples of VOICE_RATE per frame of parameters, about 5 ms

VOWELS = {  # F1, F2, F3 of an adult male voice
    "i": (280, 2250, 2900), "I": (400, 1950, 2550), "E": (550, 1770, 2480), "ae": (680, 1700, 2400),
    "a": (720, 1150, 2450), "o": (560, 860, 2400), "U": (440, 1050, 2250), "u": (310, 900, 2250),
    "V": (620, 1200, 2400), "@": (500, 1450, 2450), "3": (480, 1350, 1700),
    "ai": ((720, 1150, 2450), (420, 1950, 2550)), "ei": ((520, 1800, 2480), (300, 2200, 2850)),
    "ou": ((560, 880, 2400), (350, 900, 2250)), "au": ((720, 1200, 2450), (380, 950, 2300))}

# consonants: (ms, voicing, aspiration, frication, frication centre Hz, its bandwidth, formant locus or None)
CONSONANTS = {
    "p": (70, 0.0, 0.35, 0.45, 900, 1400, (300, 800, 2250)), "t": (65, 0.0, 0.35, 0.6, 3600, 1400, (350, 1750, 2600)),
    "k": (70, 0.0, 0.35, 0.55, 2100, 700, (350, 2000, 2500)), "b": (45, 0.1, 0.0, 0.25, 900, 1400, (250, 800, 2250)),
    "d": (45, 0.1, 0.0, 0.3, 3400, 1400, (300, 1700, 2600)), "g": (50, 0.1, 0.0, 0.3, 2000, 700, (300, 2000, 2500)),
    "s": (95, 0.0, 0.0, 0.45, 5000, 1400, None), "S": (95, 0.0, 0.0, 0.55, 2700, 900, (350, 1900, 2400)),
    "f": (85, 0.0, 0.0, 0.18, 4200, 3000, None), "h": (60, 0.0, 0.5, 0.0, 0, 0, None),
    "v": (65, 0.35, 0.0, 0.12, 4000, 3000, (300, 1100, 2300)), "z": (80, 0.3, 0.0, 0.35, 4800, 1400, None),
    "m": (70, 0.55, 0.0, 0.0, 0, 0, (260, 1000, 2250)), "n": (65, 0.55, 0.0, 0.0, 0, 0, (260, 1500, 2500)),
    "l": (55, 0.7, 0.0, 0.0, 0, 0, (360, 1250, 2700)), "r": (60, 0.7, 0.0, 0.0, 0, 0, (420, 1250, 1650)),
    "w": (55, 0.65, 0.0, 0.0, 0, 0, (300, 720, 2200)), "j": (50, 0.65, 0.0, 0.0, 0, 0, (280, 2200, 2950))}
ONSETS = "ttkkpdbgssSfhvmnnlrrwj" + "." * 8          # "." is a syllable starting on its vowel
CODAS = "nnmtkssrlld" + "." * 14
PLOSIVES = "ptkbdg"


def _speech_frames(rng, seconds, female):
    """Parameter frames of a babble of syllables grouped into words and phrases."""
    frames = []           # [f0, voicing, aspiration, frication, fric. centre, fric. bandwidth, F1, F2, F3]
    fs = VOICE_RATE / FRAME
    base = rng.uniform(185, 225) if female else rng.uniform(98, 135)
    scale = 1.16 if female else rng.uniform(0.96, 1.04)
    vowels = list(VOWELS)

    def add(ms, f0, av, ah, af, ff, fb, formants):
        for _ in range(max(1, int(ms * fs / 1000.0 + 0.5))):
            frames.append([f0, av, ah, af, ff, fb] + [f * scale for f in formants])

    def consonant(c, f0, next_formants):
        ms, av, ah, af, ff, fb, locus = CONSONANTS[c]
        loc = locus or next_formants
        if c in PLOSIVES:
            add(ms - 20, f0, av, 0.0, 0.0, ff, fb, (220, loc[1], loc[2]))          # closure, voice bar
            add(12, f0, av, 0.0, af, ff, fb, loc)                                  # burst
            add(25 if ah else 8, f0, 0.0, ah, af * 0.3, ff, fb, next_formants)     # aspiration
        else:
            add(ms, f0, av, ah, af, ff, fb, loc)

    total = int(seconds * fs)
    while len(frames) < total:
        words = rng.randint(3, 7)
        phrase_start = len(frames)
        phrase_len = words * 2.2 * 0.17 * fs
        for w in range(words):
            for s in range(rng.choice((1, 1, 2, 2, 3))):
                t = min(1.0, (len(frames) - phrase_start) / phrase_len)
                f0 = base * (1.12 - 0.25 * t) * rng.uniform(0.97, 1.03)
                stress = rng.random() < 0.4
                if stress:
                    f0 *= rng.uniform(1.08, 1.2)
                v = VOWELS[rng.choice(vowels)]
                start, end = (v, v) if isinstance(v[0], int) else v
                onset, coda = rng.choice(ONSETS), rng.choice(CODAS)
                if onset != ".":
                    consonant(onset, f0, start)
                ms = rng.uniform(110, 170) if stress else rng.uniform(55, 95)
                glide = rng.uniform(-0.1, 0.06)
                add(ms / 2, f0, 1.0 if stress else 0.75, 0.03, 0.0, 0, 0, start)
                add(ms / 2, f0 * (1 + glide), 0.95 if stress else 0.7, 0.03, 0.0, 0, 0, end)
                if coda != ".":
                    consonant(coda, f0 * (1 + glide), end)
            add(rng.uniform(15, 70), base, 0.0, 0.0, 0.0, 0, 0, VOWELS["@"])      # between words
        add(rng.uniform(120, 260), base, 0.0, 0.0, 0.0, 0, 0, VOWELS["@"])        # breath between phrases
    del frames[total:]
    # formants glide between targets; amplitudes move a little less abruptly than they were laid
    out = []
    n = len(frames)
    for i in range(n):
        row = list(frames[i])
        for col, half in ((1, 1), (2, 1), (3, 1), (6, 4), (7, 5), (8, 5)):
            lo, hi = max(0, i - half), min(n, i + half + 1)
            row[col] = sum(frames[j][col] for j in range(lo, hi)) / (hi - lo)
        out.append(row)
    return out


def _resonator(f, bw, rate):
    """Klatt's two-pole resonator, unity gain at 0 Hz: (a, b, c)."""
    c = -math.exp(-2 * math.pi * bw / rate)
    b = 2 * math.exp(-math.pi * bw / rate) * math.cos(2 * math.pi * f / rate)
    return 1.0 - b - c, b, c


def _synthesise(frames, rng):
    out = []
    ph = 0.0
    y = [0.0] * 6                         # two past outputs of each of the three formant resonators
    fy1 = fy2 = fx1 = fx2 = 0.0           # the frication resonator
    tilt = 0.0
    jitter = 1.0
    prev_f0 = frames[0][0]
    for f0, av, ah, af, ff, fb, f1, f2, f3 in frames:
        r = [_resonator(f1, 60 + 0.05 * f1, VOICE_RATE), _resonator(f2, 80 + 0.04 * f2, VOICE_RATE),
             _resonator(f3, 140, VOICE_RATE)]
        (a1, b1, c1), (a2, b2, c2), (a3, b3, c3) = r
        if af > 0.0:
            rr = math.exp(-math.pi * fb / VOICE_RATE)
            fa = (1 - rr * rr) * 0.5 * af * 3.0
            fbb = 2 * rr * math.cos(2 * math.pi * min(ff, VOICE_RATE * 0.45) / VOICE_RATE)
            fcc = -rr * rr
        else:
            fa, fbb, fcc = 0.0, 0.0, 0.0
        for s in range(FRAME):
            f = (prev_f0 + (f0 - prev_f0) * s / FRAME) * jitter
            ph += f / VOICE_RATE
            if ph >= 1.0:
                ph -= 1.0
                jitter = 1.0 + rng.uniform(-0.012, 0.012)
            if ph < 0.6:                   # derivative of the glottal flow while the folds are open
                u = ph / 0.6
                g = 2.0 * u - 3.0 * u * u
                open_ = 1.0
            else:
                g = 0.0
                open_ = 0.4
            noise = rng.random() * 2.0 - 1.0
            x = av * g + ah * noise * open_
            tilt += 0.55 * (x - tilt)
            v1 = a1 * tilt + b1 * y[0] + c1 * y[1]
            y[1] = y[0]
            y[0] = v1
            v2 = a2 * v1 + b2 * y[2] + c2 * y[3]
            y[3] = y[2]
            y[2] = v2
            v3 = a3 * v2 + b3 * y[4] + c3 * y[5]
            y[5] = y[4]
            y[4] = v3
            fr = 0.0
            if fa:
                n2 = rng.random() * 2.0 - 1.0
                fr = fa * (n2 - fx2) + fbb * fy1 + fcc * fy2
                fx2, fx1 = fx1, n2
                fy2, fy1 = fy1, fr
            out.append(v3 + fr)
        prev_f0 = f0
    return out


def _biquad(x, kind, f, q, rate):
    """RBJ cookbook low- or high-pass, run over the whole list."""
    w = 2 * math.pi * f / rate
    al = math.sin(w) / (2 * q)
    cw = math.cos(w)
    if kind == "lp":
        b0 = b2 = (1 - cw) / 2
        b1 = 1 - cw
    else:
        b0 = b2 = (1 + cw) / 2
        b1 = -(1 + cw)
    a0 = 1 + al
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, -2 * cw / a0, (1 - al) / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        o = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, o
        out.append(o)
    return out


BUTTER4 = (0.5412, 1.3066)
BUTTER6 = (0.5176, 0.7071, 1.9319)


def chatter(k):
    """A short radio call: squelch opening, a voice through an aviation receiver, squelch tail."""
    rng = random.Random(1000 + k)
    speech = rng.uniform(1.8, 3.4)
    voice = _synthesise(_speech_frames(rng, speech, rng.random() < 0.3), rng)
    # the transmitter's compression: an even level, then a little soft clipping
    env = 0.0
    level = []
    for v in voice:
        a = abs(v)
        env += (0.01 if a > env else 0.0006) * (a - env)
        level.append(env)
    ref = max(level) or 1.0
    voice = [v / max(e, 0.12 * ref) * 0.5 for v, e in zip(voice, level)]
    voice = [1.3 * v / (1.0 + abs(1.3 * v)) for v in voice]
    # squelch: silence, the opening click and rush, the call over carrier hiss, the tail, the closing click
    vr = VOICE_RATE
    lead = [0.0] * int(0.02 * vr)
    opening = int(rng.uniform(0.04, 0.07) * vr)
    tail = int(rng.uniform(0.14, 0.24) * vr)
    hiss = rng.uniform(0.02, 0.04)
    sig = lead + [2.5] + [rng.uniform(-0.6, 0.6) * (1 - i / opening) for i in range(opening)]
    sig += [v + rng.uniform(-hiss, hiss) for v in voice]
    sig += [rng.uniform(-hiss, hiss) for _ in range(int(0.08 * vr))]
    sig += [rng.uniform(-0.7, 0.7) * min(1.0, 4 * (tail - i) / tail) for i in range(tail)]
    sig += [-2.5] + [0.0] * int(0.03 * vr)
    for q in BUTTER6:
        sig = _biquad(sig, "hp", 320.0, q, vr)
    for q in BUTTER6:
        sig = _biquad(sig, "lp", 3000.0, q, vr)
    # to the file's rate: linear steps, then a low-pass against the images above 8 kHz
    up = []
    for a, b in zip(sig, sig[1:] + [0.0]):
        up += [a, 0.5 * (a + b)]
    for q in BUTTER4:
        up = _biquad(up, "lp", 3400.0, q, RATE)
    peak = max(abs(v) for v in up) or 1.0
    return [v / peak * 0.8 for v in up]
