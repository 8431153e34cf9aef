#pragma once
// A simulator started as the program starts it, from the built program folder,
// with boxes and exits recorded.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/System.h"
#include "shell/TDlgStartup.h"
#include "shell/TSceneManager.h"

// Presses Start (with the list untouched) or Exit when the start-up dialog opens.
inline void AnswerStartupDialog(bool start) {
  TForm::s_OnModal = [start](TForm* pForm) {
    if (auto* pDlg = dynamic_cast<TDlgStartup*>(pForm)) start ? pDlg->ButtonStartClick() : pDlg->ButtonExitClick();
  };
}

class TStartedSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(BuiltProgramDir());
    AnswerStartupDialog(true);
    m_pSM = new TSceneManager;
    SceneManager = m_pSM;
    m_pSM->FormCreate();
  }
  void TearDown() override {
    TForm::s_OnModal = nullptr;
    SetProgramFolder("");
  }
  TScopedSink m_Sink;
  TSceneManager* m_pSM = nullptr;
};
