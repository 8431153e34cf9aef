/*
 * A borderless form that shows the panel picture and hosts nine gauge frames. The constructor
 * sizes the form and loads the picture from the executable's resources, falling back to
 * PlainPicture. It then calls FormCreate, which makes each frame at its fixed box. FormShow copies
 * the part of the picture under each frame except the compass into that frame's image, then places
 * the frames, and each paint refreshes every gauge. A mouse press and release drag the panel
 * vertically, and keys go on to the parent form.
 */
#include "instruments/TMainPanelC172.h"

#include <vector>

#include "instruments/TFrameADF.h"
#include "instruments/TFrameAirSpeed.h"
#include "instruments/TFrameAltimeter.h"
#include "instruments/TFrameAttitude.h"
#include "instruments/TFrameCompass.h"
#include "instruments/TFrameDG.h"
#include "instruments/TFrameTurnSlip.h"
#include "instruments/TFrameVOR.h"
#include "instruments/TFrameVSpeed.h"
#include "platform/Resources.h"
#include "platform/System.h"

const char* const TMainPanelC172::PictureResource = "MainPanelC172";

// Right and bottom are left plus width and top plus height: Bounds(299, 272, 116, 116) gives the
// rectangle from 299, 272 to 415, 388.
static TRect Bounds(int left, int top, int width, int height) { return TRect(left, top, left + width, top + height); }

const TRect TMainPanelC172::PaintBoxAirSpeed = Bounds(299, 272, 116, 116);
const TRect TMainPanelC172::PaintBoxAttitude = Bounds(431, 270, 116, 116);
const TRect TMainPanelC172::PaintBoxAltimeter = Bounds(559, 270, 116, 116);
const TRect TMainPanelC172::PaintBoxVOR = Bounds(695, 272, 116, 116);
const TRect TMainPanelC172::PaintBoxTurnSlip = Bounds(299, 400, 116, 116);
const TRect TMainPanelC172::PaintBoxDG = Bounds(431, 400, 116, 116);
const TRect TMainPanelC172::PaintBoxVSpeed = Bounds(561, 400, 116, 116);
const TRect TMainPanelC172::PaintBoxADF = Bounds(695, 400, 116, 116);
// Rows 152 to 195 lie above the plain panel's face at row 266, inside the windscreen.
const TRect TMainPanelC172::PaintBoxCompass = Bounds(787, 152, 80, 44);
const TRect TMainPanelC172::PaintBoxIdent = Bounds(299, 614, 80, 25);

static const TColor kPlainPanel = RGBColor(62, 64, 68);
// The plain panel's face starts here, above the upper row of instruments.
static const int kPlainGlareShield = 266;

TMainPanelC172::TMainPanelC172(TForm* pOwner) : TForm(pOwner) {
  SetBorderStyle(bsNone);
  SetCaption("MainPanelC172");
  SetClientSize(PictureWidth, PictureHeight);
  SetColor(clBlack);
  SetOpaquePaint(this);
  const std::vector<uint8_t> data = LoadResourceData(PictureResource);
  TBitmap picture;
  // Without its picture the panel still flies: a plain panel under a see-through windscreen.
  if (data.empty() || !picture.LoadFromMemory(data.data(), data.size())) picture = PlainPicture();
  SetPicture(picture);
  FormCreate();
}

TMainPanelC172::~TMainPanelC172() {
  // The frames' windows live inside the panel's: they go first.
  delete m_pCompass;
  delete m_pAirSpeed;
  delete m_pAttitude;
  delete m_pAltimeter;
  delete m_pVOR;
  delete m_pTurnSlip;
  delete m_pDG;
  delete m_pVSpeed;
  delete m_pADF;
}

// Rows 0 to 265 are filled with clFuchsia, the windscreen colour, and the rows below with the
// panel colour.
TBitmap TMainPanelC172::PlainPicture() {
  TBitmap bmp(PictureWidth, PictureHeight, pf24bit);
  bmp.Canvas()->BrushColor = clFuchsia;
  bmp.Canvas()->FillRect(TRect(0, 0, PictureWidth, kPlainGlareShield));
  bmp.Canvas()->BrushColor = kPlainPanel;
  bmp.Canvas()->FillRect(TRect(0, kPlainGlareShield, PictureWidth, PictureHeight));
  // The compass sits above the panel, in the windscreen.
  bmp.Canvas()->FillRect(PaintBoxCompass);
  return bmp;
}

