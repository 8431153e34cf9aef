// Switching into the cockpit as another client of the window system sees the
// screen: every picture is the whole outside view or the whole cockpit.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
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
      while (!m_bStop) {
        TShot shot;
        shot.Asked = TClock::now();
        shot.Picture = reader.Take();
        shot.Got = TClock::now();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Shots.push_back(std::move(shot));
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
      // The outside view: the last picture taken whole before the key; the cockpit: the last one.
      const TShot* pOutside = nullptr;
      for (const TShot& s : shots)
        if (s.Got < pressed) pOutside = &s;
      ASSERT_NE(pOutside, nullptr);
      ASSERT_GE(shots.size(), 20u);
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
        const QString file = QDir::temp().filePath(QString("crv44-switch-%1-%2-%3.png").arg(quality).arg(round).arg(i));
        QImage(reinterpret_cast<const uchar*>(shots[i].Picture.Pixels.data()), shots[i].Picture.nWidth,
               shots[i].Picture.nHeight, QImage::Format_RGB32)
            .save(file);
        ADD_FAILURE() << "picture " << i << " of " << shots.size() << " is neither view: panel " << p
                      << " like the cockpit, view " << v << " (" << file.toStdString() << ")";
      }
      EXPECT_EQ(broken, 0);
    }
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
