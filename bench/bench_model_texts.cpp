// Writes a program folder whose archive holds one model of the ordinary or
// hostile tables (tests/common/ModelTexts.h) in place of the lists it stands
// in for (the aerodrome's apron, 3110, by default; the wind farm's tower or
// blades, drawn 27 times), its pictures added, with the benchmarks' loop
// program beside it, for bench/loop_bench.sh to time; or lists the rows with
// what the reader and the start-up's check say of each.
//
//   bench_model_texts list [build-dir]
//   bench_model_texts <build-dir> <folder> <row: o0.. ordinary, h0.. hostile, or a model text file> [text file to write]
//
// A model text file stands in for the apron alone.
#include <unistd.h>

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
#include "archive/DataBanker.h"
#include "archive/SceneReader.h"
#include "archive/Serializer.h"
#include "ModelBench.h"
#include "tests/common/ModelTexts.h"

namespace {
int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// A 64 x 64 picture of leaves: opaque blots on clear ground.
TKXChunk* Picture(const std::string& name) {
  auto* pChunk = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
  pChunk->SetName(name.c_str());
  std::vector<uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &px[size_t(y * 64 + x) * 4];
      const int dx = x - 32, dy = y - 40;
      p[0] = 40, p[1] = uint8_t(90 + (x * 7 + y * 13) % 80), p[2] = 30;
      p[3] = (dx * dx + dy * dy < 600 || (std::abs(dx) < 3 && y < 20)) ? 255 : 0;
    }
  pChunk->SetPayload(px.data(), int(px.size()));
  pChunk->m_Data.nWidth = pChunk->m_Data.nHeight = 64;
  pChunk->m_Data.nComponents = 4;
  return pChunk;
}

// The archive with the row's model in its lists, written to path.
bool WriteArchive(const std::string& source, const std::string& path, const TagModelRow& row) {
  std::ifstream in(source, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < size_t(KX_ARCHIVE_HEADER_SIZE)) {
    std::fprintf(stderr, "no archive at %s\n", source.c_str());
    return false;
  }
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  std::vector<const TKXChunkList*> order;
  for (int i = 0; i < Le32(file, 320); ++i) {
    lists.emplace_back(TKXSerializer::ReadFromFile(source, Le32(file, KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256)));
    if (!lists.back()) return false;
    order.push_back(lists.back().get());
    bool bMine = false;
    for (int id : row.Lists) bMine |= lists.back()->Header().nId == id;
    if (!bMine) continue;
    for (int c = 0; c < lists.back()->GetNumChunks(); ++c)
      if (lists.back()->GetChunk(c)->GetType() == ctVrmlShape)
        lists.back()->GetChunk(c)->SetPayload(reinterpret_cast<const uint8_t*>(row.Text.data()), int(row.Text.size()));
    for (const std::string& name : row.Pictures) lists.back()->AddChunk(Picture(name));
  }
  return TKXSerializer::WriteToFile(path, order);
}

bool RowOf(const std::string& id, TagModelRow& row) {
  if (std::filesystem::is_regular_file(id)) {
    std::ifstream in(id, std::ios::binary);
    row = TagModelRow{id, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), {3110}, {}, {}};
    return true;
  }
  const std::vector<TagModelRow> rows = id[0] == 'h' ? HostileModels() : OrdinaryModels();
  const size_t i = size_t(std::atoi(id.c_str() + 1));
  if ((id[0] != 'h' && id[0] != 'o') || i >= rows.size()) return false;
  row = rows[i];
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::string(argv[1]) != "list" && argc < 4)) {
    std::fprintf(stderr, "usage: %s list [build-dir] | <build-dir> <folder> <row o0.. or h0..> [text file]\n", argv[0]);
    return 2;
  }
  if (!StartModelLibrary()) return 1;
  if (std::string(argv[1]) == "list") {
    const std::string build = argc > 2 ? argv[2] : "";
    for (const char kind : {'o', 'h'}) {
      const std::vector<TagModelRow> rows = kind == 'h' ? HostileModels() : OrdinaryModels();
      for (size_t i = 0; i < rows.size(); ++i) {
        const TagModelRow& row = rows[i];
        TagSceneRefusal why;
        TagModelWork work;
        SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(row.Text.data()), row.Text.size(), &why, &work);
        if (pModel) {
          pModel->ref();
          pModel->unref();
        }
        std::string check = "-";
        if (pModel && !build.empty()) {
          const std::string path = "/tmp/bench_model_texts." + std::to_string(getpid()) + ".bin";
          check = "taken";
          if (!WriteArchive(build + "/data/crv44.bin", path, row)) return 1;
          try {
            TDataBanker banker(path);
            banker.CheckArchive();
          } catch (const EDataBanker& e) {
            check = std::string("refused: ") + e.what();
          }
          std::filesystem::remove(path);
        }
        std::printf("%c%-2zu %-70s %8zu B  visits %6llu  vertices %8llu  shapes %4llu  layers %6.2f  frame %6.1f / %6.1f ms  first %7.1f ms  %s  check: %s\n",
                    kind, i, row.Name.c_str(), row.Text.size(), (unsigned long long)work.nVisits,
                    (unsigned long long)work.nVertices, (unsigned long long)work.nShapes, work.dLayers, work.dFrameMs[cqDefault], work.dFrameMs[cqHigh], work.dFirstFrameMs[cqHigh],
                    pModel ? "read" : ("refused: " + why.Rule).c_str(), check.c_str());
        std::fflush(stdout);
      }
    }
    return 0;
  }
  const std::string build = argv[1], folder = argv[2];
  TagModelRow row;
  if (!RowOf(argv[3], row)) {
    std::fprintf(stderr, "no row %s\n", argv[3]);
    return 2;
  }
  if (argc > 4) std::ofstream(argv[4], std::ios::binary) << row.Text;
  namespace fs = std::filesystem;
  fs::create_directories(folder + "/data");
  fs::remove_all(folder + "/data/jsbsim");
  fs::copy(build + "/data/jsbsim", folder + "/data/jsbsim", fs::copy_options::recursive);
  fs::copy_file(build + "/bench_loop", folder + "/bench_loop", fs::copy_options::overwrite_existing);
  if (!WriteArchive(build + "/data/crv44.bin", folder + "/data/crv44.bin", row)) return 1;
  std::printf("%s: %s, %zu bytes, in lists", argv[3], row.Name.c_str(), row.Text.size());
  for (int id : row.Lists) std::printf(" %d", id);
  std::printf("\n");
  return 0;
}
