/*
 * Tests JSBSimModel over the JSBSim executive with the c172p model from the built data directory.
 * They cover command clamping, the initial conditions, restarting with Init, the sign of each
 * control and the messages for missing or broken files. Each test builds its own model through
 * NewModel, which fixes the step to 1/120 s so that Fly can turn seconds into a count of steps.
 * Error paths are watched through TScopedSink, which collects message boxes, and through the
 * TExitCalled exception thrown where the program would exit.
 */
#include <gtest/gtest.h>

#include <FGFDMExec.h>
#include <models/FGFCS.h>
#include <models/FGPropulsion.h>
#include <models/propulsion/FGEngine.h>
#include <models/propulsion/FGThruster.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "aircraft/JSBSimModel.h"
#include "tests/common/TestSupport.h"

namespace {

// The trailing slash matters: the model joins this root directly with "aircraft/..." and
// "engine/...".
std::string Root() { return BuiltDataDir() + "/jsbsim/"; }

std::unique_ptr<JSBSimModel> NewModel() {
  std::unique_ptr<JSBSimModel> p(new JSBSimModel(Root(), "c172p"));
  // A fixed step of 1/120 s lets Fly run exactly 120 steps per simulated second.
  p->GetExec()->Setdt(1.0 / 120);
  return p;
}

void Fly(JSBSimModel& m, double seconds) {
  // The count is truncated: 0.5 s gives 60 steps.
  for (int i = 0; i < static_cast<int>(seconds * 120); ++i) m.Run();
}

double Prop(JSBSimModel& m, const char* name) { return m.GetExec()->GetPropertyValue(name); }

TEST(JSBSimModelTest, CommandsAreClampedToTheirRanges) {
  auto m = NewModel();
  // Each row sets In through a member-function pointer and reads back Out. Ailerons, elevator and
  // rudder clamp to -1..1, flaps to 0..1.
  struct {
    const char* Name;
    void (JSBSimModel::*Set)(double);
    double (JSBSimModel::*Get)() const;
    double In, Out;
  } cases[] = {
      {"aileron high", &JSBSimModel::SetAileron, &JSBSimModel::GetAileron, 1.3, 1.0},
      {"aileron low", &JSBSimModel::SetAileron, &JSBSimModel::GetAileron, -1.7, -1.0},
      {"aileron inside", &JSBSimModel::SetAileron, &JSBSimModel::GetAileron, -0.4, -0.4},
      {"elevator high", &JSBSimModel::SetElevator, &JSBSimModel::GetElevator, 2.0, 1.0},
      {"elevator low", &JSBSimModel::SetElevator, &JSBSimModel::GetElevator, -2.0, -1.0},
      {"rudder high", &JSBSimModel::SetRudder, &JSBSimModel::GetRudder, 1.01, 1.0},
      {"rudder low", &JSBSimModel::SetRudder, &JSBSimModel::GetRudder, -3.0, -1.0},
      {"flaps low", &JSBSimModel::SetFlaps, &JSBSimModel::GetFlaps, -0.2, 0.0},
      {"flaps high", &JSBSimModel::SetFlaps, &JSBSimModel::GetFlaps, 1.5, 1.0},
      {"flaps inside", &JSBSimModel::SetFlaps, &JSBSimModel::GetFlaps, 0.33, 0.33},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ((*m).*c.Set)(c.In);
    EXPECT_DOUBLE_EQ(c.Out, ((*m).*c.Get)());
  }

  JSBSim::FGFCS* pFCS = m->GetExec()->GetFCS().get();
  // The c172p has a single engine, so every throttle command goes to index 0.
  ASSERT_EQ(1u, m->GetNumEngines());
  // The throttle clamps to 0..1: 1.5 gives 1 and -0.5 gives 0.
  m->SetThrottle(1.5);
  EXPECT_DOUBLE_EQ(1.0, pFCS->GetThrottleCmd(0));
  m->SetThrottle(-0.5);
  EXPECT_DOUBLE_EQ(0.0, pFCS->GetThrottleCmd(0));
  m->SetThrottle(0.75);
  EXPECT_DOUBLE_EQ(0.75, pFCS->GetThrottleCmd(0));

  // Brakes pass unclamped; the centre brake stays off.
  m->SetBrakes(0.5, 1.0);
  // The brake values are read from the control system after one step.
  m->Run();
  EXPECT_DOUBLE_EQ(0.5, pFCS->GetLBrake());
  EXPECT_DOUBLE_EQ(1.0, pFCS->GetRBrake());
  EXPECT_DOUBLE_EQ(0.0, pFCS->GetCBrake());
}

TEST(JSBSimModelTest, StartsAtTheInitialConditionsWithTheEngineRunning) {
  auto m = NewModel();
  // These are the expected initial conditions: 152.4 ft above ground, 90 kt true airspeed, near
  // latitude 35 and longitude 40.
  EXPECT_NEAR(152.4, Prop(*m, "position/h-agl-ft"), 1e-3);
  EXPECT_NEAR(90.0, Prop(*m, "velocities/vtrue-kts"), 0.1);
  EXPECT_NEAR(35.0, Prop(*m, "position/lat-geod-deg"), 0.5);
  EXPECT_NEAR(40.0, Prop(*m, "position/long-gc-deg"), 1e-6);

  // Five seconds is 600 steps, after which the engine must still run above 2000 rpm and every
  // listed value must be finite.
  Fly(*m, 5.0);
  JSBSim::FGPropulsion* pProp = m->GetExec()->GetPropulsion().get();
  EXPECT_TRUE(pProp->GetEngine(0)->GetRunning());
  EXPECT_GT(pProp->GetEngine(0)->GetThruster()->GetRPM(), 2000);
  for (const char* name : {"attitude/phi-rad", "attitude/theta-rad", "attitude/psi-rad", "velocities/v-north-fps",
                           "velocities/v-east-fps", "velocities/h-dot-fps", "velocities/vc-kts",
                           "position/h-agl-ft"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::isfinite(Prop(*m, name)));
  }
  EXPECT_GT(Prop(*m, "velocities/vc-kts"), 50);
  EXPECT_GT(Prop(*m, "position/h-agl-ft"), 0);
}

TEST(JSBSimModelTest, SecondInitStartsTheFlightAgain) {
  auto m = NewModel();
  m->SetThrottle(0.2);
  Fly(*m, 3.0);
  // A throttle of 0.2 for 3 s must move the altitude by more than 1 ft, or the Init check below
  // would prove nothing.
  ASSERT_GT(std::fabs(Prop(*m, "position/h-agl-ft") - 152.4), 1.0);
  m->Init();
  EXPECT_NEAR(152.4, Prop(*m, "position/h-agl-ft"), 1e-3);
  EXPECT_NEAR(90.0, Prop(*m, "velocities/vtrue-kts"), 0.1);
  // Init also sets the throttle command back to full, undoing the 0.2 set above.
  EXPECT_DOUBLE_EQ(1.0, m->GetExec()->GetFCS()->GetThrottleCmd(0));
}

// Each command held at 0.5 for half a second, against the same flight untouched.
TEST(JSBSimModelTest, ControlSignsMatchTheAircraft) {
  struct {
    const char* Name;
    void (JSBSimModel::*Set)(double);
    const char* Property;
    double Sign;
  } cases[] = {
      {"aileron + rolls right", &JSBSimModel::SetAileron, "attitude/phi-deg", +1},
      {"elevator + pitches nose down", &JSBSimModel::SetElevator, "attitude/theta-deg", -1},
      {"rudder + yaws left", &JSBSimModel::SetRudder, "attitude/psi-deg", -1},
  };
  // One untouched flight is the baseline for every case, and each case flies a fresh model for the
  // same 0.5 s.
  auto base = NewModel();
  Fly(*base, 0.5);
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto m = NewModel();
    ((*m).*c.Set)(0.5);
    Fly(*m, 0.5);
    // remainder folds the difference into -180..180. For example, 359 against a baseline of 1
    // gives 358, which folds to -2.
    double diff = std::remainder(Prop(*m, c.Property) - Prop(*base, c.Property), 360.0);
    EXPECT_GT(c.Sign * diff, 1.0);
  }
}

