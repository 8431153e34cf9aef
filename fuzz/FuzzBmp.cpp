// BMP decoding of a bitmap item, and the pixel reads its users make.
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/Graphics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmap bmp;
  if (!bmp.LoadFromMemory(data, size, "BMP")) return 0;
  volatile TColor c = bmp.Pixel(bmp.Width() - 1, bmp.Height() - 1);
  (void)c;
  for (int y = 0; y < bmp.Height(); ++y) {
    volatile uint8_t b = bmp.ScanLine(y)[0];
    (void)b;
  }
  return 0;
}
