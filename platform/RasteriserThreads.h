#pragma once
// The software rasteriser's worker threads in this process, found by the names
// the driver gives them.
#include <vector>

// The kernel's ids of the process's threads named as rasteriser threads.
std::vector<int> RasteriserThreads();
// The process may give a thread the ordinary policy back once it has the idle
// one: only with CAP_SYS_NICE or a nice limit (RLIMIT_NICE) of at least 20, so
// an ordinary user's workers would stay idle, starved by any other program.
bool MayLeaveIdle();
// Gives the threads the idle policy (they take a core only when no other
// thread wants it) or the ordinary one back; the number changed.
int SetThreadsIdle(const std::vector<int>& threads, bool bIdle);
