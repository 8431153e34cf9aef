#include "archive/FillDepth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The camera's near plane: nothing nearer is drawn, and the view there is
// 0.55 by 0.41 m; a triangle narrower than this counts as this wide, as it
// may still cross the whole view.
const double kNear = 0.5;
// The finest cell's side, at least sqrt(2) times kNear so that a piece fits
// in two cells a side whatever its direction.
const double kCell = 1.0;
// Coordinates are clamped here: the far plane is 1,000 km from the camera,
// and a face past this is never drawn near the world.
const double kReach = 16.0e6;
const int kOffsetBits = 24;  // cell indices are offset by 2^24 to be positive
const int kMaxLevel = 31;
// Most pieces one triangle is cut into on one plane.
const int kMaxPiecesPerTriangle = 64;

struct TagCellWeight {
  uint64_t nKey;  // the cell's corner in Morton order, then its level from the top
  float fWeight;
  bool operator<(const TagCellWeight& o) const { return nKey < o.nKey; }
};

double Clamped(float v) { return std::isnan(v) ? 0.0 : std::max(-kReach, std::min(kReach, double(v))); }

// The bits of v spread to the even places.
uint64_t Spread(uint64_t v) {
  v &= 0xFFFFFFFFull;
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  v = (v | v << 8) & 0x00FF00FF00FF00FFull;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | v << 2) & 0x3333333333333333ull;
  v = (v | v << 1) & 0x5555555555555555ull;
  return v;
}

// Finest cell index of a coordinate, offset to be positive.
int64_t CellIndex(double x) {
  const int64_t n = int64_t(std::floor(x / kCell)) + (int64_t(1) << kOffsetBits);
  return std::max<int64_t>(0, std::min<int64_t>((int64_t(1) << (kOffsetBits + 1)) - 1, n));
}

struct TPoint {
  double x, y;
};
TPoint Lerp(TPoint a, TPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Cuts one projected triangle into pieces along its longest side, at the
// level whose cells hold a piece as wide as the triangle, and adds each
// piece's area over its cell's area (more for a piece of a thin triangle cut
// coarser than its width) to each of the cells, four at most, its box overlaps.
void AddTriangle(TPoint a, TPoint b, TPoint c, int nMaxPieces, std::vector<TagCellWeight>& out) {
  const double dArea = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  if (!(dArea > 0)) return;
  auto len2 = [](TPoint p, TPoint q) { return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y); };
  // AB the longest side: the foot of C's height lies on it.
  if (len2(b, c) > len2(a, b) && len2(b, c) >= len2(a, c)) std::swap(a, c);
  else if (len2(a, c) > len2(a, b)) std::swap(b, c);
  const double dLength = std::sqrt(len2(a, b));
  const double dWidth = 2 * dArea / dLength;
  const double s = std::max(dWidth, kNear);
  const double dNeed = std::max(std::sqrt(2.0) * s, std::sqrt(2.0) * dLength / nMaxPieces);
  int nLevel = 0;
  double h = kCell;
  for (; nLevel < kMaxLevel && h < dNeed; ++nLevel) h *= 2;
  const int nPieces = std::max(1, std::min(nMaxPieces, int(std::ceil(std::sqrt(2.0) * dLength / h))));
  const double dScale = 1.0 / (h * std::min(h, 2 * std::sqrt(2.0) * s));
  const double tf = std::max(0.0, std::min(1.0, ((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y)) / len2(a, b)));
  // The other side's point across from t on AB, and the area from A up to t.
  auto across = [&](double t) {
    if (t <= tf) return tf > 0 ? Lerp(a, c, t / tf) : c;
    return tf < 1 ? Lerp(b, c, (1 - t) / (1 - tf)) : c;
  };
  auto areaTo = [&](double t) {
    if (t <= tf) return tf > 0 ? dArea * t * t / tf : 0.0;
    return tf < 1 ? dArea - dArea * (1 - t) * (1 - t) / (1 - tf) : dArea;
  };
  for (int j = 0; j < nPieces; ++j) {
    const double t0 = double(j) / nPieces, t1 = double(j + 1) / nPieces;
    const double dPiece = (areaTo(t1) - areaTo(t0)) * dScale;
    if (!(dPiece > 0)) continue;
    TPoint corners[5] = {Lerp(a, b, t0), Lerp(a, b, t1), across(t0), across(t1), c};
    const int nCorners = t0 < tf && tf < t1 ? 5 : 4;
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < nCorners; ++i) {
      x0 = std::min(x0, corners[i].x), x1 = std::max(x1, corners[i].x);
      y0 = std::min(y0, corners[i].y), y1 = std::max(y1, corners[i].y);
    }
    const int64_t u0 = CellIndex(x0) >> nLevel, u1 = CellIndex(x1) >> nLevel;
    const int64_t v0 = CellIndex(y0) >> nLevel, v1 = CellIndex(y1) >> nLevel;
    for (int64_t u = u0; u <= u1; ++u)
      for (int64_t v = v0; v <= v1; ++v) {
        const uint64_t nMorton = Spread(uint64_t(u) << nLevel) | Spread(uint64_t(v) << nLevel) << 1;
        out.push_back({nMorton << 5 | uint64_t(kMaxLevel - nLevel), float(dPiece)});
      }
  }
}

