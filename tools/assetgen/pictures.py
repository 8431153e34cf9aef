"""Pictures built into the executable: the instrument panel, the splash pictures, the icon."""
import math
import random

from .raster import Canvas
from . import models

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


# -- splash pictures: the aircraft's own model drawn in perspective over a scene ------------
def _v_sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _v_dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _v_cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _v_norm(a):
    ln = math.sqrt(_v_dot(a, a)) or 1.0
    return (a[0] / ln, a[1] / ln, a[2] / ln)


def _v_add(a, b, k=1.0):
    return (a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k)


class _Camera:
    """Pinhole camera looking from eye to target, Z up; f in pixels."""

    def __init__(self, eye, target, f, w, h, roll=0.0):
        self.eye, self.f, self.cx, self.cy = eye, f, w / 2.0, h / 2.0
        self.fwd = _v_norm(_v_sub(target, eye))
        right = _v_norm(_v_cross(self.fwd, (0.0, 0.0, 1.0)))
        up = _v_cross(right, self.fwd)
        cr, sr = math.cos(math.radians(roll)), math.sin(math.radians(roll))
        self.right = tuple(right[i] * cr + up[i] * sr for i in range(3))
        self.up = tuple(up[i] * cr - right[i] * sr for i in range(3))

    def project(self, p):
        d = _v_sub(p, self.eye)
        z = _v_dot(d, self.fwd)
        if z < 0.1:
            return None
        return (self.cx + self.f * _v_dot(d, self.right) / z, self.cy - self.f * _v_dot(d, self.up) / z, z)

    def ray(self, x, y):
        u, v = (x - self.cx) / self.f, (self.cy - y) / self.f
        return tuple(self.fwd[i] + u * self.right[i] + v * self.up[i] for i in range(3))


def _attitude(heading, pitch, bank):
    """World directions of the body's forward, right and up for angles in degrees (bank: right wing down)."""
    h, p, b = (math.radians(a) for a in (heading, pitch, bank))
    fwd = (math.cos(h) * math.cos(p), math.sin(h) * math.cos(p), math.sin(p))
    right0 = (math.sin(h), -math.cos(h), 0.0)
    up0 = _v_cross(right0, fwd)
    right = tuple(math.cos(b) * right0[i] - math.sin(b) * up0[i] for i in range(3))
    up = tuple(math.cos(b) * up0[i] + math.sin(b) * right0[i] for i in range(3))
    return fwd, right, up


def _c172_faces(flying):
    """(colour 0-1, is glass, points in the body frame) for every face of the Cessna's parts."""
    parts = [(models.c172_body(), (0, 0, 0)), (models.c172_aileron(-1), models.L_AILERON),
             (models.c172_aileron(1), models.R_AILERON), (models.c172_flaps(), models.FLAPS),
             (models.c172_elevator(), models.ELEVATOR), (models.c172_rudder(), models.RUDDER),
             (models.c172_propeller(), (0, 0, 0))]
    out = []
    for mesh, off in parts:
        for mat, pts, faces, tex, uvs in mesh.groups:
            if flying and mat is models.PROP or (flying and mat is models.PROPTIP):
                continue                      # a turning propeller is drawn as a disc
            for f in faces:
                out.append((mat.rgb, mat is models.GLASS,
                            [tuple(pts[i][k] + off[k] for k in range(3)) for i in f]))
    return out


