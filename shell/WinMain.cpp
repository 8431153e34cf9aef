// Program entry: the application object, the main form and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/Application.h"
#include "shell/TSceneManager.h"

int main(int argc, char** argv) {
  // Without a window system that answers Qt would abort or hang: say why instead.
  if (!TApplication::WindowSystemReachable()) {
    std::fprintf(stderr,
                 "CRV44: no display found. Start it from a desktop session, or under xvfb-run.\n");
    return 1;
  }
  TApplication::Initialize(argc, argv);
  TApplication::SetTitle("CRV44 Flight Simulator");
  try {
    SceneManager = new TSceneManager(nullptr);
    SceneManager->FormCreate();
    if (SceneManager->Renderer()) SceneManager->Show();
    // The code the quit message carries: 1 when the screen check stopped the program.
    return TApplication::Run();
  } catch (const std::exception& e) {
    TApplication::ShowException(e.what());
  } catch (...) {
    TApplication::ShowException("");
  }
  return 0;
}
