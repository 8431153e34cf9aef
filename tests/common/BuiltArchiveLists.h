#pragma once
// The built archive as lists, to change and write again with the project's
// writer; shared by the test programs that damage or extend it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/Serializer.h"

class TBuiltArchiveLists {
 public:
  TBuiltArchiveLists() {
    const std::string path = BuiltDataDir() + "/crv44.bin";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < Le32(file, 320); ++i)
      m_Lists.emplace_back(
          TKXSerializer::ReadFromFile(path, Le32(file, KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256)));
  }
  TKXChunkList* List(int nId) {
    for (auto& p : m_Lists)
      if (p->Header().nId == nId) return p.get();
    return nullptr;
  }
  // The first chunk of that kind with that id (user id for images).
  TKXChunk* Item(int nListId, int nType, int nId) {
    TKXChunkList* pList = List(nListId);
    for (int i = 0; pList && i < pList->GetNumChunks(); ++i) {
      TKXChunk* p = pList->GetChunk(i);
      if (p->GetType() == nType && (nType == ctImageRawRgba ? p->Common().nUserId : p->Common().nId) == nId) return p;
    }
    return nullptr;
  }
  void Replace(int nListId, TKXChunkList* pNew) {
    for (auto& p : m_Lists)
      if (p->Header().nId == nListId) p.reset(pNew);
  }
  void Remove(int nListId) {
    for (auto it = m_Lists.begin(); it != m_Lists.end(); ++it)
      if ((*it)->Header().nId == nListId) {
        m_Lists.erase(it);
        return;
      }
  }
  // Written to path with the project's writer; false when that fails.
  bool WriteTo(const std::string& path) const {
    std::vector<const TKXChunkList*> lists;
    for (const auto& p : m_Lists) lists.push_back(p.get());
    return TKXSerializer::WriteToFile(path, lists);
  }

 private:
  static int32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                        uint32_t(b[at + 3]) << 24)
                              : 0;
  }
  std::vector<std::unique_ptr<TKXChunkList>> m_Lists;
};
