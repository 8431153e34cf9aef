#include "aircraft/JSBSimModel.h"

#include <FGFDMExec.h>
#include <initialization/FGInitialCondition.h>
#include <input_output/FGLog.h>
#include <models/FGFCS.h>
#include <models/FGPropulsion.h>
#include <models/propulsion/FGEngine.h>
#include <models/propulsion/FGThruster.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <vector>

#include "platform/System.h"

namespace {

// 500 ft in metres, with the single-precision factor: the library's height in
// feet is kept numerically equal to the scene's height in metres.
const float kFeetToMetres = 0.3048f;
const double kInitialAltitude = kFeetToMetres * 500;
const double kInitialSpeedKts = 90.0;
const double kInitialLatitude = 35.0;
const double kInitialLongitude = 40.0;
const int kBothMagnetos = 3;
const double kStartRpm = 2500.0;

// Keeps the library quiet; remembers its errors to explain a failed load.
class TLibraryLog : public JSBSim::FGLogger {
 public:
  void SetLevel(JSBSim::LogLevel level) override {
    log_level = level;
    m_Record.clear();
  }
  void Message(const std::string& message) override { m_Record += message; }
  void Flush() override {
    if (log_level >= JSBSim::LogLevel::ERROR && log_level != JSBSim::LogLevel::STDOUT && m_Errors.empty())
      m_Errors = Trim(m_Record);
    m_Record.clear();
  }
  void Reset() { m_Errors.clear(); }
  const std::string& FirstError() const { return m_Errors; }

 private:
  static std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
  }
  std::string m_Record;
  std::string m_Errors;
};

// Only when JSBSIM_DEBUG asks for output does the library keep its console.
bool LibraryVerbose() {
  const char* p = std::getenv("JSBSIM_DEBUG");
  return p && std::strtol(p, nullptr, 0) != 0;
}

std::shared_ptr<TLibraryLog> QuietLibrary() {
  // The library's logger is per thread; every model is loaded on the GUI thread.
  thread_local std::shared_ptr<TLibraryLog> pLog = std::make_shared<TLibraryLog>();
  if (LibraryVerbose()) return nullptr;
  JSBSim::FGJSBBase::debug_lvl = 0;
  JSBSim::SetLogger(pLog);
  pLog->Reset();
  return pLog;
}

// The engine and thruster files the aircraft file names that are found
// neither beside the aircraft (its Engines folder) nor in the engine folder;
// the library itself only says "No filename given." for them.
std::vector<std::string> MissingEngineFiles(const std::string& aircraftFile, const std::string& aircraftDir,
                                            const std::string& engineDir) {
  std::ifstream in(aircraftFile);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex kReference("<\\s*(engine|thruster)\\b[^>]*\\bfile\\s*=\\s*\"([^\"]*)\"");
  std::vector<std::string> missing;
  for (std::sregex_iterator it(text.begin(), text.end(), kReference), end; it != end; ++it) {
    const std::string name = (*it)[2].str() + ".xml";
    if (std::ifstream(aircraftDir + "Engines/" + name).good() || std::ifstream(engineDir + name).good()) continue;
    missing.push_back(engineDir + name);
  }
  return missing;
}

double Clamp(double value, double lower, double upper) {
  if (value < lower) return lower;
  if (value > upper) return upper;
  return value;
}

}  // namespace

JSBSimModel::JSBSimModel(const std::string& rootDir, const std::string& aircraft)
    : m_pExec(nullptr), m_pFCS(nullptr) {
  SetRootDir(rootDir);
  SetAircraft(aircraft);
  Load();
  Init();
}

JSBSimModel::~JSBSimModel() { delete m_pExec; }

bool JSBSimModel::SetRootDir(const std::string& rootDir) {
  if (rootDir.empty()) return false;
  m_RootDir = rootDir;
  return true;
}

bool JSBSimModel::SetAircraft(const std::string& aircraft) {
  if (aircraft.empty()) return false;
  m_Aircraft = aircraft;
  return true;
}

void JSBSimModel::Fail(const std::string& reason) {
  delete m_pExec;
  m_pExec = nullptr;
  m_pFCS = nullptr;
  // Reported as the start-up reports a missing data file.
  MessageBox("Errore: " + reason + "\n\nPremere un tasto per terminare...   \n\n", " CRV44:",
             MB_TASKMODAL | MB_ICONHAND);
  ExitProcess(1);
}

