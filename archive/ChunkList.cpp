/*
 * Reads and writes one archive block: a 512-byte list header followed by chunks, each parsed by
 * the chunk class of its type code. ReadFromMemory decodes the little-endian header fields, then
 * walks the chunks in block order and stops at the first one that breaks the format, noting an
 * oversized payload in m_Oversized. ReadModel and ApplyImages turn a shape list into a scene: the
 * last scene text becomes the model, and raw pictures fill the texture nodes of the same name
 * within a byte budget. The writer side puts the header fields back at the same offsets and counts
 * only chunks that wrote bytes.
 */
#include "archive/ChunkList.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <Inventor/SbName.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoTexture2.h>

#include "platform/System.h"

namespace {

// Reads four bytes least significant first, whatever the host byte order; bytes 01 00 00 00 give
// 1.
int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The inverse of GetInt: writes v as four bytes, least significant first.
void PutInt(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Output longer than the 1024-byte buffer is cut short by vsnprintf before it is appended.
void AppendF(std::string& out, const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  out += buf;
}

// A null result makes Dump skip that chunk entirely.
const char* KindText(int nType) {
  switch (nType) {
    case ctImageRawRgba: return "raw rgba";
    case ctVrmlShape: return "vrml shape";
    case ctBmp: return "bmp image";
    case ctWav: return "wav sound";
    case ctCamera: return "camera";
    default: return nullptr;
  }
}

}  // namespace

// A list written without SetHeader still carries this magic and an id of -1.
TKXChunkList::TKXChunkList() : m_nType(0) {
  memset(&m_Header, 0, sizeof m_Header);
  strcpy(m_Header.szMagic, "CHUNKLIST");
  m_Header.nId = -1;
}

TKXChunkList::~TKXChunkList() { Clear(); }

int TKXChunkList::ReadFromMemory(const uint8_t* pSource, int nBufLen) {
  KX_ASSERT(pSource);
  KX_ASSERT(nBufLen > 0);
  // Reset on each read, so Oversized describes only the latest read.
  m_Oversized = {0, 0, 0, 0};
  // A block shorter than its own header holds nothing to trust.
  if (nBufLen < KX_LIST_HEADER_SIZE) return 0;
  // The header fields sit at fixed offsets: name at 64, the four ints at 320 to 332, padding at
  // 336; the name is forced to end in a null even when the block's bytes do not.
  memcpy(m_Header.szMagic, pSource, sizeof m_Header.szMagic);
  memcpy(m_Header.szName, pSource + 64, sizeof m_Header.szName);
  m_Header.szName[sizeof m_Header.szName - 1] = 0;
  m_Header.nId = GetInt(pSource + 320);
  m_Header.nUserId = GetInt(pSource + 324);
  m_Header.nType = GetInt(pSource + 328);
  m_Header.nChunks = GetInt(pSource + 332);
  memcpy(m_Header.Unused, pSource + 336, sizeof m_Header.Unused);
  // WriteToMemory writes m_nType rather than m_Header.nType, so the two are kept equal here.
  m_nType = m_Header.nType;

  // The count comes from the block itself; a negative count reads no chunks, and a count that is
  // too large is stopped by the bounds check below.
  const int nCount = m_Header.nChunks;
  int nPos = KX_LIST_HEADER_SIZE;
  for (int i = 0; i < nCount; ++i) {
    // A whole chunk header must lie inside the block before CheckHeader reads it.
    if (nPos >= nBufLen || nBufLen - nPos < KX_CHUNK_HEADER_SIZE) return 0;
    TKXChunkHeader header;
    // Without its magic or with an unknown type code a chunk cannot be
    // stepped over: the list ends there.
    if (TKXChunk::CheckHeader(pSource + nPos, header) == 0) return 0;
    TKXChunk* pChunk = CreateChunk(header.nType);
    if (!pChunk) return 0;
    nPos += KX_CHUNK_HEADER_SIZE;
    // A zero return is taken as failure: the chunk is freed and the read ends, while the earlier
    // chunks stay in m_Chunks.
    int nRead = pChunk->ReadFromMemory(pSource + nPos, nBufLen - nPos);
    if (nRead == 0) {
      const TagKXChunkCommon& r = pChunk->Common();
      // Only a failing chunk whose stated size is over its kind's bound is recorded; any other
      // failure leaves m_Oversized at zero.
      if (r.nSize > MaxPayloadSize(header.nType)) m_Oversized = {header.nType, r.nId, r.nUserId, r.nSize};
      delete pChunk;
      return 0;
    }
    nPos += nRead;
    m_Chunks.push_back(pChunk);
  }
  // The list header plus every chunk header and payload read.
  return nPos;
}

TKXChunk* TKXChunkList::GetChunk(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetNumChunks()) return nullptr;
  return m_Chunks[nIndex];
}

