#include "archive/CostTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/ViewFill.h"

// Unit costs measured by bench/bench_unit_costs on this machine (two cores,
// the default 512 x 384 frame and High's 1024 x 768, the program's camera and
// transparency), each the slope over several sizes of a scene made of that
// work alone, separators keeping no cache: the highest of its runs on a
// loaded machine. Where the program itself was measured dearer, its figure
// stands: a node visit 3 us (a material 2-3 in a frame of the program), a
// separator 10, and a layer over the view 1.73 times the benchmark's quiet
// figure (99 transparent layers took 0.2 s a frame at High). The last column
// is the shipped world's count, as the check weighs it. Points and lines
// are squares and strips of pixels at any distance: a point is its size
// squared, a line a strip as wide as it is across the view's diagonal (a
// thin one binned into every tile it spans as a sliver is: no less than 4);
// a sliver as one across the view (8.7 us measured, 16.5 at High); a
// triangle of no area as 100,000 of them 200 m long cost in the program
// (a frame every 248 ms, 423 at High; 75 and 252 ms drawn alone).
const TagCostKind KX_COST_TABLE[KX_COST_KINDS] = {
    {ckVisit, "nodi visitati", "every node, on every path it is drawn on", false, {3, 3}, 710},
    {ckSeparator, "separatori visitati", "every separator, on every path (its cache used)", false, {10, 10}, 211},
    {ckShape, "forme opache", "every opaque shape, on every path", false, {1.45, 1.94}, 138},
    {ckBlendedShape, "forme trasparenti",
     "every shape under a transparency or a texture, on every path; and 0.021 us times their number squared", false,
     {28, 28}, 5},
    {ckVertex, "vertici", "every vertex drawn, a round solid as 2,000", false, {0.090, 0.090}, 43572},
    {ckBlendedTriangle, "triangoli trasparenti ordinati", "every triangle of a transparent or textured shape", false,
     {0.53, 0.29}, 516},
    {ckSkyBand, "bande del cielo", "every sky node, on every path: a band over the view", false, {270, 1830}, 0},
    {ckPointPixel, "pixel di punti larghi", "every vertex drawn as a point, its size squared", false,
     {0.0049, 0.0049}, 0},
    {ckThinTriangle, "triangoli sottili", "every triangle under 0.01 of its longest side squared, as if across the view",
     false, {9, 17}, 3900},
    {ckFlatTriangle, "triangoli senza area", "every triangle of no area with its corners on one line", false,
     {2.5, 4.2}, 1282},
    {ckLineWidth, "larghezze di linee", "every edge drawn as a line, its width (at least 4) across the view", false,
     {2.4, 5.1}, 0},
    {ckFillOpaque, "strati opachi sulla vista", "layers over the view, the camera seeing the most", false,
     {433, 1972}, 51.6},
    {ckFillTextured, "strati opachi con texture sulla vista", "the same, textured", false, {5400, 10380}, 2.0},
    {ckFillBlended, "strati trasparenti sulla vista", "the same, transparent", false, {1800, 2300}, 2.8},
    {ckFillBlendedTextured, "strati trasparenti con texture sulla vista", "the same, transparent and textured", false,
     {2200, 9200}, 0},
    {ckVertexFirst, "vertici al primo fotogramma", "every vertex drawn, once", true, {0.609, 0.517}, 43572},
    {ckBlendedTriangleFirst, "triangoli trasparenti al primo fotogramma",
     "every transparent triangle, once; growing as their number to the 1.25 past 200,000", true, {7.3, 5.4}, 516},
    {ckNormalComparison, "confronti per le normali",
     "where the library makes normals: the sum over vertex positions of the square of the faces there", true,
     {0.0031, 0.00267}, 198340},
    {ckCacheBuilt, "cache costruite", "every separator, on every path, once", true, {7.2, 10.4}, 211},
    {ckPictureByte, "byte di immagini caricati", "every byte of the pictures a model's textures take, once", true,
     {0.0047, 0.0066}, 12288},
};

