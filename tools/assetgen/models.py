"""The 3-D models: Cessna 172 parts, balloon, airship, wind turbine, aerodrome groups.

Everything is built in the scene frame in metres (aircraft: nose -X, right wing +Y,
top +Z; origin on the thrust line) and written out by mesh.write.
"""
import math

from .mesh import Mesh, Material, write

WHITE = Material((235, 235, 230), specular=0.4, shine=0.4)
STRIPE = Material((170, 30, 30), specular=0.4, shine=0.4)
NAVY = Material((30, 50, 110), specular=0.4, shine=0.4)
GLASS = Material((40, 60, 80), specular=0.9, shine=0.8, transparency=0.25)
TYRE = Material((25, 25, 25), specular=0.1)
METAL = Material((150, 150, 155), specular=0.6, shine=0.5)
DARK = Material((50, 50, 55), specular=0.3)
PROP = Material((40, 40, 42), specular=0.3)
PROPTIP = Material((220, 200, 40))
SPINNER = Material((235, 235, 235), specular=0.7, shine=0.6)

# hinge points of the moving parts (body frame) and the axes they turn about
L_AILERON = (0.759811, -3.28543, 0.49931)
R_AILERON = (0.758184, 3.29555, 0.49931)
FLAPS = (0.74292, 0.00935137, 0.407307)
ELEVATOR = (4.83758, 0.00193543, -0.0936941)
RUDDER = (5.01381, 0.00193532, 0.468751)
L_AIL_AXIS = ((1.0048, -1.96043, 0.433831), (0.514823, -4.61044, 0.564789))
R_AIL_AXIS = ((1.00361, 1.97072, 0.433831), (0.512757, 4.62038, 0.564789))
RUDDER_AXIS = ((4.83527, 0.00193534, -0.0727021), (5.19236, 0.00193529, 1.0102))


def sub(p, o):
    return tuple(p[i] - o[i] for i in range(3))


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# -- Cessna 172 --------------------------------------------------------------
def wing_z(y):
    y = abs(y)
    if y < 1.96:
        return 0.407 + 0.01367 * y
    return 0.4338 + 0.0494 * (y - 1.96)


def half_thickness(s):
    """Half thickness of the four-digit section per chord and thickness, s from the leading edge."""
    return 1.4845 * math.sqrt(s) - 0.63 * s - 1.758 * s * s + 1.4215 * s ** 3 - 0.5075 * s ** 4


def airfoil(le_x, te_x, y, zc, n=10, thick=0.13):
    """Closed section from the trailing edge under the bottom to the leading edge and back over the top.

    It turns counter-clockwise about +Y, so sections lofted toward +Y face outward. Point 0 is
    the trailing edge and n the leading edge; face i (from point i to i + 1) lies on the bottom
    for i < n and on the top from n on, faces 0 and 2n - 1 meeting at the trailing edge.
    """
    chord = te_x - le_x
    bottom, top = [], []
    for i in range(n + 1):
        s = (i / n) ** 2
        th = thick * chord * half_thickness(s) / 2.0
        top.append((le_x + s * chord, y, zc + th * 1.25 + 0.02 * chord * math.sin(math.pi * s)))
        bottom.append((le_x + s * chord, y, zc - th * 0.7))
    return [top[n]] + list(reversed(bottom[1:n])) + top[:n]


def fin_section(le_x, te_x, z_le, z_te, n=8, ratio=0.1):
    """Symmetric section of the fin or rudder, from the trailing edge over the right side to the
    leading edge and back; it turns counter-clockwise about +Z, so lofts run upward.

    The section may slope: z runs from z_le at the leading edge to z_te at the trailing edge.
    """
    chord = te_x - le_x
    pts = []
    for i in range(n, -n, -1):
        s = (i / n) ** 2
        y = 0.0 if i in (0, n) else math.copysign(ratio * chord * half_thickness(s), i)
        pts.append((le_x + s * chord, y, z_le + (z_te - z_le) * s))
    return pts


