// Damaged data archives met by the real start-up, each in a child process: a
// box saying what is wrong with which file or item, then exit code 1; never
// an abort or another signal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BmpFile.h"
#include "BuiltArchiveLists.h"
#include "ModelMaker.h"
#include "StartedSimulator.h"
#include "TestSupport.h"
#include "archive/ChunkList.h"
#include "archive/DataBanker.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

namespace {

typedef std::vector<uint8_t> TBytes;

// Carries the case's folder from RunChild to DISABLED_StartFromFolder. The parent sets it in the
// child's command line environment, and the child reads it back.
const char* const kFolderVariable = "CRV44_DAMAGED_START_FOLDER";

// Reads four bytes low byte first as a signed value: 00 01 00 00 gives 256, and FF FF FF 7F gives
// 2147483647. There is no bounds check, so at + 3 must lie inside b.
int32_t GetLE32(const TBytes& b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
// The inverse of GetLE32: the low byte goes to at and the high byte to at + 3.
void PutLE32(TBytes& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}
// Writes the low n bytes of v most significant first, as SGI headers store them: 0x0101 with n = 2
// gives 01 01, and 0xFFFFFF00 with n = 4 gives FF FF FF 00.
void PutBE(TBytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}

TBytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The temporary stream closes at the end of the statement, so the file is complete when this
// returns.
void WriteBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The built archive as lists, to damage and write again with the project's writer.
using TArchiveCopy = TBuiltArchiveLists;

// Writes through the archive's own writer, reads the bytes back, and removes the scratch file so
// that only the data folder stays for the child. A failed write is recorded, but the test goes on
// with whatever was read.
TBytes WrittenBytes(const TArchiveCopy& a, const std::string& folder) {
  const std::string path = folder + "/written.bin";
  EXPECT_TRUE(a.WriteTo(path));
  TBytes bytes = ReadBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

// Offset of a list's directory entry in the archive bytes.
size_t EntryOf(const TBytes& file, int nListId) {
  // The entry count is the 32-bit value at offset 320. Entries follow from KX_ARCHIVE_DIR_OFFSET,
  // each KX_ARCHIVE_ENTRY_SIZE long, with the list id at +256. The cases use +264 as the block's
  // size and +272 as its offset in the file.
  for (int i = 0; i < GetLE32(file, 320); ++i) {
    const size_t at = KX_ARCHIVE_DIR_OFFSET + size_t(i) * KX_ARCHIVE_ENTRY_SIZE;
    if (GetLE32(file, at + 256) == nListId) return at;
  }
  // An id missing from the directory fails the test and yields 0, so a caller's damage then falls
  // at the start of the file.
  ADD_FAILURE() << "no list " << nListId;
  return 0;
}

void SetPayload(TKXChunk* pChunk, const TBytes& bytes) {
  // ASSERT_TRUE in a void function returns early, so a null chunk fails the case without being
  // touched.
  ASSERT_TRUE(pChunk);
  pChunk->SetPayload(bytes.data(), int(bytes.size()));
}

// The string's characters only, with no terminating zero.
TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

void SetSceneText(TArchiveCopy& a, int nListId, const std::string& text) {
  TKXChunkList* pList = a.List(nListId);
  ASSERT_TRUE(pList);
  // Every shape chunk in the list gets the same text. A list with no shape chunk is left as it
  // was.
  for (int i = 0; i < pList->GetNumChunks(); ++i)
    if (pList->GetChunk(i)->GetType() == ctVrmlShape) SetPayload(pList->GetChunk(i), Text(text));
}

// An SGI header of w x h x z, run-length or verbatim, and nothing else but pad bytes.
TBytes SgiHeader(uint16_t w, uint16_t h, uint16_t z, bool bRle, size_t nSize) {
  // The buffer is zero-filled, so every field not set here starts at zero, including the row
  // tables of a run-length image. Magic is at 0; storage and bytes per channel at 2 (0x0101
  // run-length, 0x0001 verbatim, one byte per channel); dimension 3 at 4; then width, height and
  // channels at 6, 8 and 10.
  TBytes b(nSize, 0);
  PutBE(b, 0, SGI_MAGIC, 2);
  PutBE(b, 2, bRle ? 0x0101 : 0x0001, 2);
  PutBE(b, 4, 3, 2);
  PutBE(b, 6, w, 2);
  PutBE(b, 8, h, 2);
  PutBE(b, 10, z, 2);
  return b;
}

// A 24-bit BMP of w x h grey pixels: a picture without a palette or alpha.
TBytes Bmp24(int w, int h) { return BmpFile(w, h, 24, {}, 0x80); }

// A run-length SGI image of n x n grey pixels whose rows all point at one
// packed row: a few kilobytes that decode to n * n * 4 bytes.
TBytes SgiOfOneRun(int n) {
  // The header's 512 bytes plus two tables of n four-byte entries: row starts at 512 and row
  // lengths at 512 + 4n.
  TBytes sgi = SgiHeader(uint16_t(n), uint16_t(n), 1, true, 512 + 8 * size_t(n));
  const uint32_t nRowAt = uint32_t(sgi.size());
  // Runs of up to 127 repeats, each a count byte followed by the value. For n = 4096 that is 32
  // runs of 127 and one of 32, 66 bytes in all, plus the zero that ends the row: 67 bytes.
  for (int left = n; left > 0; left -= 127) {
    sgi.push_back(uint8_t(std::min(left, 127)));
    sgi.push_back(0x55);
  }
  sgi.push_back(0);
  const uint32_t nRowSize = uint32_t(sgi.size()) - nRowAt;
  for (int y = 0; y < n; ++y) {
    // Every row of the one channel points at the same packed row, so the file stays small while
    // each row still decodes to n pixels.
    PutBE(sgi, 512 + 4 * size_t(y), nRowAt, 4);
    PutBE(sgi, 512 + 4 * size_t(n + y), nRowSize, 4);
  }
  return sgi;
}

// A group holding first and then (n - 1) times again, itself held n times
// over: n * n paths through one node.
std::string Squared(const std::string& first, const std::string& again, int n) {
  // The group gets n children: first, then n − 1 copies of again. The separator holds the group
  // and n − 1 USEs of it, so Squared(x, y, 988) reaches the shared node on 988 × 988 = 976,144
  // paths.
  std::string text = "Separator { DEF g Group { " + first;
  for (int i = 1; i < n; ++i) text += " " + again;
  text += " }";
  for (int i = 1; i < n; ++i) text += " USE g";
  return text + " }\n";
}

// A sky node drawn on n paths: a band over the view on each.
std::string SkyBands(int n) {
  // The sky node appears once by DEF and n − 1 times by USE, giving n paths: SkyBands(17) draws 17
  // bands.
  std::string text = "#Inventor V2.1 ascii\nSeparator { DEF s SoSkyNode { }";
  for (int i = 1; i < n; ++i) text += " USE s";
  return text + " }\n";
}

// A separator holding n - 1 empty nodes: n nodes visited a frame.
std::string FlatModel(int n) {
  // The separator counts as a node too. FlatModel(185) is 185 nodes, and 27 copies visit 4,995.
  std::string text = "#Inventor V2.1 ascii\nSeparator {";
  for (int i = 1; i < n; ++i) text += " Info { }";
  return text + " }\n";
}

// One face set drawing n vertices, each at a place of its own: triangles and
// a last face of three to five vertices.
std::string Triangles(int n) {
  // Points go in rows of 1,000 along x, with y counting the rows, so no two coincide.
  std::string text = "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [";
  // Every third corner raised: no face of no area, which the check weighs apart.
  for (int i = 0; i < n; ++i)
    text += " " + std::to_string(i % 1000) + " " + std::to_string(i / 1000) + (i % 3 == 2 ? " 0.5," : " 0,");
  text += " ] } FaceSet { numVertices [";
  int left = n;
  // Faces of three are emitted while more than five vertices remain, so the last face takes three
  // to five: n = 10 gives 3, 3, 4. The counts always sum to n, so Triangles(37037) draws 37,037
  // vertices, and 27 copies draw 999,999.
  for (; left > 5; left -= 3) text += " 3,";
  return text + " " + std::to_string(left) + " ] } }\n";
}

// One damaged-archive case. Any of Lists, File and Written may be empty, and the loop applies
// those present in that order: to the lists, then to the written bytes, then to the file on disk.
struct TagDamage {
  const char* pName;
  std::function<void(TArchiveCopy&)> Lists;  // damage done to the lists before writing
  std::function<void(TBytes&)> File;         // damage done to the written bytes
  std::string Expected;                      // the box text must hold this
  std::function<void(const std::string&)> Written = nullptr;  // done to the file once written
};

// A mono WAV of that many bytes of data, one or two bytes a sample.
TBytes Wave(int nChannels, int nBits, size_t nData) {
  // A 44-byte header, then nData bytes of 0x80. Format 1 and the channel count share the word at
  // 20, and block align and bits a sample share the word at 32. Wave(2, 16, 3) has a four-byte
  // block align and a byte rate of 88,200, so its three data bytes hold no whole sample.
  TBytes b(44 + nData, 0x80);
  memcpy(&b[0], "RIFF", 4);
  PutLE32(b, 4, int32_t(36 + nData));
  memcpy(&b[8], "WAVEfmt ", 8);
  PutLE32(b, 16, 16);
  PutLE32(b, 20, 1 | nChannels << 16);
  PutLE32(b, 24, 22050);
  PutLE32(b, 28, 22050 * nChannels * nBits / 8);
  PutLE32(b, 32, (nChannels * nBits / 8) | nBits << 16);
  memcpy(&b[36], "data", 4);
  PutLE32(b, 40, int32_t(nData));
  return b;
}

// The file grown, sparse, to the end of the list's block.
void GrowToBlockEnd(const std::string& path, int nListId) {
  // Reads the file back from disk, so the entry it uses is the one the File damage wrote.
  const TBytes file = ReadBytes(path);
  const size_t at = EntryOf(file, nListId);
  // The offset is widened to off_t before the size is added, because in the 2 GB case offset plus
  // INT32_MAX is past the 32-bit range. truncate extends the file with a hole, so nothing is
  // written.
  ASSERT_EQ(truncate(path.c_str(), off_t(GetLE32(file, at + 272)) + GetLE32(file, at + 264)), 0);
}

// A program folder holding the flight model, for an archive still to be placed.
void PrepareFolder(const TTempDir& dir) {
  // The archive itself is not copied; each case writes its own to data/crv44.bin.
  std::filesystem::create_directories(dir.Path() + "/data");
  std::filesystem::copy(BuiltDataDir() + "/jsbsim", dir.Path() + "/data/jsbsim", std::filesystem::copy_options::recursive);
}

std::string RunChild(const std::string& folder, int& status) {
  // Reruns this same test binary, found through /proc/self/exe, with only the disabled child test
  // selected.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // Standard output and error both go to this file, which the caller searches for the box and the
  // expected text.
  const std::string out = folder + "/output.txt";
  // A child still running after a minute is killed: a hang fails the case.
  const std::string command = std::string(kFolderVariable) + "='" + folder + "' timeout -s KILL 60 '" + exe +
                              "' --gtest_also_run_disabled_tests --gtest_filter=DamagedArchive.DISABLED_StartFromFolder > '" +
                              out + "' 2>&1";
  // std::system returns a wait status, which the caller decodes with WIFEXITED and WEXITSTATUS.
  status = std::system(command.c_str());
  // Reads the whole output file; the empty braces are the end-of-stream iterator.
  return std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(out)), {});
}

}  // namespace

