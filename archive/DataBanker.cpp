#include "archive/DataBanker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/ChunkList.h"
#include "archive/CostTable.h"
#include "archive/ViewFill.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/SoundSystem.h"
#include "platform/System.h"
#include "scenery/WindFarm.h"

TDataBanker* g_pDataBanker = nullptr;

namespace {

// The BMP payload of a chunk, decoded; null when it cannot be.
TBitmap* DecodeBitmap(const TKXChunk* pChunk) {
  const TagKXChunkCommon& r = pChunk->Common();
  if (!r.pData || r.nSize < 1) return nullptr;
  TBitmap* pBmp = new TBitmap;
  if (!pBmp->LoadFromMemory(r.pData, size_t(r.nSize), "BMP")) {
    delete pBmp;
    return nullptr;
  }
  return pBmp;
}

// Bytes of the RGBA pixels a BMP file states, read from its header without
// decoding it; 0 when the header is not one.
size_t BmpBytes(const TKXChunk* pChunk) {
  const TagKXChunkCommon& r = pChunk->Common();
  const uint8_t* p = r.pData;
  if (!p || r.nSize < 26 || p[0] != 'B' || p[1] != 'M') return 0;
  auto le32 = [p](int at) { return int32_t(uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24); };
  int64_t w = 0, h = 0;
  if (le32(14) == 12) {  // the old core header: 16-bit sizes
    w = p[18] | p[19] << 8;
    h = p[20] | p[21] << 8;
  } else {
    w = le32(18);
    h = le32(22);
  }
  if (h < 0) h = -h;  // rows stored top first
  if (w <= 0 || h <= 0) return 0;
  return size_t(w) * size_t(h) * 4;
}

[[noreturn]] void MissingTextureList(int nListId) {
  char text[96];
  snprintf(text, sizeof text, "[TDataBanker::GetTexture] Error: ListId: %d", nListId);
  MessageBox(text, TApplication::Title(), MB_OK);
  ExitProcess(1);
}

// Only tests and benchmarks set one.
std::function<void(const TagDataItem&)> s_Recorder;

TagDataItem s_FailedItem{0, rqShape, 0};
bool s_bFailed = false;

// Names the item it stands for as the failed one when an exception leaves its scope.
class TItemScope {
 public:
  TItemScope(int nListId, TDataRequest request, int nItem)
      : m_Item{nListId, request, nItem}, m_nExceptions(std::uncaught_exceptions()) {}

  ~TItemScope() {
    if (std::uncaught_exceptions() > m_nExceptions && !s_bFailed) {
      s_FailedItem = m_Item;
      s_bFailed = true;
    }
  }