def fuselage_ring(x, hw, zb, zt, n=20, p=2.6):
    pts = []
    zc, hh = (zb + zt) / 2.0, (zt - zb) / 2.0
    for i in range(n):
        a = 2 * math.pi * i / n
        c, s = math.cos(a), math.sin(a)
        y = hw * math.copysign(abs(c) ** (2.0 / p), c)
        z = zc + hh * math.copysign(abs(s) ** (2.0 / p), s)
        pts.append((x, y, z))
    return pts


FUSELAGE = [  # x, half width, bottom, top
    (-2.28, 0.30, -0.30, 0.26), (-2.15, 0.40, -0.40, 0.32), (-1.85, 0.47, -0.47, 0.36),
    (-1.20, 0.54, -0.58, 0.38), (-0.55, 0.56, -0.62, 0.42), (-0.45, 0.56, -0.62, 0.42),
    (0.45, 0.56, -0.62, 0.43), (0.55, 0.56, -0.60, 0.43), (1.25, 0.52, -0.52, 0.42),
    (2.20, 0.38, -0.38, 0.30), (3.30, 0.25, -0.24, 0.18), (4.50, 0.13, -0.15, 0.09),
    (5.25, 0.05, -0.10, 0.03)]


# hinge line of the rudder: x at height z
def rudder_hinge_x(z):
    lo, hi = RUDDER_AXIS
    return lo[0] + (hi[0] - lo[0]) * (z - lo[2]) / (hi[2] - lo[2])


FIN_TOP = 1.22                 # the beacon's base sits on it, the rudder's top meets it
FIN_TOP_LE = 4.86
RUDDER_TIP = (5.665, 1.16)     # trailing top corner of the rudder, under the tail light
BEACON = (5.03638, 1.28067)    # anti-collision light anchor (x, z)