// Keeps its own copy, converted to 24 bits as PlainPicture makes it, draws it onto the form's
// canvas at the origin, and invalidates the form so a repaint follows.
void TMainPanelC172::SetPicture(const TBitmap& picture) {
  m_Image = picture;
  m_Image.SetPixelFormat(pf24bit);
  Canvas()->Draw(0, 0, m_Image);
  Invalidate();
}

// Used once for each frame in FormCreate, right after that frame is made.
template <class T>
static void AddFrame(TMainPanelC172* pPanel, T* pFrame, const char* hint) {
  pFrame->SetParent(pPanel);
  pFrame->SetHint(hint);
  pFrame->SetVisible(true);
}

// Creates the frames in the order that Frames and RefreshGauges use, compass first. Hints are
// switched on only after all nine exist, because SetGaugeHints uses each pointer without a null
// check.
void TMainPanelC172::FormCreate() {
  m_pCompass = new TFrameCompass(this, PaintBoxCompass);
  KX_ASSERT(m_pCompass);
  AddFrame(this, m_pCompass, "Bussola Magnetica");
  m_pAirSpeed = new TFrameAirSpeed(this, PaintBoxAirSpeed);
  KX_ASSERT(m_pAirSpeed);
  AddFrame(this, m_pAirSpeed, "Anemometro");
  m_pAttitude = new TFrameAttitude(this, PaintBoxAttitude);
  KX_ASSERT(m_pAttitude);
  AddFrame(this, m_pAttitude, "Orizzonte Artificiale");
  m_pAltimeter = new TFrameAltimeter(this, PaintBoxAltimeter);
  KX_ASSERT(m_pAltimeter);
  AddFrame(this, m_pAltimeter, "Altimetro");
  m_pVOR = new TFrameVOR(this, PaintBoxVOR);
  KX_ASSERT(m_pVOR);
  AddFrame(this, m_pVOR, "VOR");
  m_pTurnSlip = new TFrameTurnSlip(this, PaintBoxTurnSlip);
  KX_ASSERT(m_pTurnSlip);
  AddFrame(this, m_pTurnSlip, "Coordinatore di Virata");
  m_pDG = new TFrameDG(this, PaintBoxDG);
  KX_ASSERT(m_pDG);
  AddFrame(this, m_pDG, "Girodirezionale");
  m_pVSpeed = new TFrameVSpeed(this, PaintBoxVSpeed);
  KX_ASSERT(m_pVSpeed);
  AddFrame(this, m_pVSpeed, "Variometro");
  m_pADF = new TFrameADF(this, PaintBoxADF);
  KX_ASSERT(m_pADF);
  AddFrame(this, m_pADF, "ADF");
  SetGaugeHints(true);
}

std::vector<TFrameGauge*> TMainPanelC172::Frames() const {
  return {m_pCompass, m_pAirSpeed, m_pAttitude, m_pAltimeter, m_pVOR, m_pTurnSlip, m_pDG, m_pVSpeed, m_pADF};
}

void TMainPanelC172::SetGaugeHints(bool b) {
  m_pCompass->SetShowHint(b);
  m_pAirSpeed->SetShowHint(b);
  m_pAttitude->SetShowHint(b);
  m_pAltimeter->SetShowHint(b);
  m_pVOR->SetShowHint(b);
  m_pTurnSlip->SetShowHint(b);
  m_pDG->SetShowHint(b);
  m_pVSpeed->SetShowHint(b);
  m_pADF->SetShowHint(b);
}

