#include "archive/ViewFill.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace {

struct TVec {
  double x = 0, y = 0, z = 0;
};
TVec operator-(TVec a, TVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TVec operator+(TVec a, TVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TVec operator*(TVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(TVec a, TVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TVec Cross(TVec a, TVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(TVec a) { return std::sqrt(Dot(a, a)); }
TVec Unit(TVec a) {
  const double l = Length(a);
  return l > 0 ? a * (1 / l) : TVec{0, 0, 1};
}
TVec Corner(const TagFillTriangle& t, int k) { return {t.P[k][0], t.P[k][1], t.P[k][2]}; }

// The view on a plane one metre ahead, and the least solid angle a pixel
// covers (at the corners): a face's solid angle over kOmegaLayer is at least
// the part of the view it covers.
const double kViewArea = 4 * KX_VIEW_TAN_HALF_WIDTH * KX_VIEW_TAN_HALF_HEIGHT;
const double kCornerTan2 = KX_VIEW_TAN_HALF_WIDTH * KX_VIEW_TAN_HALF_WIDTH + KX_VIEW_TAN_HALF_HEIGHT * KX_VIEW_TAN_HALF_HEIGHT;
const double kCornerCos = 1 / std::sqrt(1 + kCornerTan2);
const double kOmegaLayer = kViewArea * kCornerCos * kCornerCos * kCornerCos;

// Directions are sorted into the cells of a cube's faces; a window is the
// cells within the cone that holds the view however it is rolled.
const int kSide = 8;
const int kBins = 6 * kSide * kSide;
// Windows tried exactly at each camera, each at two rolls.
const int kWindowsTried = 1;
// Cells of the faces' density kept as places to put cameras.
const int kDenseCells = 4;

int BinOf(TVec d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  int nFace;
  double u, v, m;
  if (ax >= ay && ax >= az) nFace = d.x > 0 ? 0 : 1, m = ax, u = d.y, v = d.z;
  else if (ay >= az) nFace = d.y > 0 ? 2 : 3, m = ay, u = d.x, v = d.z;
  else nFace = d.z > 0 ? 4 : 5, m = az, u = d.x, v = d.y;
  if (!(m > 0)) return 0;
  auto cell = [](double w) { return std::max(0, std::min(kSide - 1, int((w + 1) / 2 * kSide))); };
  return (nFace * kSide + cell(u / m)) * kSide + cell(v / m);
}

TVec BinDirection(int b) {
  const int nFace = b / (kSide * kSide), i = (b / kSide) % kSide, j = b % kSide;
  const double u = (i + 0.5) / kSide * 2 - 1, v = (j + 0.5) / kSide * 2 - 1, s = nFace % 2 == 0 ? 1 : -1;
  switch (nFace / 2) {
    case 0: return Unit({s, u, v});
    case 1: return Unit({u, s, v});
    default: return Unit({u, v, s});
  }
}

struct TagWindows {
  TVec Direction[kBins];
  std::vector<int> Cells[kBins];
  TagWindows() {
    for (int b = 0; b < kBins; ++b) Direction[b] = BinDirection(b);
    for (int b = 0; b < kBins; ++b)
      for (int c = 0; c < kBins; ++c)
        if (Dot(Direction[b], Direction[c]) >= kCornerCos) Cells[b].push_back(c);
  }
};
const TagWindows& Windows() {
  static const TagWindows windows;
  return windows;
}

bool Finite(const TagFillTriangle& t) {
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(t.P[k][i])) return false;
  return true;
}

// atan2(y, x) for y >= 0 within 1e-5 radians: the library's takes most of
// the check's time.
double Atan2(double y, double x) {
  const double ax = std::fabs(x);
  if (!(y > 0) && !(ax > 0)) return 0;
  const bool bSwap = y > ax;
  const double t = bSwap ? ax / y : y / ax, t2 = t * t;
  double a = t * (0.9998660 + t2 * (-0.3302995 + t2 * (0.1801410 + t2 * (-0.0851330 + t2 * 0.0208351))));
  if (bSwap) a = M_PI / 2 - a;
  return x < 0 ? M_PI - a : a;
}

// The solid angle a triangle covers from the origin (Van Oosterom and Strackee).
double SolidAngle(TVec a, TVec b, TVec c) {
  const double la = Length(a), lb = Length(b), lc = Length(c);
  const double n = std::fabs(Dot(a, Cross(b, c)));
  const double d = la * lb * lc + Dot(a, b) * lc + Dot(a, c) * lb + Dot(b, c) * la;
  return 2 * Atan2(n, d);
}

// A face with the sphere that holds it, to pass over quickly the faces a
// camera does not see.
struct TagFace {
  const TagFillTriangle* p;
  TVec Centre;
  double dRadius;
  bool bFinite;
};

std::vector<TagFace> Faces(const std::vector<const TagFillTriangle*>& triangles) {
  std::vector<TagFace> faces;
  faces.reserve(triangles.size());
  for (const TagFillTriangle* p : triangles) {
    TagFace f{p, {}, 0, Finite(*p)};
    if (f.bFinite) {
      f.Centre = (Corner(*p, 0) + Corner(*p, 1) + Corner(*p, 2)) * (1.0 / 3);
      for (int k = 0; k < 3; ++k) f.dRadius = std::max(f.dRadius, Length(Corner(*p, k) - f.Centre));
    }
    faces.push_back(f);
  }
  return faces;
}

// The sine and cosine of the half-angle of the cone that holds the view.
const double kConeCos = kCornerCos;
const double kConeSin = std::sqrt(1 - kCornerCos * kCornerCos);

struct TagCamera {
  TVec Eye, Right, Up, Forward;
};

// The part of the view one triangle covers, clipped by the near plane and the
// view's four sides as the rasteriser clips it; a face that is not finite
// counts as the whole view.
double Covered(const TagCamera& cam, const TagFillTriangle& t) {
  if (!Finite(t)) return 1;
  TVec q[10], r[10];
  int n = 3;
  for (int k = 0; k < 3; ++k) {
    const TVec p = Corner(t, k) - cam.Eye;
    q[k] = {Dot(p, cam.Right), Dot(p, cam.Up), Dot(p, cam.Forward)};
  }
  const double tw = KX_VIEW_TAN_HALF_WIDTH, th = KX_VIEW_TAN_HALF_HEIGHT;
  auto side = [&](int nPlane, const TVec& v) {
    switch (nPlane) {
      case 0: return v.z - KX_VIEW_NEAR;
      case 1: return tw * v.z - v.x;
      case 2: return tw * v.z + v.x;
      case 3: return th * v.z - v.y;
      default: return th * v.z + v.y;
    }
  };
  for (int nPlane = 0; nPlane < 5 && n >= 3; ++nPlane) {
    int nIn = 0;
    double s[10];
    for (int k = 0; k < n; ++k) nIn += (s[k] = side(nPlane, q[k])) >= 0;
    if (nIn == n) continue;
    if (nIn == 0) return 0;
    int m = 0;
    for (int k = 0; k < n; ++k) {
      const int k1 = (k + 1) % n;
      if (s[k] >= 0) r[m++] = q[k];
      if ((s[k] >= 0) != (s[k1] >= 0)) r[m++] = q[k] + (q[k1] - q[k]) * (s[k] / (s[k] - s[k1]));
    }
    n = m;
    std::copy(r, r + n, q);
  }
  if (n < 3) return 0;
  double dArea = 0;
  for (int k = 0; k < n; ++k) {
    const int k1 = (k + 1) % n;
    dArea += q[k].x / q[k].z * (q[k1].y / q[k1].z) - q[k1].x / q[k1].z * (q[k].y / q[k].z);
  }
  return std::min(1.0, std::fabs(dArea) / 2 / kViewArea);
}

TagCamera Aimed(TVec eye, TVec dir, TVec up) {
  TagCamera c;
  c.Eye = eye;
  c.Forward = Unit(dir);
  TVec right = Cross(c.Forward, up);
  if (Length(right) < 1e-6 * Length(up) || !(Length(up) > 0)) right = Cross(c.Forward, std::fabs(c.Forward.z) < 0.9 ? TVec{0, 0, 1} : TVec{1, 0, 0});
  c.Right = Unit(right);
  c.Up = Cross(c.Right, c.Forward);
  return c;
}

TagViewFill SeenBy(const TagCamera& cam, const std::vector<TagFace>& faces) {
  TagViewFill f;
  f.nCameras = 1;
  const TVec* v[3] = {&cam.Eye, &cam.Forward, &cam.Up};
  double* out[3] = {f.Eye, f.Direction, f.Up};
  for (int i = 0; i < 3; ++i) out[i][0] = v[i]->x, out[i][1] = v[i]->y, out[i][2] = v[i]->z;
  for (const TagFace& face : faces) {
    if (face.bFinite) {
      // Behind the near plane, or outside the cone round the view.
      const TVec v = face.Centre - cam.Eye;
      const double z = Dot(v, cam.Forward);
      if (z + face.dRadius < KX_VIEW_NEAR) continue;
      const double rho = std::sqrt(std::max(0.0, Dot(v, v) - z * z));
      if (rho * kConeCos - z * kConeSin > face.dRadius) continue;
    }
    f.Layers[face.p->nClass % KX_FILL_CLASSES] += Covered(cam, *face.p);
  }
  return f;
}

double Cost(const TagViewFill& f, const double (&w)[KX_FILL_CLASSES]) {
  double d = 0;
  for (int i = 0; i < KX_FILL_CLASSES; ++i) d += f.Layers[i] * w[i];
  return d;
}

// A place where faces lie densest for their size: the faces whose centres
// fall in one cell of the grid as fine as they are wide, each adding its area
// over the square of the cell's side.
struct TagCluster {
  double dWeight = 0, dArea = 0, dSizes = 0;
  int nFaces = 0;
  TVec Sum, Low{1e300, 1e300, 1e300}, High{-1e300, -1e300, -1e300};
  double Moments[6] = {};  // xx, yy, zz, xy, xz, yz of the centres, by area
  double Normals[6] = {};  // the same of the faces' normals
};

std::vector<TagCluster> DenseCells(const std::vector<TagFace>& faces) {
  struct TKey {
    int64_t x, y, z;
    int nLevel;
    bool operator==(const TKey& o) const { return x == o.x && y == o.y && z == o.z && nLevel == o.nLevel; }
  };
  struct THash {
    size_t operator()(const TKey& k) const {
      return size_t(k.x) * 0x9E3779B97F4A7C15ull ^ size_t(k.y) * 0xC2B2AE3D27D4EB4Full ^ size_t(k.z) * 0x165667B19E3779F9ull ^
             size_t(k.nLevel);
    }
  };
  std::unordered_map<TKey, TagCluster, THash> cells;
  for (const TagFace& f : faces) {
    if (!f.bFinite) continue;
    const TVec a = Corner(*f.p, 0), b = Corner(*f.p, 1), c = Corner(*f.p, 2);
    const double s = std::max({Length(b - a), Length(c - b), Length(a - c), 0.1});
    const int nLevel = std::max(-4, std::min(40, int(std::ceil(std::log2(s)))));
    const double h = std::ldexp(1.0, nLevel);
    const TVec& m = f.Centre;
    auto index = [h](double v) { return int64_t(std::floor(std::max(-1e15, std::min(1e15, v / h)))); };
    TagCluster& k = cells[{index(m.x), index(m.y), index(m.z), nLevel}];
    // The least area counted keeps a cell of faces with none placed.
    const double dArea = std::max(Length(Cross(b - a, c - a)) / 2, 1e-9 * s * s);
    k.dWeight += dArea / (h * h);
    k.dArea += dArea;
    k.dSizes += s;
    ++k.nFaces;
    k.Sum = k.Sum + m * dArea;
    k.Low = {std::min(k.Low.x, m.x), std::min(k.Low.y, m.y), std::min(k.Low.z, m.z)};
    k.High = {std::max(k.High.x, m.x), std::max(k.High.y, m.y), std::max(k.High.z, m.z)};
    const double mm[6] = {m.x * m.x, m.y * m.y, m.z * m.z, m.x * m.y, m.x * m.z, m.y * m.z};
    for (int i = 0; i < 6; ++i) k.Moments[i] += dArea * mm[i];
    const TVec n = Unit(Cross(b - a, c - a));
    const double nn[6] = {n.x * n.x, n.y * n.y, n.z * n.z, n.x * n.y, n.x * n.z, n.y * n.z};
    for (int i = 0; i < 6; ++i) k.Normals[i] += dArea * nn[i];
  }
  std::vector<TagCluster> sorted;
  sorted.reserve(cells.size());
  for (auto& c : cells) sorted.push_back(c.second);
  const size_t nKeep = std::min<size_t>(kDenseCells, sorted.size());
  std::partial_sort(sorted.begin(), sorted.begin() + nKeep, sorted.end(),
                    [](const TagCluster& a, const TagCluster& b) { return a.dWeight > b.dWeight; });
  sorted.resize(nKeep);
  return sorted;
}

// The direction along which a symmetric matrix of moments (xx, yy, zz, xy,
// xz, yz) is largest, by power iteration.
TVec Principal(const double (&m)[6]) {
  TVec v = Unit({0.577, 0.578, 0.579});
  for (int i = 0; i < 32; ++i) {
    const TVec w{m[0] * v.x + m[3] * v.y + m[4] * v.z, m[3] * v.x + m[1] * v.y + m[5] * v.z,
                 m[4] * v.x + m[5] * v.y + m[2] * v.z};
    if (!(Length(w) > 0)) break;
    v = Unit(w);
  }
  return v;
}

// Cameras for a cluster: at its centre, and just past its ends along the
// direction its faces face most and the one their centres spread along most
// (a stack's, whatever its direction), near enough for a face of its size to
// fill the view and farther.
void ClusterCameras(const TagCluster& k, std::vector<TVec>& eyes) {
  const TVec mean = k.Sum * (1 / k.dArea);
  const double s = k.dSizes / k.nFaces;
  eyes.push_back(mean);
  const double a = k.dArea;
  const double* m = k.Moments;
  const double spread[6] = {m[0] / a - mean.x * mean.x, m[1] / a - mean.y * mean.y, m[2] / a - mean.z * mean.z,
                            m[3] / a - mean.x * mean.y, m[4] / a - mean.x * mean.z, m[5] / a - mean.y * mean.z};
  for (const TVec& axis : {Principal(k.Normals), Principal(spread)}) {
    // How far the centres reach from the mean along the axis.
    const TVec corners[2] = {k.Low, k.High};
    double dReach = 0;
    for (int i = 0; i < 8; ++i) {
      const TVec c{corners[i & 1].x, corners[(i >> 1) & 1].y, corners[(i >> 2) & 1].z};
      dReach = std::max(dReach, std::fabs(Dot(c - mean, axis)));
    }
    for (double d : {0.1 * s, 0.7 * s})
      for (double sign : {1.0, -1.0}) eyes.push_back(mean + axis * (sign * (dReach + d)));
  }
}

// The most one camera at eye sees: the windows whose faces cover the most
// solid angle, weighed, are tried exactly.
TagViewFill BestFrom(TVec eye, const std::vector<TagFace>& faces, const double (&w)[KX_FILL_CLASSES]) {
  const TagWindows& windows = Windows();
  double bins[kBins] = {};
  for (const TagFace& face : faces) {
    const TagFillTriangle* p = face.p;
    double dWeight = w[p->nClass % KX_FILL_CLASSES];
    if (!face.bFinite) {
      bins[0] += dWeight;
      continue;
    }
    const TVec a = Corner(*p, 0) - eye, b = Corner(*p, 1) - eye, c = Corner(*p, 2) - eye;
    const double dLayers = std::min(1.0, SolidAngle(a, b, c) / kOmegaLayer);
    if (dLayers > 0) bins[BinOf(a + b + c)] += dLayers * dWeight;
  }
  std::vector<std::pair<double, int>> sums(kBins);
  for (int b = 0; b < kBins; ++b) {
    double s = 0;
    for (int c : windows.Cells[b]) s += bins[c];
    sums[b] = {s, b};
  }
  std::partial_sort(sums.begin(), sums.begin() + kWindowsTried, sums.end(),
                    [](const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first > b.first; });
  TagViewFill best;
  double dBest = -1;
  for (int i = 0; i < kWindowsTried; ++i) {
    const TVec dir = windows.Direction[sums[i].second];
    const TVec up = std::fabs(dir.z) < 0.9 ? TVec{0, 0, 1} : TVec{0, 1, 0};
    for (int nRoll = 0; nRoll < 2; ++nRoll) {
      TagCamera cam = Aimed(eye, dir, up);
      if (nRoll == 1) std::swap(cam.Right, cam.Up);
      const TagViewFill f = SeenBy(cam, faces);
      if (Cost(f, w) > dBest) dBest = Cost(f, w), best = f;
    }
  }
  return best;
}

TagViewFill MostOf(const std::vector<const TagFillTriangle*>& triangles, const double (&w)[KX_FILL_CLASSES],
                   size_t nMaxSteps) {
  TagViewFill most;
  if (triangles.empty()) return most;
  const std::vector<TagFace> faces = Faces(triangles);
  // Each camera weighs every face once for its windows and once per window and roll tried.
  const size_t nPerCamera = faces.size() * (1 + 2 * kWindowsTried);
  const size_t nCameras = std::max<size_t>(3, nMaxSteps / nPerCamera);
  std::vector<TVec> eyes;
  // The densest place's cameras first.
  for (const TagCluster& k : DenseCells(faces)) ClusterCameras(k, eyes);
  if (eyes.size() > nCameras) eyes.resize(nCameras);
  double dMost = -1;
  for (const TVec& eye : eyes) {
    const TagViewFill f = BestFrom(eye, faces, w);
    if (Cost(f, w) > dMost) dMost = Cost(f, w), most = f;
  }
  most.nCameras = eyes.size();
  return most;
}

}  // namespace

double TagViewFill::Total() const {
  double d = 0;
  for (double l : Layers) d += l;
  return d;
}

TagViewFill ViewFill(const std::vector<TagFillTriangle>& triangles, const double (&dWeights)[KX_FILL_CLASSES],
                     size_t nMaxSteps) {
  TagViewFill total;
  // Faces a ResetTransform put elsewhere may lie over the others: each
  // frame's most is added.
  for (int nFrame = 0; nFrame < 2; ++nFrame) {
    std::vector<const TagFillTriangle*> faces;
    for (const TagFillTriangle& t : triangles)
      if (t.bReset == (nFrame == 1)) faces.push_back(&t);
    const TagViewFill f = MostOf(faces, dWeights, nMaxSteps / 2);
    for (int i = 0; i < KX_FILL_CLASSES; ++i) total.Layers[i] += f.Layers[i];
    total.nCameras += f.nCameras;
    // The camera kept: the one that sees the model's own faces, if it has any.
    if (nFrame == 0 || total.nCameras == f.nCameras)
      for (int i = 0; i < 3; ++i) total.Eye[i] = f.Eye[i], total.Direction[i] = f.Direction[i], total.Up[i] = f.Up[i];
  }
  return total;
}

TagViewFill ViewFillFrom(const std::vector<TagFillTriangle>& triangles, const double eye[3], const double dir[3],
                         const double up[3]) {
  std::vector<const TagFillTriangle*> pointers;
  for (const TagFillTriangle& t : triangles) pointers.push_back(&t);
  return SeenBy(Aimed({eye[0], eye[1], eye[2]}, {dir[0], dir[1], dir[2]}, {up[0], up[1], up[2]}), Faces(pointers));
}

std::string LayersText(double dDepth) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", dDepth);
  return text;
}