 private:
  TagDataItem m_Item;
  int m_nExceptions;
};

// The faces of every copy the wind farm draws of a model, each placed where
// the farm puts it (the model turned Z-up as the farm takes it); faces a
// ResetTransform put in the world's coordinates lie there once per copy.
std::vector<TagFillTriangle> PlacedCopies(const std::vector<TagFillTriangle>& faces, const std::vector<TWindPoint>& at) {
  std::vector<TagFillTriangle> all;
  all.reserve(faces.size() * at.size());
  for (const TWindPoint& p : at)
    for (TagFillTriangle t : faces) {
      if (!t.bReset)
        for (auto& v : t.P) {
          const float y = v[1];
          v[1] = -v[2] + p[1];
          v[2] = y + p[2];
          v[0] += p[0];
        }
      all.push_back(t);
    }
  return all;
}

// The model the scene builder takes from a shape list, referenced, with its
// images taken from nBudget (bFits false when they did not fit); null when the
// list is no shape list, its model cannot be read, or the copies of it the
// world draws make the world's models together cost more than their budgets
// (why says so). Each copy costs a frame the model's work again, but the
// faces of copies the wind farm places apart are weighed as the camera sees
// them all; the pictures are uploaded once for every copy.
SoNode* ReadShape(const TKXChunkList& list, int nListId, double (&world)[KX_COST_KINDS], size_t& nBudget, bool& bFits,
                  TagSceneRefusal& why) {
  bFits = true;
  if (list.GetType() != KX_SHAPE_LIST) {
    why = {"la lista non è di un modello", 0, 0};
    return nullptr;
  }
  const std::vector<TWindPoint> placements = WindFarmPlacements(nListId);
  const int nCopies = TDataBanker::ModelCopies(nListId);
  TagModelWork work;
  work.bKeepFaces = !placements.empty();
  SoNode* pNode = list.ReadModel(&why, &work);
  if (!pNode) return nullptr;
  pNode->ref();
  double count[KX_COST_KINDS];
  for (int k = 0; k < KX_COST_KINDS; ++k) count[k] = work.Count[k] * nCopies;
  if (!placements.empty()) {
    double dWeights[KX_FILL_CLASSES];
    FillWeights(dWeights);
    const TagViewFill fill = ViewFill(PlacedCopies(work.Faces, placements), dWeights, KX_VIEW_FILL_STEPS);
    for (int i = 0; i < KX_FILL_CLASSES; ++i) count[ckFillOpaque + i] = fill.Layers[i];
  }
  std::string over = nCopies > 1 ? OverBudget(count, "dalle sue " + std::to_string(nCopies) + " copie") : "";
  // Every model is drawn in the same frame: each at its own budget would make
  // the frame draw as many worst models as there are lists.
  for (int k = 0; k < KX_COST_KINDS; ++k) world[k] += count[k];
  if (over.empty()) over = OverBudget(world, "dai modelli del mondo insieme");
  if (over.empty()) {
    const size_t nBefore = nBudget;
    bFits = list.ApplyImages(pNode, nBudget);
    world[ckPictureByte] += double(nBefore - nBudget);
    over = OverBudget(world, "dai modelli del mondo insieme, con le immagini");
  }
  if (!over.empty()) {
    pNode->unref();
    why = {over, 0, 0};
    return nullptr;
  }
  return pNode;
}

// A request's scope, in which the recorder, if any, hears of it: what it
// throws names the request.
class TRequestScope {
 public:
  TRequestScope(int nListId, TDataRequest request, int nItem) : m_Scope(nListId, request, nItem) {
    if (s_Recorder) s_Recorder({nListId, request, nItem});
  }

 private:
  TItemScope m_Scope;
};

typedef std::pair<int, int> TItemKey;

// A copy of a checked model whose texture nodes are the model's own: the
// copies share their pictures (the budget counts them once), and the renderer
// keeps one texture for them all.
SoNode* CopySharingTextures(SoNode* pModel) {
  if (pModel->isOfType(SoTexture2::getClassTypeId())) return pModel;
  SoNode* pCopy = pModel->copy();
  KX_ASSERT(pCopy);
  pCopy->ref();
  // The copy has the model's shape: both are walked together, each group once.
  std::unordered_set<SoNode*> seen{pModel};
  std::vector<std::pair<SoNode*, SoNode*>> stack{{pModel, pCopy}};
  while (!stack.empty()) {
    const std::pair<SoNode*, SoNode*> pair = stack.back();
    stack.pop_back();
    if (!pair.first->isOfType(SoGroup::getClassTypeId())) continue;
    SoGroup* pFrom = static_cast<SoGroup*>(pair.first);
    SoGroup* pTo = static_cast<SoGroup*>(pair.second);
    for (int i = 0; i < pFrom->getNumChildren(); ++i) {
      SoNode* pChild = pFrom->getChild(i);
      if (pChild->isOfType(SoTexture2::getClassTypeId())) pTo->replaceChild(i, pChild);
      else if (seen.insert(pChild).second) stack.push_back({pChild, pTo->getChild(i)});
    }
  }
  pCopy->unrefNoDelete();
  return pCopy;
}

}  // namespace

// What the start-up check decoded, kept until a request takes it.
struct TDataBanker::TDecoded {
  struct TPixels {
    int nWidth = 0, nHeight = 0;
    std::unique_ptr<uint8_t[]> pRgba;
  };
  struct TModel {
    SoNode* pNode = nullptr;  // referenced
    bool bGiven = false;      // later requests get copies
  };
  std::map<int, std::unique_ptr<TKXChunkList>> lists;
  std::map<TItemKey, TPixels> textures;
  std::map<TItemKey, std::unique_ptr<TBitmap>> bitmaps;
  std::map<int, TModel> models;

