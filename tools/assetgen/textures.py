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
BROADLEAF, CONIFER = (62, 92, 44), (40, 66, 42)
WATER = (52, 86, 110)
ROAD = (150, 148, 142)
TRACK = (176, 170, 156)           # gravel, paler than any field
STREET = (172, 168, 160)
ROOFS = [(150, 70, 50), (170, 90, 60), (130, 64, 48), (120, 110, 105), (96, 90, 88), (180, 120, 90)]
GROUND_SIZE = 256
# The terrain lays any texture on any cell, so the roads leave every texture at the middle of every edge
# and nothing else linear reaches an edge: whatever two textures meet, their roads join.
ROAD_AT = GROUND_SIZE / 2.0
ROAD_WIDTH = 1.7
EDGE_MARGIN = 14.0
# The airfield lies over the middle of whichever texture the centre cell gets: keep it open country.
CLEAR_R = 62.0
WOODS_CLEAR_R = 40.0              # the runway's length, whichever way it lies


def _smooth(pts, passes=2):
    """Chaikin corner cutting that keeps both ends."""
    for _ in range(passes):
        out = [pts[0]]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            out.append((0.75 * ax + 0.25 * bx, 0.75 * ay + 0.25 * by))
            out.append((0.25 * ax + 0.75 * bx, 0.25 * ay + 0.75 * by))
        out.append(pts[-1])
        pts = out
    return pts


def _meander(a, b, rng, bend, depth=3):
    """Points from a to b with midpoints pushed sideways by up to bend x the span."""
    if depth == 0:
        return [a, b]
    dx, dy = b[0] - a[0], b[1] - a[1]
    k = rng.uniform(-bend, bend)
    m = ((a[0] + b[0]) / 2 - dy * k, (a[1] + b[1]) / 2 + dx * k)
    return _meander(a, m, rng, bend * 0.8, depth - 1)[:-1] + _meander(m, b, rng, bend * 0.8, depth - 1)


def _keep_inside(p, margin):
    """Push a point out of the open middle and away from the edges."""
    c = GROUND_SIZE / 2.0
    dx, dy = p[0] - c, p[1] - c
    d = math.hypot(dx, dy)
    x, y = p
    if d < CLEAR_R + 4:
        s = (CLEAR_R + 4) / max(d, 1e-6)
        x, y = c + dx * s, c + dy * s
    lo, hi = margin, GROUND_SIZE - margin
    return (min(hi, max(lo, x)), min(hi, max(lo, y)))


def _ring_point(angle, radius):
    c = GROUND_SIZE / 2.0
    return (c + radius * math.cos(angle), c + radius * math.sin(angle))


def _gap(a0, a1):
    """Signed angle from a0 to a1 the short way round."""
    return (a1 - a0 + math.pi) % (2 * math.pi) - math.pi


def _road_network(rng):
    """Main roads: from the four edge midpoints to two or three junctions around the open middle."""
    n = GROUND_SIZE
    c = n / 2.0
    ends = [(0.0, ROAD_AT), (ROAD_AT, 0.0), (float(n), ROAD_AT), (ROAD_AT, float(n))]
    end_angles = [math.pi, 1.5 * math.pi, 0.0, 0.5 * math.pi]
    stubs = [((d, ROAD_AT), (ROAD_AT, d), (n - d, ROAD_AT), (ROAD_AT, n - d)) for d in (10.0, 24.0)]
    count = rng.choice((2, 2, 3))
    a = rng.uniform(0, 2 * math.pi)
    junctions = []
    for _ in range(count):
        junctions.append((a, _ring_point(a, rng.uniform(80, 110))))
        a += 2 * math.pi / count + rng.uniform(-0.5, 0.5)

    def route(a0, p0, a1, p1):
        """p0 to p1, by way of points around the middle where the straight line would cross it."""
        pts = [p0]
        da = _gap(a0, a1)
        steps = int(abs(da) / 1.1)
        for s in range(1, steps + 1):
            pts.append(_ring_point(a0 + da * s / (steps + 1), rng.uniform(CLEAR_R + 18, 108)))
        pts.append(p1)
        out = [pts[0]]
        for q0, q1 in zip(pts, pts[1:]):
            out += _meander(q0, q1, rng, 0.1)[1:]
        return _smooth([_keep_inside(p, 8.0) for p in out])

    roads = []
    for end, ang, near, far in zip(ends, end_angles, stubs[0], stubs[1]):
        ja, jp = min(junctions, key=lambda j: abs(_gap(ang, j[0])))
        roads.append([end, near] + route(ang, far, ja, jp))     # square to the edge where it leaves
    for (a0, p0), (a1, p1) in zip(junctions, junctions[1:]):
        roads.append(route(a0, p0, a1, p1))
    if count == 3 and rng.random() < 0.5:
        (a0, p0), (a1, p1) = junctions[-1], junctions[0]
        roads.append(route(a0, p0, a1, p1))
    return roads


