/*
 * Turns a manifest text file into chunk lists held by TManifest. Load reads it line by line,
 * SplitManifestLine cuts each line into tokens, and ParseLine acts on the first token. "list"
 * opens a new chunk list; every other statement reads a file through ReadInput and appends one
 * chunk to the list opened last. Each failure goes through Fail, which records the message with
 * the manifest name and line number and ends the load.
 */
#include "tools/kxpack/Manifest.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "archive/ChunkList.h"
#include "archive/Chunks.h"
#include "archive/Serializer.h"
#include "archive/TSgiRgb.h"

namespace {

// Accepts only a whole decimal string that fits an int: "12" gives 12, while "12x", "" or a value
// past INT_MAX fail and leave value untouched.
bool ToInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* pEnd = nullptr;
  long v = strtol(text.c_str(), &pEnd, 10);
  if (*pEnd || errno || v < INT_MIN || v > INT_MAX) return false;
  value = int(v);
  return true;
}

}  // namespace

bool SplitManifestLine(const std::string& line, std::vector<std::string>& tokens) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    // A '#' starts a comment only as the first token; later it is ordinary text, so "list 1 2 #x"
    // names the list "#x".
    if (c == '#' && tokens.empty()) break;
    std::string token;
    if (c == '"') {
      ++i;
      bool bClosed = false;
      while (i < line.size()) {
        char d = line[i++];
        // Inside quotes a backslash escapes only a quote or another backslash; before any other
        // character it is kept, so "a\b" stays a\b.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          token += line[i++];
        } else if (d == '"') {
          bClosed = true;
          break;
        } else {
          token += d;
        }
      }
      // An open quote fails the whole line, while a closed empty pair "" still yields an empty
      // token.
      if (!bClosed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token += line[i++];
    }
    tokens.push_back(token);
  }
  return true;
}

TManifest::TManifest() = default;
TManifest::~TManifest() = default;

// Always returns false, so callers can return Fail(...) directly; the text reads like "a.txt:7:
// unknown statement 'x'".
bool TManifest::Fail(const std::string& text) {
  m_Error = m_FileName + ":" + std::to_string(m_nLine) + ": " + text;
  return false;
}

std::vector<const TKXChunkList*> TManifest::Lists() const {
  std::vector<const TKXChunkList*> lists;
  for (const auto& p : m_Lists) lists.push_back(p.get());
  return lists;
}

bool TManifest::ReadInput(const std::string& path, std::vector<unsigned char>& data) {
  std::filesystem::path full(path);
  // Relative paths are taken from the manifest's folder, not from the working directory.
  if (full.is_relative()) full = std::filesystem::path(m_Folder) / full;
  std::ifstream in(full, std::ios::binary);
  if (!in) return Fail("cannot read " + full.string());
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (data.empty()) return Fail("empty file " + full.string());
  // Capping the size at INT_MAX / 2 keeps the int(data.size()) later passed to SetPayload within
  // range.
  if (data.size() > size_t(INT_MAX) / 2) return Fail("file too large " + full.string());
  // Only files read whole and non-empty are recorded for the dependency file.
  m_Inputs.push_back(full.string());
  return true;
}

bool TManifest::Load(const std::string& fileName) {
  m_FileName = fileName;
  // A bare file name has no parent folder, so "." stands for the working directory.
  m_Folder = std::filesystem::path(fileName).parent_path().string();
  if (m_Folder.empty()) m_Folder = ".";
  std::ifstream in(fileName);
  if (!in) return Fail("cannot open the manifest");
  m_Inputs.push_back(fileName);
  std::string line;
  std::vector<std::string> tokens;
  while (std::getline(in, line)) {
    ++m_nLine;
    if (!SplitManifestLine(line, tokens)) return Fail("unterminated quote");
    if (tokens.empty()) continue;
    if (!ParseLine(tokens)) return false;
  }
  // A shape list without scene text would stop the program when it is asked for.
  for (const auto& pList : m_Lists) {
    if (pList->GetType() != KX_SHAPE_LIST) continue;
    bool bScene = false;
    for (int i = 0; i < pList->GetNumChunks(); ++i) bScene = bScene || pList->GetChunk(i)->GetType() == ctVrmlShape;
    if (!bScene) {
      m_nLine = 0;
      return Fail("shape list " + std::to_string(pList->Header().nId) + " has no scene");
    }
  }
  return true;
}