  ~TDecoded() {
    for (auto& m : models) m.second.pNode->unref();
  }
};

const std::vector<TagDataItem>& TDataBanker::RequiredItems() {
  static const std::vector<TagDataItem> items = [] {
    struct TagList {
      int nListId;
      TDataRequest Request;
      std::vector<int> Items;
    };
    // As the users request them: the gauges, the engine sounds, the models,
    // the terrain map and textures, the sky, the lights and the runway.
    const TagList lists[] = {
        {1100, rqBitmap, {1110, 1120, 1130}},
        {1200, rqBitmap, {1210, 1220, 1230, 1240}},
        {1300, rqBitmap, {1320, 1330}},
        {1400, rqBitmap, {1410, 1450, 1420, 1430, 1440}},
        {1500, rqBitmap, {1510, 1530, 1520}},
        {1600, rqBitmap, {1610, 1620}},
        {1700, rqBitmap, {1710, 1720, 1730, 1740}},
        {1800, rqBitmap, {1810, 1820, 1830, 1840}},
        {1850, rqBitmap, {1855, 1860, 1865, 1870, 1875, 1880, 1885}},
        {2000, rqWave, {2210, 2220, 2230, 2240}},
        {3110, rqShape, {0}}, {3115, rqShape, {0}}, {3120, rqShape, {0}}, {3125, rqShape, {0}},
        {3210, rqShape, {0}}, {3220, rqShape, {0}}, {3225, rqShape, {0}},
        {3230, rqShape, {0}}, {3235, rqShape, {0}},
        {3310, rqShape, {0}}, {3320, rqShape, {0}}, {3330, rqShape, {0}}, {3340, rqShape, {0}},
        {3350, rqShape, {0}}, {3360, rqShape, {0}}, {3370, rqShape, {0}},
        {5400, rqPicture, {5410}},
        {5400, rqTexture, {5421, 5422, 5423, 5424, 5425, 5426, 5427, 5428, 5429, 5430, 5431,
                           5432, 5433, 5434, 5435, 5436, 5437, 5438, 5439, 5440, 5441, 5442}},
        // The sky's ceiling is of type 2, which takes 5510 and never 5520.
        {5500, rqTexture, {5510}},
        {5550, rqTexture, {5551, 5552}},
        {5600, rqTexture, {5610, 5620}},
        {5700, rqTexture, {5710, 5720, 5730, 5740, 5750, 5760}},
        {5800, rqTexture, {5821, 5850, 5833, 5840, 5832, 5831}},
        {5900, rqTexture, {5907, 5925}},
    };
    std::vector<TagDataItem> v;
    for (const TagList& l : lists)
      for (int nItem : l.Items) v.push_back({l.nListId, l.Request, nItem});
    return v;
  }();
  return items;
}

int TDataBanker::ModelCopies(int nListId) {
  // The wind farm says how many it draws; every other model is drawn once.
  const int nFarm = WindFarmCopies(nListId);
  return nFarm > 0 ? nFarm : 1;
}

bool TDataBanker::FailedItem(TagDataItem& item) {
  if (s_bFailed) item = s_FailedItem;
  return s_bFailed;
}

void TDataBanker::SetRequestRecorder(std::function<void(const TagDataItem&)> recorder) {
  s_Recorder = std::move(recorder);
}

TDataBanker::TDataBanker(const std::string& fileName) : m_FileName(fileName) {
  std::error_code ec;
  // A link that leads nowhere is as missing as no file at all.
  if (!std::filesystem::exists(m_FileName, ec)) throw EDataBanker("File di dati non trovato.");
  std::string problem = TKXSerializer::CheckFile(m_FileName);
  if (problem.empty()) problem = TKXSerializer::CheckBlocks(m_FileName);
  if (!problem.empty()) throw EDataBanker(problem);
}

