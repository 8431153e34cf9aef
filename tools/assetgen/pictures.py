"""Pictures built into the executable: the instrument panel, the splash pictures, the icon."""
import math
import random

from .raster import Canvas
from .models import FUSELAGE

FUCHSIA = (255, 0, 255)
PANEL = (62, 64, 68)
PANEL_DARK = (40, 41, 44)
TRIM = (150, 140, 122)
TRIM_DARK = (112, 104, 92)

# where the cockpit places its nine instruments on the panel (left, top, width, height)
GAUGE_BOXES = {
    "airspeed": (299, 272, 116, 116), "attitude": (431, 270, 116, 116), "altimeter": (559, 270, 116, 116),
    "vor": (695, 272, 116, 116), "turnslip": (299, 400, 116, 116), "dg": (431, 400, 116, 116),
    "vspeed": (561, 400, 116, 116), "adf": (695, 400, 116, 116), "compass": (787, 152, 80, 44),
}
IDENT_BOX = (299, 614, 80, 25)
WINDSCREEN_LAST_ROW = 498


def glare_top(x):
    """Upper edge of the glare shield: level just above the instruments, so that at the default
    panel height the horizon in level flight shows over it, and rounding down at the ends."""
    d = max(0.0, abs(x - 510.0) - 305.0)
    return 266.0 + 0.0083 * d * d


def snap_see_through(cv):
    """Makes the picture two-valued at the windscreen's edges: a pixel less than half covered
    becomes the exact see-through colour, any other fully the colour drawn on it, so no blend of
    the two is left for the see-through mask to keep."""
    fr, fg, fb = (c / 255.0 for c in FUCHSIA)
    for i, a in enumerate(cv.a):
        if a >= 1.0:
            continue
        if a < 0.5:
            cv.r[i], cv.g[i], cv.b[i] = fr, fg, fb
        else:
            cv.r[i] /= a
            cv.g[i] /= a
            cv.b[i] /= a
        cv.a[i] = 1.0


