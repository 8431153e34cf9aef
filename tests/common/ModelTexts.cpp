/*
 * Builds Open Inventor V2.1 ascii model texts from a few numbers. Most shapes go through TMesh,
 * which collects points and index lists and writes them as one Coordinate3 and IndexedFaceSet.
 * Model then wraps that body in the shared header, ShapeHints and one Material. OrdinaryModels
 * pairs plain scenery (fences, hangars, masts, tanks, a town, trees) with the lists they go in.
 * HostileModels pairs costly shapes with a TagTrueWork whose fields come from the same numbers
 * that built each text.
 */
#include "ModelTexts.h"

#include <cmath>
#include <cstdio>

namespace {

const double kPi = 3.141592653589793;

struct TagVec {
  double x, y, z;
};
TagVec operator+(TagVec a, TagVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TagVec operator-(TagVec a, TagVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TagVec operator*(TagVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
TagVec Cross(TagVec a, TagVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Precondition: a is not the zero vector, since its length becomes a divisor.
TagVec Unit(TagVec a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return a * (1 / l);
}

// Up to seven significant digits. Magnitudes under 5e-7 print as "0", so cos(pi/2), about 6e-17,
// and -0.0 both come out as a plain 0 in the text.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buf;
}

// Points and faces of one indexed face set.
class TMesh {
 public:
  // Returns the point's zero-based index, which is what Face takes, so points must be added before
  // the faces that name them.
  int Point(TagVec p) {
    m_Points.push_back(p);
    return int(m_Points.size()) - 1;
  }
  void Face(std::initializer_list<int> f) { m_Faces.emplace_back(f); }
  void Face(const std::vector<int>& f) { m_Faces.push_back(f); }
  // A box between two points of its axis, w x d across it.
  void Beam(TagVec a, TagVec b, double w, double d) {
    // up is any direction far from the axis: x when the axis is nearly along y, else y. u and v
    // then span the section across the axis with half-sizes w/2 and d/2. Corner i sits at a for i
    // < 4 and at b otherwise, with bit 0 choosing +u or -u and bit 1 choosing +v or -v. For
    // example, c[5] is b + u - v.
    const TagVec axis = Unit(b - a);
    const TagVec up = std::fabs(axis.y) > 0.9 ? TagVec{1, 0, 0} : TagVec{0, 1, 0};
    const TagVec u = Unit(Cross(axis, up)) * (w / 2), v = Unit(Cross(axis, Unit(Cross(axis, up)))) * (d / 2);
    int c[8];
    for (int i = 0; i < 8; ++i) {
      const TagVec end = i < 4 ? a : b;
      const double su = (i & 1) ? 1 : -1, sv = (i & 2) ? 1 : -1;
      c[i] = Point(end + u * su + v * sv);
    }
    // Four sides and two ends.
    Face({c[0], c[1], c[5], c[4]});
    Face({c[1], c[3], c[7], c[5]});
    Face({c[3], c[2], c[6], c[7]});
    Face({c[2], c[0], c[4], c[6]});
    // The two end caps list their corners in opposite turns, so the caps at a and at b face
    // opposite ways.
    Face({c[0], c[2], c[3], c[1]});
    Face({c[4], c[5], c[7], c[6]});
  }
  // An upright box of size (sx, sy, sz) standing on (x, y, z).
  void Box(double x, double y, double z, double sx, double sy, double sz) {
    // The box is centred on (x, z) across its upright axis and rises sy from y. Its side sx and
    // depth sz lie along the two directions Beam picks.
    Beam({x, y, z}, {x, y + sy, z}, sx, sz);
  }
  size_t Faces() const { return m_Faces.size(); }
  // Points are written in insertion order, so the indices Point returned stay valid. Each face's
  // indices end with -1, the IndexedFaceSet face terminator.
  std::string Text() const {
    std::string t = "Coordinate3 { point [";
    for (const TagVec& p : m_Points) t += " " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ",";
    t += " ] }\nIndexedFaceSet { coordIndex [";
    for (const auto& f : m_Faces) {
      for (int i : f) t += " " + std::to_string(i) + ",";
      t += " -1,";
    }
    return t + " ] }\n";
  }

 private:
  // Indexed by the values Point returns.
  std::vector<TagVec> m_Points;
  std::vector<std::vector<int>> m_Faces;
};

// The crafted rows' sizes, each as large as the reader took them before
// they were weighed by their cost.
const double kDiagonalSide = 0.47, kDiagonalGap = 0.004;
// One size both builds the pile in HostileModels and scales the counts expected of it, so the two
// stay in step.
const int kPiledTriangles = 1100;

const char kHeader[] = "#Inventor V2.1 ascii\n\n";
const char kHints[] = "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID creaseAngle 0.5 }\n";

// The body comes after the hints and the Material inside one Separator. Everything in it is
// therefore drawn with this colour unless it sets its own.
std::string Model(const std::string& body, const char* pColour = "0.6 0.6 0.6") {
  return std::string(kHeader) + "Separator {\n" + kHints + "Material { diffuseColor " + pColour + " }\n" + body + "}\n";
}

std::string Translation(double x, double y, double z) {
  return "Translation { translation " + Num(x) + " " + Num(y) + " " + Num(z) + " }\n";
}

// The layers a stack of squares lays over the view seen along its line from
// just past the near plane: each square's share of the view it covers.
double StackLayers(int n, double dSide, double dGap) {
  // A 45-degree vertical field (tan of pi/8 is its half), a 4:3 view and a 0.1 near plane. Each
  // square's covered fraction per axis is its side over the view's extent at its distance, capped
  // at 1. For side 0.47 and gap 0.004, square 107 sits at d = 0.528, giving fy = 1 (capped from
  // 1.07) and fx = 0.81, so it adds about 0.81 of a layer. The direction of the stack plays no
  // part.
  const double tanHalf = std::tan(kPi / 8), aspect = 4.0 / 3.0, dNear = 0.1;
  double layers = 0;
  for (int i = 0; i < n; ++i) {
    const double d = dNear + i * dGap;
    const double fx = std::min(1.0, dSide / (2 * d * tanHalf * aspect)), fy = std::min(1.0, dSide / (2 * d * tanHalf));
    layers += fx * fy;
  }
  return layers;
}

}  // namespace

namespace ModelTexts {

// The first Translation lifts the cubes by 0.6, half their 1.2 m height, so they stand on y = 0.
// Translations add up inside the Separator, so each later one moves the next cube a further dGap.
std::string FenceOfCubes(int n, double dGap) {
  std::string body = Translation(0, 0.6, 0);
  for (int i = 0; i < n; ++i) {
    if (i > 0) body += Translation(dGap, 0, 0);
    body += "Cube { width 0.12 height 1.2 depth 0.12 }\n";
  }
  return Model(body, "0.5 0.4 0.3");
}

// The rails run from the first post to the last, end = (n - 1) * dGap, which is 398 m for 200
// posts 2 m apart. They sit at 0.4 m and 0.9 m high.
std::string FenceFaceSet(int n, double dGap) {
  TMesh m;
  for (int i = 0; i < n; ++i) m.Box(i * dGap, 0, 0, 0.12, 1.2, 0.12);
  const double end = (n - 1) * dGap;
  for (double y : {0.4, 0.9}) m.Beam({0, y, 0.1}, {end, y, 0.1}, 0.05, 0.1);
  return Model(m.Text(), "0.5 0.4 0.3");
}

// The same row of posts as FenceOfCubes, but one Cube node reached through n paths instead of n
// nodes.
std::string FenceSharedPost(int n, double dGap) {
  std::string body = Translation(0, 0.6, 0) + "DEF post Cube { width 0.12 height 1.2 depth 0.12 }\n";
  for (int i = 1; i < n; ++i) body += Translation(dGap, 0, 0) + "USE post\n";
  return Model(body, "0.5 0.4 0.3");
}

// Each hangar is 30 m wide and 40 m deep, with 8 m walls and an arch rising 4 m more in 16
// segments. Hangar h is centred on x = h * dGap.
std::string Hangars(int n, double dGap, bool bOpen) {
  TMesh m;
  const int nArch = 16;
  const double w = 30, d = 40, wall = 8, rise = 4;
  for (int h = 0; h < n; ++h) {
    const double x0 = h * dGap - w / 2;
    // The arch's points at the back (z = 0) and the front (z = d).
    std::vector<int> back, front;
    for (int i = 0; i <= nArch; ++i) {
      // a runs from 0 to pi. x therefore goes from x0 to x0 + w, and y from 8 up to 12 at the
      // middle and back to 8.
      const double a = kPi * i / nArch;
      const double x = x0 + w / 2 - std::cos(a) * w / 2, y = wall + std::sin(a) * rise;
      back.push_back(m.Point({x, y, 0}));
      front.push_back(m.Point({x, y, d}));
    }
    for (int i = 0; i < nArch; ++i) m.Face({back[i], front[i], front[i + 1], back[i + 1]});
    const int bl = m.Point({x0, 0, 0}), br = m.Point({x0 + w, 0, 0}), fl = m.Point({x0, 0, d}),
              fr = m.Point({x0 + w, 0, d});
    // The side walls reach from the ground to the first and last arch points.
    m.Face({bl, fl, front[0], back[0]});
    m.Face({fr, br, back[nArch], front[nArch]});
    // The back wall is one 19-corner polygon: two ground corners, then all 17 arch points. The
    // front wall lists the arch the other way round so it faces opposite, and open hangars leave
    // it out.
    std::vector<int> backWall = {br, bl};
    for (int i = 0; i <= nArch; ++i) backWall.push_back(back[i]);
    m.Face(backWall);
    if (!bOpen) {
      std::vector<int> frontWall = {fl, fr};
      for (int i = nArch; i >= 0; --i) frontWall.push_back(front[i]);
      m.Face(frontWall);
    }
  }
  return Model(m.Text(), "0.55 0.58 0.6");
}

// Four 0.15 m legs stand at the corners of a 2 m square section. Each level adds 8 braces: per
// side, one across the level's top and one diagonal from the bottom of one corner to the top of
// the next. With 50 levels that is 404 beams and 2,424 faces.
std::string LatticeMast(double dHeight, int nLevels) {
  TMesh m;
  const double s = 1.0;  // half the section's side
  const TagVec corner[4] = {{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}};
  for (const TagVec& c : corner) m.Beam(c, c + TagVec{0, dHeight, 0}, 0.15, 0.15);
  const double step = dHeight / nLevels;
  for (int l = 0; l < nLevels; ++l) {
    const TagVec lo{0, l * step, 0}, hi{0, (l + 1) * step, 0};
    for (int k = 0; k < 4; ++k) {
      const TagVec a = corner[k], b = corner[(k + 1) % 4];
      m.Beam(a + hi, b + hi, 0.06, 0.06);
      m.Beam(a + lo, b + hi, 0.06, 0.06);
    }
  }
  return Model(m.Text(), "0.7 0.2 0.2");
}

// Slabs are 0.3 m thick, every 3.5 m. The four corner columns reach the base of the top slab,
// which is 105 m for 31 slabs.
std::string SlabTower(int n) {
  TMesh m;
  for (int i = 0; i < n; ++i) m.Box(0, i * 3.5, 0, 20, 0.3, 20);
  for (double x : {-9.5, 9.5})
    for (double z : {-9.5, 9.5}) m.Box(x, 0, z, 0.5, (n - 1) * 3.5, 0.5);
  return Model(m.Text());
}

// There are n wall quads and n roof triangles meeting at a crown 1.5 m above the wall, so 150
// segments give 300 faces.
std::string RoundTank(int n) {
  TMesh m;
  const double r = 10, h = 12;
  std::vector<int> lo, hi;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    lo.push_back(m.Point({r * std::cos(a), 0, -r * std::sin(a)}));
    hi.push_back(m.Point({r * std::cos(a), h, -r * std::sin(a)}));
  }
  const int crown = m.Point({0, h + 1.5, 0});
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m.Face({lo[i], lo[j], hi[j], hi[i]});
    m.Face({hi[i], hi[j], crown});
  }
  return Model(m.Text(), "0.8 0.8 0.75");
}

std::string ConicalRoof(int n) {
  TMesh m;
  const double r = 8, wall = 3, rise = 5;
  std::vector<int> lo, hi;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    lo.push_back(m.Point({r * std::cos(a), 0, -r * std::sin(a)}));
    hi.push_back(m.Point({r * std::cos(a), wall, -r * std::sin(a)}));
  }
  const int apex = m.Point({0, wall + rise, 0});
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    m.Face({lo[i], lo[j], hi[j], hi[i]});
    m.Face({hi[i], hi[j], apex});
  }
  return Model(m.Text(), "0.6 0.3 0.2");
}

