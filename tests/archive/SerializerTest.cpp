/*
 * Tests the archive serializer by building archives with fixture helpers and then reading or
 * checking them back. The archive is a 65536-byte header followed by list blocks. The header holds
 * a 56-character signature, an entry count at byte 320, and 276-byte directory entries from byte
 * 324. Each entry keeps its list id at +256, its block size at +264 and its block offset at +272.
 * Cases patch single little-endian fields to reach each refusal path in ReadFromFile, CheckFile
 * and CheckBlocks, and an interposed fstat makes status queries fail on demand.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ArchiveFixtures.h"
#include "archive/Serializer.h"
#include "TestSupport.h"

namespace {

// An archive of two lists: 3110 (one scene chunk) then 2000 (one WAV chunk).
std::string TwoListArchive(const TTempDir& dir) {
  // Entry 0 belongs to list 3110 and entry 1 to list 2000, so patches at 324 + 276 below touch the
  // entry of list 2000.
  TKXChunkList a, b;
  a.SetHeader("apron", 3110, 0, 1);
  a.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "apron.iv", TextBytes("Separator {}")));
  b.SetHeader("sounds", 2000, 0, 0);
  b.AddChunk(MakeChunk(ctWav, 2210, 0, "engine", MakeWav(TBytes(8, 128))));
  return WriteArchive(dir.Path(), {&a, &b});
}

// Takes ownership of the returned list, or holds null when the read is refused.
std::unique_ptr<TKXChunkList> Read(const std::string& path, int nId) {
  return std::unique_ptr<TKXChunkList>(TKXSerializer::ReadFromFile(path, nId));
}

}  // namespace

TEST(Serializer, WritesTheHeaderDirectoryAndBlocks) {
  TTempDir dir;
  TKXChunkList list;
  list.SetHeader("balloon", 3210, 0, 1);
  list.AddChunk(MakeChunk(ctVrmlShape, 1, 0, "b.iv", TextBytes("Separator {}")));
  // The 512-byte list header matches the smallest block the reader accepts, since 511 is refused
  // below; the final 12 is the length of "Separator {}".
  const int nBlock = 512 + 256 + 272 + 12;
  std::string path = WriteArchive(dir.Path(), {&list});
  TBytes file = ReadFileBytes(path);
  // The one block follows the full 65536-byte header directly, so the file is exactly header plus
  // block.
  ASSERT_EQ(file.size(), size_t(65536 + nBlock));
  // STREQ also requires the byte after the 56 signature characters to be zero.
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data()), KX_ARCHIVE_SIGNATURE);
  EXPECT_EQ(strlen(KX_ARCHIVE_SIGNATURE), 56u);
  EXPECT_EQ(GetLE32(file, 320), 1);
  EXPECT_EQ(GetLE32(file, 324 + 256), 3210);
  EXPECT_EQ(GetLE32(file, 324 + 264), nBlock);
  EXPECT_EQ(GetLE32(file, 324 + 272), 65536);
  // The chunk count of a list sits 332 bytes into its block.
  EXPECT_EQ(GetLE32(file, 65536 + 332), 1);

  auto pList = Read(path, 3210);
  ASSERT_TRUE(pList);
  EXPECT_EQ(pList->GetType(), 1);
  ASSERT_EQ(pList->GetNumChunks(), 1);
  EXPECT_EQ(pList->GetChunk(0)->Common().nSize, 12);
  // An id that no entry holds gives null, and so does a path that cannot be opened.
  EXPECT_FALSE(Read(path, 3211));
  EXPECT_FALSE(Read(dir.Path() + "/absent.bin", 3210));
}

TEST(Serializer, FindsEachListAndReadsItAnew) {
  TTempDir dir;
  std::string path = TwoListArchive(dir);
  // Reading the same id twice must give two separate lists whose chunk data lives in separate
  // buffers, not a shared cached copy.
  auto p1 = Read(path, 2000), p2 = Read(path, 2000);
  ASSERT_TRUE(p1 && p2);
  EXPECT_NE(p1.get(), p2.get());
  EXPECT_NE(p1->FindChunk(ctWav, 2210), nullptr);
  EXPECT_NE(p1->FindChunk(ctWav, 2210)->Common().pData, p2->FindChunk(ctWav, 2210)->Common().pData);
  auto p3 = Read(path, 3110);
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->GetType(), 1);
}

TEST(Serializer, SignatureIsComparedWholeIgnoringCase) {
  TTempDir dir;
  std::string path = TwoListArchive(dir);
  TBytes file = ReadFileBytes(path);
  TBytes lower = file;
  // Lowercasing all 56 signature bytes still matches, so the comparison ignores case.
  for (int i = 0; i < 56; ++i) lower[i] = uint8_t(tolower(lower[i]));
  WriteFileBytes(path, lower);
  EXPECT_TRUE(Read(path, 2000));
  TBytes longer = file;
  // Overwriting the terminator makes the signature one character longer, and a prefix match is not
  // enough.
  longer[56] = '!';
  WriteFileBytes(path, longer);
  EXPECT_FALSE(Read(path, 2000));
}

TEST(Serializer, DirectoryFaultsAreRefused) {
  TTempDir dir;
  const TBytes good = ReadFileBytes(TwoListArchive(dir));
  const std::string path = dir.Path() + "/spoiled.bin";
  struct TCase {
    const char* pWhat;
    void (*Spoil)(TBytes&);
    int nListId;
    // A zero here means a list is returned but holds no chunks, as when its block lies wholly past
    // the end and reads as zeros.
    int nChunks;  // -1: no list at all
    bool bIntact;  // the block lies in the file and holds every chunk announced
  } cases[] = {
      {"no entries", [](TBytes& f) { PutLE32(f, 320, 0); }, 2000, -1, false},
      {"negative count", [](TBytes& f) { PutLE32(f, 320, -3); }, 2000, -1, false},
      {"more entries than the header holds", [](TBytes& f) { PutLE32(f, 320, 237); }, 2000, -1, false},
      {"block smaller than a list header", [](TBytes& f) { PutLE32(f, 324 + 276 + 264, 511); }, 2000, -1, false},
      {"negative block offset", [](TBytes& f) { PutLE32(f, 324 + 276 + 272, -512); }, 2000, -1, false},
      {"block wholly past the end", [](TBytes& f) { PutLE32(f, 324 + 276 + 272, 0x7FFFF000); }, 2000, 0, false},
      {"block size past the end, at the bound", [](TBytes& f) { PutLE32(f, 324 + 276 + 264, KX_MAX_BLOCK_SIZE); },
       2000, 1, false},
      {"block size over the bound", [](TBytes& f) { PutLE32(f, 324 + 276 + 264, KX_MAX_BLOCK_SIZE + 1); }, 2000, -1,
       false},
      {"more chunks announced than the block holds",
       [](TBytes& f) { PutLE32(f, size_t(GetLE32(f, 324 + 276 + 272)) + 332, 0x7FFFFFFF); }, 2000, 1, false},
      {"same id twice: the earlier wins", [](TBytes& f) { PutLE32(f, 324 + 276 + 256, 3110); }, 3110, 1, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TBytes file = good;
    c.Spoil(file);
    WriteFileBytes(path, file);
    // The flag starts at the opposite of the expected value, so the check below shows ReadFromFile
    // actually wrote it.
    bool bIntact = !c.bIntact;
    std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(path, c.nListId, &bIntact));
    EXPECT_EQ(bIntact, c.bIntact);
    // Refusals that return no list still set the intact flag, so the flag is checked before this
    // early exit.
    if (c.nChunks < 0) {
      EXPECT_FALSE(pList);
      continue;
    }
    ASSERT_TRUE(pList);
    EXPECT_EQ(pList->GetNumChunks(), c.nChunks);
    if (c.nListId == 3110) {
      EXPECT_NE(pList->FindChunk(ctVrmlShape, 1), nullptr);
    }
    if (c.nChunks == 0) {
      EXPECT_EQ(pList->GetType(), 0);
    }
  }
}

TEST(Serializer, AFileShorterThanTheHeaderIsReadWhenItsEntriesAreComplete) {
  TTempDir dir;
  TBytes file = ReadFileBytes(TwoListArchive(dir));
  // Move the block of list 2000 right after its directory entry.
  const int nOffset = GetLE32(file, 324 + 276 + 272), nSize = GetLE32(file, 324 + 276 + 264);
  // The first 1000 bytes cover the signature, the count and both 276-byte entries, which end at
  // 324 + 2 * 276 = 876.
  TBytes shortFile(1000 + nSize);
  memcpy(shortFile.data(), file.data(), 1000);
  memcpy(shortFile.data() + 1000, file.data() + nOffset, nSize);
  // ReadFromFile accepts a block at 1000, inside the usual header span, while CheckBlocks reports
  // such a block below.
  PutLE32(shortFile, 324 + 276 + 272, 1000);
  const std::string path = dir.Path() + "/short.bin";
  WriteFileBytes(path, shortFile);
  auto pList = Read(path, 2000);
  ASSERT_TRUE(pList);
  EXPECT_NE(pList->FindChunk(ctWav, 2210), nullptr);
  // The other block now lies past the end: it reads as zeros, an empty list.
  auto pGone = Read(path, 3110);
  ASSERT_TRUE(pGone);
  EXPECT_EQ(pGone->GetNumChunks(), 0);
  EXPECT_EQ(pGone->GetType(), 0);
}

TEST(Serializer, WriterRefusesMoreListsThanTheHeaderHolds) {
  TTempDir dir;
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  std::vector<const TKXChunkList*> ptrs;
  // 237 entries would end at 324 + 237 * 276 = 65736, past the 65536-byte header; 236 end at 65460
  // and fit.
  for (int i = 0; i < 237; ++i) {
    lists.emplace_back(new TKXChunkList);
    lists.back()->SetHeader("l", i, 0, 0);
    ptrs.push_back(lists.back().get());
  }
  EXPECT_FALSE(TKXSerializer::WriteToFile(dir.Path() + "/x.bin", ptrs));
  ptrs.pop_back();
  EXPECT_TRUE(TKXSerializer::WriteToFile(dir.Path() + "/x.bin", ptrs));
  // Id 235 is the last list written, so its entry is the last one the header holds.
  auto pList = Read(dir.Path() + "/x.bin", 235);
  ASSERT_TRUE(pList);
  EXPECT_EQ(pList->GetNumChunks(), 0);
}

TEST(Serializer, FileCheckSaysWhatKeepsAFileFromBeingAnArchive) {
  TTempDir dir;
  const TBytes good = ReadFileBytes(TwoListArchive(dir));
  const std::string path = dir.Path() + "/checked.bin";
  struct TCase {
    const char* pWhat;
    void (*Spoil)(TBytes&);
    std::string expected;  // followed by the path; "" for an archive
  } cases[] = {
      {"an archive", [](TBytes&) {}, ""},
      {"shorter than the header, directory complete", [](TBytes& f) { f.resize(324 + 2 * 276); }, ""},
      {"empty", [](TBytes& f) { f.clear(); }, "File di dati vuoto: "},
      {"cut inside the signature", [](TBytes& f) { f.resize(20); }, "File di dati troncato (intestazione incompleta): "},
      {"cut before the entry count", [](TBytes& f) { f.resize(100); }, "File di dati troncato (intestazione incompleta): "},
      {"cut inside the directory", [](TBytes& f) { f.resize(324 + 276 + 100); },
       "File di dati troncato (intestazione incompleta): "},
      {"another signature", [](TBytes& f) { f[0] = 'X'; }, "File di dati non valido (firma errata): "},
      {"short and not an archive", [](TBytes& f) { f.assign({'G', 'I', 'F', '8'}); }, "File di dati non valido (firma errata): "},
      {"more entries than the header holds", [](TBytes& f) { PutLE32(f, 320, 237); },
       "File di dati danneggiato (indice di 237 voci): "},
      {"negative entry count", [](TBytes& f) { PutLE32(f, 320, -1); }, "File di dati danneggiato (indice di -1 voci): "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TBytes file = good;
    c.Spoil(file);
    WriteFileBytes(path, file);
    // Each failure message ends with the checked path, and an archive gives an empty string.
    EXPECT_EQ(TKXSerializer::CheckFile(path), c.expected.empty() ? "" : c.expected + path);
  }
  // For an unopenable file the message adds the system's error text in parentheses after the path.
  EXPECT_EQ(TKXSerializer::CheckFile(dir.Path() + "/none.bin"),
            "File di dati illeggibile: " + dir.Path() + "/none.bin (No such file or directory)");
}

TEST(Serializer, BlockCheckNamesOverlapsStraysAndCuts) {
  TTempDir dir;
  const TBytes good = ReadFileBytes(TwoListArchive(dir));
  const std::string path = dir.Path() + "/blocks.bin";
  // Entry 0 is list 3110, entry 1 list 2000, their blocks in that order.
  const size_t e0 = 324, e1 = 324 + 276;
  struct TCase {
    const char* pWhat;
    void (*Spoil)(TBytes&);
    std::string expected;  // "" for sound blocks
  } cases[] = {
      {"sound", [](TBytes&) {}, ""},
      {"blocks in the other order", [](TBytes& f) {
         // Swaps the two blocks in place: list 2000's block moves to 65536 and list 3110's follows
         // it, and both offsets are rewritten to match.
         const int nSize0 = GetLE32(f, 324 + 264), nSize1 = GetLE32(f, 324 + 276 + 264);
         TBytes b0(f.begin() + 65536, f.begin() + 65536 + nSize0), b1(f.begin() + 65536 + nSize0, f.end());
         std::copy(b1.begin(), b1.end(), f.begin() + 65536);
         std::copy(b0.begin(), b0.end(), f.begin() + 65536 + nSize1);
         PutLE32(f, 324 + 276 + 272, 65536);
         PutLE32(f, 324 + 272, 65536 + nSize1);
       }, ""},
      {"both entries on one block", [](TBytes& f) { PutLE32(f, e1 + 272, GetLE32(f, e0 + 272)); },
       "Archivio danneggiato: lista 2000 (blocco sovrapposto a quello della lista 3110)"},
      {"first block one byte into the second", [](TBytes& f) { PutLE32(f, e0 + 264, GetLE32(f, e0 + 264) + 1); },
       "Archivio danneggiato: lista 2000 (blocco sovrapposto a quello della lista 3110)"},
      {"a block smaller than a list header", [](TBytes& f) { PutLE32(f, e1 + 264, 511); },
       "Archivio danneggiato: lista 2000 (blocco di 511 byte)"},
      {"a block over the directory", [](TBytes& f) { PutLE32(f, e1 + 272, 324 + 2 * 276 - 1); },
       "Archivio danneggiato: lista 2000 (blocco dentro l'intestazione)"},
      {"a block in the header after the directory", [](TBytes& f) {
         const int nSize = GetLE32(f, 324 + 276 + 264);
         std::copy(f.begin() + GetLE32(f, 324 + 276 + 272), f.begin() + GetLE32(f, 324 + 276 + 272) + nSize,
                   f.begin() + 1000);
         PutLE32(f, 324 + 276 + 272, 1000);
       }, "Archivio danneggiato: lista 2000 (blocco dentro l'intestazione)"},
      {"a block starting at the header's last byte", [](TBytes& f) { PutLE32(f, e1 + 272, 65535); },
       "Archivio danneggiato: lista 2000 (blocco dentro l'intestazione)"},
      {"a block larger than the bound", [](TBytes& f) { PutLE32(f, e1 + 264, KX_MAX_BLOCK_SIZE + 1); },
       "Archivio danneggiato: lista 2000 (blocco di " + std::to_string(KX_MAX_BLOCK_SIZE + 1) + " byte)"},
      {"a block as large as the bound, past the end", [](TBytes& f) { PutLE32(f, e1 + 264, KX_MAX_BLOCK_SIZE); },
       "File di dati troncato (lista 2000 incompleta): "},
      {"a block starting past the end", [](TBytes& f) { PutLE32(f, e1 + 272, int32_t(f.size()) + 1); },
       "Archivio danneggiato: lista 2000 (blocco oltre la fine del file)"},
      {"cut right after the header", [](TBytes& f) { f.resize(65536); }, "File di dati troncato (lista 3110 incompleta): "},
      {"cut one byte short", [](TBytes& f) { f.pop_back(); }, "File di dati troncato (lista 2000 incompleta): "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.pWhat);
    TBytes file = good;
    c.Spoil(file);
    WriteFileBytes(path, file);
    // Every case keeps the header and directory valid, so only CheckBlocks can object.
    ASSERT_EQ(TKXSerializer::CheckFile(path), "");
    // Truncation messages begin with "File" and carry the path; damage messages stand alone.
    const bool bCut = c.expected.rfind("File", 0) == 0;
    EXPECT_EQ(TKXSerializer::CheckBlocks(path), bCut ? c.expected + path : c.expected);
  }
}

TEST(Serializer, AnArchiveOfAsManyListsAsTheHeaderHoldsPassesTheChecks) {
  TTempDir dir;
  std::vector<std::unique_ptr<TKXChunkList>> lists;
  std::vector<const TKXChunkList*> ptrs;
  for (int i = 0; i < KX_ARCHIVE_MAX_ITEMS; ++i) {
    lists.emplace_back(new TKXChunkList);
    lists.back()->SetHeader("l", 1000 + i, 0, 0);
    ptrs.push_back(lists.back().get());
  }
  const std::string path = WriteArchive(dir.Path(), ptrs);
  EXPECT_EQ(TKXSerializer::CheckFile(path), "");
  EXPECT_EQ(TKXSerializer::CheckBlocks(path), "");
  // The last of KX_ARCHIVE_MAX_ITEMS lists can still be found, so a full directory is read to its
  // end.
  auto pLast = Read(path, 1000 + KX_ARCHIVE_MAX_ITEMS - 1);
  EXPECT_TRUE(pLast);
  // One entry more than the header holds: refused by count.
  TBytes file = ReadFileBytes(path);
  PutLE32(file, 320, KX_ARCHIVE_MAX_ITEMS + 1);
  WriteFileBytes(path, file);
  // The 237 in the expected text is KX_ARCHIVE_MAX_ITEMS + 1, which puts the bound at 236 entries.
  EXPECT_EQ(TKXSerializer::CheckFile(path), "File di dati danneggiato (indice di 237 voci): " + path);
}

namespace {
// While set, every fstat of this program fails with that error.
int g_nFstatError = 0;
}  // namespace

// Defined in the test executable, this fstat takes precedence over the C library's during dynamic
// symbol lookup, so the serializer's calls come here.
extern "C" int fstat(int fd, struct stat* pStat) noexcept {
  if (g_nFstatError) {
    errno = g_nFstatError;
    return -1;
  }
  // The next definition in lookup order, the library's own fstat, is looked up once and cached for
  // later calls.
  static const auto pReal = reinterpret_cast<int (*)(int, struct stat*)>(dlsym(RTLD_NEXT, "fstat"));
  return pReal(fd, pStat);
}

// A file whose status cannot be read is named unreadable for the reason the
// system gave, not for whatever its unread mode would say.
TEST(Serializer, AFileWhoseStatusCannotBeReadIsUnreadableForTheSystemsReason) {
  TTempDir dir;
  const std::string path = TwoListArchive(dir);
  g_nFstatError = EIO;
  // All three results are captured while fstat fails, before the failure is switched off again.
  const std::string checked = TKXSerializer::CheckFile(path), blocks = TKXSerializer::CheckBlocks(path);
  std::unique_ptr<TKXChunkList> pList(TKXSerializer::ReadFromFile(path, 2000));
  // Cleared before any check runs, so the final CheckFile and later tests see the real fstat.
  g_nFstatError = 0;
  EXPECT_EQ(checked, "File di dati illeggibile: " + path + " (Input/output error)");
  EXPECT_EQ(blocks, "File di dati illeggibile: " + path + " (Input/output error)");
  EXPECT_FALSE(pList);
  // Once status reads work again the same file passes, so the earlier refusal came from fstat
  // alone.
  EXPECT_EQ(TKXSerializer::CheckFile(path), "");
}
