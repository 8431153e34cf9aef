#pragma once
// The one resource store over the data archive. Every request rereads its list
// from the archive file and hands back an object the caller owns.
#include <exception>
#include <string>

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

class TDataBanker {
 public:
  // Keeps the archive's full path; throws EDataBanker("File di dati non trovato.")
  // when the file does not exist, and EDataBanker naming the file and what is
  // wrong with it when it cannot be read or is not an archive.
  explicit TDataBanker(const std::string& fileName);

  // Reads every list the program asks for and decodes every item it takes
  // from them; throws EDataBanker naming the first that is absent or damaged
  // ("archive damaged: list 5700 item 5710"). A missing texture list ends the
  // process with the texture request's own message.
  void CheckArchive();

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
  std::string m_FileName;
};

extern TDataBanker* g_pDataBanker;
