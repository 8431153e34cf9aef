// Program entry: the application object, the main form and the message loop.
#include <cstdio>

#include "platform/Application.h"
#include "platform/EndRequests.h"
#include "shell/TSceneManager.h"
#include "shell/TopLevel.h"

int main(int argc, char** argv) {
  // Without a window system that answers Qt would abort or hang: say why instead.
  if (!TApplication::WindowSystemReachable()) {
    std::fprintf(stderr,
                 "CRV44: no display found. Start it from a desktop session, or under xvfb-run.\n");
    return 1;
  }
  TApplication::Initialize(argc, argv);
  TApplication::SetTitle("CRV44 Flight Simulator");
  return RunGuarded([] {
    SceneManager = new TSceneManager(nullptr);
    // Asked to end from outside, the program closes as its window's close does.
    CloseOnTerminationSignals(SceneManager);
    CloseFormsWhoseWindowsAreDestroyed();
    SceneManager->FormCreate();
    if (SceneManager->Renderer()) SceneManager->Show();
    // The code the quit message carries: 1 when the screen check stopped the program.
    return TApplication::Run();
  });
}