TDataBanker::~TDataBanker() = default;

TKXChunkList* TDataBanker::KeptList(int nListId) {
  if (!m_pDecoded) return nullptr;
  auto it = m_pDecoded->lists.find(nListId);
  return it == m_pDecoded->lists.end() ? nullptr : it->second.get();
}

void TDataBanker::ReleaseDecoded() { m_pDecoded.reset(); }

void TDataBanker::CheckArchive(size_t nLimit) {
  std::unique_ptr<TDecoded> pDecoded(new TDecoded);
  size_t nBudget = nLimit;
  double world[KX_COST_KINDS] = {};
  const std::string tooMuch = " (dati oltre " + std::to_string(nLimit >> 20) + " MB in tutto)";
  for (const TagDataItem& req : RequiredItems()) {
    const TItemScope scope(req.nListId, req.Request, req.nItem);
    const std::string listText = "Archivio danneggiato: lista " + std::to_string(req.nListId);
    const std::string itemText = listText + " elemento " + std::to_string(req.nItem);
    std::unique_ptr<TKXChunkList>& pList = pDecoded->lists[req.nListId];
    if (!pList) {
      bool bIntact = false;
      pList.reset(TKXSerializer::ReadFromFile(m_FileName, req.nListId, &bIntact));
      if (pList && pList->Oversized().nType) {
        const TagKXOversizedChunk& o = pList->Oversized();
        throw EDataBanker(listText + " elemento " + std::to_string(o.nType == ctImageRawRgba ? o.nUserId : o.nId) +
                          " (" + std::to_string(o.nSize) + " byte, oltre " +
                          std::to_string(MaxPayloadSize(o.nType) >> 20) + " MB)");
      }
      if (!pList || !bIntact) throw EDataBanker(listText);
      // The list is kept too: its chunks take what they took in the block.
      size_t nBytes = KX_LIST_HEADER_SIZE;
      for (int i = 0; i < pList->GetNumChunks(); ++i) nBytes += size_t(pList->GetChunk(i)->GetSize());
      if (nBytes > nBudget) throw EDataBanker((req.Request == rqShape ? listText : itemText) + tooMuch);
      nBudget -= nBytes;
    }
    const TItemKey key(req.nListId, req.nItem);
    switch (req.Request) {
      case rqShape: {
        bool bFits = true;
        TagSceneRefusal why;
        SoNode* pNode = ReadShape(*pList, req.nListId, world, nBudget, bFits, why);
        if (!pNode) {
          // The box names the list as damaged; the model's author needs the rule and the place.
          if (why.nLine > 0)
            std::fprintf(stderr, "Modello della lista %d rifiutato, riga %d, colonna %d: %s\n", req.nListId, why.nLine,
                         why.nColumn, why.Rule.c_str());
          else
            std::fprintf(stderr, "Modello della lista %d rifiutato: %s\n", req.nListId, why.Rule.c_str());
          std::fflush(stderr);
          throw EDataBanker(listText);
        }
        pDecoded->models[req.nListId].pNode = pNode;
        if (!bFits) throw EDataBanker(listText + tooMuch);
        break;
      }
      case rqTexture: {
        const TKXChunk* pChunk = nullptr;
        for (int i = 0; i < pList->GetNumChunks() && !pChunk; ++i) {
          const TKXChunk* p = pList->GetChunk(i);
          if (p->GetType() == ctImageRawRgba && p->Common().nUserId == req.nItem) pChunk = p;
        }
        const TagKXChunkCommon* r = pChunk ? &pChunk->Common() : nullptr;
        int nWidth = 0, nHeight = 0, nChannels = 0;
        if (!r || !r->pData || r->nSize < 1 || !TSgiRgb::ReadSize(r->pData, r->nSize, nWidth, nHeight))
          throw EDataBanker(itemText);
        const size_t nBytes = size_t(nWidth) * nHeight * 4;
        if (nBytes > nBudget) throw EDataBanker(itemText + tooMuch);
        TDecoded::TPixels& px = pDecoded->textures[key];
        px.pRgba.reset(TSgiRgb::LoadFromBuffer(r->pData, r->nSize, nWidth, nHeight, nChannels));
        if (!px.pRgba) throw EDataBanker(itemText);
        px.nWidth = nWidth;
        px.nHeight = nHeight;
        nBudget -= nBytes;
        break;
      }
      case rqBitmap:
      case rqPicture: {
        const TKXChunk* pChunk = pList->FindChunk(ctBmp, req.nItem);
        const size_t nBytes = pChunk ? BmpBytes(pChunk) : 0;
        if (!nBytes || nBytes > size_t(SGI_MAX_PIXELS) * 4) throw EDataBanker(itemText);
        if (nBytes > nBudget) throw EDataBanker(itemText + tooMuch);
        std::unique_ptr<TBitmap> pBmp(DecodeBitmap(pChunk));
        if (!pBmp || pBmp->Width() < 1 || pBmp->Height() < 1) throw EDataBanker(itemText);
        // The terrain reads the map's pixels as 32-bit rows: a palettised picture.
        if (req.Request == rqPicture && pBmp->PixelFormat() != pf32bit)
          throw EDataBanker(itemText + " (immagine non a colori indicizzati)");
        nBudget -= nBytes;
        pDecoded->bitmaps[key] = std::move(pBmp);
        break;
      }
      case rqWave: {
        const TKXChunk* pChunk = pList->FindChunk(ctWav, req.nItem);
        int nChannels = 0, nFrequency = 0;
        std::vector<int16_t> samples;
        if (!pChunk || !pChunk->Common().pData || pChunk->Common().nSize < 1 ||
            !DecodeWaveImage(pChunk->Common().pData, size_t(pChunk->Common().nSize), nChannels, nFrequency, samples) ||
            samples.empty())
          throw EDataBanker(itemText);
        break;
      }
    }
  }
  std::copy(world, world + KX_COST_KINDS, m_World);
  m_pDecoded = std::move(pDecoded);
}