bool TManifest::ParseLine(const std::vector<std::string>& t) {
  const std::string& kw = t[0];
  // "list" opens a new list; each later chunk statement adds to the list opened most recently (see
  // pList below).
  if (kw == "list") {
    int nId = 0, nType = 0;
    // List ids must be unique. The name defaults to "list " plus the id as written, so "list 007
    // 2" is named "list 007".
    if (t.size() < 3 || t.size() > 4 || !ToInt(t[1], nId) || !ToInt(t[2], nType))
      return Fail("expected: list <list id> <list type> [<name>]");
    for (const auto& p : m_Lists)
      if (p->Header().nId == nId) return Fail("list " + t[1] + " given twice");
    if (int(m_Lists.size()) >= KX_ARCHIVE_MAX_ITEMS) return Fail("more than 236 lists");
    std::string name = t.size() == 4 ? t[3] : "list " + t[1];
    if (name.size() > 255) return Fail("name longer than 255 bytes");
    auto pList = std::make_unique<TKXChunkList>();
    pList->SetHeader(name.c_str(), nId, 0, nType);
    m_Lists.push_back(std::move(pList));
    return true;
  }
  if (m_Lists.empty()) return Fail("'" + kw + "' before any 'list'");
  TKXChunkList* pList = m_Lists.back().get();
  std::vector<unsigned char> data;
  auto baseName = [](const std::string& path) { return std::filesystem::path(path).filename().string().substr(0, 255); };

  if (kw == "scene" || kw == "bmp" || kw == "wav") {
    int nId = 0;
    if (t.size() != 3 || !ToInt(t[1], nId)) return Fail("expected: " + kw + " <chunk id> <path>");
    if (!ReadInput(t[2], data)) return false;
    // scene, bmp and wav store the file's bytes unchanged, named after the path's last component
    // cut to 255 bytes.
    TKXChunk* pChunk = CreateChunk(kw == "scene" ? ctVrmlShape : kw == "bmp" ? ctBmp : ctWav);
    pChunk->Common().nId = nId;
    pChunk->SetName(baseName(t[2]).c_str());
    pChunk->SetPayload(data.data(), int(data.size()));
    pList->AddChunk(pChunk);
    return true;
  }
  if (kw == "sgi") {
    int nId = 0, nUserId = 0;
    if (t.size() != 4 || !ToInt(t[1], nId) || !ToInt(t[2], nUserId))
      return Fail("expected: sgi <chunk id> <user id> <path>");
    if (!ReadInput(t[3], data)) return false;
    int nWidth = 0, nHeight = 0, nChannels = 0;
    // Decoding serves only to check the image and learn its size and channels; the pixels are
    // freed, and the chunk keeps the file's own bytes.
    uint8_t* pPixels = TSgiRgb::LoadFromBuffer(data.data(), int(data.size()), nWidth, nHeight, nChannels);
    if (!pPixels) return Fail("not an SGI image the decoder reads: " + t[3]);
    delete[] pPixels;
    auto* pChunk = new TKXChunkImageRawRgba;
    pChunk->m_Data.nId = nId;
    pChunk->m_Data.nUserId = nUserId;
    pChunk->m_Data.nWidth = nWidth;
    pChunk->m_Data.nHeight = nHeight;
    pChunk->m_Data.nComponents = nChannels;
    pChunk->SetName(baseName(t[3]).c_str());
    pChunk->SetPayload(data.data(), int(data.size()));
    pList->AddChunk(pChunk);
    return true;
  }
  if (kw == "texels" || kw == "raw") {
    std::vector<unsigned char> pixels;
    int nWidth = 0, nHeight = 0, nChannels = 0;
    if (kw == "texels") {
      if (t.size() != 3) return Fail("expected: texels <name> <path>");
      if (!ReadInput(t[2], data)) return false;
      uint8_t* pRgba = TSgiRgb::LoadFromBuffer(data.data(), int(data.size()), nWidth, nHeight, nChannels);
      if (!pRgba) return Fail("not an SGI image the decoder reads: " + t[2]);
      if (nChannels < 1 || nChannels > 4) {
        delete[] pRgba;
        return Fail("texels need 1 to 4 channels: " + t[2]);
      }
      // Keep the file's own channels: grey, grey+alpha, RGB or RGBA.
      static const int kPick[5][4] = {{}, {0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
      const size_t nPixels = size_t(nWidth) * nHeight;
      pixels.resize(nPixels * nChannels);
      for (size_t i = 0; i < nPixels; ++i)
        for (int c = 0; c < nChannels; ++c) pixels[i * nChannels + c] = pRgba[i * 4 + kPick[nChannels][c]];
      delete[] pRgba;
    } else {
      if (t.size() != 6 || !ToInt(t[2], nWidth) || !ToInt(t[3], nHeight) || !ToInt(t[4], nChannels))
        return Fail("expected: raw <name> <width> <height> <components> <path>");
      // The file size must equal width x height x components exactly: 4 x 2 x 3 needs a 24-byte
      // file.
      if (nWidth < 1 || nWidth > 32767 || nHeight < 1 || nHeight > 32767 || nChannels < 1 || nChannels > 4)
        return Fail("width and height 1..32767, components 1..4");
      if (!ReadInput(t[5], pixels)) return false;
      if (int64_t(pixels.size()) != int64_t(nWidth) * nHeight * nChannels)
        return Fail("raw file is not width x height x components bytes: " + t[5]);
    }
    // The name is checked after the file is read, so a bad file is reported before a bad name.
    if (t[1].empty() || t[1].size() > 255) return Fail("texture name of 1 to 255 bytes expected");
    // texels and raw chunks carry unpacked pixels and a name, and no id or user id is set here,
    // unlike sgi.
    auto* pChunk = new TKXChunkImageRawRgba;
    pChunk->m_Data.nWidth = nWidth;
    pChunk->m_Data.nHeight = nHeight;
    pChunk->m_Data.nComponents = nChannels;
    pChunk->SetName(t[1].c_str());
    pChunk->SetPayload(pixels.data(), int(pixels.size()));
    pList->AddChunk(pChunk);
    return true;
  }
  // Any first token not handled above ends the load.
  return Fail("unknown statement '" + kw + "'");
}
