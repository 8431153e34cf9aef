#pragma once
// The one resource store over the data archive. Every request hands back an
// object the caller owns; what the start-up check decoded is handed out from
// what it kept, anything else is read from the archive file again.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/SceneReader.h"

class SoSeparator;
class SoTexture2;
class TBitmap;
class TKXChunkList;

// Raised when the archive file is missing or damaged; what() is the text to show.
class EDataBanker : public std::exception {
 public:
  explicit EDataBanker(const std::string& message) : m_Message(message) {}
  const char* what() const noexcept override { return m_Message.c_str(); }

 private:
  std::string m_Message;
};

// The kinds of request the program makes of the data banker.
enum TDataRequest { rqShape, rqTexture, rqBitmap, rqPicture, rqWave };

// One request: a list and an item of it (chunk id, or user id for textures;
// 0 for the model of a shape list).
struct TagDataItem {
  int nListId;
  TDataRequest Request;
  int nItem;
  bool operator<(const TagDataItem& o) const {
    return nListId != o.nListId ? nListId < o.nListId : Request != o.Request ? Request < o.Request : nItem < o.nItem;
  }
  bool operator==(const TagDataItem& o) const {
    return nListId == o.nListId && Request == o.Request && nItem == o.nItem;
  }
};

// Most bytes the check may keep in all: the lists it reads, as they lay in
// their blocks, and the decoded pixels of every picture, texture and model
// image; the shipped archive needs about 17 MB.
const size_t KX_MAX_DECODED_TOTAL = size_t(256) << 20;
class TDataBanker {
 public:
  // Keeps the archive's full path; throws EDataBanker("File di dati non trovato.")
  // when nothing is there, and EDataBanker naming the file and what is wrong
  // with it when it is not a regular file, cannot be read, is not an archive,
  // is cut short or has blocks that overlap, lie inside the header or are
  // larger than the block bound.
  explicit TDataBanker(const std::string& fileName);
  ~TDataBanker();
  TDataBanker(const TDataBanker&) = delete;
  TDataBanker& operator=(const TDataBanker&) = delete;

  // Every item the program requests while it starts, in the order requested.
  static const std::vector<TagDataItem>& RequiredItems();
  // How many copies of a shape list's model the world draws each frame (the
  // wind farm says for its own); the check counts the work of them all.
  static int ModelCopies(int nListId);
  // For tests and benchmarks: called inside every request made of any data
  // banker (none when empty), so that what it throws names the request.
  static void SetRequestRecorder(std::function<void(const TagDataItem&)> recorder);
  // The item a request or the check was reading or building when an exception
  // left it (the innermost, the first time); false when none has.
  static bool FailedItem(TagDataItem& item);

  // Reads every list of RequiredItems() and decodes every item the way its
  // user takes it, keeping the results for the requests; throws EDataBanker
  // naming the first that is absent or damaged ("Archivio danneggiato: lista
  // 5700 elemento 5710"), or that takes what it keeps past nLimit bytes in all.
  void CheckArchive(size_t nLimit = KX_MAX_DECODED_TOTAL);
  // Lets go of whatever the check kept that no request has taken.
  void ReleaseDecoded();
  // What the last check counted of each kind of work for all the world's
  // models, every copy (CostTable.h).
  const double (&WorldWork() const)[KX_COST_KINDS] { return m_World; }

  const std::string& FileName() const { return m_FileName; }

  // A new chunk list read from the archive, or null when the list is absent.
  TKXChunkList* LoadList(int nListId);
  // A model with reference count 0, turned Y-up to Z-up when bTurn is set;
  // null when the list is absent or is not a shape list.
  SoSeparator* GetShape(int nListId, bool bTurn);
  // An RGBA texture (reference count 0) from the SGI image of the raw-image
  // chunk with that user id; null when no chunk carries it. A missing list
  // shows a message and ends the process.
  SoTexture2* GetTexture(int nListId, int nUserId);
  // An RGBA texture (reference count 0) from a whole SGI file held in memory.
  SoTexture2* MakeTexture(const unsigned char* pBuf, int nBufLen);
  // The BMP item with that chunk id, decoded; a missing list or item is a fatal
  // assertion, a payload that cannot be decoded gives null.
  TBitmap* GetBitmap(int nListId, int nId);
  // The same BMP decoding, for pictures whose pixels are read (the terrain map).
  TBitmap* GetPicture(int nListId, int nId);
  // A copy of the whole WAV file of that chunk id (release with delete[]);
  // its length through nSize. A missing list or item is a fatal assertion.
  unsigned char* GetWave(int nListId, int nId, int& nSize);

 private:
  struct TDecoded;
  TKXChunkList* KeptList(int nListId);

  std::string m_FileName;
  std::unique_ptr<TDecoded> m_pDecoded;
  double m_World[KX_COST_KINDS] = {};
};

extern TDataBanker* g_pDataBanker;