// The foundation cylinder of 1 m is centred at y = 0.5, so the tower's sides start on its top at y
// = 1.
std::string TurbineTower(int nShapes) {
  // A tapered tower of 32 sides, 80 m, on a foundation, a nacelle and a hub;
  // six shapes add a platform and a door.
  TMesh tower;
  const int k = 32;
  std::vector<int> lo, hi;
  for (int i = 0; i < k; ++i) {
    const double a = 2 * kPi * i / k;
    lo.push_back(tower.Point({2.2 * std::cos(a), 1, -2.2 * std::sin(a)}));
    hi.push_back(tower.Point({1.4 * std::cos(a), 80, -1.4 * std::sin(a)}));
  }
  for (int i = 0; i < k; ++i) tower.Face({lo[i], lo[(i + 1) % k], hi[(i + 1) % k], hi[i]});
  std::string body = "Separator { Translation { translation 0 0.5 0 } Cylinder { radius 4 height 1 } }\n";
  body += "Separator {\n" + tower.Text() + "}\n";
  body += "Separator { Translation { translation 0 81.5 1 } Cube { width 3.5 height 3 depth 10 } }\n";
  body += "Separator { Translation { translation 0 81.5 -4.6 } Sphere { radius 1.2 } }\n";
  // Values below 6 give the four shapes, and 6 or more give six. The door sits at z = 2.25, just
  // outside the tower's 2.2 m base radius.
  if (nShapes >= 6) {
    body += "Separator { Translation { translation 0 78 0 } Cylinder { radius 2.2 height 0.2 } }\n";
    TMesh door;
    door.Face({door.Point({-0.5, 1, 2.25}), door.Point({0.5, 1, 2.25}), door.Point({0.5, 3.2, 2.25}),
               door.Point({-0.5, 3.2, 2.25})});
    body += "Separator { BaseColor { rgb 0.3 0.3 0.3 }\n" + door.Text() + "}\n";
  }
  return Model(body, "0.92 0.92 0.92");
}