def _blob(cx, cy, r, rng, k=16, rough=0.3):
    ph = [rng.uniform(0, 2 * math.pi) for _ in range(3)]
    pts = []
    for i in range(k):
        a = 2 * math.pi * i / k
        rr = r * (1 + rough * (0.5 * math.sin(2 * a + ph[0]) + 0.3 * math.sin(3 * a + ph[1])
                               + 0.2 * math.sin(5 * a + ph[2])))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def _along(path, step):
    """Points every `step` pixels along a polyline, with the unit direction there."""
    out = []
    carry = 0.0
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        ln = math.hypot(bx - ax, by - ay)
        if ln <= 0:
            continue
        ux, uy = (bx - ax) / ln, (by - ay) / ln
        t = carry
        while t < ln:
            out.append((ax + ux * t, ay + uy * t, ux, uy))
            t += step
        carry = t - ln
    return out


def _village(cv, road, at, rng, size):
    """Side streets off the road through the village and a back lane; gardens round them, houses along them."""
    x, y = road[at]
    bx, by = road[max(0, at - 1)]
    fx, fy = road[min(len(road) - 1, at + 1)]
    ln = math.hypot(fx - bx, fy - by) or 1.0
    ux, uy = (fx - bx) / ln, (fy - by) / ln
    streets = []
    for t in sorted(rng.uniform(-0.8, 0.8) * size for _ in range(rng.randint(3, 5))):
        sx, sy = x + ux * t, y + uy * t
        for side in ((-1, 1) if rng.random() < 0.5 else (rng.choice((-1, 1)),)):
            length = size * rng.uniform(0.5, 0.9)
            end = (sx - uy * side * length, sy + ux * side * length)
            streets.append(_smooth(_meander((sx, sy), end, rng, 0.08, 2), 1))
    if rng.random() < 0.7:
        side = rng.choice((-1, 1))
        off = size * rng.uniform(0.4, 0.6)
        a0 = (x - ux * size * 0.7 - uy * side * off, y - uy * size * 0.7 + ux * side * off)
        a1 = (x + ux * size * 0.7 - uy * side * off, y + uy * size * 0.7 + ux * side * off)
        streets.append(_smooth(_meander(a0, a1, rng, 0.08, 2), 1))
    main = [p for p in road if math.hypot(p[0] - x, p[1] - y) < size * 1.1]
    for s in streets + [main]:
        cv.polyline(s, 8.0, (112, 124, 90))            # gardens and yards
    for s in streets:
        cv.polyline(s, 1.0, STREET)
    return streets + [main]


def _houses(cv, paths, rng, density):
    for path in paths:
        for x, y, ux, uy in _along(path, 2.4):
            for side in (-1, 1):
                if rng.random() > density:
                    continue
                off = 2.1 + rng.uniform(0, 0.5)
                hx, hy = x - uy * side * off, y + ux * side * off
                s = rng.uniform(0.7, 1.05)
                cv.rect(hx - s, hy - s, hx + s, hy + s * rng.uniform(0.9, 1.3), rng.choice(ROOFS))


