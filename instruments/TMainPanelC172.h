#pragma once
// The Cessna 172 instrument panel: a borderless 1024 x 768 picture whose
// windscreen is clFuchsia, with the nine gauge frames placed on its boxes.
// The cockpit window slides it up and down; the user may drag it vertically.
#include <functional>
#include <string>
#include <vector>

#include "platform/FormExtras.h"
#include "platform/Forms.h"

class TFrameGauge;
class TFrameCompass;
class TFrameAirSpeed;
class TFrameAttitude;
class TFrameAltimeter;
class TFrameVOR;
class TFrameTurnSlip;
class TFrameDG;
class TFrameVSpeed;
class TFrameADF;

class TMainPanelC172 : public TForm {
 public:
  explicit TMainPanelC172(TForm* pOwner);
  ~TMainPanelC172() override;

  void FormCreate();
  void SetGaugeHints(bool b);
  // The nine frames in the refresh order (null before FormCreate).
  std::vector<TFrameGauge*> Frames() const;
  void RefreshGauges();
  void CopyBackgrounds();
  void FormShow() override;
  void FormPaint() override;
  void ImageMouseDown(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y);
  void ImageMouseUp(TForm* pSender, TMouseButton button, TShiftState shift, int X, int Y);

  // The panel picture (the Image component).
  const TBitmap* Image() const { return &m_Image; }
  // Replaces the picture, e.g. with one made by a test; it must be 1024 x 768.
  void SetPicture(const TBitmap& picture);
  // The picture used when the executable carries none: windscreen over a plain panel.
  static TBitmap PlainPicture();

  static const char* const PictureResource;
  static constexpr int PictureWidth = 1024, PictureHeight = 768;
  // Rows 0 to this one are the windscreen.
  static constexpr int WindscreenLastRow = 498;

  // Where the frames go; the boxes draw nothing.
  static const TRect PaintBoxAirSpeed, PaintBoxAttitude, PaintBoxAltimeter, PaintBoxVOR, PaintBoxTurnSlip,
      PaintBoxDG, PaintBoxVSpeed, PaintBoxADF, PaintBoxCompass, PaintBoxIdent;

  void FormMouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void FormMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Keys pressed on the panel belong to the window that holds it.
  void FormKeyDown(int& key, TShiftState shift) override;

  TFrameCompass* m_pCompass = nullptr;
  TFrameAirSpeed* m_pAirSpeed = nullptr;
  TFrameAttitude* m_pAttitude = nullptr;
  TFrameAltimeter* m_pAltimeter = nullptr;
  TFrameVOR* m_pVOR = nullptr;
  TFrameTurnSlip* m_pTurnSlip = nullptr;
  TFrameDG* m_pDG = nullptr;
  TFrameVSpeed* m_pVSpeed = nullptr;
  TFrameADF* m_pADF = nullptr;
  TPoint m_ptMouseDown;
  // Told when a drag has moved the panel.
  std::function<void()> OnMoved;

 private:
  TBitmap m_Image;
};
