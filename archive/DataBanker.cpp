#include "archive/DataBanker.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTransform.h>

#include "archive/ChunkList.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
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
  if (!pBmp->LoadFromMemory(r.pData, size_t(r.nSize))) {
    delete pBmp;
    return nullptr;
  }
  return pBmp;
}

}  // namespace

TDataBanker::TDataBanker(const std::string& fileName) : m_FileName(fileName) {
  if (!FileExists(m_FileName)) throw EDataBanker("File di dati non trovato.");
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
  if (!pList) {
    char text[96];
    snprintf(text, sizeof text, "[TDataBanker::GetTexture] Error: ListId: %d", nListId);
    MessageBox(text, TApplication::Title(), MB_OK);
    ExitProcess(1);
  }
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
