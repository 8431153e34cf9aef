// Models built from a few numbers the input gives, so that models of
// megabytes reach the reader, the check's pictures and the renderer: the
// reader's costly shapes (faces meeting at one point, shapes and how far down
// a flat group they lie, one node shared through width^depth paths, filler
// nodes shown and hidden, squares one over another), ordinary structures
// (rows and grids of boxes, rings of walls, fans at a crown) and the crafted
// classes of the cost table (the sky node through many paths, a projective
// matrix, squares stacked along any line, faces piled at every point,
// transparent triangles by the hundred thousand, boxes about the camera),
// with pictures in the list and copies drawn. A shape list made of them is
// read as the check reads it and, when it is taken, drawn off-screen at the
// default quality's frame size as often as it has copies, twice (the first
// frame builds the caches), from a camera that sees it all or stands where
// the crafted ones cost most. What the program could not draw within the
// outcome's time (the first frame within 5 s: here the script's 10 s limit
// for the input; a later frame within 0.5 s and within the check's estimate,
// below) or memory is a finding, as a crash is.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <Inventor/actions/SoGLRenderAction.h>

#include "FuzzSupport.h"
#include "FuzzSceneSupport.h"
#include "archive/ChunkList.h"
#include "archive/DataBanker.h"
#include "platform/CoinSystem.h"
#include "platform/OffscreenView.h"
#include "scenery/SoSkyNode.h"
#include "tests/common/ModelMaker.h"
#include "tests/common/ModelTexts.h"

