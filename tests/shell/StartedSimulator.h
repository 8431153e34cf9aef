#pragma once
// A simulator started as the program starts it, from the built program folder,
// with boxes and exits recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "instruments/TCockpitC172.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "shell/TDlgStartup.h"
#include "shell/TSceneManager.h"

// Presses Start (with the list untouched) or Exit when the start-up dialog opens.
inline void AnswerStartupDialog(bool start) {
  TForm::s_OnModal = [start](TForm* pForm) {
    if (auto* pDlg = dynamic_cast<TDlgStartup*>(pForm)) start ? pDlg->ButtonStartClick() : pDlg->ButtonExitClick();
  };
}

// Picks the dialog's list entry (0..3) before pressing Start.
inline void AnswerStartupDialogWithQuality(int quality) {
  TForm::s_OnModal = [quality](TForm* pForm) {
    if (auto* pDlg = dynamic_cast<TDlgStartup*>(pForm)) {
      pDlg->ComboBoxRunConfig->SetItemIndex(quality);
      pDlg->ButtonStartClick();
    }
  };
}

// The body of a child process: the program's start-up on the given folder,
// which either stops in a box (with its exit code) or says it went through.
[[noreturn]] inline void StartUpAndExit(const std::string& folder) {
  SetProgramFolder(folder);
  AnswerStartupDialog(true);
  SceneManager = new TSceneManager;
  SceneManager->FormCreate();
  std::fprintf(stderr, "start-up went through\n");
  // The most the process held resident, for the caller to bound.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) std::fprintf(stderr, "peak resident:%s\n", line.substr(6).c_str());
  std::fflush(stderr);
  _exit(0);
}

// Starts a simulator for each test and takes it down afterwards, so that no
// timer of one test ticks into the next.
class TStartedSimulator : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    Stop();
    TForm::s_OnModal = nullptr;
    SetProgramFolder("");
  }
  // From the built program folder unless another is given.
  void Start(int quality = -1, const std::string& folder = "") {
    SetProgramFolder(folder.empty() ? BuiltProgramDir() : folder);
    if (quality < 0) AnswerStartupDialog(true);
    else AnswerStartupDialogWithQuality(quality);
    m_pSM = new TSceneManager;
    SceneManager = m_pSM;
    m_pSM->FormCreate();
  }
  // The shut-down of Escape releases the sound device, the aircraft and the
  // cockpit (with its refresh timer); then the form goes.
  void Stop() {
    if (!m_pSM) return;
    m_pSM->Timer().SetEnabled(false);
    if (m_pSM->Cockpit()) m_pSM->Cockpit()->Timer().SetEnabled(false);
    m_pSM->ShutDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (SceneManager == m_pSM) SceneManager = nullptr;
    delete m_pSM;
    m_pSM = nullptr;
  }
  TScopedSink m_Sink;
  TSceneManager* m_pSM = nullptr;
};
