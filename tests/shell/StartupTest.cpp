#include <gtest/gtest.h>

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/lists/SoActionMethodList.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "StartedSimulator.h"
#include "aircraft/Aircrafts.h"
#include "archive/DataBanker.h"
#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/CoinSystem.h"
#include "platform/Keys.h"
#include "shell/TFormDebug.h"
#include "shell/TDlgAbout.h"
#include "shell/TDlgVpoint.h"
#include "shell/TFormInfo.h"
#include "shell/TFormSettings.h"
#include "instruments/TCockpitC172.h"
#include "shell/TFormRenderer.h"
#include "shell/TSceneManager.h"

extern TFormInfo* FormInfo;
extern TFormAbout* FormAbout;
extern TFormSettings* FormSettings;

namespace {
class ScreenSize {
 public:
  ScreenSize(int w, int h) { TApplication::OverrideScreenSize(w, h); }
  ~ScreenSize() { TApplication::OverrideScreenSize(0, 0); }
};
}  // namespace

TEST(ScreenCheck, TooSmallAScreenBeepsShowsTheBoxAndQuits) {
  const char* expected =
      "\n Errore: CRV44 ineseguibile su questo sistema.\n\n Impostare la risoluzione grafica ad almeno  1024 x 768 pixels.    \n\n";
  for (auto size : {std::pair<int, int>{1023, 768}, {1024, 767}}) {
    TScopedSink s;
    ScreenSize screen(size.first, size.second);
    TSceneManager sm;
    sm.FormCreate();
    ASSERT_EQ(s.Sink.Boxes.size(), 1u);
    EXPECT_EQ(s.Sink.Boxes[0].Text, expected);
    EXPECT_EQ(s.Sink.Boxes[0].Caption, " CRV44 Validation : ");
    EXPECT_EQ(s.Sink.Boxes[0].Flags, unsigned(MB_TASKMODAL | MB_ICONHAND));
    EXPECT_EQ(s.Sink.Beeps, std::vector<int>{-1});
    // The program did not run: not a success.
    EXPECT_EQ(s.Sink.Quits, std::vector<int>{1});
    // Nothing else was made: no dialog, no view, no timer.
    EXPECT_EQ(sm.Renderer(), nullptr);
    EXPECT_FALSE(sm.Timer().Enabled());
  }
}

TEST(FrameSize, FollowsTheRenderQuality) {
  struct Case { int quality, cx, cy, divider; };
  const Case cases[] = {{0, 512, 384, 4}, {1, 256, 192, 4}, {2, 512, 384, 4}, {3, 1024, 768, 2}};
  for (const Case& c : cases) {
    int cx, cy, divider;
    TSceneManager::FrameForQuality(c.quality, 1024, 768, cx, cy, divider);
    EXPECT_EQ(cx, c.cx) << c.quality;
    EXPECT_EQ(cy, c.cy) << c.quality;
    EXPECT_EQ(divider, c.divider) << c.quality;
  }
}

class StartedSimulator : public TStartedSimulator {
 protected:
  void SetUp() override {
    TStartedSimulator::SetUp();
    m_pSM->Show();
  }
};

TEST(MissingArchive, ShowsTheBoxAndEndsWithCodeOne) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() + "/data");
  std::filesystem::copy(BuiltDataDir() + "/jsbsim", dir.Path() + "/data/jsbsim", std::filesystem::copy_options::recursive);
  SetProgramFolder(dir.Path());
  AnswerStartupDialog(true);
  TScopedSink s;
  TSceneManager sm;
  try {
    sm.FormCreate();
    FAIL() << "the start-up went on without its archive";
  } catch (const TExitCalled& e) {
    EXPECT_EQ(e.nCode, 1);
  }
  SetProgramFolder("");
  TForm::s_OnModal = nullptr;
  ASSERT_EQ(s.Sink.Boxes.size(), 1u);
  EXPECT_EQ(s.Sink.Boxes[0].Text, "Errore: File di dati non trovato.\n\nPremere un tasto per terminare...   \n\n");
  EXPECT_EQ(s.Sink.Boxes[0].Caption, " CRV44:");
  EXPECT_EQ(s.Sink.Boxes[0].Flags, unsigned(MB_TASKMODAL | MB_ICONHAND));
}