TKXChunkList* TDataBanker::LoadList(int nListId) { return TKXSerializer::ReadFromFile(m_FileName, nListId); }

SoSeparator* TDataBanker::GetShape(int nListId, bool bTurn) {
  const TRequestScope scope(nListId, rqShape, 0);
  SoNode* pNode = nullptr;
  TDecoded::TModel* pKept = nullptr;
  if (m_pDecoded) {
    auto it = m_pDecoded->models.find(nListId);
    if (it != m_pDecoded->models.end()) pKept = &it->second;
  }
  if (pKept) {
    // The first request takes the checked model, later ones a copy of it.
    pNode = pKept->bGiven ? CopySharingTextures(pKept->pNode) : pKept->pNode;
    pKept->bGiven = true;
  } else {
    std::unique_ptr<TKXChunkList> pList(LoadList(nListId));
    if (!pList || pList->GetType() != KX_SHAPE_LIST) return nullptr;
    pNode = pList->BuildScene();
  }
  SoSeparator* pRoot = new SoSeparator;
  KX_ASSERT(pRoot);
  if (bTurn) {
    // Models are authored Y-up; the world is Z-up.
    SoTransform* pXf = new SoTransform;
    KX_ASSERT(pXf);
    pXf->rotation.setValue(SbRotation(SbVec3f(1.0f, 0.0f, 0.0f), 1.5707964f));
    pRoot->addChild(pXf);
  }
  KX_ASSERT(pNode);
  pRoot->addChild(pNode);
  return pRoot;
}