def c172_body():
    m = Mesh()
    rings = [fuselage_ring(*s) for s in FUSELAGE]
    with m.solid():
        for k, (a, b) in enumerate(zip(rings, rings[1:])):
            x0, x1 = a[0][0], b[0][0]
            n = len(a)
            for i in range(n):
                j = (i + 1) % n
                quad = [a[i], a[j], b[j], b[i]]
                zc = sum(p[2] for p in quad) / 4
                yc = sum(abs(p[1]) for p in quad) / 4
                mat = WHITE
                if -1.2 <= x0 and x1 <= -0.55 and zc > 0.12:
                    mat = GLASS          # windscreen
                elif -0.45 <= x0 and x1 <= 0.45 and 0.02 < zc < 0.36 and yc > 0.4:
                    mat = GLASS          # doors
                elif 0.55 <= x0 and x1 <= 1.25 and 0.05 < zc < 0.34 and yc > 0.38:
                    mat = GLASS          # rear side windows
                elif x0 >= 0.55 and x1 <= 4.5 and abs(zc + 0.05) < 0.06:
                    mat = STRIPE         # cheat line
                m.face(mat, quad)
        m.face(WHITE, list(reversed(rings[0])))
        m.face(WHITE, list(rings[-1]))
    # wing, one closed part from tip to tip: inboard panels with the flap cut-out, outboard
    # panels ahead of the ailerons; a band of livery near each tip's leading edge
    n = 10
    tip_band = set(range(n, n + 6))
    with m.solid():
        for s in (-1, 1):
            def side(secs):
                return secs if s > 0 else list(reversed(secs))
            stations = [(0.0, -0.55, 0.74), (1.96, -0.55, 1.0)]
            m.loft(WHITE, side([airfoil(le, te, s * y, wing_z(y), n) for y, le, te in stations]), caps=False)
            outer = [(1.96, -0.55, 1.0), (4.61, -0.50, 0.51), (4.78, -0.40, 0.40)]
            tip_segment = 1 if s > 0 else 0
            m.loft(WHITE, side([airfoil(le, te, s * y, wing_z(y), n) for y, le, te in outer]), caps=False,
                   paint=lambda k, i: STRIPE if k == tip_segment and i in tip_band else None)
            tip = airfoil(-0.40, 0.40, s * 4.78, wing_z(4.78), n)
            m.face(WHITE, side(tip))
    for s in (-1, 1):
        # strut from the lower fuselage to the wing
        m.cylinder(METAL, (-0.15, s * 0.56, -0.45), (-0.05, s * 2.55, wing_z(2.55) - 0.05), 0.035, seg=6)
        # main gear leg and wheel
        m.cylinder(METAL, (0.15, s * 0.50, -0.58), (0.25, s * 1.18, -1.20), 0.03, seg=6)
        m.lathe(TYRE, [(-0.07, 0.0), (-0.07, 0.16), (-0.04, 0.21), (0.04, 0.21), (0.07, 0.16), (0.07, 0.0)],
                axis="y", centre=(0.25, s * 1.22, -1.24), seg=12, caps=False)
        m.lathe(WHITE, [(-0.11, 0.0), (-0.11, 0.14), (-0.02, 0.25), (0.1, 0.2), (0.12, 0.0)],
                axis="y", centre=(0.25, s * 1.22, -1.22), seg=10, caps=False)
        # horizontal stabiliser ahead of the elevator
        hs = [airfoil(4.25, ELEVATOR[0], s * y, ELEVATOR[2] + 0.01 * y, thick=0.09)
              for y in (0.05, 1.70)]
        m.loft(WHITE, hs if s > 0 else list(reversed(hs)), caps=True)
    # nose gear
    m.cylinder(METAL, (-1.75, 0, -0.45), (-1.80, 0, -1.15), 0.035, seg=6)
    m.lathe(TYRE, [(-0.06, 0.0), (-0.06, 0.13), (-0.03, 0.18), (0.03, 0.18), (0.06, 0.13), (0.06, 0.0)],
            axis="y", centre=(-1.80, 0, -1.27), seg=12, caps=False)
    m.lathe(WHITE, [(-0.09, 0.0), (-0.09, 0.12), (0.0, 0.22), (0.09, 0.12), (0.09, 0.0)],
            axis="y", centre=(-1.80, 0, -1.25), seg=10, caps=False)
    # fin ahead of the rudder hinge line, up to the beacon; its root runs forward low along the
    # top of the tail cone as the dorsal fillet and rises into the swept leading edge
    fin = [fin_section(3.0, rudder_hinge_x(0.02), 0.19, 0.02, ratio=0.05),
           fin_section(4.10, rudder_hinge_x(0.32), 0.32, 0.32),
           fin_section(FIN_TOP_LE, rudder_hinge_x(FIN_TOP), FIN_TOP, FIN_TOP)]
    m.loft(WHITE, fin)
    bx, bz = BEACON
    m.box(STRIPE, bx - 0.065, bx + 0.065, -0.025, 0.025, FIN_TOP - 0.02, bz)   # beacon base
    # exhaust, antenna
    m.cylinder(METAL, (-1.3, 0.2, -0.55), (-1.15, 0.2, -0.68), 0.03, seg=6)
    m.cylinder(DARK, (0.6, 0, 0.5), (0.7, 0, 0.85), 0.01, seg=4)
    return m


def c172_aileron(side):
    """An aileron about its own hinge point; side -1 is the left wing."""
    hinge = L_AILERON if side < 0 else R_AILERON
    inner, outer = L_AIL_AXIS if side < 0 else R_AIL_AXIS
    m = Mesh()
    secs = []
    for p in (inner, outer):
        sec = airfoil(p[0] - 0.02, p[0] + 0.30, p[1], p[2], n=4, thick=0.25)
        secs.append([sub(q, hinge) for q in sec])
    m.loft(WHITE, secs if side > 0 else list(reversed(secs)))
    return m


def c172_flaps():
    m = Mesh()
    for s in (-1, 1):
        secs = []
        for y in (0.58, 1.94):
            z = wing_z(y) - 0.01
            sec = airfoil(FLAPS[0] - 0.02, FLAPS[0] + 0.50, s * y, z, n=4, thick=0.2)
            secs.append([sub(q, FLAPS) for q in sec])
        m.loft(WHITE, secs if s > 0 else list(reversed(secs)))
    return m


def c172_elevator():
    """Both halves about the hinge; the faces next to the trailing edge carry the livery."""
    m = Mesh()
    n = 8
    for s in (-1, 1):
        secs = []
        for y, chord in ((0.06, 0.50), (1.70, 0.40)):
            sec = airfoil(ELEVATOR[0] - 0.01, ELEVATOR[0] + chord, s * y, ELEVATOR[2] + 0.01 * y, n=n, thick=0.15)
            secs.append([sub(q, ELEVATOR) for q in sec])
        m.loft(WHITE, secs if s > 0 else list(reversed(secs)),
               paint=lambda k, i: STRIPE if i in (0, 2 * n - 1) else None)
    return m


