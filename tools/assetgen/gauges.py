"""Layers of the nine panel instruments, 116 x 116 (the compass 80 x 44).

Faces are near-black: exact black is the gauges' key colour and drops out when a
gauge is copied onto the panel, which is also how the attitude indicator's top
card trims the square horizon card to a round dial.
"""
import math

from .raster import Canvas

S = 116
C = 58.0
FACE = (24, 24, 27)
RIM = (52, 52, 56)
RIM_HI = (92, 92, 98)
WHITE = (236, 236, 228)
GREY = (160, 160, 156)
ORANGE = (240, 140, 30)
YELLOW = (240, 210, 40)
KEY = (0, 0, 0, 255)          # opaque exact black: keyed out on the panel
INK = (20, 20, 20)

ASI_TABLE = [(0, 0), (40, 32), (60, 72), (80, 118), (100, 164), (120, 208), (140, 236),
             (160, 266), (180, 290), (200, 316), (220, 360)]


def polar(r, deg, cx=C, cy=C):
    """Point at radius r, angle in degrees clockwise from 12 o'clock."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def tick(cv, r0, r1, deg, w, col):
    x0, y0 = polar(r0, deg)
    x1, y1 = polar(r1, deg)
    cv.line(x0, y0, x1, y1, w, col, cap=False)


def bezel(cv, knob=None):
    cv.ring(C, C, 53.5, 58.0, RIM)
    cv.ring(C, C, 57.0, 58.0, RIM_HI)
    cv.ring(C, C, 53.5, 54.5, (14, 14, 16))
    if knob:
        kx, ky, kr = knob
        cv.disc(kx, ky, kr, (38, 38, 40))
        cv.ring(kx, ky, kr - 1.5, kr, (100, 100, 104))
        for k in range(12):
            x0, y0 = polar(kr - 1.5, k * 30, kx, ky)
            x1, y1 = polar(kr - 3.5, k * 30, kx, ky)
            cv.line(x0, y0, x1, y1, 1.0, (70, 70, 74))


def face(cv, r=54.0, col=FACE):
    cv.disc(C, C, r, col)


def rose(cv, r_out, numbers_r, size, col=WHITE, step_labels=True):
    """Compass card: ticks every 5 degrees, figures every 30, letters at the cardinal points."""
    for d in range(0, 360, 5):
        if d % 30 == 0:
            tick(cv, r_out - 7, r_out, d, 1.6, col)
        elif d % 10 == 0:
            tick(cv, r_out - 5, r_out, d, 1.2, col)
        else:
            tick(cv, r_out - 3, r_out, d, 1.0, col)
    labels = {0: "N", 90: "E", 180: "S", 270: "W"}
    for d in range(0, 360, 30):
        s = labels.get(d, str(d // 10))
        x, y = polar(numbers_r, d)
        cv.text(s, x, y, size if d in labels else size * 0.85, ORANGE if d == 0 else col,
                anchor="mc", rot=d, width=1.3)


def needle(cv, length, tail, width, col, tip="point", deg=0.0, hub=4.5):
    """A pointer through the centre, drawn toward deg (clockwise from 12)."""
    a = math.radians(deg)
    ux, uy = math.sin(a), -math.cos(a)
    px, py = -uy, ux
    hw = width * 0.5
    tipx, tipy = C + ux * length, C + uy * length
    bx, by = C - ux * tail, C - uy * tail
    if tip == "point":
        pts = [(bx + px * hw, by + py * hw), (C + ux * (length - 8) + px * hw, C + uy * (length - 8) + py * hw),
               (tipx, tipy),
               (C + ux * (length - 8) - px * hw, C + uy * (length - 8) - py * hw), (bx - px * hw, by - py * hw)]
    else:
        pts = [(bx + px * hw, by + py * hw), (tipx + px * hw * 0.5, tipy + py * hw * 0.5),
               (tipx - px * hw * 0.5, tipy - py * hw * 0.5), (bx - px * hw, by - py * hw)]
    cv.polygon(pts, col)
    if hub:
        cv.disc(C, C, hub, (40, 40, 44))
        cv.disc(C, C, hub * 0.45, (90, 90, 96))


def asi_angle(kt):
    for (k0, a0), (k1, a1) in zip(ASI_TABLE, ASI_TABLE[1:]):
        if k0 <= kt <= k1:
            return a0 + (a1 - a0) * (kt - k0) / (k1 - k0)
    return 360.0


# -- airspeed -------------------------------------------------------------
def asi_tas():
    cv = Canvas(S, S)
    face(cv)
    cv.ring(C, C, 16, 24, (34, 34, 38))
    for kt in (100, 120, 140, 160, 180):
        a = asi_angle(kt) - 6
        x, y = polar(20, a)
        cv.text(str(kt), x, y, 3.2, (150, 150, 140), anchor="mc", rot=a, width=0.7)
    return cv


def asi_card():
    cv = Canvas(S, S)
    bezel(cv)
    cv.arc_band(C, C, 43.5, 47, asi_angle(33), asi_angle(85), (235, 235, 235))
    cv.arc_band(C, C, 47, 51.5, asi_angle(44), asi_angle(129), (30, 170, 60))
    cv.arc_band(C, C, 47, 51.5, asi_angle(129), asi_angle(163), (235, 200, 30))
    tick(cv, 43.5, 53, asi_angle(163), 2.0, (220, 30, 30))
    for kt in range(40, 201, 5):
        a = asi_angle(kt)
        if kt % 10 == 0:
            tick(cv, 44, 53, a, 1.4, WHITE)
        else:
            tick(cv, 48, 53, a, 1.0, WHITE)
    for kt in range(40, 201, 20):
        x, y = polar(36, asi_angle(kt))
        cv.text(str(kt), x, y, 7, WHITE, anchor="mc", width=1.3)
    tick(cv, 46, 53, 0, 1.4, WHITE)
    cv.text("AIRSPEED", C, C - 17, 4.2, GREY, anchor="mc", width=0.9)
    cv.text("KNOTS", C, C - 10, 4.2, WHITE, anchor="mc", width=0.9)
    return cv


def asi_needle():
    cv = Canvas(S, S)
    needle(cv, 47, 12, 4.0, WHITE)
    return cv


# -- altimeter ------------------------------------------------------------
def alt_card():
    cv = Canvas(S, S)
    face(cv)
    bezel(cv, knob=(16, 102, 10))
    for k in range(50):
        d = k * 7.2
        if k % 5 == 0:
            tick(cv, 45, 53, d, 1.8, WHITE)
        else:
            tick(cv, 49, 53, d, 1.0, WHITE)
    for n in range(10):
        x, y = polar(38, n * 36)
        cv.text(str(n), x, y, 9, WHITE, anchor="mc", width=1.7)
    # room for the two pressure readouts at (4, 55) and (90, 55)
    cv.rect(3, 53.5, 26, 64, (12, 12, 14), radius=1.5)
    cv.rect(89, 53.5, 113, 64, (12, 12, 14), radius=1.5)
    cv.text("ALT", C, C - 18, 5, WHITE, anchor="mc", width=1.0)
    cv.text("100 FEET", C, C + 17, 3.8, GREY, anchor="mc", width=0.8)
    return cv


def alt_needle(kind):
    cv = Canvas(S, S)
    if kind == 100:
        needle(cv, 49, 10, 3.0, WHITE)
    elif kind == 1000:
        needle(cv, 31, 7, 6.5, WHITE)
    else:
        needle(cv, 50, 0, 1.2, WHITE, tip="flat", hub=0)
        x, y = polar(50, 0)
        cv.polygon([(x, y + 1), (x - 4, y + 7), (x + 4, y + 7)], WHITE)
        cv.disc(C, C, 3, (40, 40, 44))
    return cv


# -- attitude -------------------------------------------------------------
SKY = (40, 115, 195)
GROUND = (135, 82, 40)


def att_back():
    cv = Canvas(S, S)
    cv.shade((4, 4, 112, 112), lambda x, y: (
        (SKY[0] / 255, SKY[1] / 255, SKY[2] / 255) if y < C else (GROUND[0] / 255, GROUND[1] / 255, GROUND[2] / 255))
        if math.hypot(x - C, y - C) < 55 else None)
    return cv


def att_horizon():
    n = 240
    h = n / 2.0
    cv = Canvas(n, n)

    def col(x, y):
        if y < h:
            t = (h - y) / h
            return ((SKY[0] - 25 * t) / 255, (SKY[1] - 30 * t) / 255, (SKY[2] - 20 * t) / 255)
        t = (y - h) / h
        return ((GROUND[0] - 40 * t) / 255, (GROUND[1] - 25 * t) / 255, (GROUND[2] - 12 * t) / 255)
    cv.shade((0, 0, n, n), col)
    cv.line(0, h, n, h, 1.6, WHITE, cap=False)
    for p in (-30, -20, -15, -10, -5, 5, 10, 15, 20, 30):
        y = h - p
        half = 12 if p % 10 == 0 else 5
        cv.line(h - half, y, h + half, y, 1.0, WHITE, cap=False)
        if p % 10 == 0:
            cv.text(str(abs(p)), h - half - 2, y, 4.0, WHITE, anchor="mr", width=0.8)
            cv.text(str(abs(p)), h + half + 2, y, 4.0, WHITE, anchor="ml", width=0.8)
    # ground perspective lines below the horizon
    for k in (-3, -2, -1, 1, 2, 3):
        cv.line(h + k * 6, h + 2, h + k * 40, n, 0.8, (165, 110, 70))
    return cv


def att_bank():
    cv = Canvas(S, S)
    cv.arc_band(C, C, 43, 53.6, -90, 90, SKY)
    cv.arc_band(C, C, 43, 53.6, 90, 270, GROUND)
    cv.line(C - 53.6, C, C - 43, C, 1.4, WHITE, cap=False)
    cv.line(C + 43, C, C + 53.6, C, 1.4, WHITE, cap=False)
    x, y = polar(43, 0)
    cv.polygon([(x, y + 0.5), (x - 4.5, y + 8), (x + 4.5, y + 8)], ORANGE)
    return cv


def att_bar():
    cv = Canvas(S, S)
    cv.line(26, C, 48, C, 3.0, ORANGE)
    cv.line(68, C, 90, C, 3.0, ORANGE)
    cv.line(48, C, 53, C + 5, 3.0, ORANGE)
    cv.line(68, C, 63, C + 5, 3.0, ORANGE)
    cv.disc(C, C, 2.5, ORANGE)
    cv.polygon([(C - 10, C + 24), (C, C + 6), (C + 10, C + 24)], (70, 70, 74))
    return cv


def att_top():
    cv = Canvas(S, S)
    cv.shade((0, 0, S, S), lambda x, y: (0.0, 0.0, 0.0) if math.hypot(x - C, y - C) > 57.5 else None)
    bezel(cv, knob=(61.5, 100, 8))
    for d in (-60, -30, 30, 60):
        tick(cv, 53.5, 45, d, 2.0, WHITE)
    for d in (-20, -10, 10, 20):
        tick(cv, 53.5, 48, d, 1.4, WHITE)
    for d in (-45, 45):
        x, y = polar(50.5, d)
        cv.disc(x, y, 1.8, WHITE)
    x, y = polar(53.5, 0)
    cv.polygon([(x - 4.5, y), (x + 4.5, y), (x, y + 7)], WHITE)
    return cv


# -- vertical speed -------------------------------------------------------
def vsi_angle(v):
    """Screen angle clockwise from 12 o'clock for a value (ft/min, positive descending)."""
    r = max(-1.0, min(1.0, v / 2000.0 * 1.15))
    theta = 180.0 - 360.0 * math.acos(r) / math.pi
    return 270.0 - theta


