#pragma once
// A simulator started as the program starts it, from the built program folder,
// with boxes and exits recorded.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/System.h"
#include "shell/TSceneManager.h"

class TStartedSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(BuiltProgramDir());
    m_pSM = new TSceneManager;
    SceneManager = m_pSM;
    m_pSM->FormCreate();
  }
  void TearDown() override { SetProgramFolder(""); }
  TScopedSink m_Sink;
  TSceneManager* m_pSM = nullptr;
};