namespace {
// Started from a folder of its own, whose archive a test may spoil.
class StartedOnACopy : public TStartedSimulator {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_Dir.Path() + "/data");
    std::filesystem::copy(BuiltDataDir() + "/jsbsim", m_Dir.Path() + "/data/jsbsim",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(BuiltDataDir() + "/crv44.bin", m_Dir.Path() + "/data/crv44.bin");
    Start(-1, m_Dir.Path());
  }
  TTempDir m_Dir;
};
}  // namespace

// Once everything is built, nothing the archive check decoded stays for the
// flight: a request reads the file again, which is now no archive.
TEST_F(StartedOnACopy, StartUpLetsGoOfWhatTheArchiveCheckKept) {
  ASSERT_NE(m_pSM->Renderer(), nullptr);
  ASSERT_NE(g_pDataBanker, nullptr);
  std::ofstream(m_Dir.Path() + "/data/crv44.bin", std::ios::binary | std::ios::trunc) << "not an archive";
  EXPECT_EQ(g_pDataBanker->GetShape(3310, true), nullptr) << "a model was kept";
  EXPECT_THROW(g_pDataBanker->GetTexture(5700, 5710), TExitCalled) << "a texture was kept";
}

TEST_F(StartedSimulator, StartsRunningInTheCockpitViewWithTheOverlayOn) {
  EXPECT_TRUE(m_Sink.Sink.Boxes.empty());
  ASSERT_NE(m_pSM->Renderer(), nullptr);
  EXPECT_EQ(m_pSM->Quality(), 0);
  EXPECT_EQ(m_pSM->Renderer()->FrameSize().cx, 512);
  EXPECT_EQ(m_pSM->Renderer()->FrameSize().cy, 384);
  EXPECT_EQ(m_pSM->FrameDivider(), 4);
  EXPECT_TRUE(m_pSM->IsRunning());
  EXPECT_TRUE(m_pSM->IsInside());
  EXPECT_TRUE(m_pSM->IsDay());
  EXPECT_TRUE(m_pSM->IsShowText());
  EXPECT_TRUE(m_pSM->Renderer()->ShowText());
  EXPECT_TRUE(m_pSM->Timer().Enabled());
  EXPECT_EQ(m_pSM->Timer().Interval(), 8);
  EXPECT_EQ(m_pSM->Renderer()->GetCamera(), m_pSM->Camera());
  // The cockpit is shown over the view; the small windows it holds stay hidden.
  ASSERT_NE(m_pSM->Cockpit(), nullptr);
  EXPECT_TRUE(m_pSM->Cockpit()->Visible());
  EXPECT_FALSE(FormAbout->Visible());
  EXPECT_FALSE(FormSettings->Visible());
  EXPECT_EQ(FormAbout->Parent(), m_pSM->Cockpit());
}

namespace {
// Every frame drawn of a scene whose root opens with a perspective camera:
// which camera, and where it stood.
struct TCameraFrame {
  const SoNode* pCamera;
  SbVec3f Eye;
};
std::vector<TCameraFrame> s_CameraFrames;
SoActionMethod s_SeparatorMethod = nullptr;

// A drawing starts at its root through the scene library's table of what
// drawing does per node type (below the root a separator calls its children
// directly); a change of the table takes effect once it is set up again.
struct TRenderMethods : SoGLRenderAction {
  static SoActionMethod Swap(SoType type, SoActionMethod method) {
    SoActionMethodList* pList = getClassActionMethods();
    pList->setUp();
    const SoActionMethod previous = (*pList)[int(type.getData())];
    addMethod(type, method);
    pList->setUp();
    return previous;
  }
};

void LogFrame(SoAction* pAction, SoNode* pNode) {
  auto* pRender = static_cast<SoGLRenderAction*>(pAction);
  auto* pRoot = static_cast<SoSeparator*>(pNode);
  // One frame is one drawing of the root: transparent objects are drawn last,
  // each along its path from the root again, and extra passes repeat it.
  const bool frame = pAction->getWhatAppliedTo() == SoAction::NODE && pRender->getCurPass() == 0;
  if (frame && pRoot->getNumChildren() > 0 && pRoot->getChild(0)->isOfType(SoPerspectiveCamera::getClassTypeId())) {
    auto* pCamera = static_cast<SoPerspectiveCamera*>(pRoot->getChild(0));
    s_CameraFrames.push_back({pCamera, pCamera->position.getValue()});
  }
  s_SeparatorMethod(pAction, pNode);
}

// The frames drawn from the Start button to the end of start-up, before any tick.
class StartupFrames : public TStartedSimulator {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitCoinSystem());
    s_CameraFrames.clear();
    s_SeparatorMethod = TRenderMethods::Swap(SoSeparator::getClassTypeId(), LogFrame);
    TStartedSimulator::SetUp();
    TRenderMethods::Swap(SoSeparator::getClassTypeId(), s_SeparatorMethod);
    m_Frames = s_CameraFrames;
  }
  std::vector<TCameraFrame> m_Frames;
};
}  // namespace