// Checks all nine frame pointers. It is used by the methods that reach every frame after
// FormCreate.
#define ASSERT_FRAMES()       \
  KX_ASSERT(m_pCompass);      \
  KX_ASSERT(m_pAirSpeed);     \
  KX_ASSERT(m_pAttitude);     \
  KX_ASSERT(m_pAltimeter);    \
  KX_ASSERT(m_pVOR);          \
  KX_ASSERT(m_pTurnSlip);     \
  KX_ASSERT(m_pDG);           \
  KX_ASSERT(m_pVSpeed);       \
  KX_ASSERT(m_pADF)

void TMainPanelC172::RefreshGauges() {
  ASSERT_FRAMES();
  m_pCompass->UpdateGauge();
  m_pAirSpeed->UpdateGauge();
  m_pAttitude->UpdateGauge();
  m_pAltimeter->UpdateGauge();
  m_pVOR->UpdateGauge();
  m_pTurnSlip->UpdateGauge();
  m_pDG->UpdateGauge();
  m_pVSpeed->UpdateGauge();
  m_pADF->UpdateGauge();
}

// The compass stands in the windscreen and gets no copy of the panel.
void TMainPanelC172::CopyBackgrounds() {
  // The references bind to the static boxes, so the table never outlives what it refers to.
  struct {
    TFrameGauge* pFrame;
    const TRect& Box;
  } const frames[] = {{m_pAirSpeed, PaintBoxAirSpeed}, {m_pAttitude, PaintBoxAttitude},
                      {m_pAltimeter, PaintBoxAltimeter}, {m_pVOR, PaintBoxVOR},
                      {m_pTurnSlip, PaintBoxTurnSlip}, {m_pDG, PaintBoxDG},
                      {m_pVSpeed, PaintBoxVSpeed}, {m_pADF, PaintBoxADF}};
  // Each box is copied from the panel picture to the frame image's origin at its own size, so a
  // 116 x 116 box is copied one to one.
  for (const auto& f : frames)
    f.pFrame->Image()->Canvas()->StretchBlt(TRect(0, 0, f.Box.Width(), f.Box.Height()), m_Image, f.Box);
}

static void Place(TForm* pFrame, const TRect& box) {
  pFrame->SetTop(box.Top);
  pFrame->SetLeft(box.Left);
  pFrame->SetWidth(box.Width());
  pFrame->SetHeight(box.Height());
}

// Backgrounds are copied before the frames are placed, and every frame is placed at the same box
// FormCreate gave it.
void TMainPanelC172::FormShow() {
  ASSERT_FRAMES();
  CopyBackgrounds();
  Place(m_pCompass, PaintBoxCompass);
  Place(m_pAirSpeed, PaintBoxAirSpeed);
  Place(m_pAttitude, PaintBoxAttitude);
  Place(m_pAltimeter, PaintBoxAltimeter);
  Place(m_pVOR, PaintBoxVOR);
  Place(m_pTurnSlip, PaintBoxTurnSlip);
  Place(m_pDG, PaintBoxDG);
  Place(m_pVSpeed, PaintBoxVSpeed);
  Place(m_pADF, PaintBoxADF);
}

void TMainPanelC172::FormPaint() { RefreshGauges(); }

void TMainPanelC172::ImageMouseDown(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y) {
  // Held until the release, which measures the drag from this point.
  m_ptMouseDown = TPoint(X, Y);
}

void TMainPanelC172::ImageMouseUp(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y) {
  // The form moves by the vertical distance between press and release: with Top 100, a press at Y
  // 50 and a release at Y 80 give 130.
  int top = Top() + Y - m_ptMouseDown.y;
  // A drag past the screen's top stops at 0: Top 10 dragged up by 40 would give -30.
  if (top < 0) top = 0;
  SetTop(top);
  // OnMoved is optional, and the gauges are refreshed after every drag either way.
  if (OnMoved) OnMoved();
  RefreshGauges();
}

// The picture covers the whole form.
void TMainPanelC172::FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  ImageMouseDown(this, button, shift, x, y);
}

void TMainPanelC172::FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  ImageMouseUp(this, button, shift, x, y);
}

void TMainPanelC172::FormKeyDown(int& key, TShiftState shift) {
  // A panel with no parent drops the key.
  if (Parent()) Parent()->FormKeyDown(key, shift);
}