def _draw_aircraft(cv, cam, place, att, sun, ambient, sky_tint, faces, ss=3, shadow_z=None):
    """Flat-shaded z-buffered faces, supersampled ss x ss, composited over the canvas."""
    fwd, right, up = att

    def world(b):
        # body frame: nose -X, right wing +Y, top +Z
        return tuple(place[i] - b[0] * fwd[i] + b[1] * right[i] + b[2] * up[i] for i in range(3))
    tris = []
    for rgb, glass, pts in faces:
        wp = [world(p) for p in pts]
        n = (0.0, 0.0, 0.0)
        for i in range(len(wp)):          # Newell's normal, whatever the winding
            a, b = wp[i], wp[(i + 1) % len(wp)]
            n = (n[0] + (a[1] - b[1]) * (a[2] + b[2]), n[1] + (a[2] - b[2]) * (a[0] + b[0]),
                 n[2] + (a[0] - b[0]) * (a[1] + b[1]))
        n = _v_norm(n)
        if _v_dot(n, _v_sub(cam.eye, wp[0])) < 0:
            n = (-n[0], -n[1], -n[2])         # shade the side that faces the camera
        lit = max(0.0, _v_dot(n, sun))
        if glass:
            k = 0.25 + 0.25 * lit
            col = tuple(rgb[i] * k * 2.0 + sky_tint[i] * 0.35 for i in range(3))
        else:
            view = _v_norm(_v_sub(cam.eye, wp[0]))
            half = _v_norm(_v_add(view, sun))
            specular = max(0.0, _v_dot(n, half)) ** 24 * 0.35 if lit > 0 else 0.0
            col = tuple(rgb[i] * (ambient[i] + lit * (1.0 - ambient[i] * 0.6)) + specular for i in range(3))
        col = tuple(min(1.0, c) for c in col)
        sp = [cam.project(p) for p in wp]
        if any(p is None for p in sp):
            continue
        for i in range(1, len(sp) - 1):
            tris.append((sp[0], sp[i], sp[i + 1], col))
        if shadow_z is not None:
            # the aircraft's shadow on flat ground, cast along the sun
            sh = []
            for p in wp:
                t = (p[2] - shadow_z) / max(sun[2], 0.05)
                sh.append(cam.project((p[0] - sun[0] * t, p[1] - sun[1] * t, shadow_z)))
            if all(sh):
                for i in range(1, len(sh) - 1):
                    tris.append(((sh[0][0], sh[0][1], 1e9), (sh[i][0], sh[i][1], 1e9),
                                 (sh[i + 1][0], sh[i + 1][1], 1e9), None))
    xs = [p[0] for t in tris for p in t[:3]]
    ys = [p[1] for t in tris for p in t[:3]]
    x0, y0 = max(0, int(min(xs))), max(0, int(min(ys)))
    x1, y1 = min(cv.w, int(max(xs)) + 2), min(cv.h, int(max(ys)) + 2)
    if x0 >= x1 or y0 >= y1:
        return
    W, H = (x1 - x0) * ss, (y1 - y0) * ss
    depth = [float("inf")] * (W * H)
    colour = [None] * (W * H)
    shade = bytearray(W * H)
    for a, b, c, col in tris:
        ax, ay = (a[0] - x0) * ss, (a[1] - y0) * ss
        bx, by = (b[0] - x0) * ss, (b[1] - y0) * ss
        qx, qy = (c[0] - x0) * ss, (c[1] - y0) * ss
        area = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax)
        if abs(area) < 1e-9:
            continue
        inv = 1.0 / area
        tx0, tx1 = max(0, int(min(ax, bx, qx))), min(W - 1, int(max(ax, bx, qx)) + 1)
        ty0, ty1 = max(0, int(min(ay, by, qy))), min(H - 1, int(max(ay, by, qy)) + 1)
        az, bz, cz = a[2], b[2], c[2]
        for py in range(ty0, ty1 + 1):
            sy = py + 0.5
            row = py * W
            for px in range(tx0, tx1 + 1):
                sx = px + 0.5
                w0 = ((bx - sx) * (qy - sy) - (by - sy) * (qx - sx)) * inv
                w1 = ((qx - sx) * (ay - sy) - (qy - sy) * (ax - sx)) * inv
                w2 = 1.0 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                i = row + px
                if col is None:
                    shade[i] = 1
                    continue
                z = w0 * az + w1 * bz + w2 * cz
                if z < depth[i]:
                    depth[i] = z
                    colour[i] = col
    k = 1.0 / (ss * ss)
    for y in range(y0, y1):
        for x in range(x0, x1):
            r = g = bl = cov = sh = 0.0
            for sy in range(ss):
                base = ((y - y0) * ss + sy) * W + (x - x0) * ss
                for sx in range(ss):
                    c = colour[base + sx]
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        bl += c[2]
                        cov += 1.0
                    elif shade[base + sx]:
                        sh += 1.0
            i = y * cv.w + x
            if sh:
                d = 1.0 - 0.45 * sh * k
                cv.r[i] *= d
                cv.g[i] *= d
                cv.b[i] *= d
            if cov:
                cv.blend(i, (r / cov, g / cov, bl / cov, 1.0), cov * k)


