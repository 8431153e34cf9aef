#pragma once
// One archive block in memory: the list header and its chunks in block order.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Chunks.h"
#include "archive/SceneReader.h"

class SoNode;

const int KX_LIST_HEADER_SIZE = 512;
const int KX_SHAPE_LIST = 1;
// Most pictures a shape list may hold for its model's textures (the shipped
// models hold at most one).
const int KX_MAX_MODEL_PICTURES = 256;

struct TKXChunkListHeader {
  char szMagic[64];
  char szName[KX_NAME_SIZE];
  int32_t nId;
  int32_t nUserId;
  int32_t nType;
  int32_t nChunks;
  uint8_t Unused[176];
};
static_assert(sizeof(TKXChunkListHeader) == KX_LIST_HEADER_SIZE, "list header is 512 bytes");

typedef std::vector<TKXChunk*> CVecPtrChunks;

// A chunk whose payload is larger than its kind's bound: its type code, ids and size.
struct TagKXOversizedChunk {
  int nType;
  int nId;
  int nUserId;
  int nSize;
};

class TKXChunkList {
 public:
  TKXChunkList();
  virtual ~TKXChunkList();
  TKXChunkList(const TKXChunkList&) = delete;
  TKXChunkList& operator=(const TKXChunkList&) = delete;

  // Fills the list from one block of nBufLen bytes; the bytes consumed, or 0
  // when the block ended (or a chunk broke the format) before all chunks were
  // read: the chunks read so far stay.
  int ReadFromMemory(const uint8_t* pSource, int nBufLen);
  // The chunk that ended the last read because its payload was larger than
  // its kind's bound (nType 0 when none did).
  const TagKXOversizedChunk& Oversized() const { return m_Oversized; }
  int GetNumChunks() const { return int(m_Chunks.size()); }
  TKXChunk* GetChunk(int nIndex) const;
  int GetType() const { return m_nType; }
  // The first chunk of that type code and nId, or null.
  TKXChunk* FindChunk(int nType, int nId) const;
  virtual void Dump(std::string& out) const;
  void Clear();
  // The model of a shape list, reference count 0 (needs the scene library initialised).
  SoNode* BuildScene() const;
  // The two steps of BuildScene: the node of the list's last scene text (the
  // model), reference count 0, null when there is none, it cannot be read or
  // the list holds more than KX_MAX_MODEL_PICTURES pictures (then pWhy, if
  // given, says which rule and where in the text; pWork, if given, gets the
  // work the text counted); then the raw
  // images copied into the model's texture nodes of their names (the last
  // image of a name, once into each node however many paths reach it), each
  // copy taken from nBudget bytes; false, with the copies stopped, when the
  // next one would not fit.
  SoNode* ReadModel(TagSceneRefusal* pWhy = nullptr, TagModelWork* pWork = nullptr) const;
  bool ApplyImages(SoNode* pModel, size_t& nBudget) const;

  // Writer side: the list header fields, the chunks (owned from then on) and
  // the block. Chunks that write nothing are left out of the block and its count.
  const TKXChunkListHeader& Header() const { return m_Header; }
  void SetHeader(const char* pName, int nId, int nUserId, int nType);
  void AddChunk(TKXChunk* pChunk);
  int GetBlockSize() const;
  // Writes the block into GetBlockSize() bytes; returns the bytes written.
  int WriteToMemory(uint8_t* pTarget) const;

 protected:
  TKXChunkListHeader m_Header;
  int32_t m_nType;
  CVecPtrChunks m_Chunks;
  TagKXOversizedChunk m_Oversized = {0, 0, 0, 0};
};
