// An exception that reaches the program's outermost level: a box that says
// what went wrong and which archive item was being read or built, exit code 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>

#include "TestSupport.h"
#include "archive/DataBanker.h"
#include "platform/Graphics.h"
#include "shell/TopLevel.h"

namespace {
// The program's body: a request of the archive that fails on the given list.
int RequestFailingOn(int nFailingList, const std::function<void(TDataBanker&)>& request) {
  TDataBanker::SetRequestRecorder([nFailingList](const TagDataItem& item) {
    if (item.nListId == nFailingList) throw std::bad_alloc();
  });
  TDataBanker banker(BuiltDataDir() + "/crv44.bin");
  request(banker);
  return 0;
}
}  // namespace

TEST(TopLevelDeathTest, AnExceptionEndsWithCodeOneAndABoxNamingTheItemBeingRead) {
  struct Case { const char* what; std::function<int()> program; const char* box; };
  const Case cases[] = {
      {"memory runs out building a model",
       [] { return RequestFailingOn(3370, [](TDataBanker& b) { b.GetShape(3370, true); }); },
       "Errore: memoria esaurita durante la lettura dell'archivio, lista 3370 elemento 0\\.\n\nPremere un tasto"},
      {"memory runs out reading a texture, after other items were read",
       [] {
         return RequestFailingOn(5900, [](TDataBanker& b) {
           delete b.GetBitmap(1100, 1110);
           b.GetTexture(5900, 5907);
         });
       },
       "Errore: memoria esaurita durante la lettura dell'archivio, lista 5900 elemento 5907\\.\n"},
      {"an error outside the archive",
       [] () -> int { throw std::runtime_error("guasto"); },
       "Errore: guasto\\.\n\nPremere un tasto per terminare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(std::exit(RunGuarded(c.program)), ::testing::ExitedWithCode(1), c.box);
  }
}
