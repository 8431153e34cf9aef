#include "instruments/TCockpitC172.h"

#include "platform/System.h"
#include "shell/TSceneManager.h"

TCockpitC172::TCockpitC172(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" Cockpit");
  SetClientSize(470, 345);
  SetColor(clFuchsia);
  SetTransparentColorKey(true, clFuchsia);
  m_Timer.SetEnabled(false);
  m_Timer.SetInterval(200);
  m_Timer.OnTimer = [this] { TimerTimer(); };
  FormCreate();
}

TCockpitC172::~TCockpitC172() {
  m_Timer.SetEnabled(false);
  delete m_pPanel;
}

void TCockpitC172::FormCreate() {
  m_pPanel = new TMainPanelC172(this);
  KX_ASSERT(m_pPanel);
  m_pPanel->SetParent(this);
  m_pPanel->SetVisible(true);
  m_pPanel->OnMoved = [this] { DrawShape(); };
}

void TCockpitC172::UpdatePanel() {
  if (m_pPanel) m_pPanel->RefreshGauges();
}

void TCockpitC172::TimerTimer() { UpdatePanel(); }

// Once started the refresh runs on whether the window is shown or not.
void TCockpitC172::FormShow() {
  DrawShape();  // the panel has just placed its frames
  UpdatePanel();
  m_Timer.SetEnabled(true);
}

void TCockpitC172::FormKeyDown(int& key, TShiftState shift) {
  KX_ASSERT(SceneManager);
  SceneManager->FormKeyDown(key, shift);
}

int TCockpitC172::PanelTop(int nCockpitSize) {
  switch (nCockpitSize) {
    case 0: return 351;
    case 1: return 236;
    case 2: return 111;
    default: return 0;
  }
}

void TCockpitC172::SetPanelPosition(int nCockpitSize) {
  if (!m_pPanel) return;
  m_pPanel->SetTop(PanelTop(nCockpitSize));
  DrawShape();
}

// The window's size decides where its bare, see-through part ends.
void TCockpitC172::FormResize() { DrawShape(); }

void TCockpitC172::DrawShape() {
  if (!m_pPanel) return;
  const int left = m_pPanel->Left(), top = m_pPanel->Top();
  TCanvas* pCanvas = Canvas();
  pCanvas->BrushColor = clFuchsia;
  pCanvas->FillRect(ClientRect());
  pCanvas->Draw(left, top, *m_pPanel->Image());
  // The instruments are solid whatever the picture has under them.
  pCanvas->BrushColor = clBlack;
  for (TForm* pFrame : m_pPanel->Frames()) {
    if (!pFrame) continue;
    const int x = left + pFrame->Left(), y = top + pFrame->Top();
    pCanvas->FillRect(TRect(x, y, x + pFrame->Width(), y + pFrame->Height()));
  }
  UpdateColorKeyShape(this);
  Invalidate();
}
