#pragma once
// The cockpit window: a borderless form over the 3-D view that carries the
// C172 panel and is see-through wherever its pixels are clFuchsia. It refreshes
// the instruments every 200 ms, slides the panel to the cockpit size and hands
// its key presses to the main form.
#include "instruments/TFrameADF.h"
#include "instruments/TFrameAirSpeed.h"
#include "instruments/TFrameAltimeter.h"
#include "instruments/TFrameAttitude.h"
#include "instruments/TFrameCompass.h"
#include "instruments/TFrameDG.h"
#include "instruments/TFrameTurnSlip.h"
#include "instruments/TFrameVOR.h"
#include "instruments/TFrameVSpeed.h"
#include "instruments/TMainPanelC172.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TCockpitC172 : public TForm {
 public:
  explicit TCockpitC172(TForm* pOwner);
  ~TCockpitC172() override;

  void FormCreate();
  void UpdatePanel();
  void TimerTimer();
  void FormShow() override;
  void FormKeyDown(int& key, TShiftState shift) override;
  void FormResize() override;
  // The cockpit goes and comes with the view keys only: the window system cannot close it.
  bool FormCloseQuery() override { return false; }
  void SetPanelPosition(int nCockpitSize);
  // The panel's Top for a cockpit size; sizes other than 0..2 show the whole panel.
  static int PanelTop(int nCockpitSize);

  TTimer& Timer() { return m_Timer; }

  TDWGaugeAirSpeed* GetAirSpeed() const { return m_pPanel->m_pAirSpeed->m_pAirSpeed; }
  TDWGaugeAttitude* GetAttitude() const { return m_pPanel->m_pAttitude->m_pAttitude; }
  TDWGaugeAltimeter* GetAltimeter() const { return m_pPanel->m_pAltimeter->m_pAltimeter; }
  TDWGaugeTurnSlip* GetTurnSlip() const { return m_pPanel->m_pTurnSlip->m_pTurnSlip; }
  TDWGaugeDG* GetDG() const { return m_pPanel->m_pDG->m_pDG; }
  TDWGaugeVSpeed* GetVSpeed() const { return m_pPanel->m_pVSpeed->m_pVSpeed; }
  TDWGaugeCompass* GetCompass() const { return m_pPanel->m_pCompass->m_pCompass; }

  TMainPanelC172* m_pPanel = nullptr;

 private:
  // The window's own surface repeats the panel picture where the panel stands,
  // so the colour key shapes the window as the panel shows it.
  void DrawShape();
  TTimer m_Timer;
};