def _prop_disc(cv, cam, place, att, alpha):
    fwd, right, up = att
    hub = _v_add(place, fwd, 2.36)
    pts = []
    for k in range(28):
        a = 2 * math.pi * k / 28
        p = _v_add(_v_add(hub, right, 0.95 * math.cos(a)), up, 0.95 * math.sin(a))
        q = cam.project(p)
        if q is None:
            return
        pts.append(q[:2])
    cv.polygon(pts, (0.35, 0.35, 0.37, alpha))


def _glow(cv, x, y, r, col):
    for k in range(4, 0, -1):
        cv.disc(x, y, r * k / 2.0, (col[0], col[1], col[2], 0.18 if k > 1 else 0.9))


def _hash(ix, iy, seed):
    h = (ix * 73856093) ^ (iy * 19349663) ^ (seed * 83492791)
    h = (h ^ (h >> 13)) * 1274126177
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


# the ten scenes: sky zenith, sky at the horizon, sun (azimuth, elevation, shown), ground, haze colour,
# aircraft attitude (heading, pitch, bank), height above ground, camera (behind, right, above the aircraft in
# its heading frame), focal length, camera roll, where the aircraft sits on the picture
SCENES = [
    dict(zen=(60, 110, 190), hor=(190, 215, 235), sun=(140, 50, False), ground="fields", haze=(175, 195, 215),
         att=(90, 2, 0), alt=450, cam=(-14.0, 22.0, 3.5), f=900, roll=0, aim=(0.0, 0.0)),
    dict(zen=(40, 50, 110), hor=(250, 160, 90), sun=(-100, 6, True), ground="dusk", haze=(200, 130, 100),
         att=(-60, 8, -15), alt=300, cam=(-22.0, -16.0, -2.0), f=850, roll=-4, aim=(0.0, -0.5)),
    dict(zen=(80, 130, 200), hor=(210, 225, 240), sun=(160, 40, False), ground="runway", haze=(190, 205, 220),
         att=(0, -3, 0), alt=60, cam=(30.0, 6.0, 7.0), f=780, roll=0, aim=(0.0, 0.0)),
    dict(zen=(6, 8, 22), hor=(30, 34, 60), sun=(200, 30, False), ground="night", haze=(20, 24, 40),
         att=(30, 0, 20), alt=600, cam=(-6.0, 24.0, -4.0), f=880, roll=8, aim=(0.0, 0.0)),
    dict(zen=(20, 60, 150), hor=(150, 190, 235), sun=(60, 35, True), ground="cloudtops", haze=(220, 230, 240),
         att=(200, 4, 28), alt=120, cam=(-20.0, -14.0, 2.5), f=820, roll=0, aim=(0.0, 0.0)),
    dict(zen=(70, 120, 190), hor=(200, 215, 225), sun=(20, 30, False), ground="lake", haze=(170, 190, 210),
         att=(140, -2, -35), alt=350, cam=(24.0, 10.0, 6.0), f=760, roll=-6, aim=(0.0, 0.0)),
    dict(zen=(110, 140, 190), hor=(250, 210, 170), sun=(70, 8, True), ground="parked", haze=(215, 200, 190),
         att=(230, 0, 0), alt=1.46, cam=(-13.0, -9.0, -0.2), f=700, roll=0, aim=(0.0, 0.3)),
    dict(zen=(50, 70, 120), hor=(240, 170, 120), sun=(120, 10, False), ground="approach", haze=(190, 150, 130),
         att=(180, -3, 0), alt=80, cam=(-24.0, 1.5, 0.5), f=820, roll=0, aim=(0.0, 0.0)),
    dict(zen=(120, 125, 135), hor=(185, 188, 192), sun=(0, 55, False), ground="overcast", haze=(170, 172, 176),
         att=(0, 0, 10), alt=150, cam=(10.0, 22.0, 0.5), f=820, roll=3, aim=(0.0, 0.0)),
    dict(zen=(50, 100, 190), hor=(200, 220, 240), sun=(210, 35, True), ground="snow", haze=(210, 222, 236),
         att=(300, 6, -20), alt=250, cam=(18.0, 12.0, 3.0), f=780, roll=0, aim=(0.0, 0.0)),
]


def _vnoise(x, y, seed):
    """Smooth value noise in 0..1 with unit lattice spacing."""
    ix, iy = math.floor(x), math.floor(y)
    tx, ty = x - ix, y - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    ix, iy = int(ix), int(iy)
    a, b = _hash(ix, iy, seed), _hash(ix + 1, iy, seed)
    c, d = _hash(ix, iy + 1, seed), _hash(ix + 1, iy + 1, seed)
    top = a + (b - a) * tx
    return top + (c + (d - c) * tx - top) * ty


