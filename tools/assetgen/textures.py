"""Textures of the world (SGI images) and the terrain's roughness map."""
import math
import random

from . import formats
from .raster import Canvas


def value_noise(n, cells, rng, wrap=True):
    """n x n smooth noise in 0..1 from a cells x cells lattice (tileable when wrap)."""
    lat = [[rng.random() for _ in range(cells + 1)] for _ in range(cells + 1)]
    if wrap:
        for i in range(cells + 1):
            lat[i][cells] = lat[i][0]
            lat[cells][i] = lat[0][i]
    out = [0.0] * (n * n)
    step = cells / n
    fade = [0.0] * n
    idx = [0] * n
    for x in range(n):
        fx = x * step
        ix = int(fx)
        t = fx - ix
        idx[x] = ix
        fade[x] = t * t * (3 - 2 * t)
    for y in range(n):
        iy, ty = idx[y], fade[y]
        r0, r1 = lat[iy], lat[iy + 1]
        base = y * n
        for x in range(n):
            ix, tx = idx[x], fade[x]
            a = r0[ix] + (r0[ix + 1] - r0[ix]) * tx
            b = r1[ix] + (r1[ix + 1] - r1[ix]) * tx
            out[base + x] = a + (b - a) * ty
    return out


def fbm(n, rng, octaves=((4, 0.5), (8, 0.25), (16, 0.15), (32, 0.1))):
    total = [0.0] * (n * n)
    for cells, amp in octaves:
        layer = value_noise(n, cells, rng)
        for i in range(n * n):
            total[i] += layer[i] * amp
    s = sum(a for _, a in octaves)
    return [v / s for v in total]


def rows_from(buf, w, h, ch):
    return [bytes(buf[y * w * ch:(y + 1) * w * ch]) for y in range(h)]


# -- ground ---------------------------------------------------------------
FIELD_COLOURS = [
    (92, 124, 52), (110, 140, 60), (128, 146, 70), (150, 150, 84), (176, 160, 96), (190, 172, 108),
    (120, 98, 66), (140, 112, 78), (84, 110, 48), (160, 170, 90), (102, 132, 72), (132, 120, 76)]
FOREST = (52, 76, 40)


def ground(index, base_noise):
    """One 5.7 km cell of countryside: fields, woods, lanes, sometimes a village or a lake."""
    n = 256
    rng = random.Random(5421 + index * 7919)
    img = bytearray(n * n * 3)
    rects = [(0, 0, n, n)]
    out = []
    while rects:
        x0, y0, x1, y1 = rects.pop()
        w, h = x1 - x0, y1 - y0
        if max(w, h) < rng.randint(10, 26) or (max(w, h) < 40 and rng.random() < 0.25):
            out.append((x0, y0, x1, y1))
            continue
        if w >= h:
            cut = x0 + int(w * rng.uniform(0.3, 0.7))
            rects += [(x0, y0, cut, y1), (cut, y0, x1, y1)]
        else:
            cut = y0 + int(h * rng.uniform(0.3, 0.7))
            rects += [(x0, y0, x1, cut), (x0, cut, x1, y1)]
    forest_share = 0.08 + 0.25 * ((index * 5) % 7) / 6.0
    ox, oy = rng.randrange(n), rng.randrange(n)
    for x0, y0, x1, y1 in out:
        col = FOREST if rng.random() < forest_share else rng.choice(FIELD_COLOURS)
        stripes = rng.random() < 0.4
        for y in range(y0, y1):
            for x in range(x0, x1):
                v = base_noise[((y + oy) % n) * n + (x + ox) % n]
                k = 0.82 + 0.36 * v
                if stripes and (x + y) % 4 == 0:
                    k *= 0.93
                if x == x0 or y == y0:
                    k *= 0.8            # hedgerows between fields
                i = (y * n + x) * 3
                img[i] = min(255, int(col[0] * k))
                img[i + 1] = min(255, int(col[1] * k))
                img[i + 2] = min(255, int(col[2] * k))
    cv = None
    features = []
    if index % 5 == 2:
        features.append("lake")
    if index % 3 == 0:
        features.append("village")
    if True:
        cv = Canvas(n, n)
        if "lake" in features:
            cx, cy = rng.uniform(60, 196), rng.uniform(60, 196)
            pts = []
            for k in range(14):
                a = k * 2 * math.pi / 14
                r = rng.uniform(14, 30)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
            cv.polygon(pts, (52, 86, 110))
        # a river or lane crossing the cell
        pts = []
        y = rng.uniform(20, 236)
        for k in range(9):
            pts.append((k * 32.0, y))
            y = min(250, max(6, y + rng.uniform(-24, 24)))
        cv.polyline(pts, 2.2 if index % 2 else 1.3, (70, 100, 120) if index % 2 else (150, 146, 136))
        x = rng.uniform(20, 236)
        pts = []
        for k in range(9):
            pts.append((x, k * 32.0))
            x = min(250, max(6, x + rng.uniform(-20, 20)))
        cv.polyline(pts, 1.2, (160, 156, 146))
        if "village" in features:
            vx, vy = rng.uniform(50, 206), rng.uniform(50, 206)
            for _ in range(40):
                hx, hy = vx + rng.gauss(0, 9), vy + rng.gauss(0, 9)
                roof = rng.choice([(150, 70, 50), (170, 90, 60), (120, 110, 105), (180, 175, 165)])
                cv.rect(hx, hy, hx + rng.uniform(1.5, 3.5), hy + rng.uniform(1.5, 3.0), roof)
        for y in range(n):
            for x in range(n):
                i = y * n + x
                a = cv.a[i]
                if a > 0:
                    j = i * 3
                    img[j] = int(cv.r[i] * 255 + img[j] * (1 - a))
                    img[j + 1] = int(cv.g[i] * 255 + img[j + 1] * (1 - a))
                    img[j + 2] = int(cv.b[i] * 255 + img[j + 2] * (1 - a))
    return formats.sgi(rows_from(img, n, n, 3), n, n, 3)


