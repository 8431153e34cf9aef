// Draws one model alone as the program draws it, from the camera the archive's
// check found to see the most of it, and prints the check's estimate of a
// frame and of the first frame beside the times measured, at the default
// quality's 512 x 384 frame and High's 1024 x 768: whether the estimate holds
// the model's cost. Textures are drawn untextured (their pictures come from
// the archive), the program's own scene is left out.
//
//   LP_NUM_THREADS=2 taskset -c 6,7 build/bench_model_frame <model text file | o3 | h4 ...> [camera]
//
// A camera "x y z dx dy dz ux uy uz" (where it stands, where it looks, which
// way is up) draws from there instead: a view the check's search did not pick.
// A model the check refuses is drawn all the same.
// A row name is a row of the model tables (bench_model_texts list prints them).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include "archive/CostTable.h"
#include "archive/SceneReader.h"
#include "archive/ViewFill.h"
#include "platform/OffscreenView.h"
#include "ModelBench.h"
#include "tests/common/ModelTexts.h"

namespace {

using Clock = std::chrono::steady_clock;

double FrameMs(TOffscreenView& view, SoNode* pRoot) {
  const auto t0 = Clock::now();
  view.Start(pRoot);
  view.ReadPixels();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The model read anew under the check's camera, as the program's camera sees.
SoSeparator* Scene(const std::string& text, const TagViewFill& fill) {
  SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!pModel) {
    // Refused: the library's own reader, to measure what the check kept out.
    SoInput in;
    in.setBuffer(text.data(), text.size());
    pModel = SoDB::readAll(&in);
  }
  if (!pModel) return nullptr;
  auto* pRoot = new SoSeparator;
  auto* pCamera = new SoPerspectiveCamera;
  pCamera->nearDistance = float(KX_VIEW_NEAR);
  pCamera->farDistance = 100000.0f;
  pCamera->heightAngle = 0.7853982f;
  pCamera->aspectRatio = 4.0f / 3.0f;
  const SbVec3f eye(float(fill.Eye[0]), float(fill.Eye[1]), float(fill.Eye[2]));
  pCamera->position = eye;
  pCamera->pointAt(eye + SbVec3f(float(fill.Direction[0]), float(fill.Direction[1]), float(fill.Direction[2])),
                   SbVec3f(float(fill.Up[0]), float(fill.Up[1]), float(fill.Up[2])));
  pRoot->addChild(pCamera);
  pRoot->addChild(new SoDirectionalLight);
  pRoot->addChild(pModel);
  return pRoot;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 11) {
    std::fprintf(stderr, "usage: %s <model text file | row of the model tables> [x y z dx dy dz ux uy uz]\n", argv[0]);
    return 2;
  }
  if (!StartModelLibrary()) return 1;
  const std::string name = argv[1];
  std::string text;
  const bool bRow = name.size() > 1 && (name[0] == 'o' || name[0] == 'h') && name.find_first_not_of("0123456789", 1) == std::string::npos;
  if (bRow) {
    const std::vector<TagModelRow> rows = name[0] == 'o' ? OrdinaryModels() : HostileModels();
    const size_t i = size_t(std::stoul(name.substr(1)));
    if (i >= rows.size()) return 2;
    text = rows[i].Text;
    std::printf("%s: %s\n", name.c_str(), rows[i].Name.c_str());
  } else {
    std::ifstream in(name, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TagModelWork work;
  work.bKeepFaces = true;
  TagSceneRefusal why;
  SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why, &work);
  if (pModel) {
    pModel->ref();
    pModel->unref();
  } else {
    std::printf("refused: %s (drawn all the same)\n", why.Rule.c_str());
  }
  double dWeights[KX_FILL_CLASSES];
  FillWeights(dWeights);
  TagViewFill fill = ViewFill(work.Faces, dWeights, KX_VIEW_FILL_STEPS);
  if (argc == 11) {
    for (int i = 0; i < 3; ++i) {
      fill.Eye[i] = std::atof(argv[2 + i]);
      fill.Direction[i] = std::atof(argv[5 + i]);
      fill.Up[i] = std::atof(argv[8 + i]);
    }
    fill = ViewFillFrom(work.Faces, fill.Eye, fill.Direction, fill.Up);
  }
  std::printf("camera at %.2f %.2f %.2f looking along %.2f %.2f %.2f: %.2f layers\n", fill.Eye[0], fill.Eye[1],
              fill.Eye[2], fill.Direction[0], fill.Direction[1], fill.Direction[2], fill.Total());
  struct {
    const char* pName;
    int nWidth, nHeight, nQuality;
  } qualities[] = {{"default", 512, 384, cqDefault}, {"High", 1024, 768, cqHigh}};
  for (const auto& q : qualities) {
    TOffscreenView view(q.nWidth, q.nHeight);
    if (!view.Ok()) return 1;
    view.GetGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND);
    SoSeparator* pRoot = Scene(text, fill);
    if (!pRoot) {
      std::printf("%s: the library's graph could not be made\n", q.pName);
      continue;
    }
    pRoot->ref();
    const double dFirst = FrameMs(view, pRoot);
    std::vector<double> frames;
    for (int i = 0; i < 7; ++i) frames.push_back(FrameMs(view, pRoot));
    pRoot->unref();
    std::sort(frames.begin(), frames.end());
    std::printf("%-8s estimated: frame %7.1f ms, first %7.1f ms; measured: frame %7.1f ms (longest %7.1f), first %7.1f ms\n",
                q.pName, work.dFrameMs[q.nQuality], work.dFirstFrameMs[q.nQuality], frames[frames.size() / 2],
                frames.back(), dFirst);
  }
  return 0;
}