// Ring j runs from the south pole (b = -pi/2) to the north, and each pole is a single point.
// Centred at y = 5 with radius 5, the sphere rests on y = 0. The poles take nAround triangles each
// and the other rings quads, so 64 x 32 gives 2 x 64 + 30 x 64 = 2,048 faces.
std::string UvSphere(int nAround, int nUp) {
  TMesh m;
  const double r = 5;
  std::vector<std::vector<int>> p(size_t(nUp + 1));
  for (int j = 0; j <= nUp; ++j) {
    const double b = kPi * j / nUp - kPi / 2;
    const int n = (j == 0 || j == nUp) ? 1 : nAround;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * kPi * i / nAround;
      p[j].push_back(m.Point({r * std::cos(b) * std::cos(a), r * std::sin(b) + r, -r * std::cos(b) * std::sin(a)}));
    }
  }
  for (int j = 0; j < nUp; ++j)
    for (int i = 0; i < nAround; ++i) {
      const int i1 = (i + 1) % nAround;
      if (j == 0)
        m.Face({p[0][0], p[1][i1], p[1][i]});
      else if (j == nUp - 1)
        m.Face({p[j][i], p[j][i1], p[nUp][0]});
      else
        m.Face({p[j][i], p[j][i1], p[j + 1][i1], p[j + 1][i]});
    }
  return Model(m.Text(), "0.3 0.5 0.8");
}

