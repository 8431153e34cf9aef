// Prints the work each shipped model makes a frame as the archive check
// counts it (nodes visited, vertices and shapes drawn, layers of faces over
// the view), its copies and the world's totals, and how long reading and
// counting each takes: the figures the model bounds are chosen from.
//
//   bench_model_work <build-dir> [model text file, or "worst" or "fill": its figures only]
//
// "worst" is the model at every bound of the reader at once, "fill" the one
// laying the most layers of faces over the view.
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
#include "platform/CoinSystem.h"
#include "scenery/SoSkyNode.h"
#include "tests/common/ModelMaker.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <build-dir> [model text file | worst | fill]\n", argv[0]);
    return 2;
  }
  std::string err;
  if (!InitCoinSystem(&err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  SoSkyNode::initClass();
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
    std::printf("%s: %zu bytes, %llu visits, %llu vertices, %llu shapes, depth %.2f, read in %.1f ms%s%s\n", argv[2],
                text.size(), (unsigned long long)work.nVisits, (unsigned long long)work.nVertices,
                (unsigned long long)work.nShapes, work.dFillDepth, dMs, pModel ? "" : ", refused: ", why.Rule.c_str());
    if (pModel) {
      pModel->ref();
      pModel->unref();
    }
    return 0;
  }
  const std::string archive = std::string(argv[1]) + "/data/crv44.bin";
  TagModelWork world;
  double dWorldDepth = 0;
  std::printf("%6s %6s %8s %9s %7s %7s %9s\n", "list", "copies", "visits", "vertices", "shapes", "depth", "read ms");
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
    std::printf("%6d %6d %8llu %9llu %7llu %7.2f %9.1f\n", item.nListId, n, (unsigned long long)work.nVisits,
                (unsigned long long)work.nVertices, (unsigned long long)work.nShapes, work.dFillDepth, dMs);
    world.nVisits += work.nVisits * n;
    world.nVertices += work.nVertices * n;
    world.nShapes += work.nShapes * n;
    dWorldDepth += work.dFillDepth * n;
  }
  std::printf("%6s %6s %8llu %9llu %7llu %7.2f\n", "world", "", (unsigned long long)world.nVisits,
              (unsigned long long)world.nVertices, (unsigned long long)world.nShapes, dWorldDepth);
  return 0;
}
