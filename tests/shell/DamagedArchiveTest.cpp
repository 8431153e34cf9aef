// Damaged data archives met by the real start-up, each in a child process: a
// box saying what is wrong with which file or item, then exit code 1; never
// an abort or another signal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "StartedSimulator.h"
#include "TestSupport.h"
#include "archive/ChunkList.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "shell/TSceneManager.h"

namespace {

typedef std::vector<uint8_t> TBytes;

const char* const kFolderVariable = "CRV44_DAMAGED_START_FOLDER";

int32_t GetLE32(const TBytes& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
void PutLE32(TBytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}
void PutBE(TBytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}

TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The built archive as lists, to damage and write again with the project's writer.
class TArchiveCopy {
 public:
  TArchiveCopy() {
    const std::string path = BuiltDataDir() + "/crv44.bin";
    const TBytes file = ReadBytes(path);
    for (int i = 0; i < GetLE32(file, 320); ++i) {
      const int nId = GetLE32(file, KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE + 256);
      m_Lists.emplace_back(TKXSerializer::ReadFromFile(path, nId));
    }
  }
  TKXChunkList* List(int nId) {
    for (auto& p : m_Lists)
      if (p->Header().nId == nId) return p.get();
    return nullptr;
  }
  // A chunk by id, or by user id for images.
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
  TBytes Bytes(const std::string& folder) {
    std::vector<const TKXChunkList*> lists;
    for (auto& p : m_Lists) lists.push_back(p.get());
    const std::string path = folder + "/written.bin";
    EXPECT_TRUE(TKXSerializer::WriteToFile(path, lists));
    TBytes bytes = ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
  }

 private:
  std::vector<std::unique_ptr<TKXChunkList>> m_Lists;
};

// Offset of a list's directory entry in the archive bytes.
size_t EntryOf(const TBytes& file, int nListId) {
  for (int i = 0; i < GetLE32(file, 320); ++i) {
    const size_t at = KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE;
    if (GetLE32(file, at + 256) == nListId) return at;
  }
  ADD_FAILURE() << "no list " << nListId;
  return 0;
}

void SetPayload(TKXChunk* pChunk, const TBytes& bytes) {
  ASSERT_TRUE(pChunk);
  pChunk->SetPayload(bytes.data(), int(bytes.size()));
}

TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

void SetSceneText(TArchiveCopy& a, int nListId, const std::string& text) {
  TKXChunkList* pList = a.List(nListId);
  ASSERT_TRUE(pList);
  for (int i = 0; i < pList->GetNumChunks(); ++i)
    if (pList->GetChunk(i)->GetType() == ctVrmlShape) SetPayload(pList->GetChunk(i), Text(text));
}

// An SGI header of w x h x z, run-length or verbatim, and nothing else but pad bytes.
TBytes SgiHeader(uint16_t w, uint16_t h, uint16_t z, bool bRle, size_t nSize) {
  TBytes b(nSize, 0);
  PutBE(b, 0, SGI_MAGIC, 2);
  PutBE(b, 2, bRle ? 0x0101 : 0x0001, 2);
  PutBE(b, 4, 3, 2);
  PutBE(b, 6, w, 2);
  PutBE(b, 8, h, 2);
  PutBE(b, 10, z, 2);
  return b;
}

struct TagDamage {
  const char* pName;
  std::function<void(TArchiveCopy&)> Lists;  // damage done to the lists before writing
  std::function<void(TBytes&)> File;         // damage done to the written bytes
  std::string Expected;                      // the box text must hold this
};

std::string RunChild(const std::string& folder, int& status) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string out = folder + "/output.txt";
  const std::string command = std::string(kFolderVariable) + "='" + folder + "' '" + exe +
                              "' --gtest_also_run_disabled_tests --gtest_filter=DamagedArchive.DISABLED_StartFromFolder > '" +
                              out + "' 2>&1";
  status = std::system(command.c_str());
  return std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(out)), {});
}

}  // namespace