// The most weight at one point: the cells sorted so that each
// comes after the coarser ones holding it, each point's sum is its cell's own
// and that of the cells holding it.
double MostAtOnePoint(std::vector<TagCellWeight>& cells) {
  std::sort(cells.begin(), cells.end());
  struct TagOpen {
    uint64_t nMorton;
    int nLevel;
    double dSum;
  };
  std::vector<TagOpen> open;
  double dMost = 0;
  for (size_t i = 0; i < cells.size();) {
    const uint64_t nKey = cells[i].nKey;
    double w = 0;
    for (; i < cells.size() && cells[i].nKey == nKey; ++i) w += cells[i].fWeight;
    const uint64_t nMorton = (nKey >> 5) & ((uint64_t(1) << 56) - 1);
    const int nLevel = kMaxLevel - int(nKey & 31);
    while (!open.empty() && !(open.back().nLevel > nLevel &&
                              nMorton >> (2 * open.back().nLevel) == open.back().nMorton >> (2 * open.back().nLevel)))
      open.pop_back();
    const double dSum = w + (open.empty() ? 0.0 : open.back().dSum);
    dMost = std::max(dMost, dSum);
    open.push_back({nMorton, nLevel, dSum});
  }
  return dMost;
}

}  // namespace

double FillDepth(const std::vector<TagFillTriangle>& triangles, size_t nMaxPieces) {
  if (triangles.empty()) return 0;
  const int nMaxPieces1 =
      int(std::max<size_t>(1, std::min<size_t>(kMaxPiecesPerTriangle, nMaxPieces / (3 * triangles.size()))));
  double dDepth = 0;
  std::vector<TagCellWeight> cells;
  for (int nAxis = 0; nAxis < 3; ++nAxis) {
    double dPlane = 0;
    // Faces a ResetTransform put elsewhere may lie over the others: each
    // frame's most is added.
    for (int nFrame = 0; nFrame < 2; ++nFrame) {
      cells.clear();
      const int i0 = (nAxis + 1) % 3, i1 = (nAxis + 2) % 3;
      for (const TagFillTriangle& t : triangles) {
        if (t.bReset != (nFrame == 1)) continue;
        TPoint p[3];
        for (int k = 0; k < 3; ++k) p[k] = {Clamped(t.P[k][i0]), Clamped(t.P[k][i1])};
        AddTriangle(p[0], p[1], p[2], nMaxPieces1, cells);
      }
      dPlane += MostAtOnePoint(cells);
    }
    dDepth = std::max(dDepth, dPlane);
  }
  return dDepth;
}

std::string LayersText(double dDepth) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", dDepth);
  return text;
}
