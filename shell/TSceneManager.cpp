#include "shell/TSceneManager.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <FGFDMExec.h>
#include <cmath>

#include <cstdio>
#include <string>

#include "aircraft/Aircrafts.h"
#include "aircraft/JSBSimModel.h"
#include "archive/DataBanker.h"
#include "instruments/TCockpitC172.h"
#include "CommonCode/FModSoundManager.h"
#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/FormExtras.h"
#include "platform/Keys.h"
#include "platform/ScreenChange.h"
#include "platform/System.h"
#include "shell/TDlgAbout.h"
#include "shell/TDlgStartup.h"
#include "shell/TDlgVpoint.h"
#include "shell/TFormDebug.h"
#include "shell/TFormInfo.h"
#include "shell/TFormRenderer.h"
#include "shell/TFormSettings.h"
#include "shell/TStringRotator.h"
#include "shell/TViewHandler.h"
#include "shell/TopLevel.h"
#include "scenery/Lights.h"
#include "scenery/Runways.h"
#include "scenery/Sky.h"
#include "scenery/SoSkyNode.h"
#include "Sceneries/TerrainGen/Terrains.h"
#include "scenery/ATZ.h"
#include "scenery/Shapes.h"
#include "shell/Utils.h"

TSceneManager* SceneManager = nullptr;
double g_dDeltaTime = 1.0;

TFormDebug* FormDebug = nullptr;
TFormInfo* FormInfo = nullptr;
TDlgVPoint* DlgVPoint = nullptr;
TFormSettings* FormSettings = nullptr;
TFormAbout* FormAbout = nullptr;

const char* const TSceneManager::KeyHelpText =
    "    F1=Help    ESC=Quit    P=Pause    R=Restart    F2..F5=Throttle    F6..F9=Flaps    "
    "Left/Right=Ailerons    Up/Down=Elevator    Ins/Enter=Rudder    L=Lights    Ctrl+L=Rwy Lights    "
    "Ctrl+Shift+L=Calvert+SFL    1..4=CockpitSize  Ctrl+[1..6]=Situations  H=Haze/IMC    N=Night/Day    "
    "S=Inside/Outside    C=Camera Tracking    V[+Ctrl][+Shift]=ViewPoint    F=Forces    D=Directional Aids    "
    "A=Aerodrome Complexity    B=Balloons    Ctrl+B=Goto Balloons    W=Wind Turbines    "
    "Ctrl+W=Goto Wind Turbines    ~    CRV44    ~    Corvane    ~";

TSceneManager::TSceneManager(TForm* pOwner) : TForm(pOwner) {
  SetCaption(" Corvane");
  SetBorderStyle(bsSingle);
  SetClientSize(438, 59);
  SetBounds(0, 0, Width(), Height());
  m_pMainMenu = new TMainMenu(this);
  m_pMainMenu->AddItem("&File", "&Exit", [this] { FileExitClick(); });
  m_pMainMenu->AddItem("&Help", "&About ...", [this] { HelpAboutClick(); });
  m_pMainMenu->AddItem("&Debug", "&Debug Form", [this] { DebugForm1Click(); });
  m_pMainMenu->AddItem("&Debug", "Set Viewpoint", [this] { SetViewpoint1Click(); });
  m_Timer.SetEnabled(false);
  m_Timer.OnTimer = [this] { TimerTimer(); };
}

TSceneManager::~TSceneManager() = default;

void TSceneManager::FormCreate() {
  if (!ValidateSystem()) {
    // The program could not run: not a success.
    PostQuitMessage(1);
    return;
  }
  RunStartupDialog();
}

bool TSceneManager::ValidateSystem() {
  const int w = 1024, h = 768;
  if (TApplication::ScreenWidth() >= w && TApplication::ScreenHeight() >= h) return true;
  char text[256];
  std::snprintf(text, sizeof text,
                "\n Errore: CRV44 ineseguibile su questo sistema.\n\n Impostare la risoluzione grafica ad almeno  %d x %d pixels.    \n\n",
                w, h);
  MessageBeep(-1);
  MessageBox(text, " CRV44 Validation : ", MB_TASKMODAL | MB_ICONHAND);
  return false;
}