SoTexture2* TDataBanker::GetTexture(int nListId, int nUserId) {
  const TRequestScope scope(nListId, rqTexture, nUserId);
  if (m_pDecoded) {
    auto it = m_pDecoded->textures.find(TItemKey(nListId, nUserId));
    if (it != m_pDecoded->textures.end()) {
      const TDecoded::TPixels& px = it->second;
      SoTexture2* pTex = new SoTexture2;
      KX_ASSERT(pTex);
      pTex->image.setValue(SbVec2s(short(px.nWidth), short(px.nHeight)), 4, px.pRgba.get(), SoSFImage::COPY);
      return pTex;
    }
  }
  TKXChunkList* pList = LoadList(nListId);
  if (!pList) MissingTextureList(nListId);
  SoTexture2* pTex = nullptr;
  for (int i = 0; i < pList->GetNumChunks(); ++i) {
    const TKXChunk* pChunk = pList->GetChunk(i);
    if (pChunk->GetType() != ctImageRawRgba || pChunk->Common().nUserId != nUserId) continue;
    const int nBufSize = pChunk->Common().pData ? pChunk->Common().nSize : 0;
    KX_ASSERT(nBufSize);
    uint8_t* pBuffer = new (std::nothrow) uint8_t[nBufSize];
    KX_ASSERT(pBuffer);
    memcpy(pBuffer, pChunk->Common().pData, nBufSize);
    pTex = MakeTexture(pBuffer, nBufSize);
    delete[] pBuffer;
    break;
  }
  delete pList;
  return pTex;
}

SoTexture2* TDataBanker::MakeTexture(const unsigned char* pBuf, int nBufLen) {
  int nWidth = 0, nHeight = 0, nChannels = 0;
  uint8_t* pPixels = TSgiRgb::LoadFromBuffer(pBuf, nBufLen, nWidth, nHeight, nChannels);
  // An image the decoder refuses gives no texture; the caller asserts it.
  if (!pPixels) return nullptr;
  SoTexture2* pTex = new SoTexture2;
  KX_ASSERT(pTex);
  pTex->ref();
  pTex->image.setValue(SbVec2s(short(nWidth), short(nHeight)), 4, pPixels, SoSFImage::COPY);
  delete[] pPixels;
  pTex->unrefNoDelete();
  return pTex;
}

TBitmap* TDataBanker::GetBitmap(int nListId, int nId) {
  const TRequestScope scope(nListId, rqBitmap, nId);
  if (m_pDecoded) {
    auto it = m_pDecoded->bitmaps.find(TItemKey(nListId, nId));
    // The pixels are shared until one side changes them.
    if (it != m_pDecoded->bitmaps.end()) return new TBitmap(*it->second);
  }
  TKXChunkList* pList = LoadList(nListId);
  KX_ASSERT(pList);
  const TKXChunk* pChunk = pList->FindChunk(ctBmp, nId);
  KX_ASSERT(pChunk);
  TBitmap* pBmp = DecodeBitmap(pChunk);
  delete pList;
  return pBmp;
}

TBitmap* TDataBanker::GetPicture(int nListId, int nId) {
  const TRequestScope scope(nListId, rqPicture, nId);
  if (m_pDecoded) {
    auto it = m_pDecoded->bitmaps.find(TItemKey(nListId, nId));
    if (it != m_pDecoded->bitmaps.end()) return new TBitmap(*it->second);
  }
  TKXChunkList* pList = LoadList(nListId);
  KX_ASSERT(pList);
  const TKXChunk* pBmp = pList->FindChunk(ctBmp, nId);
  KX_ASSERT(pBmp);
  TBitmap* pPicture = DecodeBitmap(pBmp);
  delete pList;
  return pPicture;
}

unsigned char* TDataBanker::GetWave(int nListId, int nId, int& nSize) {
  const TRequestScope scope(nListId, rqWave, nId);
  std::unique_ptr<TKXChunkList> pRead;
  TKXChunkList* pList = KeptList(nListId);
  if (!pList) {
    pRead.reset(LoadList(nListId));
    pList = pRead.get();
  }
  KX_ASSERT(pList);
  nSize = 0;
  const TKXChunk* pChunk = pList->FindChunk(ctWav, nId);
  KX_ASSERT(pChunk);
  const int nBufSize = pChunk->Common().pData ? pChunk->Common().nSize : 0;
  KX_ASSERT(nBufSize);
  unsigned char* pWave = new (std::nothrow) unsigned char[nBufSize];
  KX_ASSERT(pWave);
  memcpy(pWave, pChunk->Common().pData, nBufSize);
  nSize = nBufSize;
  return pWave;
}
