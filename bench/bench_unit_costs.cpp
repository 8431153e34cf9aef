// Prints what each kind of work a model causes costs on this machine, one row
// each: the slope of a frame's time (or the first frame's) over several sizes
// of a scene made of that work alone, drawn off-screen as the program draws
// (its frame sizes, its transparency sorting, the rasteriser's threads as the
// caller set them), with a fixed CPU loop timed beside it so that another
// machine's figures can be scaled. Run it pinned as the program's two-core
// runs are:
//
//   LP_NUM_THREADS=2 taskset -c 6,7 build/bench_unit_costs [default | high | both] [row ...]
//
// A row is named by a word of its kind (e.g. "sky", "fill"). Each row prints
// the unit cost, the fit's intercept and r2, and the sizes' own times; with
// CRV44_UNIT_RUNS=n it is measured n times and prints the median of the
// slopes with their range (another program loading the machine moves a run's
// slope by up to half).
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoNormalBinding.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <Inventor/nodes/SoTranslation.h>

#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"
#include "scenery/SoSkyNode.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The machine's speed: a fixed integer loop on one core.
double CpuLoopMs() {
  double best = 1e9;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = Clock::now();
    uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 100000000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
    }
    const double ms = Ms(t0);
    if (x == 42) std::printf(" ");  // keeps the loop
    best = std::min(best, ms);
  }
  return best;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct TagFit {
  double dSlope = 0, dIntercept = 0, dR2 = 0;
};

TagFit Fit(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = double(x.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sx += x[i], sy += y[i], sxx += x[i] * x[i], sxy += x[i] * y[i], syy += y[i] * y[i];
  }
  TagFit f;
  const double d = n * sxx - sx * sx;
  if (d == 0) return f;
  f.dSlope = (n * sxy - sx * sy) / d;
  f.dIntercept = (sy - f.dSlope * sx) / n;
  const double vy = n * syy - sy * sy;
  f.dR2 = vy > 0 ? (n * sxy - sx * sy) * (n * sxy - sx * sy) / (d * vy) : 1;
  return f;
}

// The scene a row draws: the program's camera (0.1 to 10,000 m, 45 degrees)
// at the origin looking along -z, one light, and the work under a separator
// that keeps no cache, so every frame pays for it.
SoSeparator* NewRoot(SoNode* pWork) {
  auto* pRoot = new SoSeparator;
  pRoot->renderCaching = SoSeparator::OFF;
  auto* pCamera = new SoPerspectiveCamera;
  pCamera->nearDistance = 0.1f;
  pCamera->farDistance = 10000.0f;
  pCamera->heightAngle = 0.7853982f;
  pRoot->addChild(pCamera);
  pRoot->addChild(new SoDirectionalLight);
  pRoot->addChild(pWork);
  return pRoot;
}

SoSeparator* NoCache() {
  auto* p = new SoSeparator;
  p->renderCaching = SoSeparator::OFF;
  return p;
}

SoMaterial* Transparent() {
  auto* p = new SoMaterial;
  p->diffuseColor.setValue(0.8f, 0.5f, 0.2f);
  p->transparency = 0.5f;
  return p;
}

// A cheap pseudo-random number in [0, 1).
double Rand(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return double(s >> 8) / double(1u << 24);
}

// A face set of n triangles, three coordinates each, from the ones in force.
SoFaceSet* Triangles(int n) {
  auto* pFaces = new SoFaceSet;
  pFaces->numVertices.setNum(n);
  int32_t* c = pFaces->numVertices.startEditing();
  for (int i = 0; i < n; ++i) c[i] = 3;
  pFaces->numVertices.finishEditing();
  return pFaces;
}