std::string Cylinder(int n) {
  TMesh m;
  std::vector<int> lo, hi;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    lo.push_back(m.Point({3 * std::cos(a), 0, -3 * std::sin(a)}));
    hi.push_back(m.Point({3 * std::cos(a), 10, -3 * std::sin(a)}));
  }
  for (int i = 0; i < n; ++i) m.Face({lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]});
  m.Face(hi);
  // The bottom cap lists the rim backwards so it faces opposite the top cap, which makes 258 faces
  // for 256 segments.
  m.Face(std::vector<int>(lo.rbegin(), lo.rend()));
  return Model(m.Text(), "0.7 0.7 0.7");
}

// A grid of (n + 1)^2 points 5 m apart, centred on the origin, with small sine waves for height.
// Point (i, j) has index a = j * (n + 1) + i, and its quad takes a, a + 1, a + n + 2 and a + n +
// 1. n = 100 gives 10,201 points and 10,000 quads over 500 m.
std::string GroundMesh(int n) {
  TMesh m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      m.Point({5.0 * i - 2.5 * n, 0.5 * std::sin(i * 0.3) * std::cos(j * 0.2), 2.5 * n - 5.0 * j});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i;
      m.Face({a, a + 1, a + n + 2, a + n + 1});
    }
  return Model(m.Text(), "0.35 0.55 0.25");
}

