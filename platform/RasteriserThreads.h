#pragma once
// The software rasteriser's worker threads in this process, found by the names
// the driver gives them.
#include <vector>

// The kernel's ids of the process's threads named as rasteriser threads.
std::vector<int> RasteriserThreads();
// Gives every rasteriser thread the idle policy, so it takes a core only when
// no other thread wants it: on as many cores as it has threads, the ticks'
// thread would otherwise wait for a core while they draw. The number changed.
int IdleRasteriserThreads();