def _ground_colour(kind, x, y, seed):
    """Colour 0-1 of the ground at world (x, y) metres: fields of staggered sizes, hedgerows, woods."""
    if kind == "cloudtops":
        n = (0.5 * _vnoise(x / 700.0, y / 500.0, seed) + 0.3 * _vnoise(x / 180.0, y / 140.0, seed + 1)
             + 0.2 * _vnoise(x / 45.0, y / 40.0, seed + 2))
        v = 0.55 + 0.45 * n ** 1.4
        return (v, v, min(1.0, v + 0.05))
    fy = math.floor(y / 190.0)
    xs = x + _hash(0, int(fy), seed) * 260.0
    fx = math.floor(xs / 260.0)
    u, v = xs / 260.0 - fx, y / 190.0 - fy
    fx, fy = int(fx), int(fy)
    h = _hash(fx, fy, seed)
    edge = min(u, 1 - u, v, 1 - v)
    if _hash(fx, fy, seed + 7) > 0.45:
        cut = 0.3 + 0.4 * _hash(fx, fy, seed + 9)
        edge = min(edge, abs(u - cut))
        if u > cut:
            h = _hash(fx, fy, seed + 11)
    if kind == "snow":
        c = (0.9 + 0.08 * h, 0.91 + 0.08 * h, 0.96)
        if h < 0.15 or (edge < 0.012 and _hash(fx, fy, seed + 13) < 0.6):
            c = (0.27, 0.31, 0.3)       # woods and the tree rows along the fields
    else:
        cols = FIELD_TONES_NIGHT if kind == "night" else FIELD_TONES
        c = tuple(q / 255.0 for q in cols[int(h * len(cols)) % len(cols)])
        if h > 0.88:
            c = (0.2, 0.3, 0.16)        # woods
    if edge < 0.025 and kind != "snow":
        c = tuple(q * 0.75 for q in c)  # hedgerows, under the snow on a winter's day
    return c


FIELD_TONES = [(96, 128, 56), (116, 144, 62), (150, 150, 84), (178, 162, 98), (124, 100, 68), (88, 114, 52),
               (160, 170, 92), (140, 116, 78)]
FIELD_TONES_NIGHT = [(20, 26, 22), (24, 28, 24), (18, 22, 20), (26, 28, 26)]


def _runway_colour(x, y):
    """A 45 m runway along +X from x = 0 with its markings, or None off it (runway frame, metres)."""
    if abs(y) > 22.5 or x < 0 or x > 2400:
        return None
    paint = (0.9, 0.9, 0.88)
    if 21.0 < abs(y) < 21.9:
        return paint
    if 6 < x < 36 and any(1.5 + k * 3.0 < abs(y) < 3.0 + k * 3.0 for k in range(6)):
        return paint
    if abs(y) < 0.45 and (x - 60) % 50 < 30 and x > 60:
        return paint
    if 300 < x < 345 and 9.0 < abs(y) < 17.0:
        return paint
    return (0.3, 0.3, 0.32)