// A linear scan in block order, so among duplicates of type and id the earliest chunk wins.
TKXChunk* TKXChunkList::FindChunk(int nType, int nId) const {
  for (TKXChunk* pChunk : m_Chunks)
    if (pChunk->GetType() == nType && pChunk->Common().nId == nId) return pChunk;
  return nullptr;
}

void TKXChunkList::Dump(std::string& out) const {
  out += "\n\nChunk List:";
  AppendF(out, "\n    Name: '%s'\n    Id: %d\n    UserId: %d\n    Type: %d\n    Total chunks: %d",
          m_Header.szName, m_Header.nId, m_Header.nUserId, m_nType, GetNumChunks());
  for (int i = 0; i < GetNumChunks(); ++i) {
    const TKXChunk* pChunk = m_Chunks[i];
    const char* pKind = KindText(pChunk->GetType());
    if (!pKind) continue;
    const TagKXChunkCommon& r = pChunk->Common();
    AppendF(out, "\n\n      Chunk : [ %d ]", i);
    AppendF(out, "\n      Type: %d  [ %s ]", pChunk->GetType(), pKind);
    AppendF(out, "\n      Size: %d", pChunk->GetSize());
    AppendF(out, "\n      Name: %s", r.szName);
    AppendF(out, "\n      Id: %d", r.nId);
    AppendF(out, "\n      UserId: %d", r.nUserId);
    // The cast relies on the type code ctCamera always belonging to a TKXChunkCamera.
    if (pChunk->GetType() == ctCamera) {
      const double* d = static_cast<const TKXChunkCamera*>(pChunk)->m_Data.dPos;
      AppendF(out, "\n      Pos: %6.3f, %6.3f, %6.3f", d[0], d[1], d[2]);
    }
  }
}

void TKXChunkList::Clear() {
  // Only the chunks and the type are reset; m_Header keeps its name and ids.
  m_nType = 0;
  for (TKXChunk* pChunk : m_Chunks) delete pChunk;
  m_Chunks.clear();
}

SoNode* TKXChunkList::ReadModel(TagSceneRefusal* pWhy, TagModelWork* pWork) const {
  // The last scene text is the model: one that cannot be read leaves none.
  const TKXChunk* pLast = nullptr;
  int nPictures = 0;
  // Later scene texts replace earlier ones in pLast, and pictures are counted in the same pass.
  for (const TKXChunk* pChunk : m_Chunks) {
    if (pChunk->GetType() == ctVrmlShape) pLast = pChunk;
    if (pChunk->GetType() == ctImageRawRgba) ++nPictures;
  }
  // The refusal carries the rule text, with both of its numeric fields set to zero.
  auto refuse = [pWhy](const std::string& rule) {
    if (pWhy) *pWhy = {rule, 0, 0};
    return nullptr;
  };
  // Checked before the text, so too many pictures refuse even a readable model.
  if (nPictures > KX_MAX_MODEL_PICTURES)
    return refuse("oltre " + std::to_string(KX_MAX_MODEL_PICTURES) + " immagini nella lista");
  if (!pLast) return refuse("nessun testo del modello");
  if (!pLast->Common().pData || pLast->Common().nSize < 1) return refuse("testo del modello vuoto");
  return ReadSceneText(pLast->Common().pData, size_t(pLast->Common().nSize), pWhy, pWork);
}

namespace {
// Pixels that do not fill the stated size are left out rather than over-read.
bool ImageFits(const TagKXChunkImage& img) {
  // The limits keep width and height within a short, as SbVec2s needs; the 64-bit product avoids
  // overflow, since 32767 × 32767 × 4 is about 4.29e9.
  return img.nWidth >= 1 && img.nWidth <= 32767 && img.nHeight >= 1 && img.nHeight <= 32767 &&
         img.nComponents >= 1 && img.nComponents <= 4 && img.pData &&
         int64_t(img.nWidth) * img.nHeight * img.nComponents <= img.nSize;
}
}  // namespace