namespace {
TOffscreenView* s_pView = nullptr;

// A frame of no model here, and how far a frame drawn under the sanitizers
// on a loaded machine may pass the estimate of it (the renderer and the scene
// library are not instrumented: 20,000 slivers drew in 76-131 ms here, 78 ms
// without them, the longest of seven 103).
const double kBareFrameMs = 20, kClaimSlack = 2;

// The input's bytes as numbers, 0 past its end.
class TNumbers {
 public:
  TNumbers(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  // A number from 0 to nMax, of as many bytes as it needs.
  int Next(int nMax) {
    uint32_t v = 0;
    for (int n = nMax; n > 0; n >>= 8) v = v << 8 | (m_i < m_n ? m_p[m_i++] : 0);
    return int(v % uint32_t(nMax + 1));
  }

 private:
  const uint8_t* m_p;
  size_t m_n, m_i = 0;
};

const char* const kSharedNodes[] = {
    "Material { transparency 0.5 }", "DEF t Texture2 { }", "Separator { renderCaching OFF }", "SoSkyNode { }",
    "Cube { }",                      "Info { }",           "Sphere { }",                      "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { }",
};

TKXChunk* Picture(const std::string& name, int nSide) {
  auto* pChunk = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
  pChunk->SetName(name.c_str());
  const std::vector<uint8_t> pixels(size_t(nSide) * nSide * 4, 0x80);
  pChunk->SetPayload(pixels.data(), int(pixels.size()));
  pChunk->m_Data.nWidth = pChunk->m_Data.nHeight = nSide;
  pChunk->m_Data.nComponents = 4;
  return pChunk;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  // The default quality's frame: a model's fill costs here what it costs the program.
  s_pView = NewModelView(512, 384);
  return 0;
}

// The text of the input's model: the reader's costly shapes, an ordinary
// structure or a crafted class; empty past 1.5 MB of text, twice the largest
// shipped model's: past every bound, and read within the time limit under the
// sanitizers (a 3.2 MB fan took them 2 s, the reader without them 0.05 s).
// Where a crafted class costs most from inside it, the camera goes there.
std::string ModelOf(TNumbers& in, bool& bEye, SbVec3f& eye, SbVec3f& look) {
  const double kMaxBytes = 1.5e6;
  const int family = in.Next(2);
  if (family == 1) {
    switch (in.Next(3)) {
      case 0: {
        const int n = 1 + in.Next(3000);
        const double gap = 0.1 * in.Next(1000), size = 0.05 * (1 + in.Next(400));
        return 400.0 * n > kMaxBytes ? "" : ModelTexts::BoxRow(n, gap, size);
      }
      case 1: {
        const int k = 1 + in.Next(60);
        const double gap = 0.1 * in.Next(1000), size = 0.05 * (1 + in.Next(400));
        return 400.0 * k * k > kMaxBytes ? "" : ModelTexts::BoxGrid(k, gap, size);
      }
      case 2: {
        const int n = 3 + in.Next(20000);
        const double r = 0.5 * (1 + in.Next(400)), h = 0.5 * in.Next(200);
        return 70.0 * n > kMaxBytes ? "" : ModelTexts::Ring(n, r, h);
      }
      default: {
        const int n = 3 + in.Next(20000);
        const double r = 0.5 * (1 + in.Next(400)), rise = 0.5 * in.Next(200);
        return 45.0 * n > kMaxBytes ? "" : ModelTexts::CrownFan(n, r, rise);
      }
    }
  }
  if (family == 2) {
    bEye = in.Next(1) == 1;
    eye = SbVec3f(0, 0, 0);
    look = SbVec3f(0, 0, -1);
    switch (in.Next(7)) {
      case 0: {
        const int n = 1 + in.Next(6000);
        // 2 m before the band, drawn 1 m from the model's origin: it fills the view.
        eye = SbVec3f(0, 5, 3);
        return ModelTexts::SkyPaths(n);
      }
      case 1: {
        const int n = 1 + in.Next(5000);
        // Near the triangles, looking down on them.
        eye = SbVec3f(0, 2, 0);
        look = SbVec3f(0.1f, -1, 0.2f);
        return 120.0 * n > kMaxBytes ? "" : ModelTexts::ProjectiveTriangles(n);
      }
      case 2: {
        const int n = 1 + in.Next(2000);
        const double side = 0.01 * (1 + in.Next(2000)), gap = 0.001 * in.Next(1000);
        float d[3];
        for (float& c : d) c = float(in.Next(20)) / 10 - 1;
        if (d[0] == 0 && d[1] == 0 && d[2] == 0) d[2] = 1;
        // On the stack's line, just before its first square, looking along it.
        look = SbVec3f(d[0], d[1], d[2]);
        look.normalize();
        eye = -0.11f * look;
        return 150.0 * n > kMaxBytes ? "" : ModelTexts::StackedSquares(n, side, gap, d[0], d[1], d[2], nullptr);
      }
      case 3: {
        const int t = 1 + in.Next(3000), k = 1 + in.Next(300);
        return 15.0 * t * k + 40.0 * t > kMaxBytes ? "" : ModelTexts::PiledFaces(t, k);
      }
      case 4: {
        const int n = 1 + in.Next(100000);
        return 22.0 * n > kMaxBytes ? "" : ModelTexts::TransparentTriangles(n);
      }
      case 5: {
        const int n = 1 + in.Next(10000);
        // 10 m before the points' 2 m cube: every point whole in the view.
        eye = SbVec3f(1, 1, 10);
        return 60.0 * n > kMaxBytes ? "" : ModelTexts::WidePoints(n, 1 + in.Next(255));
      }
      case 6: {
        const int n = 1 + in.Next(100000);
        // 20 m across the bundle: every sliver crosses the view.
        eye = SbVec3f(0, 0.5f, 20);
        return 70.0 * n > kMaxBytes ? "" : ModelTexts::Slivers(n, in.Next(1) ? 0 : 1 + in.Next(255));
      }
      default: {
        const int n = 1 + in.Next(200);
        return 900.0 * n > kMaxBytes ? "" : ModelTexts::CubesAboutCamera(n, 10.0 * (1 + in.Next(1000)), in.Next(1));
      }
    }
  }
  TagModelRecipe r;
  r.bTransparent = in.Next(1);
  r.fCreaseAngle = float(in.Next(32)) / 10;
  r.nFanTriangles = in.Next(200000);
  r.nShapes = in.Next(600);
  r.nShapesPerGroup = 1 + in.Next(599);
  r.nStripTriangles = 2 + in.Next(4000);
  if (in.Next(1)) r.fStripLength = r.fStripWidth = 10000;
  r.nFillerBeforeShapes = in.Next(2000);
  r.pSharedNode = kSharedNodes[in.Next(7)];
  r.nShareWidth = 1 + in.Next(999);
  r.nShareDepth = in.Next(20);
  r.nFiller = in.Next(25000);
  r.nHidden = in.Next(25000);
  // Squares from 1 cm to 20 km wide, up to 100 m apart, along any direction.
  r.nStack = in.Next(20000);
  r.fStackSide = 0.01f * float(1 + in.Next(2000000));
  r.fStackGap = 0.01f * float(in.Next(10000));
  for (float& d : r.fStackDirection) d = float(in.Next(20)) / 10 - 1;
  if (r.fStackDirection[0] == 0 && r.fStackDirection[1] == 0 && r.fStackDirection[2] == 0) r.fStackDirection[2] = 1;
  const double dBytes = 45.0 * r.nFanTriangles + 50.0 * r.nShapes * r.nStripTriangles + 10.0 * (r.nFiller + r.nHidden) +
                        12.0 * r.nShareWidth * r.nShareDepth + 150.0 * r.nStack;
  return dBytes > kMaxBytes ? "" : ModelText(r);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNumbers in(data, size);
  bool bEye = false;
  SbVec3f eye, look;
  const std::string text = ModelOf(in, bEye, eye, look);
  const int nPictures = in.Next(300), nSide = 1 + in.Next(255), nCopies = 1 + in.Next(26);
  if (text.empty()) return 0;

  // The list as the archive holds it: the model's text, then its pictures,
  // the first named after the shared texture, the second after the trees'.
  TKXChunkList list;
  list.SetHeader("model", 3230, 0, KX_SHAPE_LIST);
  TKXChunk* pText = CreateChunk(ctVrmlShape);
  pText->SetPayload(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  list.AddChunk(pText);
  for (int i = 0; i < nPictures; ++i)
    list.AddChunk(Picture(i == 0 ? "t" : i == 1 ? "tree" : "p" + std::to_string(i), nSide));
  std::vector<uint8_t> block(size_t(list.GetBlockSize()));
  block.resize(size_t(list.WriteToMemory(block.data())));
  TKXChunkList read;
  if (read.ReadFromMemory(block.data(), int(block.size())) == 0) abort();

  TagModelWork work;
  SoNode* pModel = read.ReadModel(nullptr, &work);
  if (!pModel) return 0;
  pModel->ref();
  size_t nBudget = KX_MAX_DECODED_TOTAL;
  double dMs = 0;
  if (read.ApplyImages(pModel, nBudget)) dMs = DrawModelFrames(s_pView, pModel, nCopies, 2, bEye ? &eye : nullptr, look);
  pModel->unref();
  // The check's claim: a frame of one copy within its estimate, the copies
  // (drawn here one over another) within as many estimates. A later frame
  // past the outcome's half second and past that claim is a finding.
  const double dClaimMs = kClaimSlack * (nCopies * work.dFrameMs[cqDefault] + kBareFrameMs);
  if (dMs > KX_FRAME_BUDGET_MS[cqDefault] && dMs > dClaimMs) {
    fprintf(stderr, "taken, estimated %.1f ms a frame for each of %d copies, drawn in %.1f ms\n",
            work.dFrameMs[cqDefault], nCopies, dMs);
    abort();
  }
  return 0;
}