def height_map():
    """32 x 32 8-bit map of terrain roughness: red 127 is flat, lower values are rougher."""
    n = 32
    rng = random.Random(5410)
    noise = value_noise(n, 4, rng, wrap=False)
    rows = []
    for y in range(n):
        row = []
        north = y / (n - 1.0)           # the top row is south
        for x in range(n):
            east = x / (n - 1.0)
            rough = 0.15 + 0.55 * north ** 1.5 + 0.2 * max(0.0, 0.5 - east) + 0.2 * noise[y * n + x]
            row.append(max(0, min(127, int(127 - 127 * min(1.0, rough)))))
        rows.append(row)
    palette = [(i, i, i) for i in range(256)]
    return formats.bmp8(rows, n, n, palette)


# -- sky ------------------------------------------------------------------
def ceiling(overcast):
    n = 256
    rng = random.Random(5520 if overcast else 5510)
    f = fbm(n, rng, ((6, 0.5), (12, 0.25), (24, 0.15), (48, 0.1)))
    img = bytearray(n * n * 4)
    for i, v in enumerate(f):
        if overcast:
            g = int(150 + 70 * v)
            a = int(200 + 55 * v)
            img[4 * i:4 * i + 4] = bytes((g, g, min(255, g + 8), min(255, a)))
        else:
            d = max(0.0, min(1.0, (v - 0.45) * 4.0))
            g = int(200 + 55 * v)
            img[4 * i:4 * i + 4] = bytes((g, g, g, int(255 * d)))
    return formats.sgi(rows_from(img, n, n, 4), n, n, 4)


def cloud(variant):
    """Cumulus billboard: grey level and alpha, flat base, round tops."""
    w, h = 256, 128
    rng = random.Random(5551 + variant)
    blobs = []
    count = 9 if variant == 0 else 14
    for k in range(count):
        cx = rng.uniform(40, 216)
        r = rng.uniform(18, 36) * (1.0 - abs(cx - 128) / 260.0)
        cy = 100 - r * rng.uniform(0.4, 1.1)
        blobs.append((cx, cy, r))
    f = value_noise(64, 8, rng)
    img = bytearray(w * h * 2)
    for y in range(h):
        for x in range(w):
            best = 0.0
            shade = 0.0
            for cx, cy, r in blobs:
                d = math.hypot(x - cx, (y - cy) * 1.1) / r
                if d < 1.2:
                    v = 1.2 - d
                    if v > best:
                        best = v
                        shade = (cy - y) / r
            base = max(0.0, min(1.0, (112 - y) / 10.0))
            nv = f[(y % 64) * 64 + (x % 64)]
            a = max(0.0, min(1.0, best * 3.0 * base - 0.2 + 0.3 * nv))
            g = int(max(150, min(255, 225 + 30 * shade - 30 * max(0.0, (y - 80) / 40.0) + 10 * nv)))
            img[2 * (y * w + x)] = g
            img[2 * (y * w + x) + 1] = int(a * 255)
    return formats.sgi(rows_from(img, w, h, 2), w, h, 2)


def sun():
    n = 128
    img = bytearray(n * n * 4)
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - 64, y + 0.5 - 64) / 64.0
            if d < 0.35:
                c, a = (255, 252, 235), 1.0
            else:
                t = (d - 0.35) / 0.65
                a = max(0.0, 1.0 - t) ** 2.2
                c = (255, int(240 - 40 * t), int(200 - 120 * t))
            img[4 * (y * n + x):4 * (y * n + x) + 4] = bytes((c[0], c[1], max(0, c[2]), int(a * 255)))
    return formats.sgi(rows_from(img, n, n, 4), n, n, 4)


