#include "archive/DataBanker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/ChunkList.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/SoundSystem.h"
#include "platform/System.h"

TDataBanker* g_pDataBanker = nullptr;

namespace {

bool FileExists(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(fileName, ec);
}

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

[[noreturn]] void MissingTextureList(int nListId) {
  char text[96];
  snprintf(text, sizeof text, "[TDataBanker::GetTexture] Error: ListId: %d", nListId);
  MessageBox(text, TApplication::Title(), MB_OK);
  ExitProcess(1);
}

enum TRequest { rqShape, rqTexture, rqBitmap, rqWave };

struct TagRequiredList {
  int nListId;
  TRequest Request;
  std::vector<int> Items;  // chunk ids, or user ids for textures
};

// Every list and item the program asks for while it starts.
const std::vector<TagRequiredList>& RequiredLists() {
  static const std::vector<TagRequiredList> lists = {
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
      {3110, rqShape, {}}, {3115, rqShape, {}}, {3120, rqShape, {}}, {3125, rqShape, {}},
      {3210, rqShape, {}}, {3220, rqShape, {}}, {3225, rqShape, {}},
      {3230, rqShape, {}}, {3235, rqShape, {}},
      {3310, rqShape, {}}, {3320, rqShape, {}}, {3330, rqShape, {}}, {3340, rqShape, {}},
      {3350, rqShape, {}}, {3360, rqShape, {}}, {3370, rqShape, {}},
      {5400, rqBitmap, {5410}},
      {5400, rqTexture, {5421, 5422, 5423, 5424, 5425, 5426, 5427, 5428, 5429, 5430, 5431,
                         5432, 5433, 5434, 5435, 5436, 5437, 5438, 5439, 5440, 5441, 5442}},
      {5500, rqTexture, {5510, 5520}},
      {5550, rqTexture, {5551, 5552}},
      {5600, rqTexture, {5610, 5620}},
      {5700, rqTexture, {5710, 5720, 5730, 5740, 5750, 5760}},
      {5800, rqTexture, {5821, 5850, 5833, 5840, 5832, 5831}},
      {5900, rqTexture, {5907, 5925}},
  };
  return lists;
}

bool TextureDecodes(const TKXChunkList& list, int nUserId) {
  for (int i = 0; i < list.GetNumChunks(); ++i) {
    const TKXChunk* pChunk = list.GetChunk(i);
    if (pChunk->GetType() != ctImageRawRgba || pChunk->Common().nUserId != nUserId) continue;
    const TagKXChunkCommon& r = pChunk->Common();
    if (!r.pData || r.nSize < 1) return false;
    int nWidth = 0, nHeight = 0, nChannels = 0;
    uint8_t* pPixels = TSgiRgb::LoadFromBuffer(r.pData, r.nSize, nWidth, nHeight, nChannels);
    delete[] pPixels;
    return pPixels != nullptr;
  }
  return false;
}

bool BitmapDecodes(const TKXChunkList& list, int nId) {
  const TKXChunk* pChunk = list.FindChunk(ctBmp, nId);
  if (!pChunk) return false;
  std::unique_ptr<TBitmap> pBmp(DecodeBitmap(pChunk));
  return pBmp && pBmp->Width() > 0 && pBmp->Height() > 0;
}

bool WaveDecodes(const TKXChunkList& list, int nId) {
  const TKXChunk* pChunk = list.FindChunk(ctWav, nId);
  if (!pChunk || !pChunk->Common().pData || pChunk->Common().nSize < 1) return false;
  int nChannels = 0, nFrequency = 0;
  std::vector<int16_t> samples;
  return DecodeWaveImage(pChunk->Common().pData, size_t(pChunk->Common().nSize), nChannels, nFrequency, samples) &&
         !samples.empty();
}

// The model the scene builder would take: the last scene text of a shape list.
bool ShapeReads(const TKXChunkList& list) {
  if (list.GetType() != KX_SHAPE_LIST) return false;
  const TKXChunk* pLast = nullptr;
  for (int i = 0; i < list.GetNumChunks(); ++i)
    if (list.GetChunk(i)->GetType() == ctVrmlShape) pLast = list.GetChunk(i);
  if (!pLast || !pLast->Common().pData || pLast->Common().nSize < 1) return false;
  SoNode* pNode = ReadSceneText(pLast->Common().pData, size_t(pLast->Common().nSize));
  if (!pNode) return false;
  pNode->ref();
  pNode->unref();
  return true;
}

}  // namespace

TDataBanker::TDataBanker(const std::string& fileName) : m_FileName(fileName) {
  if (!FileExists(m_FileName)) throw EDataBanker("File di dati non trovato.");
  const std::string problem = TKXSerializer::CheckFile(m_FileName);
  if (!problem.empty()) throw EDataBanker(problem);
}

void TDataBanker::CheckArchive() {
  for (const TagRequiredList& req : RequiredLists()) {
    bool bIntact = false;
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(m_FileName, req.nListId, &bIntact));
    if (!pList && req.Request == rqTexture) MissingTextureList(req.nListId);
    const std::string listText = "archive damaged: list " + std::to_string(req.nListId);
    if (!pList || !bIntact || (req.Request == rqShape && !ShapeReads(*pList))) throw EDataBanker(listText);
    for (int nItem : req.Items) {
      const bool bOk = req.Request == rqTexture  ? TextureDecodes(*pList, nItem)
                       : req.Request == rqBitmap ? BitmapDecodes(*pList, nItem)
                                                 : WaveDecodes(*pList, nItem);
      if (!bOk) throw EDataBanker(listText + " item " + std::to_string(nItem));
    }
  }
}

TKXChunkList* TDataBanker::LoadList(int nListId) { return TKXSerializer::ReadFromFile(m_FileName, nListId); }

SoSeparator* TDataBanker::GetShape(int nListId, bool bTurn) {
  TKXChunkList* pList = LoadList(nListId);
  if (!pList) return nullptr;
  if (pList->GetType() != KX_SHAPE_LIST) {
    delete pList;
    return nullptr;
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
  SoNode* pNode = pList->BuildScene();
  KX_ASSERT(pNode);
  pRoot->addChild(pNode);
  delete pList;
  return pRoot;
}

SoTexture2* TDataBanker::GetTexture(int nListId, int nUserId) {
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
  TKXChunkList* pList = LoadList(nListId);
  KX_ASSERT(pList);
  const TKXChunk* pChunk = pList->FindChunk(ctBmp, nId);
  KX_ASSERT(pChunk);
  TBitmap* pBmp = DecodeBitmap(pChunk);
  delete pList;
  return pBmp;
}

TBitmap* TDataBanker::GetPicture(int nListId, int nId) {
  TKXChunkList* pList = LoadList(nListId);
  KX_ASSERT(pList);
  const TKXChunk* pBmp = pList->FindChunk(ctBmp, nId);
  KX_ASSERT(pBmp);
  TBitmap* pPicture = DecodeBitmap(pBmp);
  delete pList;
  return pPicture;
}

unsigned char* TDataBanker::GetWave(int nListId, int nId, int& nSize) {
  TKXChunkList* pList = LoadList(nListId);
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
  delete pList;
  return pWave;
}
