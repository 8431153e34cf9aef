// The tables of models the archive's check is judged by: every ordinary model
// a modeller builds (tests/common/ModelTexts.h) is read and taken by the
// start-up's check with every copy the world draws of it, and every crafted
// one is refused or costs, as the renderer pays for it, no more than the
// outcome allows: its first frame within 5 s of Start, no frame longer than
// 0.5 s at the default quality on two cores, 1 s at High.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <Inventor/nodes/SoNode.h>

#include "BuiltArchiveLists.h"
#include "ModelTexts.h"
#include "TestSupport.h"
#include "archive/ChunkList.h"
#include "archive/DataBanker.h"
#include "archive/SceneReader.h"
#include "platform/CoinSystem.h"
#include "scenery/SoSkyNode.h"

namespace {

// What the renderer pays for each kind of work on the machine the budgets
// were measured on (bench_unit_costs, two cores, LP_NUM_THREADS=2), as it
// typically measured, at the default quality's 512 x 384 frame and at High's
// 1024 x 768: a textured layer as a picture repeated and shrunk on screen.
// A pixel of a point of 256 pixels and of the width of a line of 256 pixels
// across the view, as bench_model_frame measured the rows drawing them; a
// sliver across the view as bench_unit_costs measured it; a triangle of no
// area in a fan along a line crossing the view, as bench_model_frame measured
// the row of a polygon on one line (0.70 s a frame, 0.77 at High).
struct TagUnitCosts {
  double dSkyPathMs, dLayerMs, dTexturedLayerMs, dTransparentTriangleMs, dPointPixelMs, dLineWidthMs, dThinMs,
      dFlatMs;
};
const TagUnitCosts kDefault = {0.20, 0.40, 1.4, 0.00034, 1.5e-6, 0.0009, 0.0087, 0.000175};
const TagUnitCosts kHigh = {1.0, 1.64, 5.6, 0.00022, 1.4e-6, 0.0016, 0.0165, 0.00019};
// First frame: a transparent triangle, a vertex, a comparison of the library's normals.
const double kFirstTransparentTriangleMs = 0.0044, kFirstVertexMs = 0.00053, kComparisonMs = 2.4e-6;
// The outcome's budgets; the first frame's less the shipped world's own start (1.2 s).
const double kFrameBudgetMs = 500, kHighFrameBudgetMs = 1000, kFirstFrameBudgetMs = 5000 - 1200;

// Why the row's true work misses the outcome, or empty when it keeps to it.
std::string MissedOutcome(const TagTrueWork& w) {
  if (w.bProjective) return "a projective matrix fills the plane out to the far plane";
  auto frame = [&](const TagUnitCosts& c) {
    return w.dSkyPaths * c.dSkyPathMs + w.dLayers * (w.bTextured ? c.dTexturedLayerMs : c.dLayerMs) +
           w.dTransparentTriangles * c.dTransparentTriangleMs + w.dPointPixels * c.dPointPixelMs +
           w.dLineWidths * c.dLineWidthMs + w.dThinTriangles * c.dThinMs + w.dFlatTriangles * c.dFlatMs;
  };
  const double first = w.dTransparentTriangles * kFirstTransparentTriangleMs + w.dFirstFrameVertices * kFirstVertexMs +
                       w.dComparisons * kComparisonMs;
  char buf[160];
  std::snprintf(buf, sizeof buf, "a frame %.0f ms at the default quality, %.0f ms at High, the first %.0f ms",
                frame(kDefault), frame(kHigh), first);
  if (frame(kDefault) > kFrameBudgetMs || frame(kHigh) > kHighFrameBudgetMs || first > kFirstFrameBudgetMs) return buf;
  return "";
}

// A 64 x 64 picture for the texture nodes the rows name.
TKXChunk* Picture(const std::string& name) {
  auto* pChunk = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
  pChunk->SetName(name.c_str());
  const std::vector<uint8_t> px(64 * 64 * 4, 0x80);
  pChunk->SetPayload(px.data(), int(px.size()));
  pChunk->m_Data.nWidth = pChunk->m_Data.nHeight = 64;
  pChunk->m_Data.nComponents = 4;
  return pChunk;
}

// The refusal of the row's text by the reader, or of the built archive
// holding it in its lists by the start-up's check; empty when both take it.
std::string Refusal(const TagModelRow& row) {
  TagSceneRefusal why;
  SoNode* pModel = ReadSceneText(reinterpret_cast<const uint8_t*>(row.Text.data()), row.Text.size(), &why);
  if (!pModel)
    return "read: " + why.Rule + " (line " + std::to_string(why.nLine) + ", column " + std::to_string(why.nColumn) + ")";
  pModel->ref();
  pModel->unref();
  TBuiltArchiveLists archive;
  for (int id : row.Lists) {
    TKXChunkList* pList = archive.List(id);
    if (!pList) return "no list " + std::to_string(id);
    for (int i = 0; i < pList->GetNumChunks(); ++i)
      if (pList->GetChunk(i)->GetType() == ctVrmlShape)
        pList->GetChunk(i)->SetPayload(reinterpret_cast<const uint8_t*>(row.Text.data()), int(row.Text.size()));
    for (const std::string& name : row.Pictures) pList->AddChunk(Picture(name));
  }
  TTempDir dir;
  const std::string path = dir.Path() + "/crv44.bin";
  if (!archive.WriteTo(path)) return "not written";
  try {
    TDataBanker banker(path);
    banker.CheckArchive();
  } catch (const EDataBanker& e) {
    return std::string("start-up check: ") + e.what();
  }
  return "";
}

// The row's name as a test's: its letters and digits.
std::string TestName(const std::string& name) {
  std::string t;
  bool bUp = true;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      t += bUp ? char(std::toupper(static_cast<unsigned char>(c))) : c;
      bUp = false;
    } else {
      bUp = true;
    }
  }
  return t;
}

