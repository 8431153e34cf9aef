// The SGI image decoder on one file.
#include <climits>
#include <cstdint>

#include "FuzzSupport.h"
#include "archive/TSgiRgb.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > size_t(INT_MAX)) return 0;
  int nWidth = 0, nHeight = 0, nChannels = 0;
  uint8_t* pPixels = TSgiRgb::LoadFromBuffer(data, int(size), nWidth, nHeight, nChannels);
  if (pPixels) {
    // Every pixel the texture maker would copy must have been written.
    uint8_t sum = 0;
    for (size_t i = 0; i < size_t(nWidth) * nHeight * 4; ++i) sum ^= pPixels[i];
    volatile uint8_t keep = sum;
    (void)keep;
  }
  delete[] pPixels;
  return 0;
}
