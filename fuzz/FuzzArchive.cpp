// The archive reader on a whole file: the start-up's file and block checks,
// then every list its directory names (header, directory and blocks).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "archive/ChunkList.h"
#include "archive/Serializer.h"

namespace {
int s_nFd = -1;
std::string s_Path;

int32_t GetInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  // The reader takes a file name: a file in memory spares the disk.
  s_nFd = memfd_create("crv44-archive", 0);
  if (s_nFd < 0) abort();
  s_Path = "/proc/self/fd/" + std::to_string(s_nFd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(s_nFd, 0) != 0 || pwrite(s_nFd, data, size, 0) != ssize_t(size)) abort();
  if (TKXSerializer::CheckFile(s_Path).empty()) TKXSerializer::CheckBlocks(s_Path);
  // Every id in the directory, as far as the input holds it, and one id no entry has.
  const int nItems = size >= size_t(KX_ARCHIVE_DIR_OFFSET) ? GetInt(data + 320) : 0;
  for (int i = 0; i <= KX_ARCHIVE_MAX_ITEMS && i <= nItems; ++i) {
    const size_t at = KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256;
    const int nId = (i < nItems && at + 4 <= size) ? GetInt(data + at) : -12345;
    bool bIntact = false;
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(s_Path, nId, &bIntact));
  }
  return 0;
}
