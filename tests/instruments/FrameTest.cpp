/*
 * Tests the frames that host a gauge. A table of frame types, each built by a factory lambda with
 * no owner, drives a single check of the hosted gauge's size, the frame's client size, border,
 * hint flag and knob area. Later tests drive the knob with NeedleMouseDown, NeedleMouseMove and
 * NeedleMouseUp, or with real mouse events, and read the gauge value back. The last two tests
 * check hint display and how UpdateGauge draws a fixture layer over the frame's picture.
 */
#include <functional>
#include <memory>

#include "CockpitFixture.h"

namespace {
// One row per frame type; a Needle with zero width means the frame is expected to have no knob
// area at all.
struct TFrameCase {
  const char* Name;
  std::function<TFrameGauge*(TRect)> Make;
  int ClientSize;
  bool ShowHint;
  TRect Needle;  // empty: no knob area
};

const TRect kNoNeedle;
// Turns position plus size into TRect's left, top, right, bottom: Box(92, 92, 16, 16) is (92, 92,
// 108, 108).
TRect Box(int x, int y, int w, int h) { return TRect(x, y, x + w, y + h); }

// The order is relied on below: index 8 must stay the compass.
const TFrameCase kFrames[] = {
    {"airspeed", [](TRect r) { return new TFrameAirSpeed(nullptr, r); }, 116, true, Box(92, 92, 16, 16)},
    {"attitude", [](TRect r) { return new TFrameAttitude(nullptr, r); }, 124, true, Box(48, 86, 27, 23)},
    {"altimeter", [](TRect r) { return new TFrameAltimeter(nullptr, r); }, 116, true, Box(4, 90, 24, 24)},
    {"VOR", [](TRect r) { return new TFrameVOR(nullptr, r); }, 116, true, Box(5, 92, 20, 20)},
    {"turn and slip", [](TRect r) { return new TFrameTurnSlip(nullptr, r); }, 124, false, kNoNeedle},
    {"DG", [](TRect r) { return new TFrameDG(nullptr, r); }, 116, true, Box(4, 95, 18, 18)},
    {"vertical speed", [](TRect r) { return new TFrameVSpeed(nullptr, r); }, 116, true, kNoNeedle},
    {"ADF", [](TRect r) { return new TFrameADF(nullptr, r); }, 116, true, Box(4, 92, 20, 20)},
    {"compass", [](TRect r) { return new TFrameCompass(nullptr, r); }, 124, false, kNoNeedle},
};
}  // namespace

class Frame : public TCockpitFixture {};

TEST_F(Frame, EachFrameHostsItsGaugeAtTheGivenSizeWithItsKnobArea) {
  for (const TFrameCase& c : kFrames) {
    SCOPED_TRACE(c.Name);
    // Every frame gets the same 116 x 100 rectangle, so the gauge's size is checked against it,
    // while the client size comes from the row (116 or 124).
    std::unique_ptr<TFrameGauge> pFrame(c.Make(Box(299, 272, 116, 100)));
    ASSERT_NE(pFrame->Gauge(), nullptr);
    // The gauge takes the rectangle's size, the form keeps its own until placed.
    EXPECT_EQ(pFrame->Gauge()->Width(), 116);
    EXPECT_EQ(pFrame->Gauge()->Height(), 100);
    EXPECT_EQ(pFrame->ClientWidth(), c.ClientSize);
    EXPECT_EQ(pFrame->ClientHeight(), c.ClientSize);
    EXPECT_EQ(pFrame->BorderStyle(), bsNone);
    EXPECT_EQ(pFrame->ShowHint(), c.ShowHint);
    // The zero-width row check picks the branch where no knob may exist.
    if (c.Needle.Width() == 0) {
      EXPECT_EQ(pFrame->Needle(), nullptr);
    } else {
      ASSERT_NE(pFrame->Needle(), nullptr);
      EXPECT_EQ(pFrame->Needle()->Left(), c.Needle.Left);
      EXPECT_EQ(pFrame->Needle()->Top(), c.Needle.Top);
      EXPECT_EQ(pFrame->Needle()->Width(), c.Needle.Width());
      EXPECT_EQ(pFrame->Needle()->Height(), c.Needle.Height());
      EXPECT_EQ(pFrame->Needle()->Cursor(), crSizeNS);
    }
  }
  // The compass has no drag state at all.
  std::unique_ptr<TFrameGauge> pCompass(kFrames[8].Make(Box(0, 0, 80, 44)));
  // The compass frame is not a TFrameKnob, so the cast yields null rather than a knob with no drag
  // in progress.
  EXPECT_EQ(dynamic_cast<TFrameKnob*>(pCompass.get()), nullptr);
}

TEST_F(Frame, AirspeedFrameScalesTheGaugeFrom0To200Knots) {
  TFrameAirSpeed frame(nullptr, Box(0, 0, 116, 116));
  // Readings outside 0..200 are clamped: -5 stores 0 and 250 stores 200.
  const struct { double In, Stored; } cases[] = {{-5, 0}, {50, 50}, {200, 200}, {250, 200}};
  for (const auto& c : cases) {
    frame.m_pAirSpeed->SetSpeed(c.In);
    EXPECT_DOUBLE_EQ(frame.m_pAirSpeed->GetSpeed(), c.Stored) << c.In;
  }
}

