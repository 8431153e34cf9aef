// Prints the work each shipped model makes as the archive check counts it
// (nodes visited, vertices and shapes drawn, layers of faces over the view)
// and what it costs a frame and the first frame, its copies, the world's
// count of each kind of work as the check weighs it with the cost table, and
// how long the check and reading each model take.
//
//   bench_model_work <build-dir> [model text file, or "worst" or "fill": its figures only]
//
// "worst" is the model at the reader's own bounds at once, "fill" 47
// transparent cubes about the camera.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <Inventor/nodes/SoNode.h>

#include "archive/ChunkList.h"
#include "archive/DataBanker.h"
#include "archive/SceneReader.h"
#include "archive/Serializer.h"
#include "ModelBench.h"
#include "tests/common/ModelMaker.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <build-dir> [model text file | worst | fill]\n", argv[0]);
    return 2;
  }
  if (!StartModelLibrary()) return 1;
  if (argc == 3) {
    const std::string name = argv[2];
    std::string text;
    if (name == "worst" || name == "fill") {
      text = ModelText(name == "worst" ? WorstModelRecipe() : FillModelRecipe());
    } else {
      std::ifstream in(name, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    TagModelWork work;
    TagSceneRefusal why;
    const auto t0 = std::chrono::steady_clock::now();
    SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why, &work);
    const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %zu bytes, %llu visits, %llu vertices, %llu shapes, %.2f layers, frame %.1f / %.1f ms, first frame "
                "%.1f / %.1f ms (default / High), read in %.1f ms%s%s\n",
                argv[2], text.size(), (unsigned long long)work.nVisits, (unsigned long long)work.nVertices,
                (unsigned long long)work.nShapes, work.dLayers, work.dFrameMs[cqDefault], work.dFrameMs[cqHigh],
                work.dFirstFrameMs[cqDefault], work.dFirstFrameMs[cqHigh], dMs, pModel ? "" : ", refused: ",
                why.Rule.c_str());
    if (pModel) {
      pModel->ref();
      pModel->unref();
    }
    return 0;
  }
  const std::string archive = std::string(argv[1]) + "/data/crv44.bin";
  // The check itself, as start-up runs it, and its time.
  {
    TDataBanker banker(archive);
    const auto t0 = std::chrono::steady_clock::now();
    banker.CheckArchive();
    std::printf("archive check: %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const auto& w = banker.WorldWork();
    std::printf("world as the check weighs it: frame %.1f ms of %.0f, High %.1f ms of %.0f, first frame %.1f / %.1f ms of %.0f\n",
                FrameMs(w, cqDefault), ModelFrameBudgetMs(cqDefault), FrameMs(w, cqHigh), ModelFrameBudgetMs(cqHigh),
                FirstFrameMs(w, cqDefault), FirstFrameMs(w, cqHigh), ModelFirstFrameBudgetMs());
    for (const TagCostKind& k : KX_COST_TABLE)
      std::printf("  %-44s %14.2f  %8.4f / %8.4f us\n", k.pName, w[k.Kind], k.dUnit[cqDefault], k.dUnit[cqHigh]);
  }
  double world[KX_COST_KINDS] = {};
  std::printf("%6s %6s %7s %8s %7s %7s %9s %9s %9s %8s\n", "list", "copies", "visits", "vertices", "shapes", "layers",
              "frame ms", "High ms", "first ms", "read ms");
  for (const TagDataItem& item : TDataBanker::RequiredItems()) {
    if (item.Request != rqShape) continue;
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(archive, item.nListId));
    if (!pList) return 1;
    TagModelWork work;
    const auto t0 = std::chrono::steady_clock::now();
    SoNode* pModel = pList->ReadModel(nullptr, &work);
    const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!pModel) {
      std::printf("%6d refused\n", item.nListId);
      continue;
    }
    pModel->ref();
    pModel->unref();
    const int n = TDataBanker::ModelCopies(item.nListId);
    std::printf("%6d %6d %7llu %8llu %7llu %7.2f %9.2f %9.2f %9.2f %8.1f\n", item.nListId, n,
                (unsigned long long)work.nVisits, (unsigned long long)work.nVertices, (unsigned long long)work.nShapes,
                work.dLayers, work.dFrameMs[cqDefault], work.dFrameMs[cqHigh], work.dFirstFrameMs[cqHigh], dMs);
    for (int k = 0; k < KX_COST_KINDS; ++k) world[k] += work.Count[k] * n;
  }
  std::printf("\nkind: the world's count, every copy a model alone (the check weighs the farm's copies placed)\n");
  for (const TagCostKind& k : KX_COST_TABLE)
    std::printf("  %-44s %14.2f  %8.3f / %8.3f us\n", k.pName, world[k.Kind], k.dUnit[cqDefault], k.dUnit[cqHigh]);
  std::printf("world, copies as if stacked: frame %.1f ms (budget %.0f), High %.1f ms (%.0f), first frame %.1f / %.1f ms (%.0f)\n",
              FrameMs(world, cqDefault), ModelFrameBudgetMs(cqDefault), FrameMs(world, cqHigh), ModelFrameBudgetMs(cqHigh),
              FirstFrameMs(world, cqDefault), FirstFrameMs(world, cqHigh), ModelFirstFrameBudgetMs());
  return 0;
}
