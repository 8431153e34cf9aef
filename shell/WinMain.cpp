// Program entry: the application object, the main form and the message loop.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/Application.h"
#include "shell/TSceneManager.h"

int main(int argc, char** argv) {
  // Without a window system Qt would abort: say why instead.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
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
    TApplication::Run();
  } catch (const std::exception& e) {
    TApplication::ShowException(e.what());
  } catch (...) {
    TApplication::ShowException("");
  }
  return 0;
}