std::string Town(int n) {
  TMesh roof;
  const int l0 = roof.Point({-4, 5, -5}), l1 = roof.Point({-4, 5, 5}), r0 = roof.Point({4, 5, -5}),
            r1 = roof.Point({4, 5, 5}), t0 = roof.Point({0, 8, -5}), t1 = roof.Point({0, 8, 5});
  roof.Face({l1, l0, t0, t1});
  roof.Face({r0, r1, t1, t0});
  roof.Face({l0, r0, t0});
  roof.Face({r1, l1, t1});
  // The cube is lifted 2.5 m so it stands on y = 0, then lowered again so the roof's own y values
  // of 5 to 8 put it on the walls.
  std::string body = "DEF house Separator { Translation { translation 0 2.5 0 } Cube { width 8 height 5 depth 10 }\n"
                     "Translation { translation 0 -2.5 0 } Material { diffuseColor 0.6 0.25 0.2 }\n" +
                     roof.Text() + "}\n";
  // Houses fill a grid side x side, 20 m apart, with side = ceil(sqrt n), which is 10 for 100. The
  // DEF house is number 0. Each USE gets its own Separator, so its translation is from the origin
  // and does not add up.
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int i = 1; i < n; ++i) {
    body += "Separator { " + Translation(20.0 * (i % side), 0, -20.0 * (i / side)) + "USE house }\n";
  }
  return Model(body, "0.85 0.8 0.7");
}

// Each tree is two crossed 5 x 8 m quads, placed on a 7 m grid with up to 2 m of jitter. Quad q of
// tree t uses points 8t + 4q onward, and all quads share texture coordinates 0 to 3. The Texture2
// is named tree and has no filename; OrdinaryModels lists the picture "tree" for this row.
std::string Trees(int n) {
  std::string pts, tc, idx, tci;
  const int side = int(std::ceil(std::sqrt(double(n))));
  for (int t = 0; t < n; ++t) {
    const double x = 7.0 * (t % side) + 2.0 * std::sin(t * 1.7), z = -7.0 * (t / side) + 2.0 * std::cos(t * 2.3);
    for (int q = 0; q < 2; ++q) {
      const double ux = q ? 0 : 2.5, uz = q ? 2.5 : 0;
      pts += " " + Num(x - ux) + " 0 " + Num(z - uz) + ", " + Num(x + ux) + " 0 " + Num(z + uz) + ", " + Num(x + ux) +
             " 8 " + Num(z + uz) + ", " + Num(x - ux) + " 8 " + Num(z - uz) + ",";
      const int a = 8 * t + 4 * q;
      idx += " " + std::to_string(a) + ", " + std::to_string(a + 1) + ", " + std::to_string(a + 2) + ", " +
             std::to_string(a + 3) + ", -1,";
      tci += " 0, 1, 2, 3, -1,";
    }
  }
  return std::string(kHeader) +
         "Separator {\nShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType UNKNOWN_SHAPE_TYPE }\n"
         "DEF tree Texture2 { model MODULATE }\nTextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
         "Coordinate3 { point [" +
         pts + " ] }\nIndexedFaceSet { coordIndex [" + idx + " ] textureCoordIndex [" + tci + " ] }\n}\n";
}

std::string BoxRow(int n, double dGap, double dSize) {
  TMesh m;
  for (int i = 0; i < n; ++i) m.Box(i * dGap, 0, 0, dSize, dSize, dSize);
  return Model(m.Text());
}

std::string BoxGrid(int k, double dGap, double dSize) {
  TMesh m;
  for (int j = 0; j < k; ++j)
    for (int i = 0; i < k; ++i) m.Box(i * dGap, 0, -j * dGap, dSize, dSize, dSize);
  return Model(m.Text());
}

// An open band of n quads with no caps.
std::string Ring(int n, double dRadius, double dHeight) {
  TMesh m;
  std::vector<int> lo, hi;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    lo.push_back(m.Point({dRadius * std::cos(a), 0, -dRadius * std::sin(a)}));
    hi.push_back(m.Point({dRadius * std::cos(a), dHeight, -dRadius * std::sin(a)}));
  }
  for (int i = 0; i < n; ++i) m.Face({lo[i], lo[(i + 1) % n], hi[(i + 1) % n], hi[i]});
  return Model(m.Text());
}

// n triangles all sharing one crown point, so every face meets at that vertex.
std::string CrownFan(int n, double dRadius, double dRise) {
  TMesh m;
  std::vector<int> rim;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    rim.push_back(m.Point({dRadius * std::cos(a), 0, -dRadius * std::sin(a)}));
  }
  const int crown = m.Point({0, dRise, 0});
  for (int i = 0; i < n; ++i) m.Face({rim[i], rim[(i + 1) % n], crown});
  return Model(m.Text());
}

