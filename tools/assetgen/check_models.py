"""Checks of the generated models: every closed part is a closed surface wound outward.

    python3 -m assetgen.check_models

The scene lights a face by its vertex order alone (the program does not let the
scene library guess it), so a face wound the wrong way is lit from behind.
"""
import sys
import unittest

from . import models
from .mesh import Mesh

AIRCRAFT = {3310, 3320, 3330, 3340, 3350, 3360, 3370}


def _key(p):
    return tuple(round(c, 5) + 0.0 for c in p)


def _volume(faces):
    """Signed volume enclosed by the faces (positive when they wind outward)."""
    v = 0.0
    for f in faces:
        a = f[0]
        for b, c in zip(f[1:], f[2:]):
            v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
                  + a[2] * (b[0] * c[1] - b[1] * c[0]))
    return v / 6.0


def part_faults(faces):
    """What is wrong with one closed part: an edge not matched by one running the other way
    (a hole, or a face wound against its neighbours), or the whole part turned inside out."""
    count = {}
    for f in faces:
        ks = [_key(p) for p in f]
        for a, b in zip(ks, ks[1:] + ks[:1]):
            if a != b:
                count[(a, b)] = count.get((a, b), 0) + 1
    faults = []
    for (a, b), n in sorted(count.items()):
        if count.get((b, a), 0) != n:
            faults.append("edge %s -> %s used %d times, back %d times" % (a, b, n, count.get((b, a), 0)))
    if not faults and _volume(faces) <= 0.0:
        faults.append("turned inside out (volume %.6f)" % _volume(faces))
    return faults


def mesh_faults(mesh):
    out = []
    for k, faces in enumerate(mesh.solid_faces()):
        out += ["part %d: %s" % (k, f) for f in part_faults(faces)]
    return out


def box(flip=None):
    m = Mesh()
    m.box(models.WHITE, 0, 1, 0, 2, 0, 3)
    if flip is not None:
        g = m.groups[0][2]
        g[flip] = list(reversed(g[flip]))
    return m


class CheckTheCheck(unittest.TestCase):
    def test_a_box_passes_and_any_face_turned_fails(self):
        self.assertEqual(mesh_faults(box()), [])
        for k in range(6):
            with self.subTest(face=k):
                self.assertTrue(mesh_faults(box(k)))

    def test_a_part_turned_inside_out_or_open_fails(self):
        m = box()
        whole = m.groups[0][2]
        m.groups[0][2] = [list(reversed(f)) for f in whole]
        self.assertIn("inside out", " ".join(mesh_faults(m)))
        m.groups[0][2] = whole
        m.solids[0] = m.solids[0][1:]
        self.assertIn("used 1 times, back 0", " ".join(mesh_faults(m)))


class Models(unittest.TestCase):
    def test_every_closed_part_winds_outward(self):
        for lid, turned, mesh in models.all_models():
            with self.subTest(model=lid):
                self.assertEqual(mesh_faults(mesh), [])

    def test_every_face_of_the_aircraft_belongs_to_a_closed_part(self):
        # parked aircraft are copies of these parts
        for lid, turned, mesh in models.all_models():
            if lid not in AIRCRAFT | {3115}:
                continue
            with self.subTest(model=lid):
                total = sum(len(g[2]) for g in mesh.groups)
                inside = sum(len(refs) for refs in mesh.solids)
                self.assertEqual(inside, total)


class Tail(unittest.TestCase):
    # where the aircraft hangs its anti-collision and tail lights (x, z)
    BEACON = (5.03638, 1.28067)
    TAIL_LIGHT = (5.68549, 1.16829)

    def test_the_lights_sit_on_the_fin_and_rudder(self):
        body = models.c172_body()
        rudder = Mesh()
        rudder.add(models.c172_rudder(), lambda p: tuple(p[k] + models.RUDDER[k] for k in range(3)))
        bx, bz = self.BEACON
        fin_top = max(p[2] for g in body.groups if g[0] is models.WHITE for p in g[1] if abs(p[0] - bx) < 0.05)
        self.assertGreater(fin_top, bz - 0.1)
        # the beacon's base box stands on the fin, under the light
        base = [p for g in body.groups if g[0] is models.STRIPE for p in g[1] if p[2] > 1.0]
        self.assertLess(min(p[0] for p in base), bx)
        self.assertGreater(max(p[0] for p in base), bx)
        self.assertAlmostEqual(max(p[2] for p in base), bz, delta=0.01)
        self.assertLess(min(p[2] for p in base), fin_top)
        # the rudder's trailing top corner lies just under the tail light
        tx, tz = self.TAIL_LIGHT
        corner = max((p for g in rudder.groups for p in g[1]), key=lambda p: p[0] + p[2])
        self.assertLess(abs(corner[0] - tx), 0.05)
        self.assertLess(abs(corner[2] - tz), 0.05)


def main():
    return 0 if unittest.main(module=__name__, exit=False, argv=sys.argv[:1]).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
