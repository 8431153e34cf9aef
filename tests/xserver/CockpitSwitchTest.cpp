// Switching into the cockpit as another client of the window system sees the
// screen: every picture is the whole outside view or the whole cockpit.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "StartedSimulator.h"
#include "XServer.h"
#include "platform/Keys.h"

namespace {
using TClock = std::chrono::steady_clock;

const int kStep = 4;  // every fourth pixel of every fourth row
const int kPicturesAhead = 3;

struct TShot {
  TClock::time_point Asked, Got;
  TScreenShot Picture;
};

// Takes pictures of the screen one after another, as fast as the server gives them.
class TScreenRecorder {
 public:
  void Start() {
    m_bStop = false;
    m_Thread = std::thread([this] {
      TScreenReader reader;
      if (!reader.Ok()) return;
      // A few pictures always asked for ahead, so that the server has one to
      // take whenever the program's requests leave it a turn, even while this
      // thread waits for the processor on a loaded machine.
      std::deque<TClock::time_point> asked;
      for (int i = 0; i < kPicturesAhead; ++i, reader.Ask()) asked.push_back(TClock::now());
      while (!m_bStop) {
        TShot shot;
        shot.Picture = reader.Receive();
        shot.Got = TClock::now();
        shot.Asked = asked.front();
        asked.pop_front();
        asked.push_back(TClock::now());
        reader.Ask();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Shots.push_back(std::move(shot));
      }
      while (!asked.empty()) {
        reader.Receive();
        asked.pop_front();
      }
    });
  }
  std::vector<TShot> Stop() {
    m_bStop = true;
    m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::move(m_Shots);
  }

 private:
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  std::mutex m_Mutex;
  std::vector<TShot> m_Shots;
};

int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

// Which of two pictures a picture shows at the given points: the share of the
// points where the two differ at which it is nearer the second.
double ShareLike(const TScreenShot& shot, const TScreenShot& first, const TScreenShot& second,
                 const std::vector<std::pair<int, int>>& points) {
  int counted = 0, nearer = 0;
  for (auto [x, y] : points) {
    const uint32_t a = first.At(x, y), b = second.At(x, y), c = shot.At(x, y);
    if (Distance(a, b) < 60) continue;
    ++counted;
    if (Distance(c, b) < Distance(c, a)) ++nearer;
  }
  return counted ? double(nearer) / counted : -1.0;
}

// A recording across a switch must hold this many pictures to be judged; a
// switch is tried this many times for one.
const size_t kPictures = 20;
const int kAttempts = 10;

class CockpitSwitch : public TStartedSimulator {
 protected:
  void SetUp() override {}  // each test starts at its own quality

  void Press(int key, TShiftState shift = 0) { m_pSM->FormKeyDown(key, shift); }

  // The cockpit's solid points and the points where the 3-D view is seen, on the screen.
  void SplitScreen(std::vector<std::pair<int, int>>& panel, std::vector<std::pair<int, int>>& view) {
    TCockpitC172* pCockpit = m_pSM->Cockpit();
    const QImage* pSurface = pCockpit->Canvas()->Target();
    ASSERT_NE(pSurface, nullptr);
    const QPoint origin = pCockpit->Widget()->mapToGlobal(QPoint(0, 0));
    for (int y = 0; y < 768; y += kStep)
      for (int x = 0; x < 1024; x += kStep) {
        const QPoint p(x - origin.x(), y - origin.y());
        const bool bSolid = pSurface->rect().contains(p) && pSurface->pixel(p) != qRgb(255, 0, 255);
        (bSolid ? panel : view).push_back({x, y});
      }
  }

  // Switches out and in, three times with S and once with a situation key that
  // enters the cockpit, recording the screen across each switch in.
  void CheckSwitchesIn(const char* quality) {
    m_pSM->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pSM->Widget()));
    QTest::qWait(800);
    std::vector<std::pair<int, int>> panel, view;
    SplitScreen(panel, view);
    ASSERT_GT(panel.size(), 1000u);
    ASSERT_GT(view.size(), 1000u);
    struct TKey { int key; TShiftState shift; };
    const TKey inside[] = {{'S', 0}, {'S', 0}, {'S', 0}, {'2', ssCtrl}};
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(std::string(quality) + ", switch " + std::to_string(round + 1));
      // A switch is judged only from a recording dense enough to catch a
      // passing picture, with one taken before the key; on a loaded machine
      // one that is not is switched again.
      size_t nMost = 0;
      bool bJudged = false;
      for (int attempt = 0; attempt < kAttempts && !bJudged; ++attempt) {
        Press('S');
        ASSERT_FALSE(m_pSM->IsInside());
        QTest::qWait(700);
        TScreenRecorder recorder;
        recorder.Start();
        QTest::qWait(150);
        const TClock::time_point pressed = TClock::now();
        Press(inside[round].key, inside[round].shift);
        ASSERT_TRUE(m_pSM->IsInside());
        QTest::qWait(700);
        std::vector<TShot> shots = recorder.Stop();
        nMost = std::max(nMost, shots.size());
        if (shots.size() < kPictures || shots.front().Got >= pressed) continue;
        bJudged = true;
        CheckPictures(shots, pressed, panel, view, quality, round);
      }
      if (!bJudged)
        ADD_FAILURE() << "the screen was never recorded densely enough: at most " << nMost << " pictures in "
                      << kAttempts << " switches";
    }
  }

  // The outside view: the last picture taken whole before the key; the
  // cockpit: the last one. Every picture is one or the other.
  void CheckPictures(const std::vector<TShot>& shots, TClock::time_point pressed,
                     const std::vector<std::pair<int, int>>& panel, const std::vector<std::pair<int, int>>& view,
                     const char* quality, int round) {
    const TShot* pOutside = nullptr;
    for (const TShot& s : shots)
      if (s.Got < pressed) pOutside = &s;
    ASSERT_NE(pOutside, nullptr);
    const TScreenShot& outside = pOutside->Picture;
    const TScreenShot& cockpit = shots.back().Picture;
    ASSERT_GT(ShareLike(cockpit, outside, cockpit, panel), 0.99);
    int broken = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
      const double p = ShareLike(shots[i].Picture, outside, cockpit, panel);
      const double v = ShareLike(shots[i].Picture, outside, cockpit, view);
      const bool bOutside = p < 0.1 && v < 0.25, bCockpit = p > 0.9 && v > 0.75;
      if (bOutside || bCockpit) continue;
      ++broken;
      // Kept where it outlives the run's own temporary folder.
      const QString file = QDir(QString::fromStdString(OuterTempDir()))
                               .filePath(QString("crv44-switch-%1-%2-%3.png").arg(quality).arg(round).arg(i));
      QImage(reinterpret_cast<const uchar*>(shots[i].Picture.Pixels.data()), shots[i].Picture.nWidth,
             shots[i].Picture.nHeight, QImage::Format_RGB32)
          .save(file);
      ADD_FAILURE() << "picture " << i << " of " << shots.size() << " is neither view: panel " << p
                    << " like the cockpit, view " << v << " (" << file.toStdString() << ")";
    }
    EXPECT_EQ(broken, 0);
  }
};
}  // namespace

TEST_F(CockpitSwitch, EveryPictureAcrossTheSwitchIsOneWholeViewAtMedium) {
  Start(2);
  CheckSwitchesIn("medium");
}

TEST_F(CockpitSwitch, EveryPictureAcrossTheSwitchIsOneWholeViewAtHigh) {
  Start(3);
  CheckSwitchesIn("high");
}
