// Gauges skip the draws that would change no pixel: what the cockpit shows
// after a run of ticks must match a cockpit that redraws everything.
#include <QPainter>

#include <cmath>
#include <memory>

#include "CockpitFixture.h"
#include "instruments/TGaugeAltimeter.h"

namespace {
// Layers with exact-black parts, so a picture copied over an older one shows
// the older one through them: skipping the wrong draw leaves a trace.
QImage Card(QColor c) {
  return Layer(116, 116, [&](QImage& i) {
    QPainter p(&i);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(4, 4, 108, 108);
    p.fillRect(52, 80, 12, 12, Qt::black);
  });
}
QImage StripedNeedle(QColor c) {
  return Layer(116, 116, [&](QImage& i) {
    QPainter p(&i);
    p.fillRect(52, 8, 13, 52, c);
    p.fillRect(57, 8, 3, 52, Qt::black);
  });
}
QImage CompassStrip() {
  return Layer(420, 44, [](QImage& i) {
    QPainter p(&i);
    for (int x = 0; x < 420; x += 14) p.fillRect(x, 0, 9, 44, x % 28 ? QColor(230, 230, 200) : Qt::black);
  });
}

struct TFeed {
  double speed, roll, pitch, feet, turn, heading, climb;
};

// Ticks 0-11 move every needle; 12-29 hold still; then only the altimeter moves.
TFeed FeedAt(int tick) {
  const double t = tick < 12 ? tick : tick < 30 ? 11 : 11 + (tick - 29) * 0.01;
  return {60 + 7 * t, 4 * std::sin(t), 3 * std::cos(t), tick < 30 ? 300 + 40 * t : 740 + 90 * (tick - 29),
          6 * std::sin(0.7 * t), 90 + 13 * t, 400 * std::sin(0.3 * t)};
}

// What the aircraft does each tick in the cockpit view: six gauges fed and drawn, the turn needle only set.
void Feed(TCockpitC172& c, const TFeed& f) {
  c.GetAirSpeed()->SetSpeed(f.speed);
  c.GetAirSpeed()->Draw();
  c.GetAttitude()->SetRoll(f.roll);
  c.GetAttitude()->SetPitch(f.pitch);
  c.GetAttitude()->Draw();
  c.GetAltimeter()->SetAltitude(f.feet);
  c.GetAltimeter()->Draw();
  c.GetTurnSlip()->SetTurn(f.turn);
  c.GetDG()->SetHeading(f.heading);
  c.GetDG()->Draw();
  c.GetVSpeed()->SetValue(f.climb);
  c.GetVSpeed()->Draw();
  c.GetCompass()->SetHeading(f.heading);
  c.GetCompass()->Draw();
}

int Sum(TCockpitC172& c, int (TDWGauge::*count)() const) {
  int n = 0;
  for (TFrameGauge* pFrame : c.m_pPanel->Frames()) n += (pFrame->Gauge()->*count)();
  return n;
}
}  // namespace

class GaugeRedraw : public TCockpitFixture {
 protected:
  void SetUp() override {
    TCockpitFixture::SetUp();
    for (int list : {1100, 1200, 1400, 1500, 1600, 1700}) m_Layers[{list, list + 10}] = Card(QColor(90, 90, 200));
    for (std::pair<int, int> id : {std::pair<int, int>{1100, 1110}, {1200, 1220}, {1200, 1230}, {1200, 1240},
                                   {1400, 1420}, {1400, 1430}, {1500, 1520}, {1600, 1620}, {1700, 1720}})
      m_Layers[id] = StripedNeedle(QColor(250, 120, 20));
    // Layers drawn over the moving ones: a stale picture under them would show.
    for (std::pair<int, int> id : {std::pair<int, int>{1400, 1440}, {1700, 1730}})
      m_Layers[id] = StripedNeedle(QColor(40, 220, 90));
    m_Layers[{1300, 1320}] = CompassStrip();
  }
  void TearDown() override {
    TDWGauge::SetSkipUnchanged(true);
    TCockpitFixture::TearDown();
  }
  std::unique_ptr<TCockpitC172> Shown() {
    std::unique_ptr<TCockpitC172> c(new TCockpitC172(nullptr));
    c->m_pPanel->SetPicture(FixturePicture());
    c->SetBounds(0, 20, 1024, 768);
    c->Show();
    ProcessEvents();
    c->Timer().SetEnabled(false);  // the test runs the 200 ms refresh itself
    return c;
  }
};

TEST_F(GaugeRedraw, SkippedDrawsLeaveTheSamePixelsAsDrawingEverything) {
  std::unique_ptr<TCockpitC172> skipping = Shown(), full = Shown();
  for (int tick = 0; tick < 60; ++tick) {
    const bool refresh = tick % 25 == 24;  // the cockpit's refresh, every 25 ticks of 8 ms
    for (TCockpitC172* c : {skipping.get(), full.get()}) {
      TDWGauge::SetSkipUnchanged(c == skipping.get());
      Feed(*c, FeedAt(tick));
      if (refresh) c->TimerTimer();
    }
    const std::vector<TFrameGauge*> a = skipping->m_pPanel->Frames(), b = full->m_pPanel->Frames();
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(Surface(a[i]) == Surface(b[i])) << "tick " << tick << ", frame " << FormHint(a[i]);
  }
  // Not a run where nothing was skipped.
  EXPECT_LT(Sum(*skipping, &TDWGauge::ComposeCount), Sum(*full, &TDWGauge::ComposeCount) / 2);
}