bool TKXChunkList::ApplyImages(SoNode* pModel, size_t& nBudget) const {
  KX_ASSERT(pModel);
  // The last picture of each name fills the texture nodes of that name.
  std::unordered_map<std::string, const TagKXChunkImage*> pictures;
  for (const TKXChunk* pChunk : m_Chunks) {
    if (pChunk->GetType() != ctImageRawRgba) continue;
    const TagKXChunkImage& img = static_cast<const TKXChunkImageRawRgba*>(pChunk)->m_Data;
    // A later fitting picture replaces an earlier one of the same name; a picture that fails
    // ImageFits replaces nothing.
    if (ImageFits(img)) pictures[img.szName] = &img;
  }
  if (pictures.empty()) return true;
  // The ref holds the model during the walk, and unrefNoDelete later returns its count to zero
  // without destroying it.
  pModel->ref();
  // One walk finds each texture node once, however many paths lead to it.
  std::vector<SoTexture2*> textures;
  std::unordered_set<SoNode*> seen{pModel};
  std::vector<SoNode*> stack{pModel};
  while (!stack.empty()) {
    SoNode* pNode = stack.back();
    stack.pop_back();
    if (pNode->isOfType(SoTexture2::getClassTypeId())) textures.push_back(static_cast<SoTexture2*>(pNode));
    if (!pNode->isOfType(SoGroup::getClassTypeId())) continue;
    SoGroup* pGroup = static_cast<SoGroup*>(pNode);
    // Children are pushed last to first so that they pop in child order; the seen set skips shared
    // nodes.
    for (int i = pGroup->getNumChildren() - 1; i >= 0; --i)
      if (seen.insert(pGroup->getChild(i)).second) stack.push_back(pGroup->getChild(i));
  }
  bool bFits = true;
  for (SoTexture2* pTex : textures) {
    auto it = pictures.find(pTex->getName().getString());
    if (it == pictures.end()) continue;
    const TagKXChunkImage& img = *it->second;
    const size_t nBytes = size_t(img.nWidth) * img.nHeight * img.nComponents;
    // The budget is checked per copy; with 100 bytes and two 64-byte images, the first leaves 36
    // and the second stops the loop with false, keeping the first copy.
    if (nBytes > nBudget) {
      bFits = false;
      break;
    }
    nBudget -= nBytes;
    // COPY gives the node its own pixels, independent of the chunk's buffer.
    pTex->image.setValue(SbVec2s(short(img.nWidth), short(img.nHeight)), img.nComponents, img.pData, SoSFImage::COPY);
  }
  pModel->unrefNoDelete();
  return bFits;
}

SoNode* TKXChunkList::BuildScene() const {
  SoNode* pShape = ReadModel();
  KX_ASSERT(pShape);
  // A SIZE_MAX budget never refuses a copy, so the result of ApplyImages is ignored.
  size_t nUnbounded = SIZE_MAX;
  ApplyImages(pShape, nUnbounded);
  return pShape;
}

void TKXChunkList::SetHeader(const char* pName, int nId, int nUserId, int nType) {
  memset(m_Header.szName, 0, sizeof m_Header.szName);
  // The copy stops one byte short, leaving the zeroed last byte as the terminator.
  if (pName) strncpy(m_Header.szName, pName, sizeof m_Header.szName - 1);
  m_Header.nId = nId;
  m_Header.nUserId = nUserId;
  m_Header.nType = nType;
  m_nType = nType;
}

void TKXChunkList::AddChunk(TKXChunk* pChunk) {
  KX_ASSERT(pChunk);
  m_Chunks.push_back(pChunk);
}

int TKXChunkList::GetBlockSize() const {
  int nSize = KX_LIST_HEADER_SIZE;
  for (const TKXChunk* pChunk : m_Chunks)
    if (pChunk->GetType() == ctCamera || (pChunk->Common().pData && pChunk->Common().nSize > 0)) nSize += pChunk->GetSize();
  return nSize;
}

int TKXChunkList::WriteToMemory(uint8_t* pTarget) const {
  KX_ASSERT(pTarget);
  // Zeroing first writes the padding and the unused tail of the name as zeros.
  memset(pTarget, 0, KX_LIST_HEADER_SIZE);
  memcpy(pTarget, m_Header.szMagic, sizeof m_Header.szMagic);
  memcpy(pTarget + 64, m_Header.szName, sizeof m_Header.szName);
  PutInt(pTarget + 320, m_Header.nId);
  PutInt(pTarget + 324, m_Header.nUserId);
  PutInt(pTarget + 328, m_nType);
  int nPos = KX_LIST_HEADER_SIZE;
  int nChunks = 0;
  for (const TKXChunk* pChunk : m_Chunks) {
    int nWritten = pChunk->WriteToMemory(pTarget + nPos);
    if (nWritten == 0) continue;
    nPos += nWritten;
    ++nChunks;
  }
  // The count is written after the loop so that chunks which wrote nothing are not counted.
  PutInt(pTarget + 332, nChunks);
  return nPos;
}
