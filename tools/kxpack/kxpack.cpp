// kxpack: writes the data archive from a manifest, lists an archive, or writes
// a solid-colour SGI image (see tools/archive-manifest-format.txt).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/ChunkList.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"
#include "tools/kxpack/Manifest.h"

namespace {

// Exit status 2 marks a misused command line; 1 marks a failed read or write.
int Usage() {
  fprintf(stderr,
          "usage: kxpack <manifest> <archive> [--depfile <file>]\n"
          "       kxpack --list <archive>\n"
          "       kxpack --sgi <out.rgb> <width> <height> <channels> <v>[,<v>...] [--rle]\n");
  return 2;
}

// Make-style dependency file: the archive depends on every file the manifest names.
bool WriteDepFile(const std::string& depFile, const std::string& target, const std::vector<std::string>& inputs) {
  std::ofstream out(depFile);
  auto escape = [](const std::string& s) {
    std::string e;
    for (char c : s) {
      if (c == ' ' || c == '#') e += '\\';
      if (c == '$') e += '$';
      e += c;
    }
    return e;
  };
  out << escape(target) << ":";
  // The target and a colon come first, then each input on its own line, with a backslash ending
  // the line before it.
  for (const std::string& in : inputs) out << " \\\n  " << escape(in);
  out << "\n";
  // False when the file could not be opened or any write to it failed.
  return bool(out);
}

int Pack(const std::string& manifest, const std::string& archive, const std::string& depFile) {
  TManifest m;
  if (!m.Load(manifest)) {
    fprintf(stderr, "kxpack: %s\n", m.Error().c_str());
    return 1;
  }
  // The archive is written only after the whole manifest loaded, and the dependency file only
  // after the archive was written.
  if (!TKXSerializer::WriteToFile(archive, m.Lists())) {
    fprintf(stderr, "kxpack: cannot write %s\n", archive.c_str());
    return 1;
  }
  if (!depFile.empty() && !WriteDepFile(depFile, archive, m.Inputs())) {
    fprintf(stderr, "kxpack: cannot write %s\n", depFile.c_str());
    return 1;
  }
  return 0;
}

int List(const std::string& archive) {
  std::ifstream in(archive, std::ios::binary);
  std::vector<unsigned char> header(KX_ARCHIVE_HEADER_SIZE, 0);
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  // Failure is reported only when fewer than 324 bytes arrived; a longer but incomplete header
  // goes on with its zero-filled rest.
  if (!in && in.gcount() < 324) {
    fprintf(stderr, "kxpack: cannot read %s\n", archive.c_str());
    return 1;
  }
  // Reads a 4-byte little-endian integer at a byte offset in the header.
  auto getInt = [&](size_t at) {
    return int(uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
               uint32_t(header[at + 3]) << 24);
  };
  // The list count is printed as read, but at most KX_ARCHIVE_MAX_ITEMS directory entries are
  // walked.
  int nItems = getInt(320);
  printf("%d lists\n", nItems);
  for (int i = 0; i < nItems && i < KX_ARCHIVE_MAX_ITEMS; ++i) {
    // Each directory entry holds the list id 256 bytes in, and the list is then read from the file
    // again by that id.
    int nId = getInt(KX_ARCHIVE_DIR_OFFSET + i * KX_ARCHIVE_ENTRY_SIZE + 256);
    TKXChunkList* pList = TKXSerializer::ReadFromFile(archive, nId);
    if (!pList) {
      printf("list %d: unreadable\n", nId);
      continue;
    }
    std::string text;
    pList->Dump(text);
    printf("%s\n", text.c_str());
    // The list from ReadFromFile is deleted here once dumped.
    delete pList;
  }
  return 0;
}

int MakeSgi(int argc, char** argv) {
  if (argc < 7) return Usage();
  int nWidth = atoi(argv[3]), nHeight = atoi(argv[4]), nChannels = atoi(argv[5]);
  std::vector<int> values;
  // Values are separated by commas and read with atoi: "255,0,128" gives 255, 0 and 128, and a
  // non-number gives 0 rather than an error.
  for (const char* p = argv[6]; *p;) {
    values.push_back(atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  // --rle is the only flag read, and only as the seventh argument.
  bool bRle = argc > 7 && std::string(argv[7]) == "--rle";
  if (nWidth < 1 || nWidth > 32767 || nHeight < 1 || nHeight > 32767 || nChannels < 1 || nChannels > 4 ||
      int(values.size()) != nChannels) {
    fprintf(stderr, "kxpack: width, height 1..32767, channels 1..4 and one value per channel\n");
    return 2;
  }
  std::vector<unsigned char> pixels(size_t(nWidth) * nHeight * nChannels);
  // Values repeat channel after channel: with 2 channels, "10,20" fills 10,20,10,20,..., each
  // value cut to its low byte.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (unsigned char)values[i % nChannels];
  std::vector<unsigned char> file = TSgiRgb::Encode(pixels.data(), nWidth, nHeight, nChannels, bRle);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), file.size());
  if (!out) {
    fprintf(stderr, "kxpack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--list") return argc == 3 ? List(argv[2]) : Usage();
  if (argc >= 2 && std::string(argv[1]) == "--sgi") return MakeSgi(argc, argv);
  // Two plain arguments pack; with four, the third must be --depfile and the fourth names its
  // file.
  if (argc == 3) return Pack(argv[1], argv[2], "");
  if (argc == 5 && std::string(argv[3]) == "--depfile") return Pack(argv[1], argv[2], argv[4]);
  return Usage();
}
