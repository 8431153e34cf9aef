#pragma once
// The scenery tests' common frame: the scene library for the suite and a
// referenced empty root for each test.
#include <gtest/gtest.h>

class SoSeparator;

class TSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  SoSeparator* m_pRoot = nullptr;
};