// Not run by itself: the child of the table below, started on a folder that
// holds a damaged archive beside the flight model.
TEST(DamagedArchive, DISABLED_StartFromFolder) {
  const char* pFolder = std::getenv(kFolderVariable);
  ASSERT_NE(pFolder, nullptr);
  SetProgramFolder(pFolder);
  AnswerStartupDialog(true);
  SceneManager = new TSceneManager;
  SceneManager->FormCreate();
  std::fprintf(stderr, "start-up went through\n");
  std::fflush(stderr);
  _exit(0);
}

TEST(DamagedArchive, EveryDamageIsNamedInABoxAndEndsWithCodeOne) {
  const std::string kStop = "Premere un tasto per terminare";
  const std::vector<TagDamage> cases = {
      {"empty file", nullptr, [](TBytes& f) { f.clear(); }, "File di dati vuoto: "},
      {"header cut inside the signature", nullptr, [](TBytes& f) { f.resize(30); },
       "File di dati troncato (intestazione incompleta): "},
      {"header cut inside the directory", nullptr, [](TBytes& f) { f.resize(2000); },
       "File di dati troncato (intestazione incompleta): "},
      {"bad signature", nullptr, [](TBytes& f) { f[3] = 'X'; }, "File di dati non valido (firma errata): "},
      {"huge nItems", nullptr, [](TBytes& f) { PutLE32(f, 320, 0x7FFFFFFF); },
       "File di dati danneggiato (indice di 2147483647 voci): "},
      {"directory entry past the end", nullptr,
       [](TBytes& f) { PutLE32(f, EntryOf(f, 5700) + 272, int32_t(f.size()) + 1000); }, "archive damaged: list 5700"},
      {"block size past the end", nullptr, [](TBytes& f) { PutLE32(f, EntryOf(f, 1400) + 264, 0x7FFFFFF0); },
       "archive damaged: list 1400"},
      {"huge nChunks", nullptr,
       [](TBytes& f) { PutLE32(f, size_t(GetLE32(f, EntryOf(f, 1100) + 272)) + 332, 0x7FFFFFFF); },
       "archive damaged: list 1100"},
      {"huge nSize",
       nullptr,
       [](TBytes& f) {
         // The first chunk's record starts after the list header and the chunk header.
         PutLE32(f, size_t(GetLE32(f, EntryOf(f, 2000) + 272)) + 512 + 256, 0x7FFFFFF0);
       },
       "archive damaged: list 2000"},
      {"SGI row table outside the file",
       [](TArchiveCopy& a) {
         TBytes sgi = SgiHeader(2, 2, 1, true, 600);
         for (int k = 0; k < 2; ++k) {
           PutBE(sgi, 512 + 4 * k, 0xFFFFFF00u, 4);
           PutBE(sgi, 520 + 4 * k, 16, 4);
         }
         SetPayload(a.Item(5700, ctImageRawRgba, 5710), sgi);
       },
       nullptr, "archive damaged: list 5700 item 5710"},
      {"SGI of 65535 x 65535 in 600 bytes",
       [](TArchiveCopy& a) { SetPayload(a.Item(5700, ctImageRawRgba, 5720), SgiHeader(65535, 65535, 4, false, 600)); },
       nullptr, "archive damaged: list 5700 item 5720"},
      {"SGI wider than 32767",
       [](TArchiveCopy& a) {
         SetPayload(a.Item(5600, ctImageRawRgba, 5610), SgiHeader(40000, 1, 1, false, 512 + 40000));
       },
       nullptr, "archive damaged: list 5600 item 5610"},
      {"BMP that is not one", [](TArchiveCopy& a) { SetPayload(a.Item(1100, ctBmp, 1110), Text("BM not a bitmap")); },
       nullptr, "archive damaged: list 1100 item 1110"},
      {"WAV with a bad header",
       [](TArchiveCopy& a) {
         TKXChunk* p = a.Item(2000, ctWav, 2210);
         ASSERT_TRUE(p);
         memcpy(p->Common().pData, "RIFX", 4);
       },
       nullptr, "archive damaged: list 2000 item 2210"},
      {"WAV with zero channels",
       [](TArchiveCopy& a) {
         TKXChunk* p = a.Item(2000, ctWav, 2220);
         ASSERT_TRUE(p);
         uint8_t* pFmt = static_cast<uint8_t*>(memmem(p->Common().pData, p->Common().nSize, "fmt ", 4));
         ASSERT_TRUE(pFmt);
         pFmt[10] = pFmt[11] = 0;
       },
       nullptr, "archive damaged: list 2000 item 2220"},
      {"scene text nested 200,000 deep",
       [](TArchiveCopy& a) {
         std::string text = "#Inventor V2.1 ascii\n";
         for (int i = 0; i < 200000; ++i) text += "Separator {\n";
         SetSceneText(a, 3370, text);
       },
       nullptr, "archive damaged: list 3370"},
      {"scene text that does not read",
       [](TArchiveCopy& a) { SetSceneText(a, 3310, "#Inventor V2.1 ascii\nSeparator { Cube { width } "); },
       nullptr, "archive damaged: list 3310"},
      {"empty bitmap list",
       [](TArchiveCopy& a) {
         TKXChunkList* pEmpty = new TKXChunkList;
         pEmpty->SetHeader("empty", 1200, 0, 0);
         a.Replace(1200, pEmpty);
       },
       nullptr, "archive damaged: list 1200 item 1210"},
      {"missing bitmap item", [](TArchiveCopy& a) { a.Item(1700, ctBmp, 1730)->Common().nId = 1799; }, nullptr,
       "archive damaged: list 1700 item 1730"},
      {"missing texture item", [](TArchiveCopy& a) { a.Item(5800, ctImageRawRgba, 5840)->Common().nUserId = 5899; },
       nullptr, "archive damaged: list 5800 item 5840"},
      {"missing sound list", [](TArchiveCopy& a) { a.Remove(2000); }, nullptr, "archive damaged: list 2000"},
      {"missing model list", [](TArchiveCopy& a) { a.Remove(3235); }, nullptr, "archive damaged: list 3235"},
      {"missing texture list", [](TArchiveCopy& a) { a.Remove(5500); }, nullptr,
       "[TDataBanker::GetTexture] Error: ListId: 5500"},
  };

  for (const TagDamage& c : cases) {
    TTempDir dir;
    std::filesystem::create_directories(dir.Path() + "/data");
    std::filesystem::copy(BuiltDataDir() + "/jsbsim", dir.Path() + "/data/jsbsim",
                          std::filesystem::copy_options::recursive);
    TArchiveCopy archive;
    if (c.Lists) c.Lists(archive);
    TBytes bytes = archive.Bytes(dir.Path());
    if (c.File) c.File(bytes);
    WriteBytes(dir.Path() + "/data/crv44.bin", bytes);

    int status = 0;
    const std::string output = RunChild(dir.Path(), status);
    // The shell reports a child ended by a signal as 128 + the signal.
    ASSERT_TRUE(WIFEXITED(status)) << c.pName;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.pName << "\n" << output;
    EXPECT_NE(output.find("[message box] "), std::string::npos) << c.pName << ": no box\n" << output;
    EXPECT_NE(output.find(c.Expected), std::string::npos) << c.pName << "\n" << output;
    EXPECT_EQ(output.find("start-up went through"), std::string::npos) << c.pName;
  }
}

TEST(DamagedArchive, AFileThatCannotBeReadIsNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() + "/data");
  std::filesystem::copy(BuiltDataDir() + "/jsbsim", dir.Path() + "/data/jsbsim", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(BuiltDataDir() + "/crv44.bin", dir.Path() + "/data/crv44.bin");
  std::filesystem::permissions(dir.Path() + "/data/crv44.bin", std::filesystem::perms::none);
  int status = 0;
  const std::string output = RunChild(dir.Path(), status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("File di dati illeggibile: " + dir.Path() + "/data/crv44.bin (Permission denied)"), std::string::npos)
      << output;
}