def moon():
    n = 128
    rng = random.Random(5620)
    craters = [(rng.uniform(30, 98), rng.uniform(30, 98), rng.uniform(3, 11)) for _ in range(14)]
    maria = [(52, 50, 18), (76, 60, 14), (60, 80, 12)]
    img = bytearray(n * n * 2)
    for y in range(n):
        for x in range(n):
            px, py = x + 0.5, y + 0.5
            d = math.hypot(px - 64, py - 64)
            a = max(0.0, min(1.0, 58.0 - d))
            g = 225
            for cx, cy, r in maria:
                if math.hypot(px - cx, py - cy) < r:
                    g -= 35
            for cx, cy, r in craters:
                dd = math.hypot(px - cx, py - cy)
                if dd < r:
                    g -= 18 if dd < r * 0.8 else -10
            g = int(g * (1.0 - 0.25 * (d / 58.0) ** 2))
            img[2 * (y * n + x)] = max(0, min(255, g))
            img[2 * (y * n + x) + 1] = int(a * 255)
    return formats.sgi(rows_from(img, n, n, 2), n, n, 2)


LIGHT_COLOURS = [(255, 255, 255), (255, 40, 30), (40, 255, 80), (60, 110, 255), (255, 230, 40), (255, 235, 200)]


def light(colour):
    n = 64
    img = bytearray(n * n * 4)
    for y in range(n):
        for x in range(n):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32) / 32.0
            core = max(0.0, 1.0 - d / 0.28)
            halo = max(0.0, 1.0 - d) ** 2
            a = min(1.0, core + halo * 0.9)
            white = min(1.0, core * 1.4)
            c = [int(v + (255 - v) * white) for v in colour]
            img[4 * (y * n + x):4 * (y * n + x) + 4] = bytes((c[0], c[1], c[2], int(a * 255)))
    return formats.sgi(rows_from(img, n, n, 4), n, n, 4)


# -- runway ---------------------------------------------------------------
WIDTH_M = 45.0
PAINT = (238, 238, 232)


def asphalt(w, h, seed):
    rng = random.Random(seed)
    f = value_noise(64, 16, rng)
    cv = Canvas(w, h)
    cv.shade((0, 0, w, h), lambda x, y: ((62 + 22 * f[(int(y) % 64) * 64 + int(x) % 64]) / 255.0,) * 3)
    return cv


def runway_tile(kind, length_m):
    """One marking tile: image width across the runway, top toward the runway's middle."""
    w = 128
    h = 256 if length_m > 50 else 128
    sx, sy = w / WIDTH_M, h / length_m           # pixels per metre
    cv = asphalt(w, h, len(kind) * 131 + int(length_m))

    def band(y0_m, y1_m, x0_m, x1_m):
        """Paint from y0..y1 metres from the tile's start (bottom), x from the left edge."""
        cv.rect(x0_m * sx, h - y1_m * sy, x1_m * sx, h - y0_m * sy, PAINT)

    # edge stripes along both sides
    band(0, length_m, 1.0, 1.9)
    band(0, length_m, WIDTH_M - 1.9, WIDTH_M - 1.0)
    c = WIDTH_M / 2.0
    if kind == "threshold":
        for k in range(6):
            x0 = 1.5 + k * 3.0
            band(6, 36, c + x0, c + x0 + 1.5)
            band(6, 36, c - x0 - 1.5, c - x0)
        band(0, 1.2, 1.0, WIDTH_M - 1.0)
        return cv
    if kind == "designator":
        return cv
    # centre line: 30 m dashes every 50 m, in step with the 38.1 m tiles as well as can be
    dash, period = 22.9, 38.1
    start = 7.6
    while start < length_m:
        band(start, min(length_m, start + dash), c - 0.45, c + 0.45)
        start += period
    if kind == "tdz3":
        bars = 3
    elif kind == "tdz2":
        bars = 2
    elif kind == "tdz1":
        bars = 1
    else:
        bars = 0
    if bars:
        for s in (-1, 1):
            for k in range(bars):
                x0 = c + s * (9.0 + k * 4.5)
                band(20, 42.5, min(x0, x0 + s * 3), max(x0, x0 + s * 3))
    if kind == "aiming":
        for s in (-1, 1):
            x0 = c + s * 9.0
            band(8, 53, min(x0, x0 + s * 8), max(x0, x0 + s * 8))
    return cv


def designator(text):
    """Runway number on a 19.05 m x 45 m tile, read upright by a pilot landing over this end."""
    w, h = 256, 128
    cv = asphalt(w, h, 5900 + int(text))
    sx = w / WIDTH_M
    cv.rect(1.0 * sx, 0, 1.9 * sx, h, PAINT)
    cv.rect((WIDTH_M - 1.9) * sx, 0, (WIDTH_M - 1.0) * sx, h, PAINT)
    size = h * 0.78
    cv.text(text, w / 2.0, h / 2.0, size, PAINT, width=size * 0.14, anchor="mc", spacing=1.15)
    return cv


def sgi_of(cv, channels=3):
    rows = cv.rows_rgba()
    if channels == 3:
        rows = [bytes(b for i, b in enumerate(r) if i % 4 != 3) for r in rows]
    return formats.sgi(rows, cv.w, cv.h, channels)


RUNWAY_TILES = [(5821, "threshold", 76.2), (5850, "plain", 38.1), (5833, "tdz3", 76.2),
                (5840, "aiming", 76.2), (5832, "tdz2", 76.2), (5831, "tdz1", 76.2)]