// The outside view set on the way to the cockpit view draws nothing: the one
// frame of start-up is the cockpit's, from the pilot's seat, and it is shown.
TEST_F(StartupFrames, OnlyTheCockpitViewsFrameIsDrawnAndShown) {
  ASSERT_NE(m_pSM->Renderer(), nullptr);
  ASSERT_TRUE(m_pSM->IsInside());
  std::vector<SbVec3f> eyes;
  for (const TCameraFrame& f : m_Frames)
    if (f.pCamera == m_pSM->Camera()) eyes.push_back(f.Eye);
  ASSERT_EQ(eyes.size(), 1u);
  TAirplane* pAirplane = m_pSM->Airplane();
  SbVec3f nose, right, up;
  pAirplane->GetAxes(nose, right, up);
  const SbVec3f seat = pAirplane->GetPosition() - 0.35f * nose - 0.25f * right + 0.25f * up;
  EXPECT_LT((eyes[0] - seat).length(), 0.01f) << "drawn from the seat";
  EXPECT_EQ(eyes[0], m_pSM->Camera()->position.getValue());
  EXPECT_FALSE(m_pSM->Renderer()->FramePending()) << "and shown, not left for a tick";
}

TEST_F(StartedSimulator, ArrangesTheMainWindowTheViewAndTheInfoWindow) {
  EXPECT_EQ(m_pSM->Left(), 0);
  EXPECT_EQ(m_pSM->Top(), 0);
  EXPECT_EQ(m_pSM->Width(), 1024);
  EXPECT_EQ(m_pSM->Height(), 768);
  EXPECT_EQ(m_pSM->BorderStyle(), bsNone);
  EXPECT_EQ(m_pSM->Color(), clBlack);
  TFormRenderer* r = m_pSM->Renderer();
  EXPECT_EQ(r->Parent(), m_pSM);
  EXPECT_TRUE(r->Visible());
  EXPECT_TRUE(r->Stretch());
  EXPECT_EQ(r->Left(), 0);
  EXPECT_EQ(r->Top(), 0);
  EXPECT_EQ(r->Width(), m_pSM->ClientWidth());
  EXPECT_EQ(r->Height(), m_pSM->ClientHeight());
  ASSERT_NE(FormInfo, nullptr);
  EXPECT_EQ(FormInfo->Left(), 16);
  EXPECT_EQ(FormInfo->Top(), 38);
  EXPECT_FALSE(FormInfo->Visible());
  // The main window shows the rendered view over its client area.
  TApplication::ProcessMessages();
  TBitmap shown = m_pSM->Grab();
  TBitmap view = r->Grab();
  for (auto xy : {std::pair<int, int>{600, 500}, {5, 5}, {1020, 760}})
    EXPECT_EQ(shown.Pixel(xy.first, xy.second), view.Pixel(xy.first, xy.second));
}

TEST_F(StartedSimulator, EscapeShutsDownOnceAndLaterKeysDoNothing) {
  int key = VK_ESCAPE;
  m_pSM->FormKeyDown(key, 0);
  EXPECT_FALSE(m_pSM->IsRunning());
  EXPECT_TRUE(m_pSM->IsShutDown());
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
  key = VK_ESCAPE;
  m_pSM->FormKeyDown(key, 0);
  key = 'P';
  m_pSM->FormKeyDown(key, 0);
  m_pSM->TimerTimer();
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
  EXPECT_FALSE(m_pSM->IsRunning());
}