def vsi_card():
    cv = Canvas(S, S)
    face(cv)
    bezel(cv)
    for v in range(-1700, 1701, 100):
        a = vsi_angle(v)
        if v % 500 == 0:
            tick(cv, 44, 53, a, 1.6, WHITE)
        else:
            tick(cv, 48, 53, a, 1.0, WHITE)
    for v in (-1500, -1000, -500, 0, 500, 1000, 1500):
        x, y = polar(37, vsi_angle(v))
        cv.text(str(abs(v) // 100), x, y, 7.5, WHITE, anchor="mc", width=1.4)
    tick(cv, 44, 53, 90, 2.0, WHITE)
    cv.text("UP", C - 12, C - 17, 5, WHITE, anchor="mc", width=1.0)
    cv.text("DOWN", C - 10, C + 18, 5, WHITE, anchor="mc", width=1.0)
    cv.text("VERTICAL SPEED", C + 8, C - 4, 3.4, GREY, anchor="mc", width=0.7)
    cv.text("100 FT/MIN", C + 8, C + 4, 3.4, GREY, anchor="mc", width=0.7)
    return cv


def vsi_needle():
    cv = Canvas(S, S)
    needle(cv, 47, 10, 3.5, WHITE, deg=270)
    return cv


# -- turn coordinator -----------------------------------------------------
TUBE_R, TUBE_CY = 95.0, -10.0


def ts_back():
    cv = Canvas(S, S)
    face(cv)
    for d in (90, 270):
        tick(cv, 44, 53, d, 2.2, WHITE)
    for d in (90 + 20, 270 - 20):
        tick(cv, 44, 53, d, 2.2, WHITE)
    cv.text("L", 13, 82, 6, WHITE, anchor="mc", width=1.2)
    cv.text("R", 103, 82, 6, WHITE, anchor="mc", width=1.2)
    cv.text("TURN COORDINATOR", C, 30, 3.6, GREY, anchor="mc", width=0.8)
    cv.text("2 MIN", C, 71, 4.2, WHITE, anchor="mc", width=0.9)
    cv.text("NO PITCH", C, 104, 3.0, GREY, anchor="mc", width=0.6)
    cv.text("INFORMATION", C, 108.5, 3.0, GREY, anchor="mc", width=0.6)
    cv.arc_band(C, TUBE_CY, TUBE_R - 6, TUBE_R + 6, 180 - 17, 180 + 17, (205, 200, 180))
    cv.arc_band(C, TUBE_CY, TUBE_R - 6, TUBE_R - 5, 180 - 17, 180 + 17, (90, 90, 90))
    for dx in (-6.5, 6.5):
        cv.line(C + dx, TUBE_CY + TUBE_R - 6, C + dx, TUBE_CY + TUBE_R + 6, 1.0, INK)
    return cv


def ts_turn():
    cv = Canvas(S, S)
    cv.line(C - 44, C, C + 44, C, 3.0, WHITE)
    cv.disc(C, C, 5.5, WHITE)
    cv.line(C, C - 5, C, C - 11, 2.0, WHITE)
    cv.disc(C, C, 2.0, (60, 60, 64))
    return cv


def ts_ball():
    cv = Canvas(S, S)
    y = TUBE_CY + TUBE_R
    cv.disc(C, y, 5.0, (22, 22, 22))
    cv.disc(C - 1.5, y - 1.5, 1.4, (120, 120, 120))
    return cv


def ts_outer():
    cv = Canvas(S, S)
    bezel(cv)
    return cv


# -- directional gyro, ADF, VOR -------------------------------------------
def dg_inner():
    cv = Canvas(S, S)
    face(cv, 53.5)
    rose(cv, 53, 40, 8)
    return cv


def dg_symbol():
    cv = Canvas(S, S)
    col = ORANGE
    cv.line(C, C - 16, C, C + 14, 3.0, col)
    cv.line(C - 14, C - 3, C + 14, C - 3, 3.0, col)
    cv.line(C - 6, C + 12, C + 6, C + 12, 2.5, col)
    return cv


def dg_outer():
    cv = Canvas(S, S)
    bezel(cv, knob=(13, 104, 8))
    for d in range(45, 360, 45):
        x, y = polar(52.5, d)
        cv.polygon([polar(53.8, d - 3), polar(53.8, d + 3), polar(49.5, d)], WHITE)
    x, y = polar(53.5, 0)
    cv.polygon([(x - 4, y), (x + 4, y), (x, y + 8)], ORANGE)
    cv.text("HDG", 13, 90.5, 3.4, GREY, anchor="mc", width=0.7)
    return cv


def adf_back():
    cv = Canvas(S, S)
    face(cv)
    cv.text("ADF", C, C + 22, 5, GREY, anchor="mc", width=1.0)
    return cv


def adf_inner():
    cv = Canvas(S, S)
    rose(cv, 53, 41, 7.5)
    return cv


def adf_outer():
    cv = Canvas(S, S)
    bezel(cv, knob=(14, 102, 8))
    for d in (45, 90, 135, 180, 225, 270, 315):
        tick(cv, 53.5, 49, d, 2.0, ORANGE)
    x, y = polar(53.5, 0)
    cv.polygon([(x - 4, y), (x + 4, y), (x, y + 8)], ORANGE)
    return cv


def adf_needle():
    cv = Canvas(S, S)
    needle(cv, 44, 40, 3.0, YELLOW, hub=4)
    x, y = polar(44, 0)
    cv.polygon([(x, y - 2), (x - 5, y + 8), (x + 5, y + 8)], YELLOW)
    return cv


def vor_back():
    cv = Canvas(S, S)
    face(cv)
    for k in range(1, 6):
        for s in (-1, 1):
            cv.disc(C + s * k * 6.3, C, 1.6, WHITE)
    cv.ring(C, C, 3.5, 5.0, WHITE)
    cv.text("VOR", C, C + 26, 4.5, GREY, anchor="mc", width=0.9)
    return cv


def vor_inner():
    cv = Canvas(S, S)
    cv.ring(C, C, 44, 53.5, (30, 30, 34))
    for d in range(0, 360, 5):
        tick(cv, 49.5 if d % 10 else 47.5, 53, d, 1.4 if d % 10 == 0 else 1.0, WHITE)
    for d in range(0, 360, 30):
        x, y = polar(42.5, d)
        cv.text("N" if d == 0 else str(d // 10), x, y, 5.0, WHITE, anchor="mc", rot=d, width=1.0)
    return cv


def vor_outer():
    cv = Canvas(S, S)
    bezel(cv, knob=(15, 102, 8))
    for d in (0, 180):
        x, y = polar(53.5, d)
        s = 1 if d == 0 else -1
        cv.polygon([(x - 4, y), (x + 4, y), (x, y + 7 * s)], ORANGE if d == 0 else WHITE)
    cv.text("OBS", 15, 89, 3.4, GREY, anchor="mc", width=0.7)
    return cv


def vor_cdi():
    cv = Canvas(4, 66)
    cv.fill_rect(0, 0, 4, 66, WHITE)
    return cv


def flag(text, w, bg, fg, stripes=False):
    cv = Canvas(w, 10)
    cv.fill_rect(0, 0, w, 10, bg)
    if stripes:
        for k in range(-10, w, 6):
            cv.polygon([(k, 10), (k + 3, 10), (k + 13, 0), (k + 10, 0)], (235, 235, 235))
        cv.rect(w * 0.5 - 8, 1.5, w * 0.5 + 8, 8.5, bg)
    cv.text(text, w * 0.5, 5, 5, fg, anchor="mc", width=1.1)
    return cv


# -- magnetic compass -----------------------------------------------------
STRIP_W, STRIP_H = 424, 44


def compass_column(h):
    return 375.0 - h * (329.0 / 360.0)


def compass_strip():
    cv = Canvas(STRIP_W, STRIP_H, fill=(30, 30, 32))
    labels = {0: "N", 90: "E", 180: "S", 270: "W", 360: "N"}
    for h in range(-60, 421, 5):
        x = compass_column(h)
        if not -4 <= x <= STRIP_W + 4:
            continue
        hh = h % 360
        long_ = hh % 30 == 0
        cv.line(x, 30, x, 38 if long_ else (35 if hh % 10 == 0 else 33), 1.2 if long_ else 0.9, WHITE, cap=False)
        if long_:
            s = labels.get(hh, str(hh // 10))
            cv.text(s, x, 18, 10 if hh % 90 == 0 else 8, WHITE, anchor="mc", width=1.5)
    cv.line(0, 41, STRIP_W, 41, 1.0, (70, 70, 74), cap=False)
    return cv


def compass_frame():
    w, h = 80, 44
    cv = Canvas(w, h, fill=(44, 44, 47))
    cv.rect(0, 0, w, h, (62, 62, 66), radius=5)
    cv.rect(2, 2, w - 2, h - 2, (44, 44, 47), radius=4)
    # the window shows the strip: clear it back to transparent
    for y in range(7, 37):
        for x in range(12, 68):
            i = y * w + x
            cv.r[i] = cv.g[i] = cv.b[i] = cv.a[i] = 0.0
    cv.line(40, 7, 40, 37, 1.5, ORANGE, cap=False)
    for x, y in ((5, 5), (75, 5), (5, 39), (75, 39)):
        cv.disc(x, y, 1.6, (110, 110, 114))
    return cv


def all_layers():
    """(list id, item id, canvas) of every gauge layer."""
    return [
        (1100, 1110, dg_inner()), (1100, 1120, dg_symbol()), (1100, 1130, dg_outer()),
        (1200, 1210, alt_card()), (1200, 1220, alt_needle(100)), (1200, 1230, alt_needle(1000)),
        (1200, 1240, alt_needle(10000)),
        (1300, 1320, compass_strip()), (1300, 1330, compass_frame()),
        (1400, 1410, att_back()), (1400, 1420, att_horizon()), (1400, 1430, att_bank()),
        (1400, 1440, att_bar()), (1400, 1450, att_top()),
        (1500, 1510, asi_card()), (1500, 1520, asi_needle()), (1500, 1530, asi_tas()),
        (1600, 1610, vsi_card()), (1600, 1620, vsi_needle()),
        (1700, 1710, ts_back()), (1700, 1720, ts_turn()), (1700, 1730, ts_ball()), (1700, 1740, ts_outer()),
        (1800, 1810, adf_back()), (1800, 1820, adf_inner()), (1800, 1830, adf_outer()), (1800, 1840, adf_needle()),
        (1850, 1855, vor_back()), (1850, 1860, vor_inner()), (1850, 1865, vor_outer()), (1850, 1870, vor_cdi()),
        (1850, 1875, flag("FROM", 26, (235, 235, 235), INK)), (1850, 1880, flag("TO", 20, (235, 235, 235), INK)),
        (1850, 1885, flag("OFF", 30, (210, 40, 40), (235, 235, 235), stripes=True)),
    ]