// n triangles of 1 mm in view at 10 m, scattered: vertices without fill.
SoSeparator* TinyTriangles(int n, bool bTransparent) {
  SoSeparator* pSep = NoCache();
  if (bTransparent) pSep->addChild(Transparent());
  auto* pCoords = new SoCoordinate3;
  pCoords->point.setNum(3 * n);
  SbVec3f* p = pCoords->point.startEditing();
  uint32_t s = 1;
  for (int i = 0; i < n; ++i) {
    const float x = float(Rand(s) * 6 - 3), y = float(Rand(s) * 6 - 3);
    p[3 * i] = SbVec3f(x, y, -10);
    p[3 * i + 1] = SbVec3f(x + 0.001f, y, -10);
    p[3 * i + 2] = SbVec3f(x, y + 0.001f, -10);
  }
  pCoords->point.finishEditing();
  pSep->addChild(pCoords);
  pSep->addChild(Triangles(n));
  return pSep;
}

// n shapes, each one tiny triangle drawn from one shared list of points.
SoSeparator* Shapes(int n, bool bTransparent) {
  SoSeparator* pSep = NoCache();
  if (bTransparent) pSep->addChild(Transparent());
  auto* pCoords = new SoCoordinate3;
  pCoords->point.set1Value(0, 0, 0, -10);
  pCoords->point.set1Value(1, 0.001f, 0, -10);
  pCoords->point.set1Value(2, 0, 0.001f, -10);
  pSep->addChild(pCoords);
  auto* pGroup = new SoGroup;
  for (int i = 0; i < n; ++i) pGroup->addChild(new SoFaceSet);
  pSep->addChild(pGroup);
  return pSep;
}

// n transparent shapes at the leaves of a binary tree of groups, so that the
// transparency pass steps past few children on the way to each.
SoNode* ShapeTree(int n) {
  if (n == 1) return new SoFaceSet;
  auto* pGroup = new SoGroup;
  pGroup->addChild(ShapeTree(n / 2));
  pGroup->addChild(ShapeTree(n - n / 2));
  return pGroup;
}
SoSeparator* TransparentShapeTree(int n) {
  SoSeparator* pSep = NoCache();
  pSep->addChild(Transparent());
  auto* pCoords = new SoCoordinate3;
  pCoords->point.set1Value(0, 0, 0, -10);
  pCoords->point.set1Value(1, 0.001f, 0, -10);
  pCoords->point.set1Value(2, 0, 0.001f, -10);
  pSep->addChild(pCoords);
  pSep->addChild(ShapeTree(n));
  return pSep;
}

// n tiny triangles in view at 10 m drawn as points of nSize pixels: each
// vertex a square of nSize x nSize pixels, all within the view.
SoSeparator* WidePoints(int n, int nSize) {
  SoSeparator* pSep = TinyTriangles(n, false);
  auto* pStyle = new SoDrawStyle;
  pStyle->style = SoDrawStyle::POINTS;
  pStyle->pointSize = float(nSize);
  pSep->insertChild(pStyle, 0);
  return pSep;
}

// n triangles each crossing the view along its diagonal, a hair wide: filled,
// each covers almost no pixels yet the rasteriser bins it into every tile it
// crosses; as lines of nWidth pixels, two of its edges cross the view.
SoSeparator* CrossingTriangles(int n, int nWidth) {
  SoSeparator* pSep = NoCache();
  if (nWidth > 0) {
    auto* pStyle = new SoDrawStyle;
    pStyle->style = SoDrawStyle::LINES;
    pStyle->lineWidth = float(nWidth);
    pSep->addChild(pStyle);
  }
  auto* pCoords = new SoCoordinate3;
  pCoords->point.setNum(3 * n);
  SbVec3f* p = pCoords->point.startEditing();
  uint32_t s = 3;
  for (int i = 0; i < n; ++i) {
    // Corner to corner of the view at 10 m, past its edges, shifted a little.
    const float dy = float(Rand(s) * 2 - 1), w = 8, h = 6;
    p[3 * i] = SbVec3f(-w, -h + dy, -10);
    p[3 * i + 1] = SbVec3f(w, h + dy, -10);
    p[3 * i + 2] = SbVec3f(w, h + dy + 0.001f, -10);
  }
  pCoords->point.finishEditing();
  pSep->addChild(pCoords);
  pSep->addChild(Triangles(n));
  return pSep;
}