void TSceneManager::RunStartupDialog() {
  TDlgStartup* pStartup = new TDlgStartup(nullptr);
  KX_ASSERT(pStartup);
  if (pStartup->ShowModal() == mrOk) {
    m_nQuality = pStartup->m_nQuality;
    Initialize();
  } else {
    PostQuitMessage(0);
  }
}

void TSceneManager::FrameForQuality(int quality, int clientW, int clientH, int& cx, int& cy, int& divider) {
  switch (quality) {
    case 1: cx = clientW / 4; cy = clientH / 4; divider = 4; break;
    case 3: cx = clientW; cy = clientH; divider = 2; break;
    default: cx = clientW / 2; cy = clientH / 2; divider = 4; break;
  }
}

void TSceneManager::Initialize() {
  // The program folder, which every data path starts from.
  m_ProgramPath = ProgramFolder();

  // The sound system and its listener.
  m_pSM = new TFModSoundManager;
  KX_ASSERT(m_pSM);
  m_pListener = m_pSM->CreateListener();
  KX_ASSERT(m_pListener);

  // The scene library, with its off-screen context and its sensor pump.
  std::string glError;
  if (!InitCoinSystem(&glError)) FatalFailure(glError);
  StartCoinPump();

  // The sky node type, before any scene text that may use it is read.
  if (SoSkyNode::getClassTypeId() == SoType::badType()) SoSkyNode::initClass();

  // The flight model, loaded once here and replaced after the scene exists.
  m_pSimEngine = new JSBSimModel(m_ProgramPath + "data/jsbsim/", "c172p");
  KX_ASSERT(m_pSimEngine);

  // The data archive: the one guarded step.
  try {
    g_pDataBanker = new TDataBanker(m_ProgramPath + "data/crv44.bin");
    KX_ASSERT(g_pDataBanker);
    // A damaged archive is named here, after the start-up dialog and before
    // the main window opens, rather than by whichever object first trips over it.
    g_pDataBanker->CheckArchive();
  } catch (const EDataBanker& e) {
    FatalFailure(e.what());
  }

  // The six light textures, shared by every light sprite.
  InitLightTextures();

  // The small windows, never shown.
  FormDebug = new TFormDebug(this);
  KX_ASSERT(FormDebug);
  FormDebug->SetFormStyle(fsStayOnTop);
  FormInfo = new TFormInfo(this);
  KX_ASSERT(FormInfo);
  FormInfo->SetFormStyle(fsStayOnTop);
  DlgVPoint = new TDlgVPoint(this);
  KX_ASSERT(DlgVPoint);
  DlgVPoint->SetFormStyle(fsStayOnTop);

  // The main window: black, borderless, the whole 1024 x 768 screen.
  SetIconResource("ICON_CRV44");
  SetColor(clBlack);
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 1024, 768);
  SetWindowState(wsMaximized);
  m_pMainMenu->Remove();

  // The cockpit window, shown later by the cockpit view.
  m_pCockpit = new TCockpitC172(this);
  KX_ASSERT(m_pCockpit);
  m_pCockpit->SetFormStyle(fsStayOnTop);
  m_pCockpit->SetBorderStyle(bsNone);

  // The frame size and the frame divider from the quality.
  int cx = 0, cy = 0;
  FrameForQuality(m_nQuality, ClientWidth(), ClientHeight(), cx, cy, m_nFrameDivider);

  // The 3-D view, a borderless child of the main window.
  m_pRenderer = new TFormRendererMT(this, cx, cy);
  KX_ASSERT(m_pRenderer);
  m_pRenderer->FormCreate();
  m_pRenderer->SetParent(this);
  m_pRenderer->SetStretch(true);
  m_pRenderer->SetBorderStyle(bsNone);
  m_pRenderer->SetBounds(0, 0, 1024, 768);

  // The settings and about windows, inside the cockpit window.
  FormSettings = new TFormSettings(nullptr);
  KX_ASSERT(FormSettings);
  FormSettings->SetParent(m_pCockpit);
  FormAbout = new TFormAbout(nullptr);
  KX_ASSERT(FormAbout);
  FormAbout->SetParent(m_pCockpit);

  // The view handler, which places the camera for each view.
  m_pViewHandler = new TViewHandler(this);
  KX_ASSERT(m_pViewHandler);

  // The scene graph, then the aircraft.
  BuildScene();
  CreateAirplane();

  // The one-time transform pre-pass, with everything that caches a transform shown.
  ShowForPrePass(true);
  UpdateTransforms();
  ShowForPrePass(false);

  // The camera, and the world under the view's root.
  m_pCamera = m_pRenderer->GetCamera();
  KX_ASSERT(m_pCamera);
  m_pRenderer->GetRoot()->addChild(m_pRoot);

  // A fresh flight model for the flight, the camera at its start, and the
  // grid hidden.
  CreateSimEngine();
  InitCamera();
  m_pGrid->SetVisible(false);

  // The panel half way up.
  m_pCockpit->SetPanelPosition(2);

  // Three quarters throttle, and daylight.
  m_pAirplane->SetThrottle(0.75);
  SetDay();

  // The 3-D view is shown.
  m_pRenderer->Show();

  // The tick-rate counter, the scrolling help line, and the overlay on.
  m_pFps = new TFpsCounter(m_nFps);
  KX_ASSERT(m_pFps);
  m_pStringRotator = new TStringRotator(KeyHelpText, 1);
  KX_ASSERT(m_pStringRotator);
  m_bShowText = true;
  m_pRenderer->SetShowText(true);

  // The flashing lights' and the aircraft's blink speeds.
  m_pRunway->SetSFLFrequency(1.0);
  m_pAirplane->SetAcLightsBlinkSpeed(1.0);

  // What is shown and lit for the chosen quality; the aircraft model is
  // hidden again by the cockpit view below.
  const bool high = m_nQuality == 3;
  m_pSky->GetDome()->SetVisible(false);
  m_pSky->GetCeiling()->SetVisible(true);
  m_pSky->GetClouds()->SetVisible(true);
  m_pATZ->SetVisible(true);
  m_pRunway->ShowRunway(true);
  m_pTerrain->SetVisible(true);
  m_pAirplane->SetVisible(true);
  m_pRunway->SwitchPapi(true);
  m_pRunway->SwitchSFL(high);
  m_pRunway->SwitchRunwayLights(high);
  m_pRunway->SwitchCalvert(high);
  // Everything is built: what the archive check kept is no longer asked for.
  g_pDataBanker->ReleaseDecoded();

  // The timer: the integer part of 1000 / 120 ms.
  m_Timer.SetInterval(int((1.0 / m_nFps) * 1000));
  m_Timer.SetEnabled(true);
  m_nTickPrev = GetTickCount();

  // The outside view, then the cockpit view the flight starts in, running;
  // only the view that stays needs a frame.
  m_bHoldFrames = true;
  SetInside(false);
  m_bHoldFrames = false;
  SetInside(true);
  SetRunning(true);
}

