#pragma once
// Starts the simulator as a user would, choosing the dialog entry `quality`,
// and stops its timer so the benchmark drives the ticks itself.
#include "platform/Forms.h"
#include "shell/TDlgStartup.h"
#include "shell/TSceneManager.h"

inline TSceneManager* StartSimulator(int quality) {
  TForm::s_OnModal = [quality](TForm* f) {
    auto* d = static_cast<TDlgStartup*>(f);
    d->ComboBoxRunConfig->SetItemIndex(quality);
    d->ButtonStartClick();
  };
  TSceneManager* sm = new TSceneManager;
  SceneManager = sm;
  sm->FormCreate();
  sm->Show();
  sm->Timer().SetEnabled(false);
  return sm;
}