def panel():
    w, h = 1024, 768
    # drawn over nothing: what stays uncovered above the panel becomes the see-through windscreen
    cv = Canvas(w, h)
    cv.fill_rect(0, WINDSCREEN_LAST_ROW + 1, w, h, PANEL)
    # cabin roof and the wing root above the windscreen
    cv.polygon([(0, 0), (w, 0), (w, 34), (760, 40), (512, 42), (264, 40), (0, 34)], TRIM)
    cv.polygon([(0, 30), (264, 36), (512, 38), (760, 36), (w, 30), (w, 40), (512, 48), (0, 40)], TRIM_DARK)
    # door pillars and door frames
    for s in (-1, 1):
        def X(x):
            return x if s < 0 else w - x
        cv.polygon([(X(60), 36), (X(118), 36), (X(236), 262), (X(178), 282)], TRIM)
        cv.polygon([(X(0), 30), (X(26), 30), (X(26), 470), (X(0), 470)], TRIM_DARK)
        cv.polygon([(X(0), 440), (X(190), 420), (X(190), 499), (X(0), 499)], TRIM)
    # compass bracket and housing; the instrument box itself stays panel coloured
    cx, cy, cw, ch = GAUGE_BOXES["compass"]
    cv.rect(cx + cw / 2 - 5, 40, cx + cw / 2 + 5, cy + 2, TRIM_DARK)
    cv.rect(cx - 8, cy - 8, cx + cw + 8, cy + ch + 8, (52, 52, 55), radius=6)
    # glare shield and panel face
    pts = [(x, glare_top(x)) for x in range(150, 871, 10)]
    cv.polygon([(150, 499)] + pts + [(870, 499)], PANEL_DARK)
    pts2 = [(x, glare_top(x) + 5) for x in range(168, 853, 10)]
    cv.polygon([(168, 499)] + pts2 + [(852, 499)], PANEL)
    cv.fill_rect(150, 499, 870, h, PANEL)
    cv.fill_rect(0, 499, 150, h, TRIM)
    cv.fill_rect(870, 499, w, h, TRIM)
    cv.polygon([(150, 499), (168, 499), (168, 768), (150, 768)], PANEL_DARK)
    cv.polygon([(852, 499), (870, 499), (870, 768), (852, 768)], PANEL_DARK)
    # instrument recesses with their screws
    for name, (x, y, bw, bh) in GAUGE_BOXES.items():
        if name == "compass":
            continue
        mx, my = x + bw / 2.0, y + bh / 2.0
        cv.disc(mx, my, 60.5, (30, 31, 33))
        for dx, dy in ((7, 7), (bw - 7, 7), (7, bh - 7), (bw - 7, bh - 7)):
            cv.disc(x + dx, y + dy, 3.2, (120, 120, 124))
            cv.line(x + dx - 2, y + dy - 2, x + dx + 2, y + dy + 2, 0.8, (60, 60, 64))
    # radio stack on the right-hand side panel
    for k, (label, freq) in enumerate((("COM1", "122.80"), ("NAV1", "110.50"), ("COM2", "121.50"),
                                        ("ADF", "0350"), ("XPDR", "7000"))):
        y = 520 + k * 42
        cv.rect(880, y, 1010, y + 38, (30, 30, 32), radius=3)
        cv.rect(920, y + 8, 990, y + 26, (20, 40, 24), radius=2)
        cv.text(freq, 955, y + 17, 11, (90, 240, 110), anchor="mc", width=1.6)
        cv.text(label, 886, y + 17, 7, (200, 200, 200), anchor="ml", width=1.0)
    # switches and placards left of the instruments
    for k, label in enumerate(("MASTER", "BEACON", "LAND", "TAXI", "NAV", "STROBE")):
        x = 180 + (k % 2) * 52
        y = 336 + (k // 2) * 56
        cv.rect(x, y, x + 18, y + 30, (25, 25, 27), radius=3)
        cv.rect(x + 3, y + 3, x + 15, y + 15, (200, 60, 50) if k == 0 else (200, 200, 196), radius=2)
        cv.text(label, x + 9, y + 40, 6, (215, 215, 210), anchor="mc", width=1.0)
    # lower panel: fuel gauges, throttle, mixture, carburettor heat, ident plate
    for k, label in enumerate(("FUEL L", "FUEL R")):
        mx, my = 450 + k * 70, 560
        cv.disc(mx, my, 26, (30, 31, 33))
        cv.disc(mx, my, 22, (22, 22, 24))
        cv.arc_band(mx, my, 15, 20, -60, 60, (220, 220, 215))
        cv.line(mx, my, mx + 14 * math.sin(math.radians(30 - 60 * k)), my - 14 * math.cos(math.radians(30 - 60 * k)),
                1.6, (240, 240, 235))
        cv.text(label, mx, my + 12, 6, (200, 200, 196), anchor="mc", width=1.0)
    for k, (label, col) in enumerate((("CARB HEAT", (200, 200, 196)), ("THROTTLE", (30, 30, 30)),
                                      ("MIXTURE", (200, 40, 40)))):
        mx, my = 600 + k * 56, 600
        cv.disc(mx, my, 5, (150, 150, 155))
        cv.disc(mx, my, 14 if k == 1 else 11, col)
        cv.text(label, mx, my + 26, 6, (215, 215, 210), anchor="mc", width=1.0)
    ix, iy, iw, ih = IDENT_BOX
    cv.rect(ix, iy, ix + iw, iy + ih, (190, 180, 150), radius=3)
    cv.text("I-CRV4", ix + iw / 2.0, iy + ih / 2.0, 11, (40, 36, 30), anchor="mc", width=1.6)
    # control columns and yokes
    for yx in (420, 790):
        cv.rect(yx - 10, 560, yx + 10, 700, (80, 80, 84), radius=4)
        cv.rect(yx - 70, 690, yx + 70, 712, (22, 22, 24), radius=10)
        for s in (-1, 1):
            cv.rect(yx + s * 70 - 14, 640, yx + s * 70 + 14, 712, (22, 22, 24), radius=12)
        cv.disc(yx, 701, 12, (120, 30, 30))
    cv.fill_rect(0, 740, w, h, (30, 30, 32))
    snap_see_through(cv)
    return cv


def aircraft_profile(cv, x, y, scale, col, angle=0.0):
    """Side view of the Cessna 172 (nose to the left), for the splash pictures."""
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def P(px, pz):
        u, v = px * scale, -pz * scale
        return (x + u * ca - v * sa, y + u * sa + v * ca)
    top = [P(fx, zt) for fx, _, _, zt in FUSELAGE]
    bottom = [P(fx, zb) for fx, _, zb, _ in reversed(FUSELAGE)]
    cv.polygon(top + bottom, col)
    cv.polygon([P(3.9, 0.05), P(4.85, 1.24), P(5.2, 1.2), P(5.3, 0.0)], col)      # fin and rudder
    cv.polygon([P(-0.6, 0.38), P(1.25, 0.38), P(1.25, 0.5), P(-0.4, 0.56)], col)   # wing root
    cv.polygon([P(4.2, -0.08), P(5.35, -0.1), P(5.35, -0.06), P(4.2, -0.03)], col)
    cv.line(*P(-0.1, -0.45), *P(0.0, 0.45), 0.05 * scale, col)                    # strut
    for gx, gz, r in ((0.25, -1.24, 0.21), (-1.80, -1.27, 0.18)):
        cv.line(*P(gx - 0.05, -0.55), *P(gx, gz), 0.06 * scale, col)
        cv.disc(*P(gx, gz), r * scale, col)
    cv.line(*P(-2.36, -0.9), *P(-2.36, 0.9), 0.07 * scale, col)
    cv.disc(*P(-2.4, 0.0), 0.14 * scale, col)


SKIES = [((70, 120, 190), (180, 210, 235)), ((30, 40, 90), (240, 150, 90)), ((90, 150, 210), (220, 235, 245)),
         ((20, 25, 50), (70, 60, 110)), ((110, 160, 220), (250, 220, 170)), ((60, 100, 170), (200, 200, 210))]


def splash(k):
    w, h = 640, 400
    rng = random.Random(9000 + k)
    top, hor = SKIES[k % len(SKIES)]
    horizon = 250 + rng.randint(-30, 20)
    cv = Canvas(w, h)

    def sky(x, y):
        t = min(1.0, y / float(horizon))
        return tuple((top[i] + (hor[i] - top[i]) * t) / 255.0 for i in range(3))
    cv.shade((0, 0, w, horizon), sky)
    night = k % 6 == 3
    if night:
        for _ in range(120):
            cv.put(rng.randrange(w), rng.randrange(horizon), (230, 230, 240))
    else:
        for _ in range(rng.randint(3, 7)):
            cx, cy = rng.uniform(0, w), rng.uniform(30, horizon - 60)
            for _ in range(6):
                cv.disc(cx + rng.uniform(-50, 50), cy + rng.uniform(-10, 10), rng.uniform(14, 30),
                        (255, 255, 255, 0.55))
    # hills and fields
    ground = [(60, 90, 50), (80, 110, 60), (40, 60, 40), (70, 80, 60)][k % 4]
    for layer in range(3):
        pts = [(0, h)]
        base = horizon + layer * 8
        for x in range(0, w + 40, 40):
            pts.append((x, base - rng.uniform(5, 30) / (layer + 1)))
        pts.append((w, h))
        shade = 0.55 + 0.2 * layer
        cv.polygon(pts, tuple(min(255, int(c * shade)) for c in ground))
    cv.fill_rect(0, horizon + 20, w, h, tuple(int(c * 0.9) for c in ground))
    # runway in perspective
    vx = w * rng.uniform(0.35, 0.65)
    cv.polygon([(vx - 6, horizon + 20), (vx + 6, horizon + 20), (vx + 170, h), (vx - 170, h)], (70, 70, 74))
    for j in range(8):
        t0, t1 = (j + 0.2) / 8.0, (j + 0.6) / 8.0
        y0 = horizon + 20 + (h - horizon - 20) * t0 * t0
        y1 = horizon + 20 + (h - horizon - 20) * t1 * t1
        cv.polygon([(vx - 1 - 3 * t0, y0), (vx + 1 + 3 * t0, y0), (vx + 1 + 3 * t1, y1), (vx - 1 - 3 * t1, y1)],
                   (230, 230, 225))
    # the aircraft
    scale = rng.uniform(32, 48)
    px, py = rng.uniform(200, 420), rng.uniform(110, horizon - 40)
    col = (25, 25, 30) if k % 2 else (245, 245, 240)
    aircraft_profile(cv, px, py, scale, col, angle=rng.uniform(-8, 4))
    # title and the band behind the buttons
    cv.text("CRV44", 30, 28, 44, (255, 255, 255), width=6.0, slant=0.15)
    cv.text("CESSNA 172 FLIGHT SIMULATOR", 32, 84, 11, (255, 255, 255), width=1.8)
    cv.fill_rect(0, 362, w, h, (16, 18, 22))
    return cv


def icon(size):
    cv = Canvas(size, size)
    s = size / 32.0
    cv.rect(0.5, 0.5, size - 0.5, size - 0.5, (30, 90, 170), radius=5 * s)
    col = (255, 255, 255)
    cv.line(16 * s, 4 * s, 16 * s, 27 * s, 3.2 * s, col)
    cv.line(3 * s, 12 * s, 29 * s, 12 * s, 3.4 * s, col)
    cv.line(10 * s, 26 * s, 22 * s, 26 * s, 2.6 * s, col)
    return cv