// n layers over the whole view, each a quad far wider than the view, drawn
// far to near (each passes the depth test); textured with a 256 x 256 picture.
SoSeparator* Layers(int n, bool bTransparent, bool bTextured) {
  SoSeparator* pSep = NoCache();
  if (bTransparent) pSep->addChild(Transparent());
  if (bTextured) {
    auto* pTex = new SoTexture2;
    std::vector<unsigned char> img(256 * 256 * 4);
    for (size_t i = 0; i < img.size(); ++i) img[i] = (unsigned char)((i * 2654435761u) >> 24);
    pTex->image.setValue(SbVec2s(256, 256), 4, img.data());
    pSep->addChild(pTex);
    auto* pTc = new SoTextureCoordinate2;
    pTc->point.set1Value(0, 0, 0);
    pTc->point.set1Value(1, 8, 0);
    pTc->point.set1Value(2, 8, 8);
    pTc->point.set1Value(3, 0, 8);
    pSep->addChild(pTc);
  }
  auto* pCoords = new SoCoordinate3;
  auto* pFaces = new SoIndexedFaceSet;
  for (int i = 0; i < n; ++i) {
    const float z = -100.0f + 90.0f * float(i) / float(std::max(1, n - 1)), h = -z * 2;
    pCoords->point.set1Value(4 * i, -h, -h, z);
    pCoords->point.set1Value(4 * i + 1, h, -h, z);
    pCoords->point.set1Value(4 * i + 2, h, h, z);
    pCoords->point.set1Value(4 * i + 3, -h, h, z);
    for (int k = 0; k < 4; ++k) {
      pFaces->coordIndex.set1Value(5 * i + k, 4 * i + k);
      if (bTextured) pFaces->textureCoordIndex.set1Value(5 * i + k, k);
    }
    pFaces->coordIndex.set1Value(5 * i + 4, -1);
    if (bTextured) pFaces->textureCoordIndex.set1Value(5 * i + 4, -1);
  }
  pSep->addChild(pCoords);
  pSep->addChild(pFaces);
  return pSep;
}

// Fans of k tiny triangles about a centre, nTriangles in all, normals made by
// the library (crease angle 3, as the shipped models set): at each centre k
// faces meet, so the library compares k corners with k faces there.
SoSeparator* Fans(int nTriangles, int k) {
  SoSeparator* pSep = NoCache();
  auto* pHints = new SoShapeHints;
  pHints->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
  pHints->creaseAngle = 3.0f;
  pSep->addChild(pHints);
  auto* pCoords = new SoCoordinate3;
  auto* pFaces = new SoIndexedFaceSet;
  const int nFans = nTriangles / k;
  std::vector<SbVec3f> pts;
  std::vector<int32_t> idx;
  uint32_t s = 7;
  for (int f = 0; f < nFans; ++f) {
    const float x = float(Rand(s) * 6 - 3), y = float(Rand(s) * 6 - 3);
    const int c = int(pts.size());
    pts.emplace_back(x, y, -10);
    for (int i = 0; i < k; ++i) {
      const double a = 6.283185307179586 * i / k;
      pts.emplace_back(x + 0.001f * float(std::cos(a)), y + 0.001f * float(std::sin(a)), -10.0f + 0.0005f);
    }
    for (int i = 0; i < k; ++i) idx.insert(idx.end(), {c, c + 1 + i, c + 1 + (i + 1) % k, -1});
  }
  pCoords->point.setValues(0, int(pts.size()), pts.data());
  pFaces->coordIndex.setValues(0, int(idx.size()), idx.data());
  pSep->addChild(pCoords);
  pSep->addChild(pFaces);
  return pSep;
}

