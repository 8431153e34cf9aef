#include "archive/Serializer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/ChunkList.h"
#include "platform/System.h"

const char* const KX_ARCHIVE_SIGNATURE = "QZ SERIALIZER (C) 2006 Orsolin Vandekamperis - Rel 1.00#";

namespace {

int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutInt(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

struct TFileCloser {
  FILE* fp;
  ~TFileCloser() { if (fp) fclose(fp); }
};

// The file opened for reading when it is a regular file, with its size; null
// otherwise (errno tells why, pKind what it is when it is not a regular file).
// Opened without blocking: a FIFO would wait for a writer that never comes.
FILE* OpenRegular(const std::string& fileName, long long* pSize, const char** pKind = nullptr) {
  if (pKind) *pKind = nullptr;
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int nError = errno;
    close(fd);
    errno = nError;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    if (pKind) *pKind = S_ISDIR(st.st_mode) ? "cartella" : S_ISFIFO(st.st_mode) ? "FIFO" : "non è un file regolare";
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  if (pSize) *pSize = st.st_size;
  FILE* fp = fdopen(fd, "rb");
  if (!fp) {
    const int nError = errno;
    close(fd);
    errno = nError;
  }
  return fp;
}

}  // namespace

TKXChunkList* TKXSerializer::ReadFromFile(const std::string& fileName, int nListId, bool* pIntact) {
  if (pIntact) *pIntact = false;
  long long nFileSize = 0;
  FILE* fp = OpenRegular(fileName, &nFileSize);
  if (!fp) return nullptr;
  TFileCloser closer{fp};

  // A shorter file leaves the rest of the header zero.
  std::vector<uint8_t> header(KX_ARCHIVE_HEADER_SIZE + 1, 0);
  size_t nHeaderRead = fread(header.data(), 1, KX_ARCHIVE_HEADER_SIZE, fp);
  (void)nHeaderRead;
  if (strcasecmp(reinterpret_cast<const char*>(header.data()), KX_ARCHIVE_SIGNATURE) != 0) return nullptr;

  // More entries than the header can hold would be read past it.
  const int nItems = GetInt(&header[320]);
  if (nItems <= 0 || nItems > KX_ARCHIVE_MAX_ITEMS) return nullptr;
  const uint8_t* pEntry = nullptr;
  for (int i = 0; i < nItems; ++i) {
    const uint8_t* p = &header[KX_ARCHIVE_DIR_OFFSET + i * KX_ARCHIVE_ENTRY_SIZE];
    if (GetInt(p + 256) == nListId) {
      pEntry = p;
      break;
    }
  }
  if (!pEntry) return nullptr;
  const int nBlockSize = GetInt(pEntry + 264);
  const int nBlockOffset = GetInt(pEntry + 272);
  if (nBlockSize < KX_LIST_HEADER_SIZE || nBlockSize > KX_MAX_BLOCK_SIZE || nBlockOffset < 0) return nullptr;

  // Bytes past the end of the file read as zero, so the buffer never needs to
  // be larger than what the file holds from the block on (or a list header).
  const long long nAvail = std::max<long long>(0, nFileSize - nBlockOffset);
  const int nBufLen = int(std::max<long long>(KX_LIST_HEADER_SIZE, std::min<long long>(nBlockSize, nAvail)));

  uint8_t* pBuf = new (std::nothrow) uint8_t[nBufLen];
  KX_ASSERT(pBuf);
  memset(pBuf, 0, nBufLen);
  if (fseek(fp, nBlockOffset, SEEK_SET) == 0) {
    size_t nRead = fread(pBuf, 1, nBufLen, fp);
    (void)nRead;
  }
  TKXChunkList* pList = new (std::nothrow) TKXChunkList;
  KX_ASSERT(pList);
  const int nConsumed = pList->ReadFromMemory(pBuf, nBufLen);
  delete[] pBuf;
  if (pIntact) *pIntact = nConsumed > 0 && nAvail >= nBlockSize;
  return pList;
}

std::string TKXSerializer::CheckFile(const std::string& fileName) {
  const char* pKind = nullptr;
  FILE* fp = OpenRegular(fileName, nullptr, &pKind);
  if (!fp && pKind) return "File di dati non valido (" + std::string(pKind) + "): " + fileName;
  if (!fp) return "File di dati illeggibile: " + fileName + " (" + strerror(errno) + ")";
  TFileCloser closer{fp};
  std::vector<uint8_t> header(KX_ARCHIVE_HEADER_SIZE + 1, 0);
  const size_t nRead = fread(header.data(), 1, KX_ARCHIVE_HEADER_SIZE, fp);
  if (ferror(fp)) return "File di dati illeggibile: " + fileName + " (" + strerror(errno) + ")";
  if (nRead == 0) return "File di dati vuoto: " + fileName;
  const size_t nSignature = strlen(KX_ARCHIVE_SIGNATURE) + 1;
  // A file that stops inside a correct signature was cut short, not mistaken.
  if (nRead < nSignature && strncasecmp(reinterpret_cast<const char*>(header.data()), KX_ARCHIVE_SIGNATURE, nRead) == 0)
    return "File di dati troncato (intestazione incompleta): " + fileName;
  if (strcasecmp(reinterpret_cast<const char*>(header.data()), KX_ARCHIVE_SIGNATURE) != 0)
    return "File di dati non valido (firma errata): " + fileName;
  if (nRead < size_t(KX_ARCHIVE_DIR_OFFSET)) return "File di dati troncato (intestazione incompleta): " + fileName;
  const int nItems = GetInt(&header[320]);
  if (nItems < 0 || nItems > KX_ARCHIVE_MAX_ITEMS)
    return "File di dati danneggiato (indice di " + std::to_string(nItems) + " voci): " + fileName;
  if (nRead < size_t(KX_ARCHIVE_DIR_OFFSET) + size_t(nItems) * KX_ARCHIVE_ENTRY_SIZE)
    return "File di dati troncato (intestazione incompleta): " + fileName;
  return "";
}

std::string TKXSerializer::CheckBlocks(const std::string& fileName) {
  long long nFileSize = 0;
  FILE* fp = OpenRegular(fileName, &nFileSize);
  if (!fp) return "File di dati illeggibile: " + fileName + " (" + strerror(errno) + ")";
  TFileCloser closer{fp};
  std::vector<uint8_t> header(KX_ARCHIVE_HEADER_SIZE, 0);
  const size_t nRead = fread(header.data(), 1, KX_ARCHIVE_HEADER_SIZE, fp);
  const int nItems = nRead >= size_t(KX_ARCHIVE_DIR_OFFSET) ? GetInt(&header[320]) : 0;
  if (nItems <= 0 || nItems > KX_ARCHIVE_MAX_ITEMS) return "";
  struct TBlock {
    int64_t nStart, nEnd;
    int nListId;
  };
  std::vector<TBlock> blocks;
  for (int i = 0; i < nItems; ++i) {
    const uint8_t* p = &header[KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE];
    blocks.push_back({GetInt(p + 272), int64_t(GetInt(p + 272)) + GetInt(p + 264), GetInt(p + 256)});
  }
  const std::string damaged = "Archivio danneggiato: lista ";
  for (const TBlock& b : blocks) {
    if (b.nEnd - b.nStart < KX_LIST_HEADER_SIZE || b.nEnd - b.nStart > KX_MAX_BLOCK_SIZE)
      return damaged + std::to_string(b.nListId) + " (blocco di " + std::to_string(b.nEnd - b.nStart) + " byte)";
    // Blocks follow the header, even where its directory leaves room.
    if (b.nStart < KX_ARCHIVE_HEADER_SIZE) return damaged + std::to_string(b.nListId) + " (blocco dentro l'intestazione)";
  }
  // In file order; of two blocks at one offset the earlier entry comes first.
  std::stable_sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) { return a.nStart < b.nStart; });
  for (size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i].nStart < blocks[i - 1].nEnd)
      return damaged + std::to_string(blocks[i].nListId) + " (blocco sovrapposto a quello della lista " +
             std::to_string(blocks[i - 1].nListId) + ")";
  for (const TBlock& b : blocks) {
    if (b.nEnd <= nFileSize) continue;
    // The end of a file cut short lies inside a block or where one starts;
    // a block that starts further on was placed there.
    if (b.nStart > nFileSize) return damaged + std::to_string(b.nListId) + " (blocco oltre la fine del file)";
    return "File di dati troncato (lista " + std::to_string(b.nListId) + " incompleta): " + fileName;
  }
  return "";
}

