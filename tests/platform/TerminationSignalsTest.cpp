// The termination signals are met on the GUI thread, in the message loop. A
// second one, arriving before the loop has met the first (a program stuck
// somewhere), ends the process at once, whichever two they are.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/EndRequests.h"
#include "platform/Forms.h"

TEST(TerminationSignals, ASecondOneEndsAProgramThatHasNotEndedAfterTheFirst) {
  const int pairs[][2] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGHUP, SIGHUP},
                          {SIGTERM, SIGINT},  {SIGINT, SIGTERM}, {SIGHUP, SIGTERM}, {SIGTERM, SIGHUP}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << "signal " << p[0] << " then " << p[1]);
    EXPECT_EXIT(
        {
          TForm form(nullptr);
          CloseOnTerminationSignals(&form);
          // Met only when the message loop runs, which it does not here.
          raise(p[0]);
          std::fprintf(stderr, "the first left the program running\n");
          raise(p[1]);
          std::fprintf(stderr, "the second left it running too\n");
          _exit(0);
        },
        testing::KilledBySignal(p[1]), "the first left the program running");
  }
}