TEST_F(Frame, AttitudeKnobMovesTheBarByTheDistanceFromThePress) {
  TFrameAttitude frame(nullptr, Box(0, 0, 116, 116));
  TDWGaugeAttitude* pGauge = frame.m_pAttitude;
  frame.NeedleMouseMove(&frame, 0, 10, 90);  // no press yet
  EXPECT_EQ(pGauge->GetBarOffset(), 0);
  // The offset is the press y minus the current y, always measured from this press point: 100 - 95
  // = 5.
  frame.NeedleMouseDown(&frame, mbLeft, 0, 10, 100);
  frame.NeedleMouseMove(&frame, 0, 10, 95);
  EXPECT_EQ(pGauge->GetBarOffset(), 5);
  // 100 - 80 = 20 is refused, and the offset keeps its last value of 5 instead of being clamped.
  frame.NeedleMouseMove(&frame, 0, 10, 80);  // 20 is beyond the bar's travel
  EXPECT_EQ(pGauge->GetBarOffset(), 5);
  frame.NeedleMouseMove(&frame, 0, 10, 109);
  EXPECT_EQ(pGauge->GetBarOffset(), -9);
  // After release, moves no longer change the bar.
  frame.NeedleMouseUp(&frame, mbLeft, 0, 10, 109);
  frame.NeedleMouseMove(&frame, 0, 10, 100);
  EXPECT_EQ(pGauge->GetBarOffset(), -9);
}

TEST_F(Frame, AltimeterKnobAddsTheWholeDistanceOnEveryMove) {
  TFrameAltimeter frame(nullptr, Box(0, 0, 116, 116));
  TDWGaugeAltimeter* pGauge = frame.m_pAltimeter;
  frame.NeedleMouseMove(&frame, 0, 10, 50);  // no press yet
  EXPECT_DOUBLE_EQ(pGauge->GetPressure(), 1013.25);
  frame.NeedleMouseDown(&frame, mbLeft, 0, 10, 100);
  // Each move adds a tenth of its distance from the unchanged press point: (1 + 2 + 3) x 0.1 = 0.6
  // hPa. At y 110 the move adds -10 x 0.1 = -1.0, so the total is 1013.25 - 0.4.
  for (int y : {99, 98, 97}) frame.NeedleMouseMove(&frame, 0, 10, y);
  EXPECT_NEAR(pGauge->GetPressure(), 1013.25 + 0.6, 1e-9);
  frame.NeedleMouseMove(&frame, 0, 10, 110);  // below the press point subtracts
  EXPECT_NEAR(pGauge->GetPressure(), 1013.25 + 0.6 - 1.0, 1e-9);
  frame.NeedleMouseUp(&frame, mbLeft, 0, 10, 110);
  frame.NeedleMouseMove(&frame, 0, 10, 50);
  EXPECT_NEAR(pGauge->GetPressure(), 1013.25 - 0.4, 1e-9);
}

TEST_F(Frame, AltimeterKnobRedrawsTheGaugeAtOnce) {
  TFrameAltimeter frame(nullptr, Box(0, 0, 116, 116));
  frame.UpdateGauge();
  // copy() detaches the snapshot, so the later comparison sees the surface as it was before the
  // drag.
  const QImage before = Surface(&frame).copy();
  frame.NeedleMouseDown(&frame, mbLeft, 0, 10, 100);
  // 100 - 80 = 20 pixels, times 0.1, gives +2 hPa in a single move.
  frame.NeedleMouseMove(&frame, 0, 10, 80);  // +2 hPa: the printed setting changes
  EXPECT_NE(Surface(&frame), before);
}

TEST_F(Frame, KnobAreaTurnsRealMouseEventsIntoDrags) {
  TFrameAttitude frame(nullptr, Box(0, 0, 116, 116));
  QWidget* pKnob = frame.Needle()->Widget();
  Mouse(pKnob, QEvent::MouseButtonPress, 10, 12);
  EXPECT_TRUE(frame.Dragging());
  // The knob reports y 12 as pressed, not shifted by the knob's position within the frame.
  EXPECT_EQ(frame.MouseDownPoint().y, 12);  // in the knob's own coordinates
  Mouse(pKnob, QEvent::MouseMove, 10, 5);
  // 12 - 5 = 7, computed the same way as with the direct calls above.
  EXPECT_EQ(frame.m_pAttitude->GetBarOffset(), 7);
  Mouse(pKnob, QEvent::MouseButtonRelease, 10, 5);
  EXPECT_FALSE(frame.Dragging());
  // A press on the frame outside the knob starts nothing.
  Mouse(frame.Widget(), QEvent::MouseButtonPress, 10, 10);
  EXPECT_FALSE(frame.Dragging());
}

TEST_F(Frame, HintIsShownOnlyWhileShowHintIsOn) {
  TFrameTurnSlip frame(nullptr, Box(0, 0, 116, 116));
  frame.SetHint("Coordinatore di Virata");
  // The turn-and-slip row has ShowHint false, so setting a hint alone shows nothing.
  EXPECT_EQ(FormHint(&frame), "");  // its form starts with hints off
  frame.SetShowHint(true);
  EXPECT_EQ(FormHint(&frame), "Coordinatore di Virata");
  frame.SetShowHint(false);
  EXPECT_EQ(FormHint(&frame), "");
}

TEST_F(Frame, UpdateGaugeDrawsTheGaugeOverThePictureBehindIt) {
  // A red dot in the middle of an otherwise transparent (black) gauge.
  m_Layers[{1500, 1510}] = Layer(116, 116, [](QImage& img) { img.setPixelColor(58, 58, Qt::red); });
  TFrameAirSpeed frame(nullptr, Box(0, 0, 116, 116));
  // The frame's picture is filled green; wherever the gauge layer is black, that green must still
  // show after UpdateGauge.
  frame.Image()->Canvas()->BrushColor = RGBColor(0, 128, 0);
  frame.Image()->Canvas()->FillRect(TRect(0, 0, 116, 116));
  frame.UpdateGauge();
  EXPECT_EQ(Surface(&frame).pixelColor(5, 5), QColor(0, 128, 0));
  EXPECT_EQ(Surface(&frame).pixelColor(58, 58).red(), 255);
}
