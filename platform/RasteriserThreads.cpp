/*
 * Finds the software rasteriser's workers by reading each thread's name under /proc/self/task, and
 * moves those threads between the idle and the ordinary scheduling policy.
 */
#include "platform/RasteriserThreads.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

std::vector<int> RasteriserThreads() {
  std::vector<int> ids;
  DIR* pDir = opendir("/proc/self/task");
  if (!pDir) return ids;
  while (const dirent* pEntry = readdir(pDir)) {
    // Skips the . and .. entries; every other entry's name is a kernel thread id.
    if (pEntry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + pEntry->d_name + "/comm");
    std::string name;
    // llvmpipe names its workers llvmpipe-0, llvmpipe-1, ...
    if (std::getline(comm, name) && name.rfind("llvmpipe-", 0) == 0) ids.push_back(std::atoi(pEntry->d_name));
  }
  closedir(pDir);
  return ids;
}

int SetThreadsIdle(const std::vector<int>& threads, bool bIdle) {
  int n = 0;
  const int policy = bIdle ? SCHED_IDLE : SCHED_OTHER;
  const sched_param param{};
  for (int id : threads)
    if (sched_getscheduler(id) != policy && sched_setscheduler(id, policy, &param) == 0) ++n;
  return n;
}

bool MayLeaveIdle() {
  rlimit limit{};
  // The nice ceiling is 20 minus this limit, so a limit of 20 lets a thread get back to nice 0.
  if (getrlimit(RLIMIT_NICE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 20)) return true;
  std::ifstream status("/proc/self/status");
  const unsigned long long kCapSysNice = 1ull << 23;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) return (std::strtoull(line.c_str() + 7, nullptr, 16) & kCapSysNice) != 0;
  return false;
}
