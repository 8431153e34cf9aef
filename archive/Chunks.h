#pragma once
// Chunks of the data archive: a 256-byte header, a record whose layout depends
// on the type code and a payload of the record's nSize bytes. The records are
// kept in memory with a real payload pointer and (de)serialised field by field:
// on disk the pData slot is 4 bytes and carries nothing.
#include <cstdint>
#include <cstdio>

enum TKXChunkType {
  ctTxt = 1,
  ctRtf = 2,
  ctImageRawRgba = 4,
  ctBmp = 5,
  ctWav = 8,
  ctAvi = 11,
  ctWmv = 13,
  ctVrmlShape = 15,
  ctCamera = 16,
};

const int KX_CHUNK_HEADER_SIZE = 256;
const int KX_NAME_SIZE = 256;

// Largest payload read for each kind, far above the largest shipped item (a
// 0.75 MB model text, 230 KB pictures, a 44 KB sound): a picture as large as
// the decoders take (4096 x 4096 pixels of 4 bytes) with room for headers,
// palettes and run-length tables; 16 MB of model text or sound; 1 MB of the
// kinds the program never reads.
const int KX_MAX_PICTURE_PAYLOAD = 65 << 20;
const int KX_MAX_TEXT_PAYLOAD = 16 << 20;
const int KX_MAX_SOUND_PAYLOAD = 16 << 20;
const int KX_MAX_OTHER_PAYLOAD = 1 << 20;
// The bound of the kind with that type code.
int MaxPayloadSize(int nType);
extern const char* const KX_CHUNK_MAGIC;  // "KXCHUNK"

struct TKXChunkHeader {
  char szMagic[64];
  int32_t nType;
  uint8_t Unused[188];
};
static_assert(sizeof(TKXChunkHeader) == KX_CHUNK_HEADER_SIZE, "chunk header is 256 bytes");

// The four fields every record starts with, and the payload.
struct TagKXChunkCommon {
  int32_t nSize;
  char szName[KX_NAME_SIZE];
  int32_t nId;
  int32_t nUserId;
  uint8_t* pData;
};

// Text, RTF, AVI, WMV and VRML shape: 272 bytes on disk.
struct TagKXChunkPlain : TagKXChunkCommon {
  static const int Size = 272;
};

// BMP and WAV: 276 bytes on disk.
struct TagKXChunkFile : TagKXChunkCommon {
  int32_t nReserved;
  static const int Size = 276;
};

// Raw image: 544 bytes on disk.
struct TagKXChunkImage : TagKXChunkCommon {
  int32_t nWidth;
  int32_t nHeight;
  int32_t nReserved;
  int32_t nComponents;
  uint8_t Reserved[256];
  static const int Size = 544;
};

// Camera: 632 bytes on disk.
struct TagKXChunkCamera : TagKXChunkCommon {
  uint8_t Reserved[276];
  double dPos[3];
  uint8_t Reserved2[56];
  static const int Size = 632;
};

class TKXChunk {
 public:
  TKXChunk();
  virtual ~TKXChunk() = default;
  TKXChunk(const TKXChunk&) = delete;
  TKXChunk& operator=(const TKXChunk&) = delete;

  // Bytes the chunk takes in a block: header, record and payload.
  virtual int GetSize() const = 0;
  // Reads record and payload at the file's position (the header is already
  // consumed); 1 when complete, 0 when the file ended early or the payload is
  // larger than the kind's bound.
  virtual int ReadFromFile(FILE* fp) = 0;
  virtual void WriteToFile(FILE* fp) const = 0;
  // Reads record and payload from at most nAvail bytes (the header is already
  // consumed); the bytes consumed, or 0 when they would reach past nAvail or
  // the payload is larger than the kind's bound.
  virtual int ReadFromMemory(const uint8_t* pSource, int nAvail) = 0;
  // Writes header, record and payload; GetSize(), or 0 when nothing was written.
  virtual int WriteToMemory(uint8_t* pTarget) const = 0;
  // Replaces the payload by a copy; the length, or 0 when nothing changed.
  virtual int SetData(const uint8_t* pBuf, int nLen) { return 0; }

  int GetType() const { return m_Header.nType; }
  // Copies 256 bytes into header; 256 when its magic is "KXCHUNK" in any case, else 0.
  static int CheckHeader(const uint8_t* pSource, TKXChunkHeader& header);

  // The fields every record shares.
  virtual TagKXChunkCommon& Common() = 0;
  const TagKXChunkCommon& Common() const { return const_cast<TKXChunk*>(this)->Common(); }
  // Sets the name, cut to fit its field.
  void SetName(const char* pName);
  // Replaces the payload of any kind by a copy (the archive writer's way in);
  // the length, or 0 when nothing changed.
  int SetPayload(const uint8_t* pBuf, int nLen);

 protected:
  TKXChunkHeader m_Header;
};

// The shared implementation of every kind; TRecord gives the record layout.
template <class TRecord, int TypeCode>
class TKXChunkOf : public TKXChunk {
 public:
  TKXChunkOf();
  ~TKXChunkOf() override;

  int GetSize() const override;
  int ReadFromFile(FILE* fp) override;
  void WriteToFile(FILE* fp) const override;
  int ReadFromMemory(const uint8_t* pSource, int nAvail) override;
  int WriteToMemory(uint8_t* pTarget) const override;
  TagKXChunkCommon& Common() override { return m_Data; }

  TRecord m_Data;

 protected:
  int PayloadSize() const { return m_Data.pData && m_Data.nSize > 0 ? m_Data.nSize : 0; }
  bool HasPayload() const { return PayloadSize() > 0; }
};

class TKXChunkTxt : public TKXChunkOf<TagKXChunkPlain, ctTxt> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkRtf : public TKXChunkOf<TagKXChunkPlain, ctRtf> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkImageRawRgba : public TKXChunkOf<TagKXChunkImage, ctImageRawRgba> {};
class TKXChunkBmp : public TKXChunkOf<TagKXChunkFile, ctBmp> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkWav : public TKXChunkOf<TagKXChunkFile, ctWav> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkAvi : public TKXChunkOf<TagKXChunkPlain, ctAvi> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkWmv : public TKXChunkOf<TagKXChunkPlain, ctWmv> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
};
class TKXChunkVrmlShape : public TKXChunkOf<TagKXChunkPlain, ctVrmlShape> {};
class TKXChunkCamera : public TKXChunkOf<TagKXChunkCamera, ctCamera> {
 public:
  int SetData(const uint8_t* pBuf, int nLen) override { return SetPayload(pBuf, nLen); }
  // The camera's header and record are written even without a payload.
  int WriteToMemory(uint8_t* pTarget) const override;
};

// A new chunk of that type code, or null for a code a list may not hold (1 included).
TKXChunk* CreateChunk(int nType);