TEST_F(StartedSimulator, KeysInTheCockpitWindowReachTheMainForm) {
  TForm* cockpit = m_pSM->Cockpit();
  ASSERT_TRUE(cockpit->Visible());
  QKeyEvent n(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier);
  QApplication::sendEvent(cockpit->Widget(), &n);
  EXPECT_FALSE(m_pSM->IsDay());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(cockpit->Widget(), &esc);
  EXPECT_TRUE(m_pSM->IsShutDown());
  EXPECT_EQ(m_pSM->Cockpit(), nullptr);
  EXPECT_EQ(m_Sink.Sink.Quits, std::vector<int>{0});
  // The released window goes once the handler has returned.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TApplication::ProcessMessages();
}

TEST(DebugWindow, SavingAnEmptyLogWritesAnEmptyFile) {
  TTempDir dir;
  const std::string path = dir.Path() + "/log.txt";
  TFormDebug form(nullptr);
  TSaveDialog::s_Answer = [&] { return path; };
  form.FileSaveAsClick();
  TSaveDialog::s_Answer = nullptr;
  std::ifstream f(path);
  ASSERT_TRUE(f.good());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "");
}

TEST(DebugWindow, SavesItsLinesAndClears) {
  TTempDir dir;
  const std::string path = dir.Path() + "/log.txt";
  TFormDebug form(nullptr);
  form.RichEdit->AddLine("one");
  form.RichEdit->AddLine("two");
  TSaveDialog::s_Answer = [&] { return path; };
  form.FileSaveAsClick();
  TSaveDialog::s_Answer = nullptr;
  std::ifstream f(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "one\ntwo\n");
  form.ActionsClearClick();
  EXPECT_TRUE(form.RichEdit->Lines().empty());
}

extern TDlgVPoint* DlgVPoint;

TEST_F(StartedSimulator, ViewPointWindowPlacesTheCameraOnEnter) {
  ASSERT_NE(DlgVPoint, nullptr);
  SoPerspectiveCamera* cam = m_pSM->Camera();
  int key = 'A';
  DlgVPoint->EditVpXKeyDown(key, 0);  // other keys do nothing
  EXPECT_NE(cam->position.getValue(), SbVec3f(500, 500, 100));
  key = 13;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(DlgVPoint->EditTpZ->Widget(), &enter);
  EXPECT_EQ(cam->position.getValue(), SbVec3f(500, 500, 100));
  SbVec3f dir;
  cam->orientation.getValue().multVec(SbVec3f(0, 0, -1), dir);
  SbVec3f toTarget = SbVec3f(0, 0, 0) - SbVec3f(500, 500, 100);
  toTarget.normalize();
  EXPECT_NEAR(dir.dot(toTarget), 1.0f, 1e-5f);
  EXPECT_TRUE(m_Sink.Sink.Boxes.empty());
}

TEST_F(StartedSimulator, ViewPointTextThatIsNotANumberIsReportedAndNothingMoves) {
  SoPerspectiveCamera* cam = m_pSM->Camera();
  const SbVec3f before = cam->position.getValue();
  DlgVPoint->EditVpY->SetText("abc");
  int key = 13;
  DlgVPoint->EditVpXKeyDown(key, 0);
  EXPECT_EQ(cam->position.getValue(), before);
  ASSERT_EQ(m_Sink.Sink.Boxes.size(), 1u);
  EXPECT_NE(m_Sink.Sink.Boxes[0].Text.find("abc"), std::string::npos);
  DlgVPoint->EditVpY->SetText("500");
}

// What each of the dialog's four entries starts with, read from the objects
// after the whole start-up ran.
#include <FGFDMExec.h>
#include <Inventor/nodes/SoSwitch.h>

#include "CommonCode/FModSoundManager.h"
#include "Sceneries/TerrainGen/Terrains.h"
#include "aircraft/JSBSimModel.h"
#include "aircraft/TCessnaC172.h"
#include "instruments/TMainPanelC172.h"
#include "scenery/ATZ.h"
#include "scenery/Balloons.h"
#include "scenery/Runways.h"
#include "scenery/Sky.h"
#include "scenery/TPapi.h"
#include "scenery/WindTurbines.h"
#include "shell/TViewHandler.h"