bool TKXSerializer::WriteToFile(const std::string& fileName, const std::vector<const TKXChunkList*>& lists) {
  if (lists.size() > size_t(KX_ARCHIVE_MAX_ITEMS)) return false;
  std::vector<uint8_t> header(KX_ARCHIVE_HEADER_SIZE, 0);
  strcpy(reinterpret_cast<char*>(header.data()), KX_ARCHIVE_SIGNATURE);
  PutInt(&header[320], int32_t(lists.size()));

  std::vector<std::vector<uint8_t>> blocks;
  int64_t nOffset = KX_ARCHIVE_HEADER_SIZE;
  for (size_t i = 0; i < lists.size(); ++i) {
    const TKXChunkList* pList = lists[i];
    std::vector<uint8_t> block(pList->GetBlockSize(), 0);
    int nWritten = pList->WriteToMemory(block.data());
    block.resize(nWritten);
    if (nOffset + int64_t(block.size()) > INT32_MAX) return false;
    uint8_t* pEntry = &header[KX_ARCHIVE_DIR_OFFSET + i * KX_ARCHIVE_ENTRY_SIZE];
    // The entry's name is never read; it helps anyone looking at the file.
    memcpy(pEntry, pList->Header().szName, strnlen(pList->Header().szName, 255));
    PutInt(pEntry + 256, pList->Header().nId);
    PutInt(pEntry + 264, int32_t(block.size()));
    PutInt(pEntry + 272, int32_t(nOffset));
    nOffset += int64_t(block.size());
    blocks.push_back(std::move(block));
  }

  FILE* fp = fopen(fileName.c_str(), "wb");
  if (!fp) return false;
  bool bOk = fwrite(header.data(), 1, header.size(), fp) == header.size();
  for (const std::vector<uint8_t>& block : blocks)
    bOk = bOk && fwrite(block.data(), 1, block.size(), fp) == block.size();
  bOk = (fclose(fp) == 0) && bOk;
  return bOk;
}
