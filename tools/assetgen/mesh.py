"""Polygon meshes built in the scene frame (Z up) and written as Inventor text.

A "turned" model is stored Y-up, because the loader turns it +90 degrees about X:
the scene point (x, y, z) is written as (x, z, -y).
"""
import contextlib
import math


class Material:
    def __init__(self, rgb, specular=0.25, shine=0.2, transparency=0.0, emissive=None):
        self.rgb = tuple(c / 255.0 for c in rgb) if max(rgb) > 1 else tuple(rgb)
        self.specular, self.shine, self.transparency, self.emissive = specular, shine, transparency, emissive

    def text(self):
        r, g, b = self.rgb
        s = ("Material { diffuseColor %.3f %.3f %.3f ambientColor %.3f %.3f %.3f "
             "specularColor %.2f %.2f %.2f shininess %.2f" % (r, g, b, 0.2 * r, 0.2 * g, 0.2 * b,
                                                              self.specular, self.specular, self.specular, self.shine))
        if self.emissive:
            s += " emissiveColor %.3f %.3f %.3f" % self.emissive
        if self.transparency:
            s += " transparency %.2f" % self.transparency
        return s + " }"


class Mesh:
    """Faces wind counter-clockwise seen from outside; the scene lights them by that order alone."""

    def __init__(self):
        self.groups = []          # [material, points, faces, texture name, texcoords]
        self.index = {}
        self.solids = []          # closed parts, each a list of (group, face) references
        self._solid = None

    def _group(self, mat, tex=None):
        key = (id(mat), tex)
        if key not in self.index:
            self.index[key] = len(self.groups)
            self.groups.append([mat, [], [], tex, []])
        return self.index[key]

    @contextlib.contextmanager
    def solid(self):
        """Faces added inside make up one closed part; a nested call joins the outer part."""
        if self._solid is not None:
            yield
            return
        self._solid = []
        try:
            yield
        finally:
            if self._solid:
                self.solids.append(self._solid)
            self._solid = None

    def face(self, mat, pts, uv=None, tex=None):
        gi = self._group(mat, tex)
        g = self.groups[gi]
        base = len(g[1])
        g[1].extend(pts)
        if tex:
            g[4].extend(uv)
        g[2].append(list(range(base, base + len(pts))))
        if self._solid is not None:
            self._solid.append((gi, len(g[2]) - 1))

    def solid_faces(self):
        """Each closed part as a list of its faces' points."""
        for refs in self.solids:
            yield [[self.groups[g][1][i] for i in self.groups[g][2][k]] for g, k in refs]

    def add(self, other, place, paint=None):
        """Copies another mesh's faces and closed parts, each point through place(p)."""
        def copy(gi, k):
            mat, pts, faces, tex, uvs = other.groups[gi]
            f = faces[k]
            self.face(paint(mat) if paint else mat, [place(pts[i]) for i in f],
                      [uvs[i] for i in f] if tex else None, tex)
        inside = set()
        for refs in other.solids:
            inside.update(refs)
            with self.solid():
                for gi, k in refs:
                    copy(gi, k)
        for gi, g in enumerate(other.groups):
            for k in range(len(g[2])):
                if (gi, k) not in inside:
                    copy(gi, k)

    def quad_strip(self, mat, ring0, ring1, closed=True, uv0=None, uv1=None, tex=None):
        n = len(ring0)
        for i in range(n if closed else n - 1):
            j = (i + 1) % n
            pts = [ring0[i], ring0[j], ring1[j], ring1[i]]
            uv = None
            if tex:
                uv = [uv0[i], uv0[i + 1], uv1[i + 1], uv1[i]]
            self.face(mat, pts, uv, tex)

    def loft(self, mat, rings, closed=True, caps=True, paint=None):
        """Skin through rings that each turn counter-clockwise about the way the loft runs.

        paint(k, i), when given, may name another material for face i between rings k and k + 1.
        """
        with contextlib.ExitStack() as part:
            if caps and closed:
                part.enter_context(self.solid())
            n = len(rings[0])
            for k, (a, b) in enumerate(zip(rings, rings[1:])):
                for i in range(n if closed else n - 1):
                    j = (i + 1) % n
                    self.face((paint and paint(k, i)) or mat, [a[i], a[j], b[j], b[i]])
            if caps and closed:
                self.face(mat, list(reversed(rings[0])))
                self.face(mat, list(rings[-1]))

    def box(self, mat, x0, x1, y0, y1, z0, z1):
        p = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
             (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
        with self.solid():
            for f in ((0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)):
                self.face(mat, [p[i] for i in f])

    def lathe(self, mat, profile, axis="z", centre=(0.0, 0.0, 0.0), seg=16, caps=True, tex=None, a0=0.0):
        """Surface of revolution: profile of (position along axis, radius)."""
        cx, cy, cz = centre
        rings, uvs = [], []
        for k, (t, r) in enumerate(profile):
            ring, uv = [], []
            for i in range(seg + (1 if tex else 0)):
                a = a0 + 2 * math.pi * i / seg
                ca, sa = math.cos(a), math.sin(a)
                if axis == "z":
                    ring.append((cx + r * ca, cy + r * sa, cz + t))
                elif axis == "x":
                    ring.append((cx + t, cy + r * ca, cz + r * sa))
                else:
                    ring.append((cx + r * sa, cy + t, cz + r * ca))
                uv.append((i / seg, 1.0 - k / (len(profile) - 1.0)))
            rings.append(ring)
            uvs.append(uv)
        # closed when each end is a point on the axis or gets its cap
        shut = all(r <= 1e-6 or (caps and not tex) for r in (profile[0][1], profile[-1][1]))
        with contextlib.ExitStack() as part:
            if shut:
                part.enter_context(self.solid())
            for k in range(len(rings) - 1):
                if tex:
                    self.quad_strip(mat, rings[k], rings[k + 1], closed=False, uv0=uvs[k], uv1=uvs[k + 1], tex=tex)
                else:
                    self.quad_strip(mat, rings[k], rings[k + 1])
            if caps and not tex:
                if profile[0][1] > 1e-6:
                    self.face(mat, list(reversed(rings[0])))
                if profile[-1][1] > 1e-6:
                    self.face(mat, list(rings[-1]))

    def cylinder(self, mat, p0, p1, r, seg=10, r1=None):
        """Closed cylinder (or cone frustum) between two points."""
        r1 = r if r1 is None else r1
        ax = [p1[i] - p0[i] for i in range(3)]
        ln = math.sqrt(sum(v * v for v in ax))
        u = [v / ln for v in ax]
        ref = (0, 0, 1) if abs(u[2]) < 0.9 else (1, 0, 0)
        a = _norm(_cross(u, ref))
        b = _cross(u, a)
        rings = []
        for base, rr in ((p0, r), (p1, r1)):
            rings.append([tuple(base[k] + rr * (math.cos(t) * a[k] + math.sin(t) * b[k]) for k in range(3))
                          for t in (2 * math.pi * i / seg for i in range(seg))])
        self.loft(mat, rings)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def _norm(v):
    ln = math.sqrt(sum(c * c for c in v))
    return tuple(c / ln for c in v)


def _fmt(v):
    s = "%.4f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def write(mesh, turned, crease=0.6, textures=None):
    """Inventor text of the mesh; textures maps a texture name to nothing (filled by the loader)."""
    out = ["#Inventor V2.1 ascii", "", "Separator {",
           "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType UNKNOWN_SHAPE_TYPE creaseAngle %.2f }" % crease]
    defined = set()
    for mat, pts, faces, tex, uvs in mesh.groups:
        out.append("  Separator {")
        out.append("    " + mat.text())
        if tex:
            if tex in defined:
                out.append("    USE %s" % tex)
            else:
                out.append("    DEF %s Texture2 {}" % tex)
                defined.add(tex)
            out.append("    TextureCoordinate2 { point [ %s ] }" % ", ".join(
                "%s %s" % (_fmt(u), _fmt(v)) for u, v in uvs))
        conv = [(x, z, -y) if turned else (x, y, z) for x, y, z in pts]
        out.append("    Coordinate3 { point [")
        for i in range(0, len(conv), 4):
            out.append("      " + ", ".join("%s %s %s" % tuple(_fmt(c) for c in p) for p in conv[i:i + 4]) + ",")
        out.append("    ] }")
        idx = []
        for f in faces:
            idx.append(", ".join(str(i) for i in f) + ", -1")
        if tex:
            out.append("    IndexedFaceSet { coordIndex [ %s ] textureCoordIndex [ %s ] }" % (
                ", ".join(idx), ", ".join(idx)))
        else:
            out.append("    IndexedFaceSet { coordIndex [")
            for i in range(0, len(idx), 8):
                out.append("      " + ", ".join(idx[i:i + 8]) + ",")
            out.append("    ] }")
        out.append("  }")
    out.append("}")
    return "\n".join(out) + "\n"