TEST(JSBSimModelTest, MissingOrBrokenAircraftIsReportedClearly) {
  TTempDir dir;
  std::string root = dir.Path() + "/";
  {
    TScopedSink sink;
    // With an empty root the constructor shows one box and exits with code 1. The box text carries
    // the full path of the expected aircraft file.
    try {
      JSBSimModel m(root, "c172p");
      FAIL() << "constructed without a model";
    } catch (const TExitCalled& e) {
      EXPECT_EQ(1, e.nCode);
    }
    ASSERT_EQ(1u, sink.Sink.Boxes.size());
    EXPECT_EQ(" CRV44:", sink.Sink.Boxes[0].Caption);
    EXPECT_NE(std::string::npos, sink.Sink.Boxes[0].Text.find("non trovato: " + root + "aircraft/c172p/c172p.xml"));
  }
  std::filesystem::create_directories(root + "aircraft/c172p");
  // An unclosed metrics element makes the file unreadable, which gives a box of a different kind.
  std::ofstream(root + "aircraft/c172p/c172p.xml") << "<fdm_config name=\"c172p\"><metrics></fdm_config>";
  {
    TScopedSink sink;
    EXPECT_THROW(JSBSimModel(root, "c172p"), TExitCalled);
    ASSERT_EQ(1u, sink.Sink.Boxes.size());
    EXPECT_NE(std::string::npos, sink.Sink.Boxes[0].Text.find("non valido"));
  }
}

TEST(JSBSimModelTest, AMissingEngineFileIsNamed) {
  // The library alone would say "No filename given.".
  for (const char* pMissing : {"eng_io320.xml", "prop_75in2f.xml"}) {
    SCOPED_TRACE(pMissing);
    TTempDir dir;
    const std::string root = dir.Path() + "/";
    // Each run copies the whole data directory and removes one engine file, so only that file is
    // missing.
    std::filesystem::copy(Root(), root, std::filesystem::copy_options::recursive);
    std::filesystem::remove(root + "engine/" + pMissing);
    TScopedSink sink;
    EXPECT_THROW(JSBSimModel(root, "c172p"), TExitCalled);
    ASSERT_EQ(1u, sink.Sink.Boxes.size());
    EXPECT_NE(std::string::npos,
              sink.Sink.Boxes[0].Text.find("File del motore non trovato: " + root + "engine/" + pMissing))
        << sink.Sink.Boxes[0].Text;
  }
}

TEST(JSBSimModelTest, NamesOfOneCharacterStopAtTheExecutiveAssertion) {
  // A one-character aircraft name ends in an assertion on m_pExec. Empty root and aircraft names
  // are refused with false.
  EXPECT_DEATH(JSBSimModel(Root(), "c"), "m_pExec, file JSBSimModel");
  auto m = NewModel();
  EXPECT_FALSE(m->SetRootDir(""));
  EXPECT_FALSE(m->SetAircraft(""));
}

}  // namespace