// n pictures of 256 x 256 x 4 bytes, each on a small square of its own.
SoSeparator* Pictures(int n) {
  SoSeparator* pSep = NoCache();
  std::vector<unsigned char> img(256 * 256 * 4);
  for (int i = 0; i < n; ++i) {
    SoSeparator* pOne = NoCache();
    auto* pTex = new SoTexture2;
    for (size_t b = 0; b < img.size(); ++b) img[b] = (unsigned char)(((b + size_t(i) * 977) * 2654435761u) >> 24);
    pTex->image.setValue(SbVec2s(256, 256), 4, img.data());
    pOne->addChild(pTex);
    auto* pCoords = new SoCoordinate3;
    const float x = -3.0f + 6.0f * float(i) / float(n), y = 0;
    pCoords->point.set1Value(0, x, y, -10);
    pCoords->point.set1Value(1, x + 0.05f, y, -10);
    pCoords->point.set1Value(2, x + 0.05f, y + 0.05f, -10);
    pCoords->point.set1Value(3, x, y + 0.05f, -10);
    pOne->addChild(pCoords);
    pOne->addChild(new SoFaceSet);
    pSep->addChild(pOne);
  }
  return pSep;
}

// n separators, each keeping a render cache of a small cube, or none.
SoSeparator* CachedCubes(int n, bool bCache) {
  SoSeparator* pSep = NoCache();
  for (int i = 0; i < n; ++i) {
    auto* pOne = new SoSeparator;
    pOne->renderCaching = bCache ? SoSeparator::ON : SoSeparator::OFF;
    auto* pT = new SoTranslation;
    pT->translation.setValue(float(i % 100) * 0.06f - 3, float(i / 100) * 0.06f - 3, -10);
    pOne->addChild(pT);
    auto* pCube = new SoCube;
    pCube->width = pCube->height = pCube->depth = 0.01f;
    pOne->addChild(pCube);
    pSep->addChild(pOne);
  }
  return pSep;
}

SoGroup* Visits(int n, int kind) {
  SoGroup* pGroup = NoCache();
  for (int i = 0; i < n; ++i) {
    switch (kind) {
      case 0: pGroup->addChild(NoCache()); break;
      case 1: pGroup->addChild(new SoGroup); break;
      case 2: {
        auto* m = new SoMaterial;
        m->diffuseColor.setValue(float(i % 7) / 7, 0.5f, 0.5f);
        pGroup->addChild(m);
        break;
      }
      default: {
        auto* t = new SoTranslation;
        t->translation.setValue(0, 0, 0.0001f);
        pGroup->addChild(t);
        break;
      }
    }
  }
  return pGroup;
}

// The sky node reached through n paths (the same node n times in a group),
// moved so that its band, drawn 1 m from the model's origin, fills the view.
SoGroup* Sky(int n) {
  SoGroup* pGroup = NoCache();
  auto* pT = new SoTranslation;
  pT->translation.setValue(0, -5, -2);
  pGroup->addChild(pT);
  auto* pSky = new SoSkyNode;
  pSky->horizonHeight = 10;
  for (int i = 0; i < n; ++i) pGroup->addChild(pSky);
  return pGroup;
}

// y = c + a x + b x^2 by least squares.
struct TagQuadFit {
  double c = 0, a = 0, b = 0;
};
TagQuadFit FitQuad(const std::vector<double>& x, const std::vector<double>& y) {
  double m[3][4] = {};
  for (size_t i = 0; i < x.size(); ++i) {
    const double p[3] = {1, x[i], x[i] * x[i]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += p[r] * p[c];
      m[r][3] += p[r] * y[i];
    }
  }
  for (int k = 0; k < 3; ++k) {
    for (int r = k + 1; r < 3; ++r) {
      const double f = m[r][k] / m[k][k];
      for (int c = k; c < 4; ++c) m[r][c] -= f * m[k][c];
    }
  }
  double v[3];
  for (int r = 2; r >= 0; --r) {
    v[r] = m[r][3];
    for (int c = r + 1; c < 3; ++c) v[r] -= m[r][c] * v[c];
    v[r] /= m[r][r];
  }
  return {v[0], v[1], v[2]};
}