namespace {

// Past the sizes measured, a time that grows faster than the number.
double Grown(double n, double nMeasured, double dPower) { return n > nMeasured ? std::pow(n / nMeasured, dPower) : 1.0; }

double KindMs(const double (&count)[KX_COST_KINDS], int nKind, int nQuality) {
  const double n = count[nKind];
  double dUs = n * KX_COST_TABLE[nKind].dUnit[nQuality];
  // The transparency pass sorts its shapes: a part of its time grows with their number squared.
  if (nKind == ckBlendedShape) dUs += 0.021 * n * n;
  if (nKind == ckBlendedTriangleFirst) dUs *= Grown(n, 200000, 0.25);
  return dUs / 1000;
}

std::string Ms(double d) {
  char text[32];
  snprintf(text, sizeof text, "%.0f", d);
  return text;
}

const char* QualityText(int nQuality) { return nQuality == cqHigh ? "alta" : "predefinita"; }

}  // namespace

double ModelFrameBudgetMs(int nQuality) { return KX_FRAME_BUDGET_MS[nQuality] - KX_PROGRAM_FRAME_MS[nQuality]; }
double ModelFirstFrameBudgetMs() { return KX_FIRST_FRAME_BUDGET_MS - KX_PROGRAM_FIRST_FRAME_MS; }

double FrameMs(const double (&count)[KX_COST_KINDS], int nQuality) {
  double d = 0;
  for (int k = 0; k < KX_COST_KINDS; ++k)
    if (!KX_COST_TABLE[k].bFirstFrame) d += KindMs(count, k, nQuality);
  return d;
}

double FirstFrameMs(const double (&count)[KX_COST_KINDS], int nQuality) {
  double d = 0;
  for (int k = 0; k < KX_COST_KINDS; ++k) d += KindMs(count, k, nQuality);
  return d;
}

void FillWeights(double (&dWeights)[4]) {
  for (int i = 0; i < 4; ++i) dWeights[i] = KX_COST_TABLE[ckFillOpaque + i].dUnit[cqHigh];
}

std::string CostText(const double (&count)[KX_COST_KINDS], int nQuality, bool bFirst) {
  int nMost = -1;
  for (int k = 0; k < KX_COST_KINDS; ++k)
    if ((bFirst || !KX_COST_TABLE[k].bFirstFrame) &&
        (nMost < 0 || KindMs(count, k, nQuality) > KindMs(count, nMost, nQuality)))
      nMost = k;
  char text[64];
  const double n = count[nMost];
  if (nMost >= ckFillOpaque && nMost <= ckFillBlendedTextured) snprintf(text, sizeof text, "%.1f", n);
  else snprintf(text, sizeof text, "%.0f", n);
  return "il più da " + std::string(KX_COST_TABLE[nMost].pName) + ": " + text + ", " +
         Ms(KindMs(count, nMost, nQuality)) + " ms";
}

std::string OverBudget(const double (&count)[KX_COST_KINDS], const std::string& whose) {
  const std::string by = whose.empty() ? "" : " " + whose;
  for (int q = 0; q < KX_QUALITIES; ++q) {
    const double d = FrameMs(count, q);
    if (!(d <= ModelFrameBudgetMs(q)))
      return "oltre " + Ms(ModelFrameBudgetMs(q)) + " ms per fotogramma a qualità " + QualityText(q) + by +
             " (stimati " + Ms(d) + " ms; " + CostText(count, q, false) + ")";
  }
  for (int q = 0; q < KX_QUALITIES; ++q) {
    const double d = FirstFrameMs(count, q);
    if (!(d <= ModelFirstFrameBudgetMs()))
      return "oltre " + Ms(ModelFirstFrameBudgetMs()) + " ms per il primo fotogramma a qualità " + QualityText(q) + by +
             " (stimati " + Ms(d) + " ms; " + CostText(count, q, true) + ")";
  }
  return std::string();
}
