// WAV decoding as sounds are made from archive items and resources.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/SoundSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFuzzSink();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int nChannels = 0, nFrequency = 0;
  std::vector<int16_t> samples;
  if (DecodeWaveImage(data, size, nChannels, nFrequency, samples) && samples.size() % size_t(nChannels) != 0) abort();
  return 0;
}