TEST_F(GaugeRedraw, AGaugeWhosePictureDidNotChangeCopiesNothing) {
  std::unique_ptr<TCockpitC172> c = Shown();
  Feed(*c, FeedAt(0));
  c->TimerTimer();
  const int copies = Sum(*c, &TDWGauge::CopyCount);
  TDWGaugeAltimeter* pAlt = c->GetAltimeter();
  // The same values, then a change below a pixel of the 100-ft needle's turn.
  Feed(*c, FeedAt(0));
  c->TimerTimer();
  EXPECT_EQ(Sum(*c, &TDWGauge::CopyCount), copies);
  const int composed = pAlt->ComposeCount();
  pAlt->SetAltitude(FeedAt(0).feet + 0.01);
  pAlt->Draw();
  EXPECT_EQ(pAlt->ComposeCount(), composed);
  // A moved needle is drawn and copied once, and the refresh after it redraws that gauge alone.
  pAlt->SetAltitude(FeedAt(0).feet + 100);
  pAlt->Draw();
  EXPECT_EQ(pAlt->ComposeCount(), composed + 1);
  EXPECT_EQ(Sum(*c, &TDWGauge::CopyCount), copies + 1);
  c->TimerTimer();
  EXPECT_EQ(Sum(*c, &TDWGauge::CopyCount), copies + 2);
}

namespace {
// A needle from the centre toward 12 o'clock, its length and width its own,
// with a black stripe down the middle that lets an older picture show through.
QImage Needle(int top, int width, QColor c) {
  return Layer(116, 116, [&](QImage& i) {
    QPainter p(&i);
    p.fillRect(58 - width / 2, top, width, 58 - top, c);
    p.fillRect(57, top, 2, 58 - top, Qt::black);
  });
}

std::vector<int> NeedlePoints(double degrees) {
  Gdiplus::Point pts[3];
  TDWGauge::OriginRotatedPoints(116, 116, degrees, pts);
  return {pts[0].X, pts[0].Y, pts[1].X, pts[1].Y, pts[2].X, pts[2].Y};
}

// Which of the altimeter's needles (10,000, 1,000, 100 ft, the order they are
// drawn in) land on other pixels between the two altitudes.
std::vector<bool> MovedNeedles(double from, double to) {
  using A = TDWGaugeAltimeter;
  return {NeedlePoints(A::Needle10000Angle(from)) != NeedlePoints(A::Needle10000Angle(to)),
          NeedlePoints(A::Needle1000Angle(from)) != NeedlePoints(A::Needle1000Angle(to)),
          NeedlePoints(A::Needle100Angle(from)) != NeedlePoints(A::Needle100Angle(to))};
}
}  // namespace

// The picture kept of the layers that stayed takes in every needle but the
// last one drawn once only that one moves; a later move of a needle inside it
// must not leave the kept one showing.
TEST_F(GaugeRedraw, KeptPictureOfStillNeedlesGivesWayWhenOneOfThemMoves) {
  m_Layers[{1200, 1210}] = Card(QColor(90, 90, 200));
  m_Layers[{1200, 1240}] = Needle(34, 11, QColor(240, 240, 60));
  m_Layers[{1200, 1230}] = Needle(20, 7, QColor(60, 240, 240));
  m_Layers[{1200, 1220}] = Needle(6, 5, QColor(250, 120, 20));
  QImage fullHost(116, 116, QImage::Format_RGB32);
  fullHost.fill(HOST);
  TCanvas fullCanvas(&fullHost);
  TDWGaugeAltimeter skipping(HostRect(), Window(), HostCanvas()), full(HostRect(), Window(), &fullCanvas);

  const std::vector<bool> lastOnly = {false, false, true}, middleNotLast = {true, true, false};
  struct {
    double feet, hPa;
    std::vector<bool> moved;  // since the step before
  } steps[] = {
      {10, 1014.0, {}},
      {15, 1014.0, lastOnly},         // the kept picture takes in both longer-range needles
      {20, 1014.0, lastOnly},         // drawn over that picture
      {1020, 1014.0, middleNotLast},  // the 1,000-ft needle inside it turns a tenth
      {1025, 1014.0, lastOnly},
      {1030, 1014.0, lastOnly},
      {6030, 1014.0, middleNotLast},
      // The printed settings, drawn before every needle: first the inches alone
      // (1014 hPa either way, 29.9 then 30.0 inches), the last layer of the kept picture, then both.
      {6030, 1014.4, {false, false, false}},
      {6030, 990, {false, false, false}},
      {6035, 990, lastOnly},
  };
  ASSERT_EQ(TDWGaugeAltimeter::PressureText(1014.0), TDWGaugeAltimeter::PressureText(1014.4));
  ASSERT_NE(TDWGaugeAltimeter::InHgText(1014.0), TDWGaugeAltimeter::InHgText(1014.4));
  const int composedBefore = skipping.ComposeCount();
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    SCOPED_TRACE(testing::Message() << steps[i].feet << " ft, " << steps[i].hPa << " hPa");
    if (i > 0) {
      ASSERT_EQ(MovedNeedles(steps[i - 1].feet, steps[i].feet), steps[i].moved);
    }
    for (TDWGaugeAltimeter* pGauge : {&skipping, &full}) {
      TDWGauge::SetSkipUnchanged(pGauge == &skipping);
      pGauge->SetAltitude(steps[i].feet);
      pGauge->SetPressure(steps[i].hPa);
      pGauge->Draw();
    }
    ASSERT_TRUE(skipping.BackBitmap()->Image() == full.BackBitmap()->Image());
    ASSERT_TRUE(m_Host == fullHost);
  }
  EXPECT_EQ(skipping.ComposeCount() - composedBefore, int(sizeof(steps) / sizeof(steps[0])));
}