// One DEF'd sky node used n - 1 more times, reached through n paths.
std::string SkyPaths(int n) {
  std::string t = std::string(kHeader) + "Separator {\nDEF band SoSkyNode { horizonHeight 10 }\n";
  for (int i = 1; i < n; ++i) t += "USE band\n";
  return t + "}\n";
}

// Forty triangles to a row, with rows 1.6 m apart in z. In the matrix's row-major layout, the
// nonzero fourth column makes the homogeneous w depend on position, so the transform is
// projective.
std::string ProjectiveTriangles(int n) {
  TMesh m;
  for (int i = 0; i < n; ++i) {
    const double x = -20 + 40.0 * (i % 40) / 40, z = -20 + 40.0 * (i / 40) / 25;
    m.Face({m.Point({x, 0, z}), m.Point({x + 1, 0, z}), m.Point({x, 1, z + 0.5})});
  }
  return std::string(kHeader) +
         "Separator {\nMatrixTransform { matrix 1 0 0 0.3  0 1 0 -0.2  0 0 1 0.4  0 0 0 1 }\n" + m.Text() + "}\n";
}

// n squares of side dSide across the unit axis, dGap apart along it from the origin. The square's
// axes are picked as in Beam. When pLayers is given it receives StackLayers' estimate.
std::string StackedSquares(int n, double dSide, double dGap, double dx, double dy, double dz, double* pLayers) {
  TMesh m;
  const TagVec axis = Unit({dx, dy, dz});
  const TagVec up = std::fabs(axis.y) > 0.9 ? TagVec{1, 0, 0} : TagVec{0, 1, 0};
  const TagVec u = Unit(Cross(axis, up)) * (dSide / 2), v = Unit(Cross(axis, Unit(Cross(axis, up)))) * (dSide / 2);
  for (int i = 0; i < n; ++i) {
    const TagVec c = axis * (i * dGap);
    m.Face({m.Point(c - u - v), m.Point(c + u - v), m.Point(c + u + v), m.Point(c - u + v)});
  }
  if (pLayers) *pLayers = StackLayers(n, dSide, dGap);
  return std::string(kHeader) + "Separator {\nShapeHints { shapeType UNKNOWN_SHAPE_TYPE }\n" + m.Text() + "}\n";
}

// nTriangles distinct triangles sit 1 m apart in rows of 50. The index list repeats every triangle
// nFaces times, so each of the 3 x nTriangles vertex positions is in nFaces faces.
std::string PiledFaces(int nTriangles, int nFaces) {
  std::string pts, idx;
  for (int t = 0; t < nTriangles; ++t) {
    const double x = t % 50, y = t / 50;
    // Triangles of 2 mm, 1 m apart: the pile is many faces, not many layers.
    pts += " " + Num(x) + " " + Num(y) + " 0, " + Num(x + 0.002) + " " + Num(y) + " 0, " + Num(x) + " " +
           Num(y + 0.002) + " 0,";
  }
  // Each triangle again and again: nFaces faces at each of its positions.
  for (int k = 0; k < nFaces; ++k)
    for (int t = 0; t < nTriangles; ++t)
      idx += " " + std::to_string(3 * t) + "," + std::to_string(3 * t + 1) + "," + std::to_string(3 * t + 2) + ",-1,";
  return std::string(kHeader) + "Separator {\nShapeHints { vertexOrdering COUNTERCLOCKWISE creaseAngle 3 }\n" +
         "Coordinate3 { point [" + pts + " ] }\nIndexedFaceSet { coordIndex [" + idx + " ] }\n}\n";
}

