// The overlay printer against the canvas's own text output.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "platform/FrameText.h"
#include "platform/Graphics.h"

namespace {
// A black frame (the night sky) with one line printed by each way: on black
// the canvas's gamma-corrected blending and the printer's plain one agree.
TBitmap Printed(const std::string& text, bool printer) {
  TBitmap frame;
  MakeOpaqueFrame(frame, 160, 24);
  frame.Image().fill(Qt::black);
  frame.Canvas()->Font.Color = clRed;
  frame.Canvas()->Font.Size = 8;
  if (printer) {
    TOverlayPrinter(frame.Canvas()->Font).Print(frame, 10, 4, text);
  } else {
    frame.Canvas()->TransparentText = true;
    frame.Canvas()->TextOut(10, 4, text);
  }
  return frame;
}
}  // namespace

TEST(OverlayPrinter, PrintsTheCanvasTextsPixels) {
  for (const char* text : {" 118.3 fps", "    F1=Help    ESC=Quit", "Wg|"}) {
    const TBitmap want = Printed(text, false), got = Printed(text, true);
    int inked = 0, off = 0, worst = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 160; ++x) {
        const TColor w = want.Pixel(x, y), g = got.Pixel(x, y);
        inked += w != clBlack;
        const int d = std::max({std::abs(GetRValue(w) - GetRValue(g)), std::abs(GetGValue(w) - GetGValue(g)),
                                std::abs(GetBValue(w) - GetBValue(g))});
        worst = std::max(worst, d);
        off += d > 80;  // a quarter-pixel placement may differ; a pixel's shift or a wrong colour may not
      }
    EXPECT_GT(inked, 20) << text;
    EXPECT_EQ(off, 0) << text << " worst " << worst;
  }
}

TEST(OverlayPrinter, ClipsAtTheFrameAndPrintsUnknownBytesAsAQuestionMark) {
  TBitmap frame;
  MakeOpaqueFrame(frame, 40, 10);
  TCanvas::TFont font;
  font.Color = clRed;
  TOverlayPrinter printer(font);
  printer.Print(frame, -5, -6, "WWWWWWWWWWWWWWWWWWWW");  // beyond every edge: must not write outside
  printer.Print(frame, 30, 5, "W");
  EXPECT_EQ(Printed("\x01\xe9", true).Image(), Printed("??", true).Image());
  EXPECT_NE(Printed("\x01", true).Image(), Printed("", true).Image());
}

// Every byte value, alone and between two letters: the control bytes, DEL and
// every byte above it print the substitute with its advance; the printable
// ones print themselves.
TEST(OverlayPrinter, EveryByteOutsidePrintableAsciiPrintsTheSubstitute) {
  TCanvas::TFont font;
  font.Color = clRed;
  font.Size = 8;
  const TOverlayPrinter printer(font);
  auto Print = [&](const std::string& text) {
    TBitmap frame;
    MakeOpaqueFrame(frame, 60, 24);
    printer.Print(frame, 10, 4, text);
    return frame.Image();
  };
  const QImage substitute = Print("a?b");
  for (int b = 0; b < 256; ++b) {
    const std::string text = std::string("a") + char(b) + "b";
    const bool outside = b < 32 || b >= 127;
    if (outside) {
      EXPECT_TRUE(Print(text) == substitute) << "byte " << b;
    } else if (b != '?') {
      EXPECT_FALSE(Print(text) == substitute) << "byte " << b;
    }
  }
  for (int b : {0, 31, 127, 128, 255})
    EXPECT_TRUE(Print(std::string(1, char(b))) == Print("?")) << "byte " << b << " alone";
}