// Shows, or hides again, everything whose transforms the pre-pass caches.
void TSceneManager::ShowForPrePass(bool b) {
  m_pSky->GetDome()->SetVisible(b);
  m_pSky->GetCeiling()->SetVisible(b);
  m_pSky->GetClouds()->SetVisible(b);
  m_pATZ->SetVisible(b);
  m_pRunway->ShowRunway(b);
  m_pTerrain->SetVisible(b);
  m_pAirplane->SetVisible(b);
  m_pRunway->SwitchPapi(b);
  m_pRunway->SwitchSFL(b);
  m_pRunway->SwitchRunwayLights(b);
  m_pRunway->SwitchCalvert(b);
}

void TSceneManager::FormShow() {
  if (m_pRenderer && m_pCockpit && !m_bShutDown) {
    ArrangeWindows();
    m_pCockpit->SetPanelPosition(2);
  }
}

bool TSceneManager::FormCloseQuery() {
  // Before start-up has made the aircraft, and after the shut-down, there is nothing to shut down.
  if (m_pAirplane) ShutDown();
  return true;
}

void TSceneManager::ArrangeWindows() {
  if (!m_pRenderer || !m_pCockpit || !FormInfo) return;
  SetBounds(0, 0, 1024, 768);
  FormInfo->SetLeft(16);
  FormInfo->SetTop(38);
  const TRect r = ClientRect();
  m_pRenderer->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // The cockpit lies over the view, reaching 20 pixels below it.
  m_pCockpit->SetBounds(r.Left, r.Top + 20, r.Width(), r.Height());
}

