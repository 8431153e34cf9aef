#pragma once
// The one contact with the flight library: an executive for one aircraft,
// loaded from the data folder, started with its engines running, stepped once
// per tick and fed the pilot's commands within their ranges.
#include <string>

namespace JSBSim {
class FGFDMExec;
class FGFCS;
}  // namespace JSBSim

class JSBSimModel {
 public:
  // rootDir ends with a separator ("<program>/data/jsbsim/").
  JSBSimModel(const std::string& rootDir, const std::string& aircraft);
  ~JSBSimModel();
  JSBSimModel(const JSBSimModel&) = delete;
  JSBSimModel& operator=(const JSBSimModel&) = delete;

  bool SetRootDir(const std::string& rootDir);
  bool SetAircraft(const std::string& aircraft);
  // A model the library cannot load ends the program with a message naming it.
  void Load();
  // Initial conditions, engine start, RunIC; may be repeated.
  void Init();
  // One step of the executive's time step.
  void Run();

  JSBSim::FGFDMExec* GetExec() const { return m_pExec; }
  unsigned GetNumEngines() const;

  void SetAileron(double value);
  void SetElevator(double value);
  void SetRudder(double value);
  void SetFlaps(double value);
  // Engine 0 only.
  void SetThrottle(double value);
  // Not clamped; the centre brake stays off.
  void SetBrakes(double left, double right);

  // The commands as last written, not the surface positions.
  double GetFlaps() const;
  double GetAileron() const;
  double GetElevator() const;
  double GetRudder() const;

 private:
  [[noreturn]] void Fail(const std::string& reason);

  JSBSim::FGFDMExec* m_pExec;
  JSBSim::FGFCS* m_pFCS;
  std::string m_RootDir;
  std::string m_Aircraft;
};