struct TagRow {
  const char* Kind;
  const char* Counted;
  const char* Unit;     // the unit the cost is printed in
  double dScale;        // ms per x to the unit printed
  bool bFirstFrame;     // the first frame's time, else a later frame's
  std::vector<int> Sizes;
  std::function<double(int)> X;  // the count a size makes
  std::function<SoNode*(int)> Make;
  const char* pBase = nullptr;  // a row whose slope this one's is taken beside
};

struct TagResult {
  TagFit FitMs;
  std::vector<double> X, Y;
};

double FrameMs(TOffscreenView& view, SoNode* pRoot) {
  const auto t0 = Clock::now();
  view.Start(pRoot);
  view.ReadPixels();
  return Ms(t0);
}

TagResult Run(TOffscreenView& view, const TagRow& row, int nFrames) {
  TagResult r;
  for (int n : row.Sizes) {
    std::vector<double> ys;
    // First frames from fresh graphs, three of them; later frames from one.
    const int nGraphs = row.bFirstFrame ? 5 : 1;
    for (int g = 0; g < nGraphs; ++g) {
      SoSeparator* pRoot = NewRoot(row.Make(n));
      pRoot->ref();
      const double first = FrameMs(view, pRoot);
      if (row.bFirstFrame) {
        ys.push_back(first);
      } else {
        FrameMs(view, pRoot);
        for (int i = 0; i < nFrames; ++i) ys.push_back(FrameMs(view, pRoot));
      }
      pRoot->unref();
    }
    r.X.push_back(row.X(n));
    r.Y.push_back(Median(ys));
  }
  r.FitMs = Fit(r.X, r.Y);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string which = argc > 1 ? argv[1] : "both";
  const char* pRuns = std::getenv("CRV44_UNIT_RUNS");
  const int nRuns = std::max(1, pRuns ? std::atoi(pRuns) : 1);
  std::vector<std::string> only;
  for (int i = 2; i < argc; ++i) only.push_back(argv[i]);
  std::string err;
  if (!InitCoinSystem(&err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  SoSkyNode::initClass();
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  const char* pThreads = std::getenv("LP_NUM_THREADS");
  const int nCores = CPU_COUNT(&set);
  const double dLoop = CpuLoopMs();
  std::printf("# machine: CPU loop (1e8 xorshift steps, one core) %.1f ms; %d cores allowed, LP_NUM_THREADS=%s\n", dLoop,
              nCores, pThreads ? pThreads : "(unset: all)");

  const double kTri = 3;  // vertices a tiny triangle draws
  std::vector<TagRow> rows = {
      {"visit separator", "separators without a cache, each path", "us/visit", 1e3, false, {2000, 4000, 8000, 16000},
       [](int n) { return double(n); }, [](int n) { return Visits(n, 0); }},
      {"visit group", "groups, each path", "us/visit", 1e3, false, {2000, 4000, 8000, 16000},
       [](int n) { return double(n); }, [](int n) { return Visits(n, 1); }},
      {"visit property", "materials (properties), each path", "us/visit", 1e3, false, {2000, 4000, 8000, 16000},
       [](int n) { return double(n); }, [](int n) { return Visits(n, 2); }},
      {"visit transform", "translations, each path", "us/visit", 1e3, false, {2000, 4000, 8000, 16000},
       [](int n) { return double(n); }, [](int n) { return Visits(n, 3); }},
      {"shape opaque", "shapes drawn (1 tiny triangle each), each path", "us/shape", 1e3, false, {500, 1000, 2000, 4000},
       [](int n) { return double(n); }, [](int n) { return Shapes(n, false); }},
      {"shape transparent", "transparent shapes drawn (1 tiny triangle each) in one group: grows faster than n",
       "us/shape", 1e3, false, {125, 250, 500, 1000, 2000}, [](int n) { return double(n); },
       [](int n) { return Shapes(n, true); }},
      {"shape transparent tree", "the same at the leaves of a binary tree of groups", "us/shape", 1e3, false,
       {125, 250, 500, 1000, 2000}, [](int n) { return double(n); }, [](int n) { return TransparentShapeTree(n); }},
      {"vertex opaque", "vertices drawn, one face set of tiny triangles", "ns/vertex", 1e6, false,
       {50000, 100000, 200000, 400000}, [=](int n) { return kTri * n; }, [](int n) { return TinyTriangles(n, false); }},
      {"vertex opaque first", "vertices drawn, first frame (flat normals made)", "ns/vertex", 1e6, true,
       {50000, 100000, 200000, 400000}, [=](int n) { return kTri * n; }, [](int n) { return TinyTriangles(n, false); }},
      {"triangle transparent", "transparent triangles drawn and sorted, one face set", "us/triangle", 1e3, false,
       {25000, 50000, 100000, 200000, 400000}, [](int n) { return double(n); },
       [](int n) { return TinyTriangles(n, true); }},
      {"triangle transparent first", "transparent triangles, first frame", "us/triangle", 1e3, true,
       {12500, 25000, 50000, 100000, 200000}, [](int n) { return double(n); },
       [](int n) { return TinyTriangles(n, true); }},
      {"point wide", "pixels of points of 32 pixels (32 x 32 each), all in view", "ns/pixel", 1e6, false,
       {500, 1000, 2000, 4000}, [=](int n) { return kTri * n * 32 * 32; }, [](int n) { return WidePoints(n, 32); }},
      {"line wide", "lines of 16 pixels across the view's diagonal: their widths summed", "us/pixel of width", 1e3,
       false, {250, 500, 1000, 2000}, [](int n) { return 2.0 * n * 16; }, [](int n) { return CrossingTriangles(n, 16); }},
      {"triangle crossing", "triangles a hair wide crossing the view's diagonal, filled", "us/triangle", 1e3, false,
       {5000, 10000, 20000, 40000}, [](int n) { return double(n); }, [](int n) { return CrossingTriangles(n, 0); }},
      {"fill opaque", "layers over the whole view, opaque, far to near", "ms/layer", 1, false, {4, 8, 16, 32},
       [](int n) { return double(n); }, [](int n) { return Layers(n, false, false); }},
      {"fill opaque textured", "layers over the whole view, opaque, textured", "ms/layer", 1, false, {4, 8, 16, 32},
       [](int n) { return double(n); }, [](int n) { return Layers(n, false, true); }},
      {"fill blended", "layers over the whole view, transparent", "ms/layer", 1, false, {4, 8, 16, 32},
       [](int n) { return double(n); }, [](int n) { return Layers(n, true, false); }},
      {"fill blended textured", "layers over the whole view, transparent, textured", "ms/layer", 1, false,
       {4, 8, 16, 32}, [](int n) { return double(n); }, [](int n) { return Layers(n, true, true); }},
      {"sky band", "sky node paths, each band over the whole view (no depth test)", "ms/path", 1, false, {25, 50, 100, 200},
       [](int n) { return double(n); }, [](int n) { return Sky(n); }},
      {"normals first", "face-corner x face comparisons at one position (k faces: k*k), first frame", "ns/comparison",
       1e6, true, {32, 128, 512, 2048}, [](int k) { return 65536.0 / k * (double(k) * k + 4.0 * k); },
       [](int k) { return Fans(65536, k); }},
      {"picture first", "picture bytes uploaded (256x256 RGBA each), first frame", "ns/byte", 1e6, true,
       {8, 16, 32, 64}, [](int n) { return 262144.0 * n; }, [](int n) { return Pictures(n); }},
      {"cache first", "separators building a render cache (small cube), first frame", "us/cache", 1e3, true,
       {250, 500, 1000, 2000}, [](int n) { return double(n); }, [](int n) { return CachedCubes(n, true); },
       "cache off first"},
      {"cache off first", "the same separators without a cache, first frame", "us/separator", 1e3, true,
       {250, 500, 1000, 2000}, [](int n) { return double(n); }, [](int n) { return CachedCubes(n, false); }},
      {"cache later", "the same separators with their caches built, later frames", "us/cache", 1e3, false,
       {250, 500, 1000, 2000}, [](int n) { return double(n); }, [](int n) { return CachedCubes(n, true); }},
  };

  struct TagQuality {
    const char* Name;
    int W, H;
  };
  std::vector<TagQuality> qualities;
  if (which == "default" || which == "both") qualities.push_back({"default", 512, 384});
  if (which == "high" || which == "both") qualities.push_back({"high", 1024, 768});
  std::printf("# %-26s %-14s %12s %10s %6s  %s\n", "kind", "quality/cores", "unit cost", "intercept", "r2",
              "sizes: x -> ms");
  for (const TagQuality& q : qualities) {
    TOffscreenView view(q.W, q.H);
    if (!view.Ok()) return 1;
    view.GetGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
    FrameMs(view, NewRoot(new SoGroup));
    std::vector<std::pair<std::string, double>> slopes;
    for (const TagRow& row : rows) {
      bool bWanted = only.empty();
      for (const std::string& w : only) bWanted |= std::strstr(row.Kind, w.c_str()) != nullptr;
      if (!bWanted) continue;
      std::vector<TagResult> runs;
      for (int i = 0; i < nRuns; ++i) runs.push_back(Run(view, row, 9));
      std::sort(runs.begin(), runs.end(),
                [](const TagResult& a, const TagResult& b) { return a.FitMs.dSlope < b.FitMs.dSlope; });
      const TagResult& r = runs[runs.size() / 2];
      const double unit = r.FitMs.dSlope * row.dScale;
      if (nRuns > 1)
        std::printf("%-28s %-7s %dc %9.4g %-13s median of %d runs, %.4g to %.4g\n", row.Kind, q.Name, nCores, unit,
                    row.Unit, nRuns, runs.front().FitMs.dSlope * row.dScale, runs.back().FitMs.dSlope * row.dScale);
      slopes.emplace_back(row.Kind, unit);
      std::printf("%-28s %-7s %dc %9.4g %-13s %8.2f ms %5.3f  ", row.Kind, q.Name, nCores, unit, row.Unit,
                  r.FitMs.dIntercept, r.FitMs.dR2);
      for (size_t i = 0; i < r.X.size(); ++i) std::printf(" %.4g->%.2f", r.X[i], r.Y[i]);
      std::printf("\n    counted: %s\n", row.Counted);
      if (r.X.size() > 2 && r.Y.front() > 0 && r.Y.back() > 0) {
        // Growth: the cost per unit at the smallest and largest sizes and the
        // exponent of a power law through them: 1 where the cost is linear.
        const double e = std::log(r.Y.back() / r.Y.front()) / std::log(r.X.back() / r.X.front());
        const TagQuadFit q = FitQuad(r.X, r.Y);
        if (e > 1.2)
          std::printf("    quadratic fit: %.4g ms + %.4g %s x + %.4g ns x^2\n", q.c, q.a * row.dScale, row.Unit, q.b * 1e6);
        std::printf("    growth: %.4g %s at the smallest size, %.4g at the largest; time ~ x^%.2f\n",
                    r.Y.front() / r.X.front() * row.dScale, row.Unit, r.Y.back() / r.X.back() * row.dScale, e);
      }
      std::fflush(stdout);
    }
    for (const TagRow& row : rows) {
      if (!row.pBase) continue;
      double a = 0, b = 0;
      bool bA = false, bB = false;
      for (auto& s : slopes) {
        if (s.first == row.Kind) a = s.second, bA = true;
        if (s.first == row.pBase) b = s.second, bB = true;
      }
      if (bA && bB) std::printf("%-28s %-7s %dc %9.4g %s beside \"%s\"\n", row.Kind, q.Name, nCores, a - b, row.Unit, row.pBase);
    }
  }
  return 0;
}
