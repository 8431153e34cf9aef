// The chunk-list parser on one block, then the list's look-ups, report and writer.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "archive/ChunkList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input is skipped, as is any size past INT_MAX, because ReadFromMemory takes its length
  // as an int.
  if (size == 0 || size > size_t(INT_MAX)) return 0;
  TKXChunkList list;
  // The parse result is not checked, so the look-ups, the report and the writer below run on
  // whatever state the parse leaves.
  list.ReadFromMemory(data, int(size));
  for (int nType : {ctBmp, ctWav, ctImageRawRgba, ctVrmlShape, ctCamera}) list.FindChunk(nType, 1110);
  std::string report;
  list.Dump(report);
  // The buffer takes the size the list reports for itself, so that WriteToMemory writes into
  // exactly that many bytes.
  std::vector<uint8_t> block(size_t(list.GetBlockSize()));
  list.WriteToMemory(block.data());
  return 0;
}