// Not run by itself: the child of the table below, started on a folder that
// holds a damaged archive beside the flight model.
TEST(DamagedArchive, DISABLED_StartFromFolder) {
  // The variable is set only when RunChild starts this test; run any other way, the test fails
  // here.
  const char* pFolder = std::getenv(kFolderVariable);
  ASSERT_NE(pFolder, nullptr);
  StartUpAndExit(pFolder);
}

TEST(DamagedArchive, EveryDamageIsNamedInABoxAndEndsWithCodeOne) {
  const std::string kStop = "Premere un tasto per terminare";
  // Scene text may name this pipe: a reader that opened it would wait for a
  // writer until the time limit.
  TTempDir pipeDir;
  // The pipe lives in a folder of its own for the whole test, outside the per-case folders. The
  // cases that name it capture its path by value.
  const std::string fifo = pipeDir.Path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
       [](TBytes& f) { PutLE32(f, EntryOf(f, 5700) + 272, int32_t(f.size()) + 1000); },
       "Archivio danneggiato: lista 5700 (blocco oltre la fine del file)"},
      {"block size past the end", nullptr, [](TBytes& f) { PutLE32(f, EntryOf(f, 1400) + 264, KX_MAX_BLOCK_SIZE); },
       "(blocco sovrapposto a quello della lista 1400)"},
      {"block size over the bound", nullptr, [](TBytes& f) { PutLE32(f, EntryOf(f, 1400) + 264, 0x7FFFFFF0); },
       "Archivio danneggiato: lista 1400 (blocco di 2147483632 byte)"},
      {"block one byte into the next",
       nullptr,
       [](TBytes& f) { PutLE32(f, EntryOf(f, 1300) + 264, GetLE32(f, EntryOf(f, 1300) + 264) + 1); },
       "(blocco sovrapposto a quello della lista 1300)"},
      {"entry of the body pointing at an aileron's block",
       nullptr,
       [](TBytes& f) {
         // The body's entry takes both the size and the offset of the aileron's entry, so two
         // entries share one block. The message then names 3320 as overlapping 3310.
         PutLE32(f, EntryOf(f, 3310) + 264, GetLE32(f, EntryOf(f, 3320) + 264));
         PutLE32(f, EntryOf(f, 3310) + 272, GetLE32(f, EntryOf(f, 3320) + 272));
       },
       "Archivio danneggiato: lista 3320 (blocco sovrapposto a quello della lista 3310)"},
      {"block reaching into the directory", nullptr, [](TBytes& f) { PutLE32(f, EntryOf(f, 1600) + 272, 2000); },
       "Archivio danneggiato: lista 1600 (blocco dentro l'intestazione)"},
      {"file cut right after its header", nullptr, [](TBytes& f) { f.resize(KX_ARCHIVE_HEADER_SIZE); },
       "File di dati troncato (lista "},
      {"file cut inside the last block", nullptr, [](TBytes& f) { f.resize(f.size() - 100); },
       "File di dati troncato (lista "},
      {"huge nChunks", nullptr,
       [](TBytes& f) { PutLE32(f, size_t(GetLE32(f, EntryOf(f, 1100) + 272)) + 332, 0x7FFFFFFF); },
       "Archivio danneggiato: lista 1100"},
      {"huge nSize",
       nullptr,
       [](TBytes& f) {
         // The first chunk's record starts after the list header and the chunk header.
         PutLE32(f, size_t(GetLE32(f, EntryOf(f, 2000) + 272)) + 512 + 256, 0x7FFFFFF0);
       },
       "Archivio danneggiato: lista 2000"},
      {"SGI row table outside the file",
       [](TArchiveCopy& a) {
         // A run-length 2 × 2 image of one channel. Both row starts, at 512 and 516, point to
         // 0xFFFFFF00, far past the 600-byte payload. The lengths at 520 and 524 each claim 16
         // bytes.
         TBytes sgi = SgiHeader(2, 2, 1, true, 600);
         for (int k = 0; k < 2; ++k) {
           PutBE(sgi, 512 + 4 * k, 0xFFFFFF00u, 4);
           PutBE(sgi, 520 + 4 * k, 16, 4);
         }
         SetPayload(a.Item(5700, ctImageRawRgba, 5710), sgi);
       },
       nullptr, "Archivio danneggiato: lista 5700 elemento 5710"},
      {"SGI of 65535 x 65535 in 600 bytes",
       [](TArchiveCopy& a) { SetPayload(a.Item(5700, ctImageRawRgba, 5720), SgiHeader(65535, 65535, 4, false, 600)); },
       nullptr, "Archivio danneggiato: lista 5700 elemento 5720"},
      {"SGI wider than 32767",
       [](TArchiveCopy& a) {
         // The payload holds exactly 512 + 40000 bytes, one verbatim row of one channel, so the
         // size matches the header and the width is the field out of range.
         SetPayload(a.Item(5600, ctImageRawRgba, 5610), SgiHeader(40000, 1, 1, false, 512 + 40000));
       },
       nullptr, "Archivio danneggiato: lista 5600 elemento 5610"},
      {"BMP that is not one", [](TArchiveCopy& a) { SetPayload(a.Item(1100, ctBmp, 1110), Text("BM not a bitmap")); },
       nullptr, "Archivio danneggiato: lista 1100 elemento 1110"},
      {"WAV with a bad header",
       [](TArchiveCopy& a) {
         TKXChunk* p = a.Item(2000, ctWav, 2210);
         ASSERT_TRUE(p);
         // Overwrites the payload's first four bytes in place.
         memcpy(p->Common().pData, "RIFX", 4);
       },
       nullptr, "Archivio danneggiato: lista 2000 elemento 2210"},
      {"WAV with zero channels",
       [](TArchiveCopy& a) {
         TKXChunk* p = a.Item(2000, ctWav, 2220);
         ASSERT_TRUE(p);
         // memmem finds the fmt tag wherever it sits. The channel count lies 10 bytes past it,
         // after the four-byte tag, the four-byte size and the two-byte format.
         uint8_t* pFmt = static_cast<uint8_t*>(memmem(p->Common().pData, p->Common().nSize, "fmt ", 4));
         ASSERT_TRUE(pFmt);
         pFmt[10] = pFmt[11] = 0;
       },
       nullptr, "Archivio danneggiato: lista 2000 elemento 2220"},
      {"scene text nested 200,000 deep",
       [](TArchiveCopy& a) {
         std::string text = "#Inventor V2.1 ascii\n";
         // 200,000 separators are opened and none is closed.
         for (int i = 0; i < 200000; ++i) text += "Separator {\n";
         SetSceneText(a, 3370, text);
       },
       nullptr, "Archivio danneggiato: lista 3370"},
      {"scene text whose group holds itself",
       [](TArchiveCopy& a) { SetSceneText(a, 3370, "#Inventor V2.1 ascii\nDEF LOOP Separator { Cube { } USE LOOP }\n"); },
       nullptr, "Archivio danneggiato: lista 3370"},
      {"scene text naming a file",
       [fifo](TArchiveCopy& a) { SetSceneText(a, 3225, "#Inventor V2.1 ascii\nFile { name \"" + fifo + "\" }\n"); },
       nullptr, "Archivio danneggiato: lista 3225"},
      {"scene text inlining a file",
       [fifo](TArchiveCopy& a) { SetSceneText(a, 3235, "#VRML V2.0 utf8\nInline { url \"" + fifo + "\" }\n"); },
       nullptr, "Archivio danneggiato: lista 3235"},
      {"scene text of an array of 3 x 10^10 cubes",
       [](TArchiveCopy& a) {
         // 1000 × 1000 × 30000 = 3 × 10^10 array elements, each a cube.
         SetSceneText(a, 3360,
                      "#Inventor V2.1 ascii\nSeparator { Array { numElements1 1000 numElements2 1000 numElements3 30000 "
                      "Cube { } } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3360"},
      {"scene text of a quad mesh of 100,000 x 100,000",
       [](TArchiveCopy& a) {
         // 100,000 × 100,000 = 10^10 mesh vertices drawn from a list of four points.
         SetSceneText(a, 3350,
                      "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } "
                      "QuadMesh { verticesPerColumn 100000 verticesPerRow 100000 } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3350"},
      {"scene text naming a vertex past its coordinates",
       [](TArchiveCopy& a) {
         // Index 100,000,000 against three points.
         SetSceneText(a, 3320,
                      "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                      "IndexedFaceSet { coordIndex [ 0, 1, 100000000, -1 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3320"},
      {"scene text that does not read",
       [](TArchiveCopy& a) { SetSceneText(a, 3310, "#Inventor V2.1 ascii\nSeparator { Cube { width } "); },
       nullptr, "Archivio danneggiato: lista 3310"},
      // The box names the list; standard error tells the author the rule and the place.
      {"scene text whose rule and place go to standard error",
       [](TArchiveCopy& a) { SetSceneText(a, 3310, "#Inventor V2.1 ascii\nSeparator {\n  Cube { radius 1 } }\n"); },
       nullptr, "Modello della lista 3310 rifiutato, riga 3, colonna 10: Cube non ha il campo \"radius\""},
      // What the library's own reader and renderer did with text the old check let through.
      {"scene text with a number of 2,100 digits",
       [](TArchiveCopy& a) { SetSceneText(a, 3370, "#Inventor V2.1 ascii\nSeparator { Cube { width 0." + std::string(2100, '0') + "1 } }\n"); },
       nullptr, "Archivio danneggiato: lista 3370"},
      {"scene text with 2,100 hexadecimal digits in an integer field",
       [](TArchiveCopy& a) {
         // The value is 0x followed by 2,100 zeros and a 2: small in value, long only in its
         // spelling.
         SetSceneText(a, 3360,
                      "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                      "IndexedFaceSet { coordIndex [ 0, 1, 0x" + std::string(2100, '0') + "2, -1 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3360"},
      {"scene text with a name of 66,000 characters",
       [](TArchiveCopy& a) { SetSceneText(a, 3350, "#Inventor V2.1 ascii\nDEF " + std::string(66000, 'n') + " Separator { Cube { } }\n"); },
       nullptr, "Archivio danneggiato: lista 3350"},
      {"scene text with a string of 66,000 characters",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3340, "#Inventor V2.1 ascii\nSeparator { Info { string \"" + std::string(66000, 's') + "\" } Cube { } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3340"},
      {"scene text of a face set with a zero count",
       [](TArchiveCopy& a) {
         // The second face has zero vertices.
         SetSceneText(a, 3330, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                               "FaceSet { numVertices [ 3, 0 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3330"},
      {"scene text of a face set with a negative count",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3320, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                               "FaceSet { numVertices [ -7 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3320"},
      {"scene text of a face set with a negative start",
       [](TArchiveCopy& a) {
         // startIndex −100,000 lies before the first of the three points.
         SetSceneText(a, 3310, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                               "FaceSet { startIndex -100000 numVertices [ 3 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3310"},
      {"scene text of a textured shape with fewer texture indices than coordinate indices",
       [](TArchiveCopy& a) {
         // Eight coordinate indices against a single texture index.
         SetSceneText(a, 3210, "#Inventor V2.1 ascii\nSeparator { DEF balloonSkin Texture2 { } "
                               "TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] } "
                               "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } "
                               "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3210"},
      {"scene text of a shape under a switch that inherits what the aerodrome shows",
       [](TArchiveCopy& a) {
         // whichChild −2 is SO_SWITCH_INHERIT, so what the switch shows depends on the traversal
         // state around it. The face set beneath it names index 100,000,000 against three points.
         SetSceneText(a, 3110, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                               "Switch { whichChild -2 IndexedFaceSet { coordIndex [ 0, 1, 100000000, -1 ] } } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3110"},
      {"scene text of a triangle strip with a negative count",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3230, "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                               "TriangleStripSet { numVertices [ -3 ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3230"},
      {"scene text of an array of 32,767 transparent cubes",
       [](TArchiveCopy& a) {
         // 32,767 cubes, all under a material of transparency 0.5.
         SetSceneText(a, 3235, "#Inventor V2.1 ascii\nSeparator { Material { transparency 0.5 } "
                               "Array { numElements1 32767 Cube { } } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3235"},
      {"scene text of 1,024 transparent cubes through shared groups",
       [](TArchiveCopy& a) {
         std::string text = "#Inventor V2.1 ascii\nSeparator { Material { transparency 0.5 } DEF L0 Group { Cube { } }\n";
         // Each level DEFs a group that uses the level below twice, so L10 alone reaches the cube
         // on 2^10 = 1,024 paths. Every level is also a child of the outer separator.
         for (int i = 1; i <= 10; ++i)
           text += "DEF L" + std::to_string(i) + " Group { USE L" + std::to_string(i - 1) + " USE L" + std::to_string(i - 1) + " }\n";
         SetSceneText(a, 3225, text + "}\n");
       },
       nullptr, "Archivio danneggiato: lista 3225"},
      // Work no size bound saw: each stays within every bound the reader had.
      {"scene text of a fan of 100,000 triangles around one point, normals made by the library",
       [](TArchiveCopy& a) {
         // Point 0 is the origin, then 100,001 points in rows of 1,000 starting at y = 1. No
         // Normal node is given, so the library makes the normals.
         std::string text = "#Inventor V2.1 ascii\nSeparator { ShapeHints { creaseAngle 3 } Coordinate3 { point [ 0 0 0";
         for (int i = 0; i <= 100000; ++i) text += ", " + std::to_string(i % 1000) + " " + std::to_string(i / 1000 + 1) + " 0";
         text += " ] } IndexedFaceSet { coordIndex [";
         // Triangle i is 0, i, i + 1, so all 100,000 triangles share vertex 0.
         for (int i = 1; i <= 100000; ++i) text += " 0, " + std::to_string(i) + ", " + std::to_string(i + 1) + ", -1,";
         SetSceneText(a, 3110, text + " ] } }\n");
       },
       nullptr, "Archivio danneggiato: lista 3110\n"},
      {"a texture through 988 x 988 paths with a picture of its name",
       [](TArchiveCopy& a) {
         // Texture t is reached on 976,144 paths, as in Squared.
         SetSceneText(a, 3115, "#Inventor V2.1 ascii\n" + Squared("DEF t Texture2 { }", "USE t", 988));
         // A one-pixel RGBA picture named "t", matching the Texture2's DEF name, added to the same
         // list.
         auto* pPicture = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
         pPicture->SetName("t");
         SetPayload(pPicture, TBytes(4, 0x80));
         pPicture->m_Data.nWidth = pPicture->m_Data.nHeight = 1;
         pPicture->m_Data.nComponents = 4;
         a.List(3115)->AddChunk(pPicture);
       },
       nullptr, "Archivio danneggiato: lista 3115\n"},
      {"the sky node through 988 x 988 paths",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3120, "#Inventor V2.1 ascii\n" + Squared("DEF s SoSkyNode { }", "USE s", 988));
       },
       nullptr, "Archivio danneggiato: lista 3120\n"},
      {"a material through 988 x 988 paths",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3125, "#Inventor V2.1 ascii\n" + Squared("DEF m Material { }", "USE m", 988));
       },
       nullptr, "Archivio danneggiato: lista 3125\n"},
      {"2^16 paths through separators that keep no cache",
       [](TArchiveCopy& a) {
         // Each level is a separator with caching off that holds the level below twice, so L16
         // reaches the Info node on 2^16 = 65,536 paths.
         std::string text = "#Inventor V2.1 ascii\nSeparator { DEF L0 Separator { renderCaching OFF Info { } }\n";
         for (int i = 1; i <= 16; ++i)
           text += "DEF L" + std::to_string(i) + " Separator { renderCaching OFF USE L" + std::to_string(i - 1) + " USE L" +
                   std::to_string(i - 1) + " }\n";
         SetSceneText(a, 3210, text + "}\n");
       },
       nullptr, "Archivio danneggiato: lista 3210\n"},
      // Within the budgets alone, past them for the 27 copies the wind farm draws.
      {"a tower drawing the sky node through 20 x 20 paths",
       [](TArchiveCopy& a) {
         // 20 × 20 = 400 sky paths per tower, counted for all 27 copies.
         SetSceneText(a, 3230, "#Inventor V2.1 ascii\n" + Squared("DEF s SoSkyNode { }", "USE s", 20));
       },
       nullptr,
       "Modello della lista 3230 rifiutato: oltre 450 ms per fotogramma a qualità predefinita dalle sue 27 copie (stimati "},
      // 27 x 17 sky bands at 1.83 ms at High: 840 ms, and the world's other models' 136.
      {"a tower drawing the sky node on 17 paths",
       [](TArchiveCopy& a) { SetSceneText(a, 3230, SkyBands(17)); }, nullptr,
       "rifiutato: oltre 900 ms per fotogramma a qualità alta dai modelli del mondo insieme"},
      // 27 x 19: 939 ms, past the budget by themselves.
      {"a tower drawing the sky node on 19 paths",
       [](TArchiveCopy& a) { SetSceneText(a, 3230, SkyBands(19)); }, nullptr,
       "Modello della lista 3230 rifiutato: oltre 900 ms per fotogramma a qualità alta dalle sue 27 copie"},
      // Each within the budgets, past them together: 2 x 240 sky bands at High.
      {"the aerodrome's model and the aircraft's last part drawing 240 sky bands each",
       [](TArchiveCopy& a) {
         // Each model is within the budget alone, and the message names 3370.
         SetSceneText(a, 3110, SkyBands(240));
         SetSceneText(a, 3370, SkyBands(240));
       },
       nullptr,
       "Modello della lista 3370 rifiutato: oltre 900 ms per fotogramma a qualità alta dai modelli del mondo insieme (stimati "},
      {"one face set of 10,000 squares of a metre at one place",
       [](TArchiveCopy& a) { SetSceneText(a, 3120, SquaresText(Stack(10000, 1, 0.0001, 0, 0, 1))); }, nullptr,
       "Modello della lista 3120 rifiutato, riga 2, colonna 1: oltre 450 ms per fotogramma a qualità predefinita (stimati "},
      {"towers of 55 squares of 10 km one over another, within the budgets alone, for 27 turbines",
       [](TArchiveCopy& a) { SetSceneText(a, 3230, SquaresText(Stack(55, 10000, 1, 0, 0, 1))); }, nullptr,
       "Modello della lista 3230 rifiutato: oltre 450 ms per fotogramma a qualità predefinita dalle sue 27 copie (stimati "},
      {"a projective matrix before the aerodrome's faces",
       [](TArchiveCopy& a) {
         // The matrix's fourth column holds −1 in the third row, so w = 1 − z and the transform is
         // not affine. The text has no header line.
         SetSceneText(a, 3110, "Separator { MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 -1 0 0 0 1 } Coordinate3 { point [" +
                                   SquarePoints({0, 0, 0, 1}) + " ] } FaceSet { } }");
       },
       nullptr, "Modello della lista 3110 rifiutato, riga 1, colonna 13: MatrixTransform non affine"},
      {"100,000 one-pixel pictures in a model's list beside 19,000 nodes",
       [](TArchiveCopy& a) {
         // Only p0 is named by a Texture2; the other 99,999 pictures sit in the list unused.
         std::string text = "#Inventor V2.1 ascii\nSeparator { DEF p0 Texture2 { }\n";
         for (int i = 0; i < 19000; ++i) text += "Info { }\n";
         SetSceneText(a, 3110, text + "}\n");
         for (int i = 0; i < 100000; ++i) {
           auto* pPicture = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
           pPicture->SetName(("p" + std::to_string(i)).c_str());
           SetPayload(pPicture, TBytes(1, 0x80));
           // Each picture is 1 × 1 with one component and one byte.
           pPicture->m_Data.nWidth = pPicture->m_Data.nHeight = pPicture->m_Data.nComponents = 1;
           a.List(3110)->AddChunk(pPicture);
         }
       },
       nullptr, "Archivio danneggiato: lista 3110\n"},
      {"empty bitmap list",
       [](TArchiveCopy& a) {
         // An empty list stands in place of 1200, and the message names its item 1210.
         TKXChunkList* pEmpty = new TKXChunkList;
         pEmpty->SetHeader("empty", 1200, 0, 0);
         a.Replace(1200, pEmpty);
       },
       nullptr, "Archivio danneggiato: lista 1200 elemento 1210"},
      {"missing bitmap item", [](TArchiveCopy& a) { a.Item(1700, ctBmp, 1730)->Common().nId = 1799; }, nullptr,
       "Archivio danneggiato: lista 1700 elemento 1730"},
      {"missing texture item", [](TArchiveCopy& a) { a.Item(5800, ctImageRawRgba, 5840)->Common().nUserId = 5899; },
       nullptr, "Archivio danneggiato: lista 5800 elemento 5840"},
      {"missing sound list", [](TArchiveCopy& a) { a.Remove(2000); }, nullptr, "Archivio danneggiato: lista 2000"},
      {"missing model list", [](TArchiveCopy& a) { a.Remove(3235); }, nullptr, "Archivio danneggiato: lista 3235"},
      {"missing texture list", [](TArchiveCopy& a) { a.Remove(5500); }, nullptr, "Archivio danneggiato: lista 5500"},
      {"terrain map of 24 bits a pixel",
       [](TArchiveCopy& a) { SetPayload(a.Item(5400, ctBmp, 5410), Bmp24(64, 64)); },
       nullptr, "Archivio danneggiato: lista 5400 elemento 5410"},
      {"ground textures of 4096 x 4096 whose rows share one run",
       [](TArchiveCopy& a) {
         // 22 items, 5421 through 5442, each decoding to 4096 × 4096 × 4 = 67,108,864 bytes.
         const TBytes sgi = SgiOfOneRun(4096);
         for (int nUserId = 5421; nUserId <= 5442; ++nUserId) SetPayload(a.Item(5400, ctImageRawRgba, nUserId), sgi);
       },
       // The program's own limit on what the check keeps, 256 MB, crossed by the fourth.
       nullptr, "Archivio danneggiato: lista 5400 elemento 5424 (dati oltre 256 MB in tutto)"},
      {"a 2^31-byte block holding a text item of 2 GB",
       nullptr,
       [](TBytes& f) {
         // The cloud list's block again at the end of the file, with one more
         // chunk: a text item that fills the block; the file grows sparse.
         const size_t at = EntryOf(f, 5550);
         // Copies list 5550's block, using the offset and size in its directory entry.
         TBytes block(f.begin() + GetLE32(f, at + 272), f.begin() + GetLE32(f, at + 272) + GetLE32(f, at + 264));
         // The chunk count sits at +332 in a list's block, as in the huge nChunks case. It goes up
         // by one for the chunk appended below.
         PutLE32(block, 332, GetLE32(block, 332) + 1);
         // A zeroed chunk header and plain record: the magic at the start, type ctRtf at +64, and
         // the payload size right after the header.
         TBytes text(KX_CHUNK_HEADER_SIZE + TagKXChunkPlain::Size, 0);
         memcpy(text.data(), KX_CHUNK_MAGIC, strlen(KX_CHUNK_MAGIC));
         PutLE32(text, 64, ctRtf);
         // The payload size makes block, header, record and payload add up to INT32_MAX.
         PutLE32(text, KX_CHUNK_HEADER_SIZE, INT32_MAX - int32_t(block.size() + text.size()));
         // The entry now points at the old end of the file, where the copy goes, with size
         // INT32_MAX. The Written step then grows the file to that end.
         PutLE32(f, at + 272, int32_t(f.size()));
         PutLE32(f, at + 264, INT32_MAX);
         f.insert(f.end(), block.begin(), block.end());
         f.insert(f.end(), text.begin(), text.end());
       },
       "Archivio danneggiato: lista 5550 (blocco di 2147483647 byte)",
       [](const std::string& path) { GrowToBlockEnd(path, 5550); }},
      {"a block inside the header, after its directory",
       nullptr,
       [](TBytes& f) {
         const size_t at = EntryOf(f, 3320);
         // The copy ends 1,000 bytes before the header's end, so it lies wholly inside the header,
         // after the directory.
         const int nSize = GetLE32(f, at + 264), nPlace = KX_ARCHIVE_HEADER_SIZE - nSize - 1000;
         std::copy_n(f.begin() + GetLE32(f, at + 272), nSize, f.begin() + nPlace);
         PutLE32(f, at + 272, nPlace);
       },
       "Archivio danneggiato: lista 3320 (blocco dentro l'intestazione)"},
      {"a sound one byte over the sound bound",
       [](TArchiveCopy& a) { SetPayload(a.Item(2000, ctWav, 2210), Wave(1, 8, KX_MAX_SOUND_PAYLOAD + 1 - 44)); },
       nullptr, "Archivio danneggiato: lista 2000 elemento 2210 (16777217 byte, oltre 16 MB)"},
      {"scene text one byte over the text bound",
       [](TArchiveCopy& a) {
         std::string text = "#Inventor V2.1 ascii\nSeparator { Cube { } }\n";
         // Padded with spaces to KX_MAX_TEXT_PAYLOAD + 1 bytes, which the message gives as
         // 16,777,217.
         text.resize(size_t(KX_MAX_TEXT_PAYLOAD) + 1, ' ');
         SetSceneText(a, 3370, text);
       },
       nullptr, "Archivio danneggiato: lista 3370 elemento 3371 (16777217 byte, oltre 16 MB)"},
      {"a text item one byte over its bound",
       [](TArchiveCopy& a) {
         TKXChunk* pText = CreateChunk(ctRtf);
         // The item's id, 5559, is the one the message names.
         pText->Common().nId = 5559;
         // One byte over the bound, 1,048,577 in all.
         SetPayload(pText, TBytes(size_t(KX_MAX_OTHER_PAYLOAD) + 1, 'x'));
         a.List(5550)->AddChunk(pText);
       },
       nullptr, "Archivio danneggiato: lista 5550 elemento 5559 (1048577 byte, oltre 1 MB)"},
      {"a texture one byte over the picture bound, its chunk id not its user id",
       [](TArchiveCopy& a) {
         TKXChunk* p = a.Item(5700, ctImageRawRgba, 5710);
         ASSERT_TRUE(p);
         // Only the chunk id changes, to 6710; the message still names 5710, the user id.
         p->Common().nId = 5710 + 1000;
         SetPayload(p, TBytes(size_t(KX_MAX_PICTURE_PAYLOAD) + 1, 0));
       },
       nullptr, "Archivio danneggiato: lista 5700 elemento 5710 (68157441 byte, oltre 65 MB)"},
      {"a sound exactly at the sound bound in a block that ends before its payload",
       nullptr,
       [](TBytes& f) { PutLE32(f, size_t(GetLE32(f, EntryOf(f, 2000) + 272)) + 512 + 256, KX_MAX_SOUND_PAYLOAD); },
       "Archivio danneggiato: lista 2000\n"},
      {"a sound whose data holds no sample",
       [](TArchiveCopy& a) { SetPayload(a.Item(2000, ctWav, 2230), Wave(1, 8, 0)); },
       nullptr, "Archivio danneggiato: lista 2000 elemento 2230"},
      {"a stereo 16-bit sound whose data holds less than one sample each side",
       [](TArchiveCopy& a) { SetPayload(a.Item(2000, ctWav, 2240), Wave(2, 16, 3)); },
       nullptr, "Archivio danneggiato: lista 2000 elemento 2240"},
      {"last scene text damaged, the first sound",
       [](TArchiveCopy& a) {
         // The chunk is appended after every chunk already in list 3340.
         TKXChunk* pLast = CreateChunk(ctVrmlShape);
         SetPayload(pLast, Text("#Inventor V2.1 ascii\nSeparator { Cube { width } "));
         a.List(3340)->AddChunk(pLast);
       },
       nullptr, "Archivio danneggiato: lista 3340"},
  };

  for (const TagDamage& c : cases) {
    // Each case gets a folder of its own.
    TTempDir dir;
    PrepareFolder(dir);
    TArchiveCopy archive;
    // Lists damage is applied before writing, so the writer lays the file out around it. File
    // damage is applied afterwards and bypasses that layout.
    if (c.Lists) c.Lists(archive);
    TBytes bytes = WrittenBytes(archive, dir.Path());
    if (c.File) c.File(bytes);
    // The archive path the child's start-up reads, beside the copied flight model.
    WriteBytes(dir.Path() + "/data/crv44.bin", bytes);
    if (c.Written) c.Written(dir.Path() + "/data/crv44.bin");

    int status = 0;
    const std::string output = RunChild(dir.Path(), status);
    // The shell reports a child ended by a signal as 128 + the signal.
    ASSERT_TRUE(WIFEXITED(status)) << c.pName;
    // A passing case needs exit code 1, a message-box line, the case's text, and no sign that
    // start-up went through.
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.pName << "\n" << output;
    EXPECT_NE(output.find("[message box] "), std::string::npos) << c.pName << ": no box\n" << output;
    EXPECT_NE(output.find(c.Expected), std::string::npos) << c.pName << "\n" << output;
    EXPECT_EQ(output.find("start-up went through"), std::string::npos) << c.pName;
  }
}

// Archives the check takes even though a model in them costs far more than
// the shipped ones: each flies, and the program holds less than 1 GB.
TEST(DamagedArchive, ArchivesTheCheckTakesStartWithinTheirMemory) {
  const struct {
    const char* pName;
    std::function<void(TArchiveCopy&)> Lists;
    // This is a lower bound on the peak resident size, showing the pictures were really loaded; it
    // is 0 for cases about work rather than memory. The first case's 100L << 10 is 100 MiB, more
    // than either picture alone and less than both.
    long nHeldKilobytes;  // the least the program must hold
  } cases[] = {
      {"a 64 MB picture in the tower model and a 44 MB one in the blades: 27 turbines hold each once",
       [](TArchiveCopy& a) {
         // Tower 4096 × 4096 and blades 2900 × 4000, four bytes a pixel: 67,108,864 and 46,400,000
         // bytes.
         for (const auto& model : {std::make_tuple(3230, 4096, 4096), std::make_tuple(3235, 2900, 4000)}) {
           const int nListId = std::get<0>(model);
           TKXChunkList* pList = a.List(nListId);
           ASSERT_TRUE(pList);
           std::string text;
           // Each shape chunk overwrites text, so the list's last shape chunk supplies the model.
           for (int i = 0; i < pList->GetNumChunks(); ++i)
             if (pList->GetChunk(i)->GetType() == ctVrmlShape)
               text.assign(reinterpret_cast<const char*>(pList->GetChunk(i)->Common().pData), pList->GetChunk(i)->Common().nSize);
           // The Texture2 goes just inside the first brace, as the first node of the outermost
           // group.
           const size_t at = text.find('{');
           ASSERT_NE(at, std::string::npos);
           SetSceneText(a, nListId, text.insert(at + 1, " DEF big Texture2 { } "));
           const int w = std::get<1>(model), h = std::get<2>(model);
           auto* pPicture = static_cast<TKXChunkImageRawRgba*>(CreateChunk(ctImageRawRgba));
           // The picture's name matches the DEF name "big".
           pPicture->SetName("big");
           SetPayload(pPicture, TBytes(size_t(w) * h * 4, 0x80));
           pPicture->m_Data.nWidth = w;
           pPicture->m_Data.nHeight = h;
           pPicture->m_Data.nComponents = 4;
           pList->AddChunk(pPicture);
         }
       },
       100L << 10},
      // The 27 wind turbines' copies, each model's work counted 27 times.
      {"a tower whose 27 copies visit 4,995 nodes", [](TArchiveCopy& a) { SetSceneText(a, 3230, FlatModel(185)); }, 0},
      {"blades whose 27 copies draw 999,999 vertices", [](TArchiveCopy& a) { SetSceneText(a, 3235, Triangles(37037)); }, 0},
      {"towers of six shapes, 162 for 27 turbines",
       [](TArchiveCopy& a) {
         // Six shapes a tower, 162 over 27 turbines.
         SetSceneText(a, 3230, "Separator { Cube { } Cube { } Cube { } Cube { } Cylinder { } Cone { } }");
       },
       0},
      // 27 x 13 sky bands at 1.83 ms at High: 642 ms, within the budget with the world's other models' 209.
      {"a tower drawing the sky node on 13 paths", [](TArchiveCopy& a) { SetSceneText(a, 3230, SkyBands(13)); }, 0},
      {"the aerodrome's model drawing 240 sky bands", [](TArchiveCopy& a) { SetSceneText(a, 3110, SkyBands(240)); }, 0},
      // Layers over the view, within the budgets.
      {"47 transparent cubes around the camera in the aerodrome's model",
       [](TArchiveCopy& a) { SetSceneText(a, 3110, ModelText(FillModelRecipe())); }, 0},
      {"99 transparent layers over the view in the aerodrome's model",
       [](TArchiveCopy& a) { SetSceneText(a, 3110, ModelText(LayersRecipe())); }, 0},
      {"the aerodrome's model and the aircraft's body drawing 100 shapes each",
       [](TArchiveCopy& a) {
         std::string text = "Separator {";
         for (int i = 0; i < 100; ++i) text += " Cube { width 0 height 0 depth 0 }";
         SetSceneText(a, 3110, text + " }");
         SetSceneText(a, 3310, text + " }");
       },
       0},
      {"the aerodrome's model and the aircraft's last part visiting 9,350 nodes",
       [](TArchiveCopy& a) {
         SetSceneText(a, 3110, FlatModel(5000));
         SetSceneText(a, 3370, FlatModel(4350));
       },
       0},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    PrepareFolder(dir);
    TArchiveCopy archive;
    // Every case here has Lists, so it is called unchecked.
    c.Lists(archive);
    WriteBytes(dir.Path() + "/data/crv44.bin", WrittenBytes(archive, dir.Path()));
    int status = 0;
    const std::string output = RunChild(dir.Path(), status);
    ASSERT_TRUE(WIFEXITED(status)) << c.pName;
    // These archives must pass, with exit code 0.
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.pName << "\n" << output;
    const size_t at = output.find("peak resident:");
    ASSERT_NE(at, std::string::npos) << c.pName << "\n" << output;
    // The number follows the 14 characters of "peak resident:" and is in kilobytes; strtol skips
    // the space before it.
    const long nKilobytes = std::strtol(output.c_str() + at + 14, nullptr, 10);
    EXPECT_GT(nKilobytes, c.nHeldKilobytes) << c.pName << ": the pictures are held";
    // 1L << 20 kilobytes is 1 GiB.
    EXPECT_LT(nKilobytes, 1L << 20) << c.pName;
    std::printf("%s: %ld MB at most resident\n", c.pName, nKilobytes >> 10);
  }
}

TEST(DamagedArchive, AFileThatCannotBeReadIsNamed) {
  // Permission bits do not stop root, so the file would still be read.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() + "/data");
  // The same folder PrepareFolder builds, plus the built archive copied unchanged.
  std::filesystem::copy(BuiltDataDir() + "/jsbsim", dir.Path() + "/data/jsbsim", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(BuiltDataDir() + "/crv44.bin", dir.Path() + "/data/crv44.bin");
  // With no permission bits, opening for reading fails with EACCES, and the message carries its
  // text.
  std::filesystem::permissions(dir.Path() + "/data/crv44.bin", std::filesystem::perms::none);
  int status = 0;
  const std::string output = RunChild(dir.Path(), status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_NE(output.find("File di dati illeggibile: " + dir.Path() + "/data/crv44.bin (Permission denied)"), std::string::npos)
      << output;
}

TEST(DamagedArchive, AnArchivePathThatIsNoFileIsNamedForWhatItIs) {
  struct {
    const char* pName;
    std::function<void(const std::string&)> Make;
    std::string Expected;  // followed by the path
  } cases[] = {
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "File di dati non valido (cartella): "},
      // Opened for reading, a FIFO would wait for a writer that never comes.
      {"FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "File di dati non valido (FIFO): "},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    PrepareFolder(dir);
    const std::string path = dir.Path() + "/data/crv44.bin";
    // The path where the archive belongs becomes a folder or a FIFO instead of a file.
    c.Make(path);
    int status = 0;
    const std::string output = RunChild(dir.Path(), status);
    ASSERT_TRUE(WIFEXITED(status)) << c.pName;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.pName << "\n" << output;
    EXPECT_NE(output.find("[message box] "), std::string::npos) << c.pName << ": no box\n" << output;
    EXPECT_NE(output.find(c.Expected + path), std::string::npos) << c.pName << "\n" << output;
  }
}

// Each list start-up loads, missing in turn: named before the main window opens.
TEST(DamagedArchive, EveryListTheProgramLoadsIsRequired) {
  // A set, so a list with several required items is removed only once.
  std::set<int> lists;
  for (const TagDataItem& item : TDataBanker::RequiredItems()) lists.insert(item.nListId);
  for (int nListId : lists) {
    TTempDir dir;
    PrepareFolder(dir);
    TArchiveCopy archive;
    ASSERT_TRUE(archive.List(nListId)) << nListId;
    // Only this list is removed. The message must end with its id and a newline, naming no item.
    archive.Remove(nListId);
    WriteBytes(dir.Path() + "/data/crv44.bin", WrittenBytes(archive, dir.Path()));
    int status = 0;
    const std::string output = RunChild(dir.Path(), status);
    ASSERT_TRUE(WIFEXITED(status)) << nListId;
    EXPECT_EQ(WEXITSTATUS(status), 1) << nListId << "\n" << output;
    EXPECT_NE(output.find("[message box] "), std::string::npos) << nListId << ": no box\n" << output;
    EXPECT_NE(output.find("Archivio danneggiato: lista " + std::to_string(nListId) + "\n"), std::string::npos)
        << nListId << "\n" << output;
  }
}

// The ceiling in use takes 5510: an archive without the other ceiling texture flies.
TEST(DamagedArchive, ATextureTheProgramNeverUsesIsNotRequired) {
  TTempDir dir;
  PrepareFolder(dir);
  TArchiveCopy archive;
  // Moving item 5520's user id to 5599 leaves no item 5520 in list 5500.
  TKXChunk* pUnused = archive.Item(5500, ctImageRawRgba, 5520);
  ASSERT_TRUE(pUnused);
  pUnused->Common().nUserId = 5599;
  WriteBytes(dir.Path() + "/data/crv44.bin", WrittenBytes(archive, dir.Path()));
  int status = 0;
  const std::string output = RunChild(dir.Path(), status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("start-up went through"), std::string::npos) << output;
}

namespace {
// Every node type and field the model reader takes, both spellings of a type,
// every binding of materials and normals over faces, face sets and solids,
// names with '-', lists written empty, and the sky node in both forms.
std::string ControlModelText() {
  // The separator's fields cover caching and culling. The shared group control-shapes holds an
  // indexed face set with every index list, a plain face set, and the four solids.
  std::string text =
      "DEF control-model Separator { renderCaching AUTO boundingBoxCaching ON renderCulling OFF pickCulling AUTO\n"
      "  Info { string \"every node\" } Label { label \"a label\" } SoLabel { label word }\n"
      "  LightModel { model PHONG } Complexity { type OBJECT_SPACE value 1 textureQuality 0.9 }\n"
      "  SoSkyNode { horizonColor 0.5 0.5 0.6 horizonHeight 0.1 skyBottomColor 0.4 0.4 0.8 skyTopColor 0.1 0.1 0.5 }\n"
      "  SoSkyNode { fields [ SFColor horizonColor, SFFloat horizonHeight, SFColor skyBottomColor, SFColor skyTopColor ]\n"
      "              horizonColor 0.5 0.5 0.6 horizonHeight 0.2 }\n"
      "  Transform { translation 0 0 1 rotation 0 0 1 0.5 scaleFactor 1 1 1 scaleOrientation 1 0 0 0 center 0 0 0 }\n"
      "  Translation { translation 0 0.1 0 } Rotation { rotation 0 1 0 0.1 } RotationXYZ { axis Z angle 0.3 }\n"
      "  Scale { scaleFactor 0.5 0.5 0.5 } MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\n"
      "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID faceType CONVEX creaseAngle 0.6 }\n"
      "  DrawStyle { style FILLED pointSize 2 lineWidth 1 }\n"
      "  DEF control-skin Texture2 { wrapS CLAMP wrapT REPEAT model MODULATE blendColor 0 0 0 }\n"
      "  Texture2Transform { translation 0.5 0 rotation 0.1 scaleFactor 2 2 center 0.5 0.5 }\n"
      "  Material { ambientColor 0.2 0.2 0.2 diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1, 1 0 1, 1 1 1, 0 0 0 ]\n"
      "             specularColor 0.4 0.4 0.4 emissiveColor 0 0 0 shininess 0.4\n"
      "             transparency [ 0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 ] }\n"
      "  Material { diffuseColor [ ] transparency [ ] } BaseColor { rgb [ ] }\n"
      "  Normal { vector [ 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1, 0 0 1 ] }\n"
      "  TextureCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1 ] }\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
      "  DEF control-shapes Group {\n"
      "    IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] materialIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]\n"
      "                     normalIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] textureCoordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] }\n"
      "    FaceSet { startIndex 0 numVertices [ 4 ] }\n"
      "    Cube { width 1 height 2 depth 3 } Sphere { radius 0.5 }\n"
      "    Cone { parts (SIDES | BOTTOM) bottomRadius 0.5 height 1 } Cylinder { parts ALL radius 0.5 height 1 }\n"
      "  }\n";
  // Each binding's shapes beside the last: one on another they would lay too many layers over the view.
  int nBeside = 0;
  // Eight bindings, each in its own separator translated 4 further along x (4 through 32), each
  // reusing control-shapes.
  for (const char* pBinding :
       {"DEFAULT", "OVERALL", "PER_PART", "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED"})
    text += "  Separator { Translation { translation " + std::to_string(4 * ++nBeside) + " 0 0 } MaterialBinding { value " +
            pBinding + " } NormalBinding { value " + pBinding + " } USE control-shapes }\n";
  // whichChild −3 is SO_SWITCH_ALL. The last brace closes control-model.
  return text +
         "  SoSeparator { SoGroup { SoTransformSeparator { SoSwitch { whichChild -3 SoCube { } } } } }\n"
         "  Switch { whichChild 0 Group { } } Switch { whichChild -1 Cube { } }\n"
         "  Separator { ResetTransform { whatToReset (TRANSFORM | BBOX) } Cube { } }\n"
         "}\n";
}

class ControlModel : public TStartedSimulator {
 protected:
  // Left empty so the fixture starts nothing; the test starts on its own folder.
  void SetUp() override {}  // started on a folder of its own
};
}  // namespace

// The model above, in Inventor 2 and in VRML 1.0 text, as the aircraft's body
// and propeller: the start-up takes both, and they are drawn and flown.
TEST_F(ControlModel, WithEveryNodeTypeTheReaderTakesFlies) {
  TTempDir dir;
  PrepareFolder(dir);
  TArchiveCopy archive;
  // 3310 gets the Inventor header and 3370 the VRML 1.0 header, both over the same body.
  SetSceneText(archive, 3310, "#Inventor V2.1 ascii\n" + ControlModelText());
  SetSceneText(archive, 3370, "#VRML V1.0 ascii\n" + ControlModelText());
  WriteBytes(dir.Path() + "/data/crv44.bin", WrittenBytes(archive, dir.Path()));
  Start(-1, dir.Path());
  ASSERT_NE(m_pSM->Renderer(), nullptr);
  // The start-up showed no box.
  EXPECT_TRUE(m_Sink.Sink.Boxes.empty());
  // From here the ticks are driven by hand: ten of 0.008 s, each followed by a render that must
  // succeed.
  m_pSM->Timer().SetEnabled(false);
  m_pSM->SetInside(false);
  for (int i = 0; i < 10; ++i) {
    m_pSM->Tick(0.008);
    ASSERT_TRUE(m_pSM->Renderer()->Render());
  }
}

namespace {
class RequestedItems : public TStartedSimulator {
 protected:
  void SetUp() override {}  // each quality starts its own
  // The recorder is cleared before the base teardown, so no later request reaches a lambda whose
  // captured sets are gone.
  void TearDown() override {
    TDataBanker::SetRequestRecorder(nullptr);
    TStartedSimulator::TearDown();
  }
};
}  // namespace

// The check requires exactly what start-up asks the data banker for, at every
// quality, and bounds each model's work for as many copies as the world takes.
TEST_F(RequestedItems, AreTheItemsTheArchiveCheckRequires) {
  // Built from the list, so a set smaller than the list means an item is listed twice.
  const std::set<TagDataItem> required(TDataBanker::RequiredItems().begin(), TDataBanker::RequiredItems().end());
  ASSERT_EQ(required.size(), TDataBanker::RequiredItems().size()) << "an item required twice";
  // Formats an item as list/request/item for failure messages.
  auto text = [](const TagDataItem& i) {
    return std::to_string(i.nListId) + "/" + std::to_string(int(i.Request)) + "/" + std::to_string(i.nItem);
  };
  for (int quality = 0; quality < 4; ++quality) {
    SCOPED_TRACE(quality);
    std::set<TagDataItem> requested;
    std::map<int, int> copies;
    // Every request is recorded, and each shape request counts one copy of its list's model.
    TDataBanker::SetRequestRecorder([&requested, &copies](const TagDataItem& i) {
      requested.insert(i);
      if (i.Request == rqShape) ++copies[i.nListId];
    });
    // Each quality starts and stops its own simulator, so the requests are gathered per quality.
    Start(quality);
    ASSERT_NE(m_pSM->Renderer(), nullptr);
    Stop();
    // Cleared before this iteration's sets go out of scope.
    TDataBanker::SetRequestRecorder(nullptr);
    for (const TagDataItem& i : requested) EXPECT_TRUE(required.count(i)) << "requested, not required: " << text(i);
    for (const TagDataItem& i : required) EXPECT_TRUE(requested.count(i)) << "required, never requested: " << text(i);
    // The shape requests for each list must equal ModelCopies, the count the check multiplies that
    // model's work by.
    for (const auto& c : copies) EXPECT_EQ(c.second, TDataBanker::ModelCopies(c.first)) << "copies of list " << c.first;
  }
}

