#pragma once
// The main form: creates every object of the simulator, runs the fixed-step
// loop from its timer, takes the keyboard commands and shuts down on Escape.
#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>
#include <cstdint>
#include <string>

#include "platform/Forms.h"
#include "platform/Timer.h"

class SoSeparator;
class SoPointLight;
class SoEnvironment;
class SoDrawStyle;
class SoPerspectiveCamera;
class JSBSimModel;
class TAirplane;
class TCockpitC172;
class TFormRendererMT;
class TViewHandler;
class TFModSoundManager;
class TFModListener;
class TFpsCounter;
class TKXGrid;
class TSky;
class TSun;
class TMoon;
class TStarSky;
class TATZ;
class TRunway;
class TTerrainGen;
class TBalloons;
class TWindPowerPlant;
class TStringRotator;
class TMainMenu;

class TSceneManager : public TForm {
 public:
  explicit TSceneManager(TForm* pOwner = nullptr);
  ~TSceneManager() override;

  // Start-up.
  void FormCreate();
  bool ValidateSystem();
  void RunStartupDialog();
  void Initialize();
  void FormShow() override;
  // Closing the main window through the window system is Escape.
  bool FormCloseQuery() override;
  void ArrangeWindows();

  void SetRunning(bool b);
  bool IsRunning() const { return m_bRunning; }
  void SetInside(bool b);
  bool IsInside() const { return m_bInside; }
  bool IsDay() const { return m_bDay; }
  bool IsShowText() const { return m_bShowText; }
  void CreateSimEngine();
  void Restart();
  void ShutDown();
  bool IsShutDown() const { return m_bShutDown; }

  // Simulation loop.
  void TimerTimer();
  void Tick(double dt);
  void ProcessFlightControls();
  void UpdateScene();
  int FrameCounter() const { return m_nFrameCounter; }

  // Keyboard commands.
  void FormKeyDown(int& key, TShiftState shift) override;
  void TogglePause();
  void ToggleInside();
  void ToggleCameraTracking();
  void ToggleShowText();
  void ToggleDayNight();
  void ToggleHaze();
  void ToggleAirplaneLights();
  void ToggleForces();
  void ToggleDirectionalAids();
  void ToggleRunwayLights();
  void ToggleApproachLights();
  void ToggleBalloons();
  void ToggleWindTurbines();
  void ToggleAerodromeComplexity();
  void SetAirplanePosition(const SbVec3f& position);
  void SetSituation(int situation);
  void SetDay();
  void SetNight();
  bool IsHaze() const { return m_bHaze; }
  SoEnvironment* Environment() const { return m_pEnviron; }

  // Scene assembly.
  void BuildScene();
  void CreateAirplane();
  void CreateTerrain(SoSeparator* pRoot);
  void CreateATZ(SoSeparator* pRoot);
  void CreateRunway(SoSeparator* pRoot);
  void CreateSky(SoSeparator* pRoot);
  void CreateSun(SoSeparator* pRoot);
  void CreateMoon(SoSeparator* pRoot);
  void CreateStars(SoSeparator* pRoot);
  void CreateBalloons(SoSeparator* pRoot);
  void CreateWindTurbines(SoSeparator* pRoot);
  void UpdateTransforms();
  void InitCamera();
  void SetViewpoint(const SbVec3f& position, const SbVec3f& target);
  void UpdateSunMoon(const SbVec3f& viewer);
  void UpdateSky(const SbVec3f& viewer);
  void UpdateRunway(const SbVec3f& viewer);

  // Menu handlers of the form (the menu is removed at start-up).
  void FileExitClick();
  void HelpAboutClick();
  void DebugForm1Click();
  void SetViewpoint1Click();

  // Read by tests and by the windows that work with the main form.
  TFormRendererMT* Renderer() const { return m_pRenderer; }
  TViewHandler* ViewHandler() const { return m_pViewHandler; }
  TAirplane* Airplane() const { return m_pAirplane; }
  JSBSimModel* SimEngine() const { return m_pSimEngine; }
  TCockpitC172* Cockpit() const { return m_pCockpit; }
  SoPerspectiveCamera* Camera() const { return m_pCamera; }
  SoSeparator* Root() const { return m_pRoot; }
  TTimer& Timer() { return m_Timer; }
  int Quality() const { return m_nQuality; }
  int FrameDivider() const { return m_nFrameDivider; }
  TFpsCounter* FpsCounter() const { return m_pFps; }
  const std::string& ProgramPath() const { return m_ProgramPath; }

  // The frame size and divider a render quality gives for a client area.
  static void FrameForQuality(int quality, int clientW, int clientH, int& cx, int& cy, int& divider);

  static const char* const KeyHelpText;

 private:
  TMainMenu* m_pMainMenu = nullptr;
  TTimer m_Timer;
  std::string m_ProgramPath;
  bool m_bShutDown = false;
  // Set while start-up passes through a view that is left at once.
  bool m_bHoldFrames = false;
  // Ticks since the last rendered frame; never reset by a pause or a restart.
  int m_nFrameCounter = 0;
  // The last queried state of each key, by virtual-key code.
  int16_t m_KeyState[256] = {};
  char m_RateText[32] = {};
  void RenderFrame();
  void ApplyTimeOfDay(bool day);
  void ShowForPrePass(bool b);

 public:
  JSBSimModel* m_pSimEngine = nullptr;
  TAirplane* m_pAirplane = nullptr;
  TCockpitC172* m_pCockpit = nullptr;
  TFormRendererMT* m_pRenderer = nullptr;
  TViewHandler* m_pViewHandler = nullptr;
  TFModSoundManager* m_pSM = nullptr;
  TFModListener* m_pListener = nullptr;
  SoPointLight* m_pLight = nullptr;
  SoEnvironment* m_pEnviron = nullptr;
  SoDrawStyle* m_pDrawStyle = nullptr;
  SoPerspectiveCamera* m_pCamera = nullptr;
  TFpsCounter* m_pFps = nullptr;
  int m_nQuality = 2;
  int m_nFps = 120;
  int m_nFrameDivider = 10;
  uint32_t m_nTickPrev = 0;
  uint32_t m_nTickNow = 0;
  bool m_bRunning = false;
  bool m_bInside = true;
  bool m_bDay = true;
  bool m_bHaze = false;
  bool m_bShowText = false;
  TKXGrid* m_pGrid = nullptr;
  TSky* m_pSky = nullptr;
  TSun* m_pTheSun = nullptr;
  TMoon* m_pTheMoon = nullptr;
  TStarSky* m_pTheStars = nullptr;
  TATZ* m_pATZ = nullptr;
  TRunway* m_pRunway = nullptr;
  TTerrainGen* m_pTerrain = nullptr;
  TBalloons* m_pBalloons = nullptr;
  TWindPowerPlant* m_pWindPowerPlant = nullptr;
  SbColor m_SkyColor;
  SoSeparator* m_pRoot = nullptr;
  SoSeparator* m_pRootTerrain = nullptr;
  SoSeparator* m_pRootATZ = nullptr;
  SoSeparator* m_pRootRunway = nullptr;
  SoSeparator* m_pRootPlane = nullptr;
  SoSeparator* m_pRootSky = nullptr;
  SoSeparator* m_pRootStars = nullptr;
  SoSeparator* m_pRootBalloons = nullptr;
  SoSeparator* m_pRootWindTurbines = nullptr;
  TStringRotator* m_pStringRotator = nullptr;
};

extern TSceneManager* SceneManager;
// Seconds between the last two timer events while running; 1.0 before the first tick.
extern double g_dDeltaTime;
