// Models built from a few numbers the input gives (faces meeting at one
// point, shapes and how far down a flat group they lie, one node shared
// through width^depth paths, filler nodes shown and hidden, squares one over
// another, pictures in the list, copies drawn), so that models of megabytes reach the reader, the
// check's pictures and the renderer: a shape list made of them is read as the
// check reads it and, when it is taken, drawn once off-screen as often as it
// has copies. What costs too much time or memory is a finding, as a crash is.
#include <algorithm>
#include <cstdint>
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

namespace {
TOffscreenView* s_pView = nullptr;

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
  s_pView = NewModelView();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNumbers in(data, size);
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
  const int nPictures = in.Next(300), nSide = 1 + in.Next(255), nCopies = 1 + in.Next(26);
  // Texts of up to 1.5 MB, twice the largest shipped model's: past every
  // bound, and read within the time limit under the sanitizers (a 3.2 MB
  // fan took them 2 s, the reader without them 0.05 s).
  const double dBytes = 45.0 * r.nFanTriangles + 50.0 * r.nShapes * r.nStripTriangles + 10.0 * (r.nFiller + r.nHidden) +
                        12.0 * r.nShareWidth * r.nShareDepth + 150.0 * r.nStack;
  if (dBytes > 1.5e6) return 0;
  const std::string text = ModelText(r);

  // The list as the archive holds it: the model's text, then its pictures,
  // the first named after the shared texture.
  TKXChunkList list;
  list.SetHeader("model", 3230, 0, KX_SHAPE_LIST);
  TKXChunk* pText = CreateChunk(ctVrmlShape);
  pText->SetPayload(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  list.AddChunk(pText);
  for (int i = 0; i < nPictures; ++i) list.AddChunk(Picture(i == 0 ? "t" : "p" + std::to_string(i), nSide));
  std::vector<uint8_t> block(size_t(list.GetBlockSize()));
  block.resize(size_t(list.WriteToMemory(block.data())));
  TKXChunkList read;
  if (read.ReadFromMemory(block.data(), int(block.size())) == 0) abort();

  SoNode* pModel = read.ReadModel();
  if (!pModel) return 0;
  pModel->ref();
  size_t nBudget = KX_MAX_DECODED_TOTAL;
  if (read.ApplyImages(pModel, nBudget)) DrawModelOnce(s_pView, pModel, nCopies);
  pModel->unref();
  return 0;
}
