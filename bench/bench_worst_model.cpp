// Writes a program folder whose archive holds a costly model the reader
// takes, at its own bounds at once, in place of the aerodrome's apron (list
// 3110, drawn from the start), with the benchmarks' loop program beside it,
// for bench/loop_bench.sh to time; prints the work the reader counted in it.
//
//   bench_worst_model <build-dir> <folder> [fill | cubes [opaque]]
//
// "fill": 47 transparent cubes about the camera instead; a number of cubes: that many 10 km cubes around the camera, each a
// layer over the whole view, transparent unless "opaque".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <Inventor/nodes/SoNode.h>

#include "archive/ChunkList.h"
#include "archive/SceneReader.h"
#include "archive/Serializer.h"
#include "platform/CoinSystem.h"
#include "scenery/SoSkyNode.h"
#include "tests/common/ModelMaker.h"

namespace {
int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s <build-dir> <folder> [fill | cubes [opaque]]\n", argv[0]);
    return 2;
  }
  const std::string build = argv[1], folder = argv[2];
  std::string err;
  if (!InitCoinSystem(&err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  SoSkyNode::initClass();
  TagModelRecipe recipe = WorstModelRecipe();
  if (argc > 3 && std::string(argv[3]) == "fill") {
    recipe = FillModelRecipe();
  } else if (argc > 3) {
    recipe = TagModelRecipe();
    recipe.nCubes = std::atoi(argv[3]);
    recipe.bTransparent = argc < 5;
  }
  const std::string text = ModelText(recipe);
  TagModelWork work;
  SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr, &work);
  std::printf("%s:  %zu bytes of text, %llu nodes, %llu visits, %llu shapes, %llu path steps, size %llu, "
              "%llu vertices, %llu faces at one point, %.2f layers, frame %.1f / %.1f ms, first frame %.1f ms\n",
              pModel ? "worst model" : "refused", text.size(), (unsigned long long)work.nNodes, (unsigned long long)work.nVisits,
              (unsigned long long)work.nShapes, (unsigned long long)work.nPathSteps, (unsigned long long)work.nSize, (unsigned long long)work.nVertices,
              (unsigned long long)work.nFacesAtOnePoint, work.dLayers, work.dFrameMs[cqDefault], work.dFrameMs[cqHigh], work.dFirstFrameMs[cqHigh]);
  if (!pModel) return 1;
  pModel->ref();
  pModel->unref();

  const std::string source = build + "/data/crv44.bin";
  std::ifstream in(source, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < size_t(KX_ARCHIVE_HEADER_SIZE)) {
    std::fprintf(stderr, "no archive at %s\n", source.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  std::vector<const TKXChunkList*> order;
  for (int i = 0; i < Le32(file, 320); ++i) {
    lists.emplace_back(TKXSerializer::ReadFromFile(source, Le32(file, KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256)));
    if (!lists.back()) return 1;
    order.push_back(lists.back().get());
    if (lists.back()->Header().nId != 3110) continue;
    for (int c = 0; c < lists.back()->GetNumChunks(); ++c)
      if (lists.back()->GetChunk(c)->GetType() == ctVrmlShape)
        lists.back()->GetChunk(c)->SetPayload(reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  }
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/data");
  fs::remove_all(folder + "/data/jsbsim");
  fs::copy(build + "/data/jsbsim", folder + "/data/jsbsim", fs::copy_options::recursive);
  fs::copy_file(build + "/bench_loop", folder + "/bench_loop", fs::copy_options::overwrite_existing);
  if (!TKXSerializer::WriteToFile(folder + "/data/crv44.bin", order)) return 1;
  return 0;
}