void TSceneManager::SetRunning(bool b) {
  m_bRunning = b;
  KX_ASSERT(m_pAirplane);
  m_pAirplane->SetEngineVolume(b ? (m_bInside ? 0.75 : 1.0) : 0.0);
}

void TSceneManager::SetInside(bool b) {
  m_bInside = b;
  if (m_pAirplane) {
    m_pAirplane->SetVisible(!b);
    m_pAirplane->SetEngineVolume(b ? 0.75 : 1.0);
  }
  // The new view's first frame is already seen from its own eye.
  if (m_pViewHandler && m_pCamera && m_pAirplane) m_pViewHandler->UpdateCamera(m_pCamera, m_pAirplane);
  if (m_pRenderer && !m_bHoldFrames) m_pRenderer->Render();
  if (!m_pCockpit) return;
  // The cockpit and the frame under it reach the screen together, each whole.
  if (b) m_pCockpit->UpdatePanel();
  SetVisibleWith(m_pCockpit, b, {m_bHoldFrames ? nullptr : m_pRenderer});
}

void TSceneManager::CreateSimEngine() {
  delete m_pSimEngine;
  m_pSimEngine = new JSBSimModel(m_ProgramPath + "data/jsbsim/", "c172p");
  KX_ASSERT(m_pSimEngine);
  m_pSimEngine->Init();
  m_pSimEngine->GetExec()->Setdt(1.0 / m_nFps);
  if (m_pAirplane) {
    m_pAirplane->SetSimEngine(m_pSimEngine);
    m_pAirplane->FollowCommands();
    m_pAirplane->ResetPosition();
    m_pAirplane->SetPosition(SbVec3f(100.0f, 0.0f, float(FT2M * 500)));
  }
}

void TSceneManager::Restart() {
  SetRunning(false);
  CreateSimEngine();
  SetRunning(true);
}

void TSceneManager::ShutDown() {
  if (m_bShutDown) return;
  m_bShutDown = true;
  SetRunning(false);
  m_Timer.SetEnabled(false);
  delete m_pSM;
  m_pSM = nullptr;
  m_pListener = nullptr;
  delete m_pAirplane;
  m_pAirplane = nullptr;
  // Escape may arrive from the cockpit's own key handler: release it once that returns.
  ReleaseForm(m_pCockpit);
  m_pCockpit = nullptr;
  PostQuitMessage(0);
}

void TSceneManager::FileExitClick() { PostQuitMessage(0); }

void TSceneManager::HelpAboutClick() {
  SetRunning(false);
  SetInside(true);
  if (FormAbout) FormAbout->Show();
}

void TSceneManager::DebugForm1Click() {
  if (FormDebug) FormDebug->Show();
}

void TSceneManager::SetViewpoint1Click() {
  if (DlgVPoint) DlgVPoint->Show();
}