def ground(index, base_noise):
    """One 5.7 km cell of countryside: fields, woods, roads, lanes, farms, often a village or a lake."""
    n = GROUND_SIZE
    rng = random.Random(5421 + index * 7919)
    c = n / 2.0
    # fields: the plot split again and again, hedgerows along the cuts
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
    ox, oy = rng.randrange(n), rng.randrange(n)
    for x0, y0, x1, y1 in out:
        col = rng.choice(FIELD_COLOURS)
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
    # woods: where a smooth noise rises above the level that gives this texture its share
    share = 0.06 + 0.26 * ((index * 5) % 7) / 6.0
    lo = value_noise(n, 6, rng)
    mid = value_noise(n, 14, rng)
    hi = value_noise(n, 40, rng)
    kind = value_noise(n, 4, rng)
    wood = [0.0] * (n * n)
    for y in range(n):
        for x in range(n):
            i = y * n + x
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            keep_open = max(0.0, 1.0 - (d - WOODS_CLEAR_R) / 16.0) if d > WOODS_CLEAR_R else 1.0
            edge = min(x, y, n - 1 - x, n - 1 - y)
            if edge < 8:
                keep_open += 1.0 - edge / 8.0       # no wood cut off square at a cell border
            wood[i] = 0.6 * lo[i] + 0.3 * mid[i] + 0.1 * hi[i] - keep_open
    level = sorted(wood)[int(n * n * (1.0 - share))]
    mask = bytearray(1 if v > level else 0 for v in wood)
    crowns = [rng.random() for _ in range(n * n)]
    for y in range(n):
        for x in range(n):
            i = y * n + x
            j = i * 3
            if mask[i]:
                # crowns: blurred specks, lit from the north-west, a brighter rim on the sunny edge
                cr = (crowns[i] * 2 + crowns[(i + 1) % (n * n)] + crowns[(i + n) % (n * n)]) / 4.0
                k = 0.7 + 0.55 * cr
                if x > 0 and y > 0 and not mask[i - n - 1]:
                    k *= 1.18
                col = BROADLEAF if kind[i] > 0.45 else CONIFER
                img[j] = min(255, int(col[0] * k))
                img[j + 1] = min(255, int(col[1] * k))
                img[j + 2] = min(255, int(col[2] * k))
            elif x > 1 and y > 1 and (mask[i - n - 1] or mask[i - 2 * n - 2]):
                for q in range(3):       # the trees' shadow on the field
                    img[j + q] = int(img[j + q] * 0.68)
    # water, roads, lanes, farms and villages on a canvas composited over the fields and woods
    cv = Canvas(n, n)
    roads = _road_network(rng)
    if index % 5 == 2 or index % 7 == 4:
        a = rng.uniform(0, 2 * math.pi)
        lx, ly = _keep_inside(_ring_point(a, rng.uniform(CLEAR_R + 30, 92)), 40)
        lake = _blob(lx, ly, rng.uniform(10, 20), rng, k=20, rough=0.35)
        cv.polygon(lake, WATER)
        for _ in range(rng.randint(1, 2)):
            b = a + rng.uniform(-1.2, 1.2)
            spring = _keep_inside(_ring_point(b, rng.uniform(80, 112)), 18)
            brook = _smooth(_meander(spring, (lx, ly), rng, 0.18, 4))
            brook = [_keep_inside(p, 16) for p in brook]
            cv.polyline(brook, 1.1, WATER)
    # farm tracks off the roads, each ending at a farmstead
    for _ in range(rng.randint(2, 5)):
        road = rng.choice(roads)
        x, y = road[rng.randrange(len(road) // 4, 3 * len(road) // 4)]
        a = rng.uniform(0, 2 * math.pi)
        far = _keep_inside((x + math.cos(a) * rng.uniform(16, 40), y + math.sin(a) * rng.uniform(16, 40)),
                           EDGE_MARGIN)
        track = [_keep_inside(p, EDGE_MARGIN) for p in _smooth(_meander((x, y), far, rng, 0.15, 2), 1)]
        cv.polyline(track, 0.9, TRACK)
        fx, fy = track[-1]
        for _ in range(rng.randint(2, 4)):
            hx, hy = fx + rng.uniform(-2.5, 2.5), fy + rng.uniform(-2.5, 2.5)
            cv.rect(hx - 0.9, hy - 0.8, hx + 1.1, hy + 0.9, rng.choice(ROOFS))
    for road in roads:
        cv.polyline(road, ROAD_WIDTH, ROAD)
    if index % 3 == 0 or index == 13:
        # a village on a road, well inside the texture
        spots = [(r, k) for r, road in enumerate(roads) for k, p in enumerate(road)
                 if EDGE_MARGIN + 24 < p[0] < n - EDGE_MARGIN - 24 and EDGE_MARGIN + 24 < p[1] < n - EDGE_MARGIN - 24
                 and math.hypot(p[0] - c, p[1] - c) > CLEAR_R + 20]
        if spots:
            r, k = spots[rng.randrange(len(spots))]
            vx, vy = roads[r][k]
            streets = _village(cv, roads[r], k, rng, rng.uniform(16, 23))
            for road in roads:
                cv.polyline(road, ROAD_WIDTH, ROAD)
            cv.rect(vx - 1.6, vy + 2.0, vx + 1.8, vy + 4.6, (92, 80, 76))      # the church
            _houses(cv, streets, rng, 0.8)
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
            # the noise only roughens the cloud itself: no haze left over the rest of the sprite
            core = best * 3.0 * base
            a = max(0.0, min(1.0, core - 0.2 + 0.3 * nv * min(1.0, core * 2.0)))
            a *= min(1.0, min(x, w - 1 - x, y, h - 1 - y) / 6.0)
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
TDZ_INNER, TDZ_BAR, TDZ_GAP = 9.0, 1.8, 1.5      # touchdown-zone bars, metres from the centre line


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
        # painted runways' spacing: 1.8 m bars 1.5 m apart, inner sides in line with the aiming point's,
        # so even three bars end well inside the edge stripe
        for s in (-1, 1):
            for k in range(bars):
                x0 = c + s * (TDZ_INNER + k * (TDZ_BAR + TDZ_GAP))
                band(20, 42.5, min(x0, x0 + s * TDZ_BAR), max(x0, x0 + s * TDZ_BAR))
    if kind == "aiming":
        for s in (-1, 1):
            x0 = c + s * TDZ_INNER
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
