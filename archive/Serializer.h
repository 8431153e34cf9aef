#pragma once
// The archive file: a 65,536-byte header with a directory of lists, then the
// blocks. The only code that reads or writes it.
#include <string>
#include <vector>

class TKXChunkList;

const int KX_ARCHIVE_HEADER_SIZE = 65536;
const int KX_ARCHIVE_ENTRY_SIZE = 276;
const int KX_ARCHIVE_DIR_OFFSET = 324;
const int KX_ARCHIVE_MAX_ITEMS = 236;
// Largest block read: room for one picture as large as the decoders take and
// much besides; the largest shipped block (the terrain list) is 3.8 MB.
const int KX_MAX_BLOCK_SIZE = 128 << 20;
extern const char* const KX_ARCHIVE_SIGNATURE;

class TKXSerializer {
 public:
  // A new list read from the archive's block for that list id, or null when
  // the file cannot be opened, is not an archive, has no such list or gives
  // it a block smaller than a list header or larger than KX_MAX_BLOCK_SIZE.
  // *pIntact (when given) tells whether the block lay wholly inside the file
  // and held every chunk its list header announces.
  static TKXChunkList* ReadFromFile(const std::string& fileName, int nListId, bool* pIntact = nullptr);
  // What keeps the file from being an archive, for the user ("" when nothing
  // does): unreadable, empty, without the signature, or with a header that ends
  // before its directory does.
  // A folder, a FIFO or anything else that is not a regular file is named as
  // such, and is never read from.
  static std::string CheckFile(const std::string& fileName);
  // What is wrong with the blocks of a file that passed CheckFile ("" when
  // nothing is): a block smaller than a list header or larger than
  // KX_MAX_BLOCK_SIZE, starting inside the header, overlapping another block,
  // starting past the end of the file (each naming its list), or cut short by
  // the end of the file.
  static std::string CheckBlocks(const std::string& fileName);
  // Writes an archive holding these lists, their blocks in this order after
  // the header; the directory id of each list is its header's nId. False when
  // there are too many lists or the file cannot be written.
  static bool WriteToFile(const std::string& fileName, const std::vector<const TKXChunkList*>& lists);
};