void JSBSimModel::Load() {
  if (m_RootDir.size() < 2 || m_Aircraft.size() < 2) return;
  delete m_pExec;
  m_pExec = nullptr;
  m_pFCS = nullptr;

  std::shared_ptr<TLibraryLog> pLog = QuietLibrary();
  m_pExec = new JSBSim::FGFDMExec();
  KX_ASSERT(m_pExec);
  m_pExec->SetAircraftPath(SGPath(m_RootDir + "aircraft"));
  m_pExec->SetEnginePath(SGPath(m_RootDir + "engine"));

  // A model that failed to load still has a flight-control system, and RunIC
  // would then throw: stop here with the reason.
  std::string file = m_RootDir + "aircraft/" + m_Aircraft + "/" + m_Aircraft + ".xml";
  bool loaded = false;
  std::string why;
  try {
    loaded = m_pExec->LoadModel(m_Aircraft, true);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!loaded) {
    if (!std::ifstream(file).good()) Fail("Modello di volo non trovato: " + file);
    const std::vector<std::string> missing =
        MissingEngineFiles(file, m_RootDir + "aircraft/" + m_Aircraft + "/", m_RootDir + "engine/");
    if (!missing.empty()) Fail("Modello di volo non valido: " + file + "\nFile del motore non trovato: " + missing[0]);
    if (why.empty() && pLog) why = pLog->FirstError();
    Fail("Modello di volo non valido: " + file + (why.empty() ? "" : "\n" + why));
  }

  m_pFCS = m_pExec->GetFCS().get();
  KX_ASSERT(m_pFCS);
}

void JSBSimModel::Init() {
  KX_ASSERT(m_pExec);
  JSBSim::FGInitialCondition* pIC = m_pExec->GetIC().get();
  if (!pIC) return;
  pIC->SetAltitudeASLFtIC(kInitialAltitude);
  pIC->SetVtrueKtsIC(kInitialSpeedKts);
  pIC->SetLatitudeDegIC(kInitialLatitude);
  pIC->SetLongitudeDegIC(kInitialLongitude);

  // RunIC resets the controls and stops the engines, so they start after it.
  try {
    m_pExec->RunIC();
  } catch (const std::exception& e) {
    Fail(std::string("Modello di volo non valido: ") + m_Aircraft + "\n" + e.what());
  }

  JSBSim::FGPropulsion* pPropulsion = m_pExec->GetPropulsion().get();
  JSBSim::FGFCS* pFCS = m_pExec->GetFCS().get();
  if (pPropulsion && pFCS) {
    pPropulsion->SetMagnetos(kBothMagnetos);
    for (unsigned i = 0; i < pPropulsion->GetNumEngines(); ++i) {
      pFCS->SetMixtureCmd(i, 1.0);
      pFCS->SetThrottleCmd(i, 1.0);
      pFCS->SetPropAdvanceCmd(i, 1.0);
      pFCS->SetMixturePos(i, 1.0);
      pFCS->SetThrottlePos(i, 1.0);
      pFCS->SetPropAdvance(i, 1.0);
      // The engine reads its own copy of the controls, which only the
      // library's start call fills before the next step.
      pPropulsion->InitRunning(static_cast<int>(i));
      auto pEngine = pPropulsion->GetEngine(i);
      pEngine->SetRunning(true);
      if (JSBSim::FGThruster* pThruster = pEngine->GetThruster()) pThruster->SetRPM(kStartRpm);
    }
    pPropulsion->GetSteadyState();
  }
}

void JSBSimModel::Run() {
  KX_ASSERT(m_pExec);
  m_pExec->Run();
}

unsigned JSBSimModel::GetNumEngines() const {
  if (!m_pExec) return 0;
  JSBSim::FGPropulsion* pPropulsion = m_pExec->GetPropulsion().get();
  if (!pPropulsion) return 0;
  return static_cast<unsigned>(pPropulsion->GetNumEngines());
}

void JSBSimModel::SetAileron(double value) {
  KX_ASSERT(m_pFCS);
  m_pFCS->SetDaCmd(Clamp(value, -1.0, 1.0));
}

void JSBSimModel::SetElevator(double value) {
  KX_ASSERT(m_pFCS);
  m_pFCS->SetDeCmd(Clamp(value, -1.0, 1.0));
}

void JSBSimModel::SetRudder(double value) {
  KX_ASSERT(m_pFCS);
  m_pFCS->SetDrCmd(Clamp(value, -1.0, 1.0));
}

void JSBSimModel::SetFlaps(double value) {
  KX_ASSERT(m_pFCS);
  m_pFCS->SetDfCmd(Clamp(value, 0.0, 1.0));
}

void JSBSimModel::SetThrottle(double value) {
  KX_ASSERT(m_pExec);
  KX_ASSERT(m_pFCS);
  value = Clamp(value, 0.0, 1.0);
  if (GetNumEngines() != 0) m_pFCS->SetThrottleCmd(0, value);
}

void JSBSimModel::SetBrakes(double left, double right) {
  if (!m_pExec) return;
  JSBSim::FGFCS* pFCS = m_pExec->GetFCS().get();
  if (!pFCS) return;
  pFCS->SetLBrake(left);
  pFCS->SetRBrake(right);
  pFCS->SetCBrake(0.0);
}

double JSBSimModel::GetFlaps() const {
  KX_ASSERT(m_pFCS);
  return m_pFCS->GetDfCmd();
}

double JSBSimModel::GetAileron() const {
  KX_ASSERT(m_pFCS);
  return m_pFCS->GetDaCmd();
}

double JSBSimModel::GetElevator() const {
  KX_ASSERT(m_pFCS);
  return m_pFCS->GetDeCmd();
}

double JSBSimModel::GetRudder() const {
  KX_ASSERT(m_pFCS);
  return m_pFCS->GetDrCmd();
}
