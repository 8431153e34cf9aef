#pragma once
// Stands in front of the driver's glClientWaitSync for the whole test program,
// so a test can have the rasteriser look busy: while held, a fence asked
// without waiting is reported unfinished, as a frame still being drawn is.
#include <cstdint>

void HoldRasteriserFences(bool bHold);
bool RasteriserFencesHeld();

// The fence queries made since the last reset, and the longest wait any of them allowed (ns).
struct TagFenceQueries {
  int Count = 0;
  uint64_t LongestTimeout = 0;
};
TagFenceQueries& FenceQueries();
