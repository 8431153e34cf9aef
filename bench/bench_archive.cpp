// Prints what reading the data archive costs at start-up: the check that
// decodes every item, then the requests the build makes, in the order and
// number a real start-up makes them; once with the results the check keeps,
// once with them let go (every request decoding its item again). Wall and
// processor time, median of the runs.
//
//   bench_archive [runs, default 10]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>

#include "archive/DataBanker.h"
#include "bench/BenchSupport.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/System.h"

namespace {

double CpuMs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Every request as the build makes it, its result released at once.
void Request(TDataBanker& banker, const TagDataItem& item) {
  switch (item.Request) {
    case rqShape: {
      SoSeparator* p = banker.GetShape(item.nListId, true);
      if (p) {
        p->ref();
        p->unref();
      }
      break;
    }
    case rqTexture: {
      SoTexture2* p = banker.GetTexture(item.nListId, item.nItem);
      if (p) {
        p->ref();
        p->unref();
      }
      break;
    }
    case rqBitmap: delete banker.GetBitmap(item.nListId, item.nItem); break;
    case rqPicture: delete banker.GetPicture(item.nListId, item.nItem); break;
    case rqWave: {
      int nSize = 0;
      delete[] banker.GetWave(item.nListId, item.nItem, nSize);
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  StartApplication(argc, argv);
  // One real start-up, to learn what the build requests and how often.
  std::vector<TagDataItem> requests;
  TDataBanker::SetRequestRecorder([&requests](const TagDataItem& i) { requests.push_back(i); });
  StartSimulator(0);
  TDataBanker::SetRequestRecorder(nullptr);
  std::printf("requests of one start-up: %zu (of %zu items the check decodes)\n", requests.size(),
              TDataBanker::RequiredItems().size());
  const std::string path = ProgramFolder() + "data/crv44.bin";

  for (bool bKept : {false, true}) {
    std::vector<double> checkWall, checkCpu, buildWall, buildCpu;
    for (int r = 0; r < runs; ++r) {
      auto t0 = Clock::now();
      double c0 = CpuMs();
      TDataBanker banker(path);
      banker.CheckArchive();
      if (!bKept) banker.ReleaseDecoded();
      auto t1 = Clock::now();
      double c1 = CpuMs();
      for (const TagDataItem& i : requests) Request(banker, i);
      auto t2 = Clock::now();
      double c2 = CpuMs();
      checkWall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      buildWall.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      checkCpu.push_back(c1 - c0);
      buildCpu.push_back(c2 - c1);
    }
    std::printf("%-32s check %6.1f ms (cpu %6.1f)  requests %6.1f ms (cpu %6.1f)  total %6.1f ms (cpu %6.1f)\n",
                bKept ? "kept by the check:" : "decoded again by each request:", Median(checkWall),
                Median(checkCpu), Median(buildWall), Median(buildCpu),
                Median(checkWall) + Median(buildWall), Median(checkCpu) + Median(buildCpu));
  }
  std::fflush(stdout);
  std::_Exit(0);
}