void TSceneManager::TimerTimer() {
  if (m_bShutDown) return;
  m_nTickNow = GetTickCount();
  if (m_bRunning && m_pRenderer && m_pAirplane && m_pSimEngine) {
    SetFocus();
    g_dDeltaTime = ElapsedSeconds(m_nTickPrev, m_nTickNow);
    Tick(g_dDeltaTime);
  } else if (m_pRenderer) {
    m_pRenderer->FrameTick(false);
  }
  m_nTickPrev = m_nTickNow;
}

void TSceneManager::Tick(double dt) {
  if (m_pSimEngine && m_pAirplane && m_pCockpit) {
    m_pFps->Add(dt);
    const SbVec3f p = m_pAirplane->GetPosition();
    if (std::fabs(double(p[0])) >= 15000.0 || std::fabs(double(p[1])) >= 15000.0) {
      Restart();
    } else {
      ProcessFlightControls();
      m_pSimEngine->Run();
      UpdateScene();
      // The frames in flight say whether the due frame starts now: with both
      // of the view's targets taken it waits for a tick with room.
      if (m_pRenderer && m_pRenderer->FrameTick(m_nFrameCounter >= m_nFrameDivider)) RenderFrame();
    }
  }
  ++m_nFrameCounter;
}

void TSceneManager::RenderFrame() {
  m_nFrameCounter = 0;
  const SbVec3f c = m_pCamera->position.getValue();
  UpdateSunMoon(c);
  UpdateSky(c);
  UpdateRunway(c);
  if (m_bShowText) {
    m_pStringRotator->Advance();
    m_pRenderer->SetText(0, m_pStringRotator->Text());
    std::snprintf(m_RateText, sizeof m_RateText, " %3.1f fps", m_pFps->GetFps());
    m_pRenderer->SetText(1, m_RateText);
  }
  // Shown, with the overlay set here, once the rasteriser is done with it: by
  // a later tick, or, behind a frame still being drawn, by the view's own poll.
  m_pRenderer->StartFrame();
}

void TSceneManager::ProcessFlightControls() {
  KX_ASSERT(m_pAirplane);
  static const int kQueried[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_CLEAR, VK_INSERT,
                                 VK_RETURN, VK_END, VK_NEXT, VK_HOME, VK_PRIOR, VK_DELETE};
  for (int vk : kQueried) m_KeyState[vk] = GetAsyncKeyState(vk);

  // The step is the single-precision 0.025 the controls were tuned with.
  const float step = 0.025f;
  TAirplane* a = m_pAirplane;
  if (m_KeyState[VK_LEFT]) a->SetAileron(a->GetAileron() + step);
  else if (m_KeyState[VK_RIGHT]) a->SetAileron(a->GetAileron() - step);
  else if (m_KeyState[VK_UP]) a->SetElevator(a->GetElevator() + step);
  else if (m_KeyState[VK_DOWN]) a->SetElevator(a->GetElevator() - step);
  else if (m_KeyState[VK_INSERT]) a->SetRudder(a->GetRudder() - step);
  else if (m_KeyState[VK_RETURN]) a->SetRudder(a->GetRudder() + step);
  else if (m_KeyState[VK_HOME]) a->SetFlaps(a->GetFlaps() + step);
  else if (m_KeyState[VK_PRIOR]) a->SetFlaps(a->GetFlaps() - step);
  else if (m_KeyState[VK_DELETE]) a->SetBrakes(1.0);
  else if (m_KeyState[VK_CLEAR]) {
    a->SetAileron(0.0);
    a->SetElevator(0.0);
    a->SetRudder(0.0);
    a->SetFlaps(0.0);
  }
}

void TSceneManager::UpdateScene() {
  KX_ASSERT(m_pRoot);
  KX_ASSERT(m_pAirplane);
  KX_ASSERT(m_pListener);
  KX_ASSERT(m_pViewHandler);
  m_pAirplane->Update();
  // The listener takes the camera before this tick places it: one tick late.
  m_pListener->SetPosition(m_pCamera->position.getValue());
  m_pViewHandler->UpdateCamera(m_pCamera, m_pAirplane);
  if (m_bInside) m_pAirplane->UpdateInstruments();
}
