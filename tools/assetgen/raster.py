"""A small anti-aliased 2-D rasteriser over premultiplied RGBA floats.

Shapes are given by signed distance (negative inside); coverage of a pixel is
taken from the distance at its centre, which is enough for gauge artwork.
Image y runs downward, (0, 0) is the top-left corner.
"""
import math

from . import font


def _clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def rgb(c):
    """Colour given as 0-255 ints or 0-1 floats -> 0-1 floats (r, g, b, a)."""
    if max(c) > 1.0:
        c = tuple(v / 255.0 for v in c)
    if len(c) == 3:
        c = (c[0], c[1], c[2], 1.0)
    return c


class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.r = [0.0] * (w * h)
        self.g = [0.0] * (w * h)
        self.b = [0.0] * (w * h)
        self.a = [0.0] * (w * h)
        if fill is not None:
            self.clear(fill)

    def clear(self, c):
        c = rgb(c)
        n = self.w * self.h
        self.r = [c[0] * c[3]] * n
        self.g = [c[1] * c[3]] * n
        self.b = [c[2] * c[3]] * n
        self.a = [c[3]] * n

    # -- pixel access ------------------------------------------------------
    def blend(self, i, c, cov):
        """Composite colour c over pixel i with coverage cov (0..1)."""
        k = c[3] * cov
        if k <= 0.0:
            return
        inv = 1.0 - k
        self.r[i] = c[0] * k + self.r[i] * inv
        self.g[i] = c[1] * k + self.g[i] * inv
        self.b[i] = c[2] * k + self.b[i] * inv
        self.a[i] = k + self.a[i] * inv

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = y * self.w + x
            c = rgb(c)
            self.r[i], self.g[i], self.b[i], self.a[i] = c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]

    def get(self, x, y):
        """Straight (not premultiplied) colour as 0-255 ints."""
        i = y * self.w + x
        a = self.a[i]
        if a <= 0.0:
            return (0, 0, 0, 0)
        return (int(round(self.r[i] / a * 255)), int(round(self.g[i] / a * 255)),
                int(round(self.b[i] / a * 255)), int(round(a * 255)))

    # -- generic fills -----------------------------------------------------
    def fill_rect(self, x0, y0, x1, y1, c):
        """Axis-aligned rectangle on whole pixels [x0, x1) x [y0, y1), no blending."""
        c = rgb(c)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(x1)), min(self.h, int(y1))
        if x0 >= x1:
            return
        n = x1 - x0
        pr, pg, pb, pa = [c[0] * c[3]] * n, [c[1] * c[3]] * n, [c[2] * c[3]] * n, [c[3]] * n
        for y in range(y0, y1):
            i = y * self.w + x0
            self.r[i:i + n] = pr
            self.g[i:i + n] = pg
            self.b[i:i + n] = pb
            self.a[i:i + n] = pa

    def shade(self, bbox, fn):
        """Set every pixel of bbox from fn(x, y) -> (r, g, b) 0-1 or None, opaque."""
        x0, y0, x1, y1 = self._clip(bbox)
        for y in range(y0, y1):
            i = y * self.w + x0
            for x in range(x0, x1):
                c = fn(x + 0.5, y + 0.5)
                if c is not None:
                    self.r[i], self.g[i], self.b[i] = c[0], c[1], c[2]
                    self.a[i] = 1.0 if len(c) < 4 else c[3]
                    if len(c) == 4:
                        self.r[i] *= c[3]
                        self.g[i] *= c[3]
                        self.b[i] *= c[3]
                i += 1

    def _clip(self, bbox):
        x0, y0, x1, y1 = bbox
        return (max(0, int(math.floor(x0))), max(0, int(math.floor(y0))),
                min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1))))

    def sdf(self, bbox, dist, c, soft=0.5):
        """Fill the shape dist(x, y) < 0 with anti-aliased edges."""
        c = rgb(c)
        x0, y0, x1, y1 = self._clip((bbox[0] - 1, bbox[1] - 1, bbox[2] + 1, bbox[3] + 1))
        inv2s = 0.5 / soft
        for y in range(y0, y1):
            py = y + 0.5
            i = y * self.w + x0
            for x in range(x0, x1):
                d = dist(x + 0.5, py)
                if d < soft:
                    cov = 1.0 if d <= -soft else (soft - d) * inv2s
                    self.blend(i, c, cov)
                i += 1

    # -- shapes ------------------------------------------------------------
    def disc(self, cx, cy, r, c):
        self.sdf((cx - r, cy - r, cx + r, cy + r),
                 lambda x, y: math.hypot(x - cx, y - cy) - r, c)

    def ring(self, cx, cy, r0, r1, c):
        rm, hw = (r0 + r1) * 0.5, (r1 - r0) * 0.5
        self.sdf((cx - r1, cy - r1, cx + r1, cy + r1),
                 lambda x, y: abs(math.hypot(x - cx, y - cy) - rm) - hw, c)

    def arc_band(self, cx, cy, r0, r1, a0, a1, c):
        """Annulus sector; angles in degrees clockwise from 12 o'clock, a0 < a1."""
        rm, hw = (r0 + r1) * 0.5, (r1 - r0) * 0.5
        am, ah = math.radians((a0 + a1) * 0.5), math.radians((a1 - a0) * 0.5)

        def d(x, y):
            dx, dy = x - cx, y - cy
            rr = math.hypot(dx, dy)
            dr = abs(rr - rm) - hw
            ang = math.atan2(dx, -dy) - am
            ang = (ang + math.pi) % (2 * math.pi) - math.pi
            da = (abs(ang) - ah) * max(rr, 1e-6)
            return max(dr, da)
        self.sdf((cx - r1, cy - r1, cx + r1, cy + r1), d, c)

    def line(self, x0, y0, x1, y1, width, c, cap=True):
        """Thick segment with round caps (capsule), or square-ended when cap is False."""
        hw = width * 0.5
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        length = math.sqrt(ll)

        def d(x, y):
            px, py = x - x0, y - y0
            t = (px * dx + py * dy) / ll if ll > 0 else 0.0
            if cap:
                t = _clamp01(t)
                return math.hypot(px - t * dx, py - t * dy) - hw
            along = abs(t - 0.5) * length - length * 0.5
            across = abs(px * dy - py * dx) / length - hw if length > 0 else -hw
            return max(along, across)
        self.sdf((min(x0, x1) - hw, min(y0, y1) - hw, max(x0, x1) + hw, max(y0, y1) + hw), d, c)

    def polyline(self, pts, width, c):
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            self.line(ax, ay, bx, by, width, c)

    def polygon(self, pts, c):
        """Filled polygon (even-odd), anti-aliased by four sub-scanlines per row."""
        c = rgb(c)
        n = len(pts)
        edges = [(pts[i], pts[(i + 1) % n]) for i in range(n) if pts[i][1] != pts[(i + 1) % n][1]]
        ys = [p[1] for p in pts]
        y0, y1 = max(0, int(math.floor(min(ys)))), min(self.h, int(math.ceil(max(ys))))
        w = self.w
        for y in range(y0, y1):
            cov = {}
            for sub in (0.125, 0.375, 0.625, 0.875):
                sy = y + sub
                xs = []
                for (ax, ay), (bx, by) in edges:
                    if (ay > sy) != (by > sy):
                        xs.append(ax + (sy - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for k in range(0, len(xs) - 1, 2):
                    xa, xb = max(0.0, xs[k]), min(float(w), xs[k + 1])
                    if xb <= xa:
                        continue
                    ia, ib = int(xa), int(xb)
                    if ia == ib:
                        cov[ia] = cov.get(ia, 0.0) + (xb - xa) * 0.25
                        continue
                    cov[ia] = cov.get(ia, 0.0) + (ia + 1 - xa) * 0.25
                    for i in range(ia + 1, ib):
                        cov[i] = cov.get(i, 0.0) + 0.25
                    if ib < w:
                        cov[ib] = cov.get(ib, 0.0) + (xb - ib) * 0.25
            base = y * w
            for x, k in cov.items():
                self.blend(base + x, c, min(1.0, k))

    def polygon_sdf(self, pts, c):
        """Filled simple polygon by distance (exact edges, slow: small shapes only)."""
        n = len(pts)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        edges = [(pts[i], pts[(i + 1) % n]) for i in range(n)]

        def d(x, y):
            inside = False
            best = 1e9
            for (ax, ay), (bx, by) in edges:
                if (ay > y) != (by > y):
                    if x < ax + (y - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                ex, ey = bx - ax, by - ay
                ll = ex * ex + ey * ey
                t = _clamp01(((x - ax) * ex + (y - ay) * ey) / ll) if ll > 0 else 0.0
                dd = (x - ax - t * ex) ** 2 + (y - ay - t * ey) ** 2
                if dd < best:
                    best = dd
            best = math.sqrt(best)
            return -best if inside else best
        self.sdf((min(xs), min(ys), max(xs), max(ys)), d, c)

    def rect(self, x0, y0, x1, y1, c, radius=0.0):
        """Anti-aliased rectangle with optional rounded corners (float edges)."""
        cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
        hx, hy = (x1 - x0) * 0.5 - radius, (y1 - y0) * 0.5 - radius

        def d(x, y):
            qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
            out = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return out + min(max(qx, qy), 0.0) - radius
        self.sdf((x0, y0, x1, y1), d, c)

    def text(self, s, x, y, size, c, width=None, anchor="tl", rot=0.0, spacing=1.0, slant=0.0):
        """Stroke text of cap height size; anchor t/m/b + l/c/r; rot in degrees clockwise."""
        for seg in font.layout(s, size, anchor, rot, spacing, slant):
            self.polyline([(x + px, y + py) for px, py in seg],
                          width if width is not None else max(1.0, size * 0.16), c)

    def blit(self, other, ox, oy):
        """Composite another canvas over this one at (ox, oy)."""
        for y in range(other.h):
            ty = y + oy
            if not 0 <= ty < self.h:
                continue
            for x in range(other.w):
                tx = x + ox
                if not 0 <= tx < self.w:
                    continue
                j = y * other.w + x
                k = other.a[j]
                if k <= 0.0:
                    continue
                i = ty * self.w + tx
                inv = 1.0 - k
                self.r[i] = other.r[j] + self.r[i] * inv
                self.g[i] = other.g[j] + self.g[i] * inv
                self.b[i] = other.b[j] + self.b[i] * inv
                self.a[i] = k + self.a[i] * inv

    # -- export ------------------------------------------------------------
    def rows_rgba(self):
        """Rows top first, each a bytes object of straight RGBA."""
        out = []
        w = self.w
        for y in range(self.h):
            row = bytearray(w * 4)
            base = y * w
            for x in range(w):
                i = base + x
                a = self.a[i]
                if a > 0.0:
                    ia = 1.0 / a
                    row[4 * x] = min(255, int(self.r[i] * ia * 255 + 0.5))
                    row[4 * x + 1] = min(255, int(self.g[i] * ia * 255 + 0.5))
                    row[4 * x + 2] = min(255, int(self.b[i] * ia * 255 + 0.5))
                    row[4 * x + 3] = min(255, int(a * 255 + 0.5))
            out.append(bytes(row))
        return out

    def rows_rgb_over(self, bg=(0, 0, 0)):
        """Rows top first as straight RGB, composited over a background colour."""
        bg = rgb(bg)
        out = []
        w = self.w
        for y in range(self.h):
            row = bytearray(w * 3)
            base = y * w
            for x in range(w):
                i = base + x
                inv = 1.0 - self.a[i]
                row[3 * x] = min(255, int((self.r[i] + bg[0] * inv) * 255 + 0.5))
                row[3 * x + 1] = min(255, int((self.g[i] + bg[1] * inv) * 255 + 0.5))
                row[3 * x + 2] = min(255, int((self.b[i] + bg[2] * inv) * 255 + 0.5))
            out.append(bytes(row))
        return out