def c172_rudder():
    """The rudder about its hinge point, from below the tail cone up to the fin's top, its
    trailing top corner under the tail light; two bands of livery across it."""
    m = Mesh()
    lo = RUDDER_AXIS[0]
    bottom = fin_section(lo[0] - 0.01, lo[0] + 0.45, lo[2], lo[2], ratio=0.09)
    x_top = rudder_hinge_x(FIN_TOP)
    top = fin_section(x_top - 0.01, RUDDER_TIP[0], FIN_TOP, RUDDER_TIP[1], ratio=0.09)
    heights = [lo[2], 0.55, 0.63, 0.75, 0.83, FIN_TOP]
    rings = []
    for z in heights:
        t = (z - lo[2]) / (FIN_TOP - lo[2])
        rings.append([sub(lerp(p, q, t), RUDDER) for p, q in zip(bottom, top)])
    m.loft(WHITE, rings, paint=lambda k, i: NAVY if k in (1, 3) else None)
    return m


def c172_propeller():
    """Two-blade propeller in the plane x = -2.36, turning about the X axis through the origin."""
    m = Mesh()
    x = -2.36
    m.lathe(SPINNER, [(-0.22, 0.0), (-0.16, 0.07), (-0.06, 0.13), (0.06, 0.15)], axis="x",
            centre=(x, 0, 0), seg=12)
    stations = ((0.10, 0.12, 40.0), (0.45, 0.14, 24.0), (0.80, 0.10, 14.0), (0.84, 0.088, 13.2), (0.90, 0.07, 12.0))
    for s in (-1, 1):
        secs = []
        for r, chord, twist in stations:
            a = math.radians(twist)
            pts = []
            for u, v in ((-0.5, 0.0), (-0.1, 0.012), (0.5, 0.0), (-0.1, -0.006)):
                cx, cy = u * chord, v
                xx = x + cx * math.sin(a) + cy * math.cos(a)
                yy = s * (cx * math.cos(a) - cy * math.sin(a))
                pts.append((xx, yy, s * r))
            secs.append(pts)
        # painted tips
        m.loft(PROP, secs, paint=lambda k, i: PROPTIP if k == len(stations) - 2 else None)
    return m


# -- balloon and airship ----------------------------------------------------------
def balloon():
    m = Mesh()
    skin = Material((255, 255, 255), specular=0.2)
    prof = []
    for k in range(13):
        t = k / 12.0
        a = math.pi * t
        prof.append((6.0 + 9.0 * (1 - math.cos(a)) + (3.0 if t > 0.5 else 0) * (t - 0.5), 0.0))
    prof = [(6.0, 2.2), (8.0, 5.0), (10.5, 7.8), (13.5, 9.2), (16.5, 9.6), (19.5, 9.2),
            (22.0, 8.0), (24.0, 6.0), (25.2, 3.5), (25.7, 0.0)]
    m.lathe(skin, prof, axis="z", seg=16, tex="balloonSkin")
    basket = Material((130, 90, 50), specular=0.1)
    m.box(basket, -0.7, 0.7, -0.7, 0.7, 0.0, 1.1)
    for x, y in ((-0.6, -0.6), (0.6, -0.6), (0.6, 0.6), (-0.6, 0.6)):
        m.cylinder(DARK, (x, y, 1.1), (x * 3.4, y * 3.4, 6.0), 0.03, seg=4)
    m.cylinder(METAL, (0, 0, 1.6), (0, 0, 2.2), 0.3, seg=8)
    return m