def _scene_ground(cv, cam, sc, sun_dir, seed, lake):
    """Sky and ground for every pixel, by a ray from the eye."""
    kind = sc["ground"]
    haze = tuple(c / 255.0 for c in sc["haze"])
    zen, hor = tuple(c / 255.0 for c in sc["zen"]), tuple(c / 255.0 for c in sc["hor"])
    ex, ey, ez = cam.eye
    fw, rt, up = cam.fwd, cam.right, cam.up
    sx, sy, sz = sun_dir
    shown = sc["sun"][2]
    far = 4000.0 if kind == "cloudtops" else 6000.0
    lit = {"night": 1.0, "overcast": 0.75}.get(kind, 0.55 + 0.45 * max(0.0, sz) ** 0.5)
    runway = kind in ("runway", "approach", "parked")
    w = cv.w
    for y in range(cv.h):
        v = (cam.cy - y - 0.5) / cam.f
        bx, by, bz = fw[0] + v * up[0], fw[1] + v * up[1], fw[2] + v * up[2]
        for x in range(w):
            u = (x + 0.5 - cam.cx) / cam.f
            dx, dy, dz = bx + u * rt[0], by + u * rt[1], bz + u * rt[2]
            ln = math.sqrt(dx * dx + dy * dy + dz * dz)
            i = y * w + x
            if dz / ln > -0.0005:
                # sky: zenith to horizon, a glow round the sun
                t = min(1.0, max(0.0, dz / ln / 0.45)) ** 0.6
                s = max(0.0, (dx * sx + dy * sy + dz * sz) / ln)
                glow = s ** 400 * 1.0 + s ** 30 * 0.25 if shown else s ** 12 * 0.12
                c = (min(1.0, hor[0] + (zen[0] - hor[0]) * t + glow), min(1.0, hor[1] + (zen[1] - hor[1]) * t + glow * 0.9),
                     min(1.0, hor[2] + (zen[2] - hor[2]) * t + glow * 0.7))
            else:
                tt = -ez / dz
                gx, gy = ex + dx * tt, ey + dy * tt
                g = None
                if runway:
                    rx, ry = _runway_frame(kind, gx, gy)
                    g = _runway_colour(rx, ry)
                    if g is None and kind == "parked" and abs(ry) < 110 and -200 < rx < 2600:
                        g = (0.38, 0.5, 0.26) if _hash(int(gx / 3), int(gy / 3), seed) > 0.1 else (0.33, 0.44, 0.22)
                if g is None and lake and ((gx - lake[0]) / 1.6) ** 2 + (gy - lake[1]) ** 2 < lake[2] ** 2 * (
                        0.8 + 0.4 * _vnoise(gx / 300.0, gy / 300.0, seed)):
                    g = (0.2, 0.33, 0.45)
                if g is None:
                    g = _ground_colour(kind, gx, gy, seed)
                hz = 1.0 - math.exp(-tt * ln / far)
                c = (g[0] * lit * (1 - hz) + haze[0] * hz, g[1] * lit * (1 - hz) + haze[1] * hz,
                     g[2] * lit * (1 - hz) + haze[2] * hz)
            cv.r[i], cv.g[i], cv.b[i], cv.a[i] = c[0], c[1], c[2], 1.0


def _runway_frame(kind, x, y):
    """World metres to the picture's runway frame (the runway runs along +X from its threshold)."""
    if kind == "runway":
        return x - 150.0, y
    if kind == "approach":
        return -(x + 420.0), -y
    return x + 60.0, y - 42.0


def _clouds(cv, cam, rng, count, base, tint):
    """Heaps of soft discs at a cloud base, scattered over the part of the sky in view."""
    fx, fy = cam.fwd[0], cam.fwd[1]
    ln = math.hypot(fx, fy) or 1.0
    fx, fy = fx / ln, fy / ln
    for _ in range(count):
        dist = rng.uniform(2000, 16000)
        side = rng.uniform(-0.9, 0.9) * dist
        p = cam.project((cam.eye[0] + fx * dist + fy * side, cam.eye[1] + fy * dist - fx * side, base))
        if p is None:
            continue
        s = 700.0 / p[2] * cam.f / 800.0
        for _ in range(9):
            ox, oy = rng.uniform(-1.6, 1.6), rng.uniform(-0.3, 0.2)
            r = rng.uniform(0.5, 0.9)
            cv.disc(p[0] + ox * 120 * s, p[1] + oy * 120 * s - r * 60 * s, r * 120 * s,
                    (tint[0], tint[1], tint[2], 0.5))