namespace {
class StartupPerQuality : public TStartedSimulator {
 protected:
  void SetUp() override {}  // each case starts its own
};
bool Shown(SoSwitch* pSwitch) { return pSwitch->whichChild.getValue() != SO_SWITCH_NONE; }
}  // namespace

TEST_F(StartupPerQuality, FrameLightsViewOverlayPanelAndSound) {
  struct Case { int entry; int cx, cy, divider; bool highLights; };
  const Case cases[] = {{0, 512, 384, 4, false}, {1, 256, 192, 4, false}, {2, 512, 384, 4, false}, {3, 1024, 768, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Start(c.entry);
    ASSERT_NE(m_pSM->Renderer(), nullptr);
    EXPECT_EQ(m_pSM->Quality(), c.entry);
    EXPECT_EQ(m_pSM->Renderer()->FrameSize().cx, c.cx);
    EXPECT_EQ(m_pSM->Renderer()->FrameSize().cy, c.cy);
    EXPECT_EQ(m_pSM->FrameDivider(), c.divider);
    // Light groups: the PAPI always, the rest only at the highest quality.
    TRunway* rwy = m_pSM->m_pRunway;
    for (TPapi* p : rwy->GetPapis()) EXPECT_TRUE(p->IsOn());
    EXPECT_EQ(rwy->IsRunwayLightsOn(), c.highLights);
    EXPECT_EQ(rwy->IsCalvertOn(), c.highLights);
    EXPECT_EQ(rwy->IsSFLOn(), c.highLights);
    // Scenery after the pre-pass: the dome hidden, the rest shown, landmarks and grid hidden.
    EXPECT_FALSE(Shown(m_pSM->m_pSky->GetDome()->GetSwitch()));
    EXPECT_TRUE(Shown(m_pSM->m_pSky->GetCeiling()->GetSwitch()));
    EXPECT_TRUE(Shown(m_pSM->m_pSky->GetClouds()->GetSwitch()));
    EXPECT_TRUE(Shown(m_pSM->m_pATZ->GetSwitch()));
    EXPECT_TRUE(Shown(rwy->GetSwitch()));
    for (int i = 0; i < m_pSM->m_pTerrain->GetNumCells(); ++i)
      ASSERT_TRUE(Shown(m_pSM->m_pTerrain->GetCell(i)->GetSwitch())) << "cell " << i;
    EXPECT_FALSE(m_pSM->m_pBalloons->IsVisible());
    EXPECT_FALSE(m_pSM->m_pWindPowerPlant->IsVisible());
    EXPECT_FALSE(Shown(m_pSM->m_pGrid->GetSwitch()));
    // The cockpit view: the panel half way up, the aircraft model hidden.
    EXPECT_TRUE(m_pSM->IsRunning());
    EXPECT_TRUE(m_pSM->IsInside());
    EXPECT_TRUE(m_pSM->Cockpit()->Visible());
    EXPECT_EQ(m_pSM->Cockpit()->m_pPanel->Top(), 111);
    auto* plane = static_cast<TCessnaC172*>(m_pSM->m_pAirplane);
    EXPECT_FALSE(Shown(plane->GetSwitch()));
    EXPECT_TRUE(m_pSM->IsDay());
    EXPECT_TRUE(m_pSM->IsShowText());
    EXPECT_TRUE(m_pSM->Renderer()->ShowText());
    // Throttle 0.75 on the first start: the loudest engine sound, at the cockpit's volume.
    EXPECT_EQ(m_pSM->m_pSimEngine->GetExec()->GetPropertyValue("fcs/throttle-cmd-norm"), 0.75);
    EXPECT_EQ(plane->GetAudibleEngine(), plane->GetEngineSound(3));
    float volume = -1;
    plane->GetAudibleEngine()->GetChannel()->GetVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.75f);
    for (int i = 0; i < 3; ++i) {
      plane->GetEngineSound(i)->GetChannel()->GetVolume(&volume);
      EXPECT_EQ(volume, 0.0f) << "engine sound " << i;
    }
    EXPECT_EQ(m_pSM->Timer().Interval(), 8);
    EXPECT_TRUE(m_pSM->Timer().Enabled());
    Stop();
  }
}