def balloon_skin():
    """Gores in bright colours: 64 x 64 RGB texels, bottom row first."""
    cols = [(220, 40, 40), (250, 200, 30), (30, 90, 200), (250, 250, 250)]
    px = bytearray()
    for y in range(64):
        for x in range(64):
            c = cols[(x // 4) % 4]
            if 24 <= y < 32:
                c = (250, 250, 250) if (x // 4) % 2 else (220, 40, 40)
            px += bytes(c)
    return 64, 64, 3, bytes(px)


def airship_hull():
    m = Mesh()
    hull = Material((215, 215, 220), specular=0.5, shine=0.5)
    prof = [(-22.0, 0.0), (-21.0, 2.6), (-18.5, 4.6), (-14.0, 5.9), (-8.0, 6.4), (0.0, 6.2),
            (8.0, 5.2), (14.0, 3.6), (18.0, 1.9), (19.6, 0.5), (19.9, 0.0)]
    m.lathe(hull, prof, axis="x", centre=(0, 0, 6.75), seg=18, caps=False)
    for a in (0, 90, 180, 270):
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        def p(x, r):
            return (x, r * ca, 6.75 + r * sa)
        m.face(STRIPE, [p(11.0, 4.2), p(17.5, 2.3), p(18.5, 6.2), p(15.0, 6.6)])
    m.box(WHITE, -7.0, 1.0, -1.1, 1.1, -0.9, 0.8)
    m.box(GLASS, -7.2, -5.0, -1.15, 1.15, -0.2, 0.6)
    m.cylinder(METAL, (19.5, 0, 6.75), (20.0, 0, 6.75), 0.25, seg=8)
    # engine pods on outriggers beside the gondola
    for s in (-1, 1):
        m.cylinder(METAL, (-3.0, s * 1.1, 0.0), (-3.0, s * 2.6, 0.0), 0.06, seg=4)
        m.cylinder(DARK, (-4.0, s * 2.6, 0.0), (-2.0, s * 2.6, 0.0), 0.35, seg=8, r1=0.2)
    return m


def airship_propeller():
    """Pusher propeller, written Z-up, spinning about +X through its origin."""
    m = Mesh()
    m.lathe(METAL, [(0.0, 0.25), (0.3, 0.22), (0.55, 0.0)], axis="x", seg=10)
    for k in range(3):
        a = 2 * math.pi * k / 3
        ca, sa = math.cos(a), math.sin(a)
        blade = [(0.1, 0.2, -0.15), (0.2, 1.0, -0.2), (0.15, 1.8, -0.1), (0.1, 1.8, 0.08),
                 (0.05, 1.0, 0.2), (0.05, 0.2, 0.15)]
        rot = [(x, y * ca - z * sa, y * sa + z * ca) for x, y, z in blade]
        m.face(PROP, rot)
    return m


# -- wind turbine -------------------------------------------------------------
def turbine_tower():
    m = Mesh()
    paint = Material((228, 230, 232), specular=0.3)
    m.lathe(paint, [(-6.0, 2.3), (0.0, 2.2), (40.0, 1.7), (79.0, 1.2)], axis="z", seg=14, caps=False)
    m.box(paint, -1.4, 1.4, 0.2, 9.5, 79.0, 82.8)          # nacelle behind the rotor (+Y)
    m.box(Material((120, 125, 130)), -3.5, 3.5, -3.5, 3.5, -3.0, 0.4)   # foundation
    return m


def turbine_blades():
    m = Mesh()
    paint = Material((235, 237, 240), specular=0.3)
    m.lathe(paint, [(-2.6, 0.0), (-1.8, 0.9), (-0.9, 1.3), (0.0, 1.3)], axis="y", seg=12, caps=True)
    for k in range(3):
        a = 2 * math.pi * k / 3
        ca, sa = math.cos(a), math.sin(a)
        blade = [(0.0, -1.2, -0.9), (1.8, -1.1, -1.0), (38.0, -1.0, -0.3), (38.0, -1.0, 0.4),
                 (3.5, -1.4, 1.6), (0.0, -1.4, 0.9)]
        back = [(r, y + 0.35, z * 0.6) for r, y, z in blade]

        def rot(p):
            r, y, z = p
            return (r * ca - z * sa, y, r * sa + z * ca)
        front = [rot(p) for p in blade]
        rear = [rot(p) for p in back]
        with m.solid():
            m.face(paint, front)
            m.face(paint, list(reversed(rear)))
            n = len(front)
            for i in range(n):
                j = (i + 1) % n
                m.face(paint, [front[j], front[i], rear[i], rear[j]])
    return m


# -- aerodrome (runway frame lowered 0.5 m; ground at z -2.5) -------------------------
CONCRETE = Material((150, 150, 146), specular=0.1)
ASPHALT = Material((70, 70, 72), specular=0.05)
HANGAR = Material((170, 175, 180), specular=0.3)
ROOF = Material((110, 60, 50), specular=0.2)
DOOR = Material((90, 110, 130), specular=0.3)
BRICK = Material((170, 100, 80), specular=0.1)
GREEN = Material((70, 110, 80))
YELLOW = Material((230, 190, 40))


def gabled(m, x0, x1, y0, y1, z0, z1, ridge, wall, roof):
    m.box(wall, x0, x1, y0, y1, z0, z1)
    ym = (y0 + y1) / 2
    m.face(roof, [(x0, y0, z1), (x1, y0, z1), (x1, ym, ridge), (x0, ym, ridge)])
    m.face(roof, [(x1, y1, z1), (x0, y1, z1), (x0, ym, ridge), (x1, ym, ridge)])
    m.face(wall, [(x0, y1, z1), (x0, y0, z1), (x0, ym, ridge)])
    m.face(wall, [(x1, y0, z1), (x1, y1, z1), (x1, ym, ridge)])


def aerodrome_apron():
    m = Mesh()
    m.box(CONCRETE, -260.0, 140.0, 80.0, 190.0, -3.0, 0.45)          # apron
    m.box(ASPHALT, -20.0, 20.0, 26.0, 80.5, -3.0, 0.44)              # taxiway to the runway
    m.box(ASPHALT, -700.0, -660.0, 26.0, 80.5, -3.0, 0.44)
    m.box(ASPHALT, -700.0, -260.0, 80.0, 110.0, -3.0, 0.44)
    for x0 in (-240.0, -170.0):
        hx1 = x0 + 55.0
        m.box(HANGAR, x0, hx1, 190.0, 235.0, -3.0, 12.0)
        n = 10
        for k in range(n):
            a0, a1 = math.pi * k / n, math.pi * (k + 1) / n
            def p(a, x):
                return (x, 212.5 - 22.5 * math.cos(a), 12.0 + 7.0 * math.sin(a))
            m.face(HANGAR, [p(a0, x0), p(a1, x0), p(a1, hx1), p(a0, hx1)])
        for x in (x0, hx1):
            m.face(HANGAR, [(x, 190.0 + 22.5 - 22.5 * math.cos(math.pi * k / n), 12.0 + 7.0 * math.sin(math.pi * k / n))
                            for k in range(n + 1)])
        m.box(DOOR, x0 + 4.0, hx1 - 4.0, 189.6, 190.0, 0.45, 10.5)
    # control tower with its cab
    m.box(Material((225, 222, 210)), 40.0, 48.0, 200.0, 208.0, -3.0, 18.0)
    m.box(GLASS, 38.5, 49.5, 198.5, 209.5, 18.0, 21.5)
    m.box(DARK, 38.0, 50.0, 198.0, 210.0, 21.5, 22.3)
    m.box(Material((225, 222, 210)), 20.0, 80.0, 195.0, 215.0, -3.0, 6.0)    # terminal
    m.box(GLASS, 20.0, 80.0, 194.8, 195.0, 1.5, 4.5)
    # apron markings: a taxi line leading in
    m.box(YELLOW, -1.0, 1.0, 26.0, 120.0, 0.445, 0.46)
    m.box(YELLOW, -200.0, 100.0, 119.0, 121.0, 0.455, 0.465)
    # windsock
    m.cylinder(METAL, (150.0, 60.0, -3.0), (150.0, 60.0, 6.0), 0.08, seg=6)
    m.cylinder(Material((240, 120, 30)), (150.0, 60.0, 5.6), (153.5, 61.0, 5.3), 0.45, seg=8, r1=0.2)
    return m


def aerodrome_power():
    m = Mesh()
    base = (300.0, 420.0)
    x, y = base
    m.box(CONCRETE, x - 10, x + 110, y - 10, y + 70, -3.0, -2.2)
    m.box(BRICK, x, x + 45, y, y + 30, -3.0, 14.0)
    gabled(m, x, x + 45, y + 35, y + 60, -3.0, 8.0, 12.0, BRICK, ROOF)
    for k in range(2):
        m.cylinder(Material((200, 200, 200)), (x + 60 + 25 * k, y + 25, -3.0), (x + 60 + 25 * k, y + 25, 22.0),
                   9.0, seg=16, r1=6.5)
    m.cylinder(Material((180, 70, 60)), (x + 20, y + 15, 14.0), (x + 20, y + 15, 45.0), 1.8, seg=10, r1=1.2)
    # a line of pylons across the fields
    for k in range(6):
        px, py = x + 160 + 140 * k, y + 30 + 40 * k
        for dx, dy in ((-2, -2), (2, -2), (2, 2), (-2, 2)):
            m.cylinder(METAL, (px + dx * 1.5, py + dy * 1.5, -3.0), (px, py, 28.0), 0.18, seg=4)
        m.box(METAL, px - 7, px + 7, py - 0.3, py + 0.3, 22.0, 22.6)
    return m


def aerodrome_water():
    m = Mesh()
    x, y = 120.0, 290.0
    for a in range(0, 360, 90):
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        m.cylinder(METAL, (x + 5 * ca, y + 5 * sa, -3.0), (x + 3 * ca, y + 3 * sa, 24.0), 0.4, seg=6)
    m.cylinder(METAL, (x, y, -3.0), (x, y, 24.0), 0.8, seg=8)
    tank = Material((120, 170, 200), specular=0.5, shine=0.5)
    m.lathe(tank, [(22.0, 0.0), (23.0, 4.0), (25.0, 6.5), (29.0, 6.8), (32.0, 5.5), (34.0, 2.0), (34.6, 0.0)],
            axis="z", centre=(x, y, 0.0), seg=16)
    # a pond and its pump house
    m.box(Material((50, 90, 120), specular=0.8, shine=0.7), -520.0, -420.0, 260.0, 330.0, -3.0, -2.3)
    gabled(m, -410.0, -400.0, 280.0, 290.0, -3.0, 1.0, 3.0, BRICK, ROOF)
    return m


def parked_aircraft():
    m = Mesh()
    spots = [(-210.0, 150.0, 180.0), (-185.0, 150.0, 180.0), (-160.0, 150.0, 180.0), (-120.0, 155.0, 200.0),
             (-60.0, 150.0, 170.0)]
    liveries = [STRIPE, NAVY, Material((30, 120, 60)), STRIPE, NAVY]
    gear = 1.46
    parts = [(c172_body(), (0, 0, 0)), (c172_aileron(-1), L_AILERON), (c172_aileron(1), R_AILERON),
             (c172_flaps(), FLAPS), (c172_elevator(), ELEVATOR), (c172_rudder(), RUDDER),
             (c172_propeller(), (0, 0, 0))]
    for (px, py, hdg), liv in zip(spots, liveries):
        a = math.radians(hdg)
        ca, sa = math.cos(a), math.sin(a)
        for mesh, off in parts:
            def place(p, off=off):
                x, y, z = (p[k] + off[k] for k in range(3))
                return (px + x * ca - y * sa, py + x * sa + y * ca, 0.45 + gear + z)
            m.add(mesh, place, paint=lambda mat, liv=liv: liv if mat is STRIPE else mat)
    return m


def all_models():
    """(list id, turned, mesh, texture name or None)."""
    return [
        (3110, True, aerodrome_apron()), (3115, True, parked_aircraft()),
        (3120, True, aerodrome_power()), (3125, True, aerodrome_water()),
        (3210, True, balloon()), (3220, True, airship_hull()), (3225, False, airship_propeller()),
        (3230, True, turbine_tower()), (3235, True, turbine_blades()),
        (3310, True, c172_body()), (3320, True, c172_aileron(-1)), (3330, True, c172_aileron(1)),
        (3340, True, c172_flaps()), (3350, True, c172_elevator()), (3360, True, c172_rudder()),
        (3370, True, c172_propeller()),
    ]


def scene_texts():
    return [(lid, write(mesh, turned)) for lid, turned, mesh in all_models()]
