#pragma once
// A Cessna over a small archive written in the test: stand-in models for the
// body and moving parts, four short engine loops, a silent sound system, a
// cockpit whose gauges draw blank layers, and the c172p flight model.
#include <gtest/gtest.h>

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

#include <memory>
#include <set>
#include <string>

#include "CommonCode/FModSoundManager.h"
#include "TestSupport.h"
#include "aircraft/JSBSimModel.h"
#include "aircraft/TCessnaC172.h"
#include "archive/DataBanker.h"
#include "instruments/TCockpitC172.h"

class SoSeparator;

// Writes the aircraft's lists (models 3310-3370, sounds 2000) into folder, leaving out those in omit.
std::string WriteCessnaArchive(const std::string& folder, const std::set<int>& omit = {});

// Whether two rotations turn points alike, within tol.
bool SameRotation(const SbRotation& a, const SbRotation& b, float tol = 1e-5f);

class TCessnaFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Sets the flight model's attitude (radians), local velocity (ft/s) and roll rate
  // (rad/s), and runs its initial conditions, without a step.
  void SetFlightState(double phi, double theta, double psi, double vNorth, double vEast, double vDown,
                      double p = 0.0);

  TTempDir m_Dir;
  std::unique_ptr<TDataBanker> m_pBanker;
  std::unique_ptr<TFModSoundManager> m_pSM;
  std::unique_ptr<JSBSimModel> m_pSim;
  std::unique_ptr<TCockpitC172> m_pCockpit;
  SoSeparator* m_pRoot = nullptr;
  std::unique_ptr<TCessnaC172> m_pPlane;
};