// Cells are ceil(n / 2) in rows of 100, on a grid of 101 x (nRows + 1) points. Triangle t fills
// half of cell t / 2: even t takes the lower-right half and odd t the upper-left. For 12,000
// triangles that is 6,000 cells, 60 rows and 6,161 points.
std::string TransparentTriangles(int n) {
  // A strip of a grid: two triangles a cell, 1 m cells in rows of 100.
  const int nCells = (n + 1) / 2, nRow = 100, nRows = (nCells + nRow - 1) / nRow;
  std::string pts, idx;
  for (int j = 0; j <= nRows; ++j)
    for (int i = 0; i <= nRow; ++i) pts += " " + std::to_string(i) + " " + std::to_string(j) + " 0,";
  for (int t = 0; t < n; ++t) {
    const int cell = t / 2, i = cell % nRow, j = cell / nRow, a = j * (nRow + 1) + i;
    if (t % 2 == 0)
      idx += " " + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + nRow + 2) + ",-1,";
    else
      idx += " " + std::to_string(a) + "," + std::to_string(a + nRow + 2) + "," + std::to_string(a + nRow + 1) + ",-1,";
  }
  return std::string(kHeader) +
         "Separator {\nMaterial { diffuseColor 0.4 0.6 0.9 transparency 0.5 }\nCoordinate3 { point [" + pts +
         " ] }\nIndexedFaceSet { coordIndex [" + idx + " ] }\n}\n";
}

// Small triangles sit 2 cm apart in layers of 100 x 100, drawn as points of dSize pixels. 3,334
// triangles give 10,002 points.
std::string WidePoints(int n, double dSize) {
  TMesh m;
  for (int i = 0; i < n; ++i) {
    const TagVec c{0.02 * (i % 100), 0.02 * (i / 100 % 100), 0.02 * (i / 10000)};
    m.Face({m.Point(c), m.Point(c + TagVec{0.01, 0, 0}), m.Point(c + TagVec{0, 0.01, 0})});
  }
  return std::string(kHeader) + "Separator {\nDrawStyle { style POINTS pointSize " + Num(dSize) + " }\n" + m.Text() +
         "}\n";
}

// Triangles 200 m long and 1 cm tall are spread on a 100 x 100 grid in y and z, 1 cm apart. A
// positive dLineWidth draws them as lines of that width.
std::string Slivers(int n, double dLineWidth) {
  TMesh m;
  for (int i = 0; i < n; ++i) {
    const double y = 0.01 * (i % 100), z = 0.01 * (i / 100 % 100);
    m.Face({m.Point({-100, y, z}), m.Point({100, y, z}), m.Point({100, y + 0.01, z})});
  }
  std::string t = std::string(kHeader) + "Separator {\n";
  if (dLineWidth > 0) t += "DrawStyle { style LINES lineWidth " + Num(dLineWidth) + " }\n";
  return t + m.Text() + "}\n";
}

// n collinear points, and numVertices -1 makes the FaceSet one face of all of them. The face is
// reached through nUses paths by way of DEF f.
std::string PolygonOnALine(int n, int nUses) {
  std::string t = std::string(kHeader) + "Separator {\nCoordinate3 { point [";
  for (int i = 0; i < n; ++i) t += " " + std::to_string(i) + " 0 0,";
  t += " ] }\nDEF f FaceSet { numVertices -1 }\n";
  for (int i = 1; i < nUses; ++i) t += "USE f\n";
  return t + "}\n";
}

// The boxes are vertically centred on the origin and nested, each 1 mm larger than the last. All
// are transparent, and a texture is added on request.
std::string CubesAboutCamera(int n, double dSide, bool bTextured) {
  TMesh m;
  // Each a millimetre larger than the one before: no corner shared.
  for (int i = 0; i < n; ++i) {
    const double side = dSide + 0.001 * i;
    m.Box(0, -side / 2, 0, side, side, side);
  }
  std::string t = std::string(kHeader) +
                  "Separator {\nShapeHints { shapeType UNKNOWN_SHAPE_TYPE }\n"
                  "Material { diffuseColor 0.8 0.5 0.2 transparency 0.5 }\n";
  if (bTextured) t += "DEF tree Texture2 { }\n";
  return t + m.Text() + "}\n";
}

}  // namespace ModelTexts

