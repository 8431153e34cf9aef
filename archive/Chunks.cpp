/*
 * Reads and writes archive chunks: a 256-byte header holding the magic and a type code at offset
 * 64, then a record packed field by field in little-endian order at fixed offsets, then nSize
 * payload bytes. TKXChunkOf supplies every read and write for a record layout, calling the
 * Unpack/Pack overload that matches TRecord. The read functions expect the header to have been
 * consumed already, for example after CheckHeader accepted it. They check the payload against
 * MaxPayloadSize before allocating. Each record ends in zeroed bytes where the in-memory pData
 * pointer sits.
 */
#include "archive/Chunks.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/System.h"

const char* const KX_CHUNK_MAGIC = "KXCHUNK";

namespace {

// Builds the value from bytes in little-endian order on any host; bytes 10 01 00 00 give 0x110 =
// 272.
int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutInt(uint8_t* p, int32_t v) {
  uint32_t u = uint32_t(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}

// Gathers the bytes from p[7] down so that p[0] becomes the low byte, then copies the bits into
// the double unchanged.
double GetDouble(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | p[i];
  double d;
  memcpy(&d, &u, sizeof d);
  return d;
}

void PutDouble(uint8_t* p, double d) {
  uint64_t u;
  memcpy(&u, &d, sizeof u);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(u >> (8 * i));
}

// The four shared fields at offsets 0, 4, 260 and 264; names always end inside their field.
void UnpackCommon(TagKXChunkCommon& r, const uint8_t* p) {
  r.nSize = GetInt(p);
  memcpy(r.szName, p + 4, KX_NAME_SIZE);
  r.szName[KX_NAME_SIZE - 1] = 0;
  // nId follows the 4-byte size and the 256-byte name: 4 + 256 = 260.
  r.nId = GetInt(p + 260);
  r.nUserId = GetInt(p + 264);
}

void PackCommon(const TagKXChunkCommon& r, uint8_t* p) {
  PutInt(p, r.nSize);
  memcpy(p + 4, r.szName, KX_NAME_SIZE);
  PutInt(p + 260, r.nId);
  PutInt(p + 264, r.nUserId);
}

void Unpack(TagKXChunkPlain& r, const uint8_t* p) { UnpackCommon(r, p); }
void Pack(const TagKXChunkPlain& r, uint8_t* p) {
  PackCommon(r, p);
  // Bytes 268 to 271 are the on-disk pData slot: written as zero, never read back.
  PutInt(p + 268, 0);
}

void Unpack(TagKXChunkFile& r, const uint8_t* p) {
  UnpackCommon(r, p);
  r.nReserved = GetInt(p + 268);
}
void Pack(const TagKXChunkFile& r, uint8_t* p) {
  PackCommon(r, p);
  PutInt(p + 268, r.nReserved);
  PutInt(p + 272, 0);
}

void Unpack(TagKXChunkImage& r, const uint8_t* p) {
  UnpackCommon(r, p);
  r.nWidth = GetInt(p + 268);
  r.nHeight = GetInt(p + 272);
  r.nReserved = GetInt(p + 276);
  r.nComponents = GetInt(p + 280);
  memcpy(r.Reserved, p + 284, sizeof r.Reserved);
}
void Pack(const TagKXChunkImage& r, uint8_t* p) {
  PackCommon(r, p);
  PutInt(p + 268, r.nWidth);
  PutInt(p + 272, r.nHeight);
  PutInt(p + 276, r.nReserved);
  PutInt(p + 280, r.nComponents);
  memcpy(p + 284, r.Reserved, sizeof r.Reserved);
  // The slot follows the 256 reserved bytes: 284 + 256 = 540, ending at Size 544.
  PutInt(p + 540, 0);
}

void Unpack(TagKXChunkCamera& r, const uint8_t* p) {
  UnpackCommon(r, p);
  memcpy(r.Reserved, p + 268, sizeof r.Reserved);
  // The positions start after the 276 reserved bytes: 268 + 276 = 544. Three doubles reach 568,
  // Reserved2 reaches 624, and 8 zero bytes fill up to 632.
  for (int i = 0; i < 3; ++i) r.dPos[i] = GetDouble(p + 544 + 8 * i);
  memcpy(r.Reserved2, p + 568, sizeof r.Reserved2);
}
void Pack(const TagKXChunkCamera& r, uint8_t* p) {
  PackCommon(r, p);
  memcpy(p + 268, r.Reserved, sizeof r.Reserved);
  for (int i = 0; i < 3; ++i) PutDouble(p + 544 + 8 * i, r.dPos[i]);
  memcpy(p + 568, r.Reserved2, sizeof r.Reserved2);
  PutInt(p + 624, 0);
  PutInt(p + 628, 0);
}

}  // namespace

// Txt, Rtf, Avi, Wmv and Camera have no case here, so they take the 1 MB bound.
int MaxPayloadSize(int nType) {
  switch (nType) {
    case ctImageRawRgba:
    case ctBmp: return KX_MAX_PICTURE_PAYLOAD;
    case ctVrmlShape: return KX_MAX_TEXT_PAYLOAD;
    case ctWav: return KX_MAX_SOUND_PAYLOAD;
    default: return KX_MAX_OTHER_PAYLOAD;
  }
}

TKXChunk::TKXChunk() {
  // Zeroing the header keeps Unused and the rest of the magic field zero when WriteToMemory copies
  // it raw.
  memset(&m_Header, 0, sizeof m_Header);
  strcpy(m_Header.szMagic, KX_CHUNK_MAGIC);
}

int TKXChunk::CheckHeader(const uint8_t* pSource, TKXChunkHeader& header) {
  // nType is decoded from offset 64. A return of 256 tells the caller how far to move past the
  // header.
  memcpy(header.szMagic, pSource, sizeof header.szMagic);
  header.nType = GetInt(pSource + 64);
  memcpy(header.Unused, pSource + 68, sizeof header.Unused);
  // The magic may lack its zero byte: compare inside the field only.
  return strncasecmp(header.szMagic, KX_CHUNK_MAGIC, sizeof header.szMagic) == 0 ? KX_CHUNK_HEADER_SIZE : 0;
}

void TKXChunk::SetName(const char* pName) {
  TagKXChunkCommon& r = Common();
  memset(r.szName, 0, sizeof r.szName);
  if (pName) strncpy(r.szName, pName, sizeof r.szName - 1);
}

int TKXChunk::SetPayload(const uint8_t* pBuf, int nLen) {
  if (!pBuf || nLen < 1) return 0;
  TagKXChunkCommon& r = Common();
  // The old payload is freed before the new allocation; a failed allocation goes to FatalAssert.
  delete[] r.pData;
  r.pData = new (std::nothrow) uint8_t[nLen];
  if (!r.pData) FatalAssert("m_Data.pData", __FILE__);
  memcpy(r.pData, pBuf, nLen);
  r.nSize = nLen;
  return nLen;
}

template <class TRecord, int TypeCode>
TKXChunkOf<TRecord, TypeCode>::TKXChunkOf() {
  m_Header.nType = TypeCode;
  // A zeroed record leaves pData null, so the destructor and the read functions can delete it
  // without a check.
  memset(static_cast<void*>(&m_Data), 0, sizeof m_Data);
  m_Data.nId = -1;
}

template <class TRecord, int TypeCode>
TKXChunkOf<TRecord, TypeCode>::~TKXChunkOf() {
  delete[] m_Data.pData;
}

template <class TRecord, int TypeCode>
int TKXChunkOf<TRecord, TypeCode>::GetSize() const {
  // For example, a plain record with a 100-byte payload gives 256 + 272 + 100 = 628.
  return KX_CHUNK_HEADER_SIZE + TRecord::Size + PayloadSize();
}

template <class TRecord, int TypeCode>
int TKXChunkOf<TRecord, TypeCode>::ReadFromMemory(const uint8_t* pMemSource, int nAvail) {
  KX_ASSERT(pMemSource);
  if (nAvail < TRecord::Size) return 0;
  // The old payload is freed first, so any early return leaves the chunk with none.
  delete[] m_Data.pData;
  m_Data.pData = nullptr;
  Unpack(m_Data, pMemSource);
  // A record with no payload consumes only the record's bytes.
  if (m_Data.nSize < 1) return TRecord::Size;
  // Comparing with nAvail - Size avoids overflowing Size + nSize. With nAvail 300 and Size 272, at
  // most 28 payload bytes are accepted.
  if (m_Data.nSize > nAvail - TRecord::Size || m_Data.nSize > MaxPayloadSize(TypeCode)) return 0;
  m_Data.pData = new (std::nothrow) uint8_t[m_Data.nSize];
  KX_ASSERT(m_Data.pData);
  memcpy(m_Data.pData, pMemSource + TRecord::Size, m_Data.nSize);
  return TRecord::Size + m_Data.nSize;
}

template <class TRecord, int TypeCode>
int TKXChunkOf<TRecord, TypeCode>::WriteToMemory(uint8_t* pTarget) const {
  // A chunk without a payload writes nothing. Otherwise pTarget must hold GetSize() bytes.
  if (!pTarget || !HasPayload()) return 0;
  memcpy(pTarget, &m_Header, KX_CHUNK_HEADER_SIZE);
  // The header is copied raw from memory, so nType is rewritten in little-endian order.
  PutInt(pTarget + 64, m_Header.nType);
  Pack(m_Data, pTarget + KX_CHUNK_HEADER_SIZE);
  memcpy(pTarget + KX_CHUNK_HEADER_SIZE + TRecord::Size, m_Data.pData, m_Data.nSize);
  return GetSize();
}

template <class TRecord, int TypeCode>
void TKXChunkOf<TRecord, TypeCode>::WriteToFile(FILE* fp) const {
  KX_ASSERT(fp);
  const int nSize = GetSize();
  uint8_t* pBuf = new (std::nothrow) uint8_t[nSize];
  KX_ASSERT(pBuf);
  // A chunk without a payload writes nothing, because WriteToMemory then returns 0.
  if (WriteToMemory(pBuf) == nSize) fwrite(pBuf, 1, nSize, fp);
  delete[] pBuf;
}

template <class TRecord, int TypeCode>
int TKXChunkOf<TRecord, TypeCode>::ReadFromFile(FILE* fp) {
  KX_ASSERT(fp);
  uint8_t record[TRecord::Size];
  delete[] m_Data.pData;
  m_Data.pData = nullptr;
  // Unlike ReadFromMemory, this returns 1 on success rather than a byte count.
  if (fread(record, TRecord::Size, 1, fp) != 1) return 0;
  Unpack(m_Data, record);
  if (m_Data.nSize < 1) return 1;
  if (m_Data.nSize > MaxPayloadSize(TypeCode)) return 0;
  // A payload longer than what is left of the file is not allocated.
  long nHere = ftell(fp);
  // The remaining length is measured by seeking to the end and then back to nHere.
  if (nHere < 0 || fseek(fp, 0, SEEK_END) != 0) return 0;
  long nEnd = ftell(fp);
  fseek(fp, nHere, SEEK_SET);
  if (nEnd - nHere < m_Data.nSize) return 0;
  m_Data.pData = new (std::nothrow) uint8_t[m_Data.nSize];
  KX_ASSERT(m_Data.pData);
  if (fread(m_Data.pData, m_Data.nSize, 1, fp) != 1) {
    // A short read frees the buffer so pData never holds partial data.
    delete[] m_Data.pData;
    m_Data.pData = nullptr;
    return 0;
  }
  return 1;
}

// Here the header and record are written even with no payload, and GetSize() then counts no
// payload bytes.
int TKXChunkCamera::WriteToMemory(uint8_t* pTarget) const {
  if (!pTarget) return 0;
  memcpy(pTarget, &m_Header, KX_CHUNK_HEADER_SIZE);
  PutInt(pTarget + 64, m_Header.nType);
  Pack(m_Data, pTarget + KX_CHUNK_HEADER_SIZE);
  if (HasPayload()) memcpy(pTarget + KX_CHUNK_HEADER_SIZE + TagKXChunkCamera::Size, m_Data.pData, m_Data.nSize);
  return GetSize();
}

// These instantiations make the template members defined above available to the concrete classes
// that derive from them.
template class TKXChunkOf<TagKXChunkPlain, ctTxt>;
template class TKXChunkOf<TagKXChunkPlain, ctRtf>;
template class TKXChunkOf<TagKXChunkImage, ctImageRawRgba>;
template class TKXChunkOf<TagKXChunkFile, ctBmp>;
template class TKXChunkOf<TagKXChunkFile, ctWav>;
template class TKXChunkOf<TagKXChunkPlain, ctAvi>;
template class TKXChunkOf<TagKXChunkPlain, ctWmv>;
template class TKXChunkOf<TagKXChunkPlain, ctVrmlShape>;
template class TKXChunkOf<TagKXChunkCamera, ctCamera>;

// ctTxt has no case, so it gives null like any unknown code.
TKXChunk* CreateChunk(int nType) {
  switch (nType) {
    case ctRtf: return new TKXChunkRtf;
    case ctImageRawRgba: return new TKXChunkImageRawRgba;
    case ctBmp: return new TKXChunkBmp;
    case ctWav: return new TKXChunkWav;
    case ctAvi: return new TKXChunkAvi;
    case ctWmv: return new TKXChunkWmv;
    case ctVrmlShape: return new TKXChunkVrmlShape;
    case ctCamera: return new TKXChunkCamera;
    default: return nullptr;
  }
}