class OrdinaryModel : public ::testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitCoinSystem()); }
};

TEST_P(OrdinaryModel, IsTakenWithEveryCopyTheWorldDraws) {
  const TagModelRow row = OrdinaryModels()[GetParam()];
  EXPECT_EQ(Refusal(row), "") << row.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, OrdinaryModel, ::testing::Range(size_t(0), OrdinaryModels().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return TestName(OrdinaryModels()[info.param].Name);
                         });

// Each shipped model four times over in its own list, 500 m apart: the world
// with four times as many of each, as a modeller adds more of them.
std::vector<int> ShippedModelLists() {
  std::vector<int> lists;
  for (const TagDataItem& item : TDataBanker::RequiredItems())
    if (item.Request == rqShape) lists.push_back(item.nListId);
  return lists;
}

TagModelRow FourTimesOver(int nListId) {
  TBuiltArchiveLists archive;
  std::string text;
  const TKXChunkList* pList = archive.List(nListId);
  for (int i = 0; pList && i < pList->GetNumChunks(); ++i)
    if (pList->GetChunk(i)->GetType() == ctVrmlShape)
      text.assign(reinterpret_cast<const char*>(pList->GetChunk(i)->Common().pData), pList->GetChunk(i)->Common().nSize);
  // The node after the header line, drawn four times.
  if (!text.empty() && text[0] == '#') text.erase(0, text.find('\n'));
  std::string four = "#Inventor V2.1 ascii\nSeparator {\n";
  for (int i = 0; i < 4; ++i)
    four += "Separator { Translation { translation " + std::to_string(500 * i) + " 0 0 }\n" + text + "\n}\n";
  return {"the model of list " + std::to_string(nListId) + " four times over", four + "}\n", {nListId}, {}, {}};
}

class ShippedModel : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitCoinSystem()); }
};

TEST_P(ShippedModel, FourTimesOverIsTaken) {
  const TagModelRow row = FourTimesOver(GetParam());
  EXPECT_EQ(Refusal(row), "") << row.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, ShippedModel, ::testing::ValuesIn(ShippedModelLists()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "List" + std::to_string(info.param);
                         });