// Rows default to list 3110, no pictures and an empty TagTrueWork. The turbine towers go in list
// 3230.
std::vector<TagModelRow> OrdinaryModels() {
  using namespace ModelTexts;
  std::vector<TagModelRow> rows;
  auto add = [&](const std::string& name, const std::string& text, std::vector<int> lists = {3110},
                 std::vector<std::string> pictures = {}) { rows.push_back({name, text, lists, pictures, {}}); };
  add("a fence of 100 posts 2 m apart, cubes under translations", FenceOfCubes(100, 2));
  add("200 posts and two rails as one face set", FenceFaceSet(200, 2));
  add("the fence of 200 posts through one DEF post Cube", FenceSharedPost(200, 2));
  add("two hangars 60 m apart", Hangars(2, 60, false));
  add("13 open hangars 50 m apart in a row", Hangars(13, 50, true));
  add("a 150 m lattice mast of 50 brace levels", LatticeMast(150, 50));
  add("a tower of 31 floor slabs", SlabTower(31));
  add("a round tank of 150 segments, its crown a fan", RoundTank(150));
  add("a conical roof of 129 segments", ConicalRoof(129));
  add("a wind-turbine tower of 4 shapes, 27 turbines", TurbineTower(4), {3230});
  add("a wind-turbine tower of 6 shapes, 27 turbines", TurbineTower(6), {3230});
  add("a UV sphere of 64 x 32 as a face set", UvSphere(64, 32));
  add("a 256-segment cylinder", Cylinder(256));
  add("a ground mesh of 100 x 100 quads", GroundMesh(100));
  add("a town of 100 houses", Town(100));
  add("200 trees of crossed textured quads", Trees(200), {3110}, {"tree"});
  return rows;
}

// w is reset before each row, so only the fields that row stresses are set and none carry over
// from the row before.
std::vector<TagModelRow> HostileModels() {
  using namespace ModelTexts;
  std::vector<TagModelRow> rows;
  auto add = [&](const std::string& name, const std::string& text, std::vector<int> lists, TagTrueWork w,
                 std::vector<std::string> pictures = {}) {
    rows.push_back({name, text, lists, pictures, w});
  };
  TagTrueWork w;
  w.dSkyPaths = 665;
  add("the sky node through 665 paths", SkyPaths(665), {3110}, w);
  w = {};
  w.dSkyPaths = 4975;
  add("the sky node through 4,975 paths", SkyPaths(4975), {3110}, w);
  w = {};
  w.bProjective = true;
  add("1,000 triangles under a projective matrix transform", ProjectiveTriangles(1000), {3110}, w);
  // StackedSquares fills layers, which is copied into w before the next call overwrites it.
  double layers = 0;
  std::string text = StackedSquares(108, 0.47, 0.004, 0, 0, 1, &layers);
  w = {};
  w.dLayers = layers;
  add("108 squares of 0.47 m stacked", text, {3110}, w);
  text = StackedSquares(180, kDiagonalSide, kDiagonalGap, 1, 1, 1, &layers);
  w = {};
  w.dLayers = layers;
  add("180 squares stacked along a diagonal", text, {3110}, w);
  w = {};
  // 3,300 vertex positions each in 126 faces give 52,390,800 comparisons. The first frame has
  // 415,800 vertices.
  w.dComparisons = 3.0 * kPiledTriangles * 126 * 126;
  w.dFirstFrameVertices = 3.0 * kPiledTriangles * 126;
  add("126 faces at every vertex position", PiledFaces(kPiledTriangles, 126), {3110}, w);
  w = {};
  // 12,000 triangles each in 27 towers and 27 blades, lists 3230 and 3235: 648,000.
  w.dTransparentTriangles = 2 * 27.0 * 12000;
  add("648,000 transparent triangles: 12,000 in each of 27 towers and 27 blades", TransparentTriangles(12000),
      {3230, 3235}, w);
  w = {};
  // Eight lists of 36 boxes each: 288 layers.
  w.dLayers = 8 * 36;
  w.bTextured = true;
  add("eight models each of 36 textured transparent boxes about the camera", CubesAboutCamera(36, 8200, true),
      {3110, 3115, 3120, 3125, 3210, 3220, 3225, 3310}, w, {"tree"});
  w = {};
  // 3 x 3,334 = 10,002 points of 256 x 256 pixels each.
  w.dPointPixels = 3.0 * 3334 * 256 * 256;  // all in view from 10 m
  add("10,000 points of 256 pixels", WidePoints(3334, 256), {3110}, w);
  w = {};
  // Seen across, from 20 m: each long edge crosses the view's width, 0.8 of its diagonal.
  w.dLineWidths = 2.0 * 2000 * 256 * 0.8;
  add("2,000 slivers drawn as lines of 256 pixels", Slivers(2000, 256), {3110}, w);
  w = {};
  w.dThinTriangles = 100000;
  add("100,000 slivers 200 m long, 1 cm wide", Slivers(100000, 0), {3110}, w);
  w = {};
  // A polygon of n corners splits into n - 2 triangles, so 200 uses of 19,998 give 3,999,600.
  w.dFlatTriangles = 200.0 * 19998;
  add("a polygon of 20,000 corners on one line drawn 200 times", PolygonOnALine(20000, 200), {3110}, w);
  return rows;
}