def splash(k):
    w, h = 640, 400
    rng = random.Random(9000 + k)
    sc = SCENES[k]
    cv = Canvas(w, h)
    heading, pitch, bank = sc["att"]
    att = _attitude(heading, pitch, bank)
    place = (0.0, 0.0, sc["alt"])
    fwd, right, up = att
    hf = (math.cos(math.radians(heading)), math.sin(math.radians(heading)), 0.0)
    hr = (math.sin(math.radians(heading)), -math.cos(math.radians(heading)), 0.0)
    back, side, above = sc["cam"]
    eye = (place[0] - hf[0] * back + hr[0] * side, place[1] - hf[1] * back + hr[1] * side, place[2] + above)
    target = _v_add(place, fwd, -0.5)
    cam = _Camera(eye, target, sc["f"], w, h - 38, roll=sc["roll"])
    cam.cy += sc["aim"][1] * 60.0
    az, el = math.radians(sc["sun"][0]), math.radians(sc["sun"][1])
    sun = (math.cos(az) * math.cos(el), math.sin(az) * math.cos(el), math.sin(el))
    # lay the scene: sky and ground per pixel, then clouds, lights, the aircraft
    horizon = h
    for y in range(h):
        if _v_norm(cam.ray(w / 2.0, y + 0.5))[2] < 0:
            horizon = y
            break
    kind = sc["ground"]
    lake = None
    if kind == "lake":
        d = cam.ray(w * 0.72, h * 0.72)
        t = -cam.eye[2] / d[2]
        lake = (cam.eye[0] + d[0] * t, cam.eye[1] + d[1] * t, 380.0)
    _scene_ground(cv, cam, sc, sun, rng.randrange(1 << 16), lake)
    if kind == "night":
        # towns' lights, scattered round a few places on the ground in view
        for _ in range(6):
            d = cam.ray(rng.uniform(0, w), rng.uniform(horizon + 4, h))
            if d[2] >= 0:
                continue
            t = -cam.eye[2] / d[2]
            tx, ty = cam.eye[0] + d[0] * t, cam.eye[1] + d[1] * t
            spread = rng.uniform(300, 900)
            for _ in range(260):
                p = cam.project((tx + rng.gauss(0, spread), ty + rng.gauss(0, spread * 0.7), 0.0))
                if p is None:
                    continue
                col = rng.choice(((1.0, 0.8, 0.45), (1.0, 0.92, 0.75), (0.85, 0.9, 1.0)))
                cv.disc(p[0], p[1], max(0.45, 1200.0 / p[2]), (col[0], col[1], col[2], 0.8))
    if kind in ("fields", "lake", "runway", "snow", "cloudtops"):
        _clouds(cv, cam, rng, 14, place[2] + rng.uniform(400, 900), (1.0, 1.0, 1.0))
    elif kind in ("dusk", "approach"):
        _clouds(cv, cam, rng, 8, place[2] + 1200, (1.0, 0.75, 0.6))
    elif kind == "overcast":
        _clouds(cv, cam, rng, 24, place[2] + 300, (0.62, 0.63, 0.66))
    sky_tint = tuple(c / 255.0 for c in sc["hor"])
    night = kind == "night"
    if night:
        ambient = (0.16, 0.17, 0.24)
        sun = _v_norm((0.3, -0.5, 0.6))
        for _ in range(160):
            cv.put(rng.randrange(w), rng.randrange(max(1, horizon - 10)), (230, 230, 240))
    elif kind == "overcast":
        ambient = (0.62, 0.62, 0.64)
    elif kind in ("dusk", "approach", "parked"):
        ambient = (0.42, 0.36, 0.36)
    else:
        ambient = (0.45, 0.47, 0.52)
    flying = kind != "parked"
    faces = _c172_faces(flying)
    in_front = _v_dot(_v_sub(cam.eye, _v_add(place, fwd, 2.36)), fwd) > 0
    if flying and not in_front:
        _prop_disc(cv, cam, place, att, 0.22)
    _draw_aircraft(cv, cam, place, att, sun, ambient, sky_tint, faces,
                   shadow_z=0.0 if sc["alt"] < 100 else None)
    if flying and in_front:
        _prop_disc(cv, cam, place, att, 0.22)
    if night or kind in ("dusk", "approach"):
        # navigation lights: red on the left tip, green on the right, white on the tail, the beacon
        def light(b, col, r):
            p = cam.project(tuple(place[i] - b[0] * fwd[i] + b[1] * right[i] + b[2] * up[i] for i in range(3)))
            if p:
                _glow(cv, p[0], p[1], r * cam.f / p[2], col)
        light((-0.3, -4.85, 0.63), (1.0, 0.15, 0.1), 0.25)
        light((-0.3, 4.85, 0.63), (0.2, 1.0, 0.3), 0.25)
        light((5.3, 0.0, 1.15), (1.0, 1.0, 0.95), 0.2)
        if night:
            light((5.0, 0.0, 1.33), (1.0, 0.1, 0.05), 0.35)
    # title and the band behind the buttons
    for dx, col in ((2.0, (0.0, 0.0, 0.0, 0.45)), (0.0, (1.0, 1.0, 1.0, 1.0))):     # shadowed, for bright skies
        cv.text("CRV44", 30 + dx, 28 + dx, 44, col, width=6.0, slant=0.15)
        cv.text("CESSNA 172 FLIGHT SIMULATOR", 32 + dx * 0.6, 84 + dx * 0.6, 11, col, width=1.8)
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