// Each crafted row in a child of its own, where the sky node is registered
// (the reader's own tests need it unregistered): the child ends with 0 when
// the check refuses the row or the row keeps to the outcome, else with 1,
// saying what it costs.
class HostileModel : public ::testing::TestWithParam<size_t> {};

void JudgeInChild(const TagModelRow& row) {
  InitCoinSystem();
  SoSkyNode::initClass();
  const std::string refusal = Refusal(row);
  const std::string missed = MissedOutcome(row.Work);
  std::fprintf(stderr, "%s: %s; %s\n", row.Name.c_str(), refusal.empty() ? "taken" : refusal.c_str(),
               missed.empty() ? "keeps to the outcome" : missed.c_str());
  std::fflush(stderr);
  _exit(refusal.empty() && !missed.empty() ? 1 : 0);
}

TEST_P(HostileModel, IsRefusedOrKeepsToTheOutcome) {
  const TagModelRow row = HostileModels()[GetParam()];
  EXPECT_EXIT(JudgeInChild(row), ::testing::ExitedWithCode(0), "") << row.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileModel, ::testing::Range(size_t(0), HostileModels().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return TestName(HostileModels()[info.param].Name);
                         });

// The budgets the hostile table is judged by, pinned on both sides: the
// same work a little under and a little over each budget.
TEST(OutcomeBudgets, AreTheFrameAndFirstFrameTimesOfTheOutcome) {
  const struct {
    const char* pName;
    TagTrueWork Work;
    bool bMisses;
  } cases[] = {
      {"sky paths just within a second a frame at High", {1000 / kHigh.dSkyPathMs - 1}, false},
      {"sky paths just past it", {1000 / kHigh.dSkyPathMs + 1}, true},
      {"untextured layers within a second at High", {0, 1000 / kHigh.dLayerMs - 1}, false},
      {"untextured layers past it", {0, 1000 / kHigh.dLayerMs + 1}, true},
      {"textured layers within a second at High", {0, 1000 / kHigh.dTexturedLayerMs - 1, true}, false},
      {"textured layers past it", {0, 1000 / kHigh.dTexturedLayerMs + 1, true}, true},
      {"transparent triangles within the first frame's time",
       {0, 0, false, 3800 / kFirstTransparentTriangleMs * 0.99}, false},
      {"transparent triangles past it", {0, 0, false, 3800 / kFirstTransparentTriangleMs * 1.01}, true},
      {"comparisons within the first frame's time", {0, 0, false, 0, 3800 / kComparisonMs * 0.99}, false},
      {"comparisons past it", {0, 0, false, 0, 3800 / kComparisonMs * 1.01}, true},
      {"a projective matrix, however few faces", {0, 0, false, 0, 0, 0, true}, true},
      {"point pixels within half a second at the default quality",
       {0, 0, false, 0, 0, 0, false, 500 / kDefault.dPointPixelMs * 0.99}, false},
      {"point pixels past it", {0, 0, false, 0, 0, 0, false, 500 / kDefault.dPointPixelMs * 1.01}, true},
      {"line widths within half a second at the default quality",
       {0, 0, false, 0, 0, 0, false, 0, 500 / kDefault.dLineWidthMs * 0.99}, false},
      {"line widths past it", {0, 0, false, 0, 0, 0, false, 0, 500 / kDefault.dLineWidthMs * 1.01}, true},
      {"slivers within half a second at the default quality",
       {0, 0, false, 0, 0, 0, false, 0, 0, 500 / kDefault.dThinMs * 0.99}, false},
      {"slivers past it", {0, 0, false, 0, 0, 0, false, 0, 0, 500 / kDefault.dThinMs * 1.01}, true},
      {"triangles of no area within half a second at the default quality",
       {0, 0, false, 0, 0, 0, false, 0, 0, 0, 500 / kDefault.dFlatMs * 0.99}, false},
      {"triangles of no area past it", {0, 0, false, 0, 0, 0, false, 0, 0, 0, 500 / kDefault.dFlatMs * 1.01}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(!MissedOutcome(c.Work).empty(), c.bMisses) << c.pName;
}

}  // namespace
