#include "shell/TopLevel.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "archive/DataBanker.h"
#include "platform/Application.h"
#include "platform/EndRequests.h"
#include "platform/System.h"
#include "shell/TSceneManager.h"

namespace {
std::string ErrorText(const std::string& what) {
  std::string text = "Errore: " + what;
  TagDataItem item;
  if (TDataBanker::FailedItem(item))
    text += " durante la lettura dell'archivio, lista " + std::to_string(item.nListId) + " elemento " +
            std::to_string(item.nItem);
  return text + ".\n\nPremere un tasto per terminare...   \n\n";
}

// Without a window system there is no box to show: the reason goes to standard error.
[[noreturn]] void NoDisplay() {
  std::fprintf(stderr,
               " CRV44:\nErrore: nessun display raggiungibile.\n\n"
               "Avviare CRV44 da una sessione grafica, oppure con xvfb-run.\n");
  ExitProcess(1);
}
}  // namespace

void FatalFailure(const std::string& reason) {
  MessageBox("Errore: " + reason + "\n\nPremere un tasto per terminare...   \n\n", " CRV44:", MB_TASKMODAL | MB_ICONHAND);
  ExitProcess(1);
}

int RunGuarded(const std::function<int()>& program) {
  std::string what;
  try {
    return program();
  } catch (const std::bad_alloc&) {
    what = "memoria esaurita";
  } catch (const std::exception& e) {
    what = *e.what() ? e.what() : "eccezione senza messaggio";
  } catch (...) {
    what = "eccezione sconosciuta";
  }
  TApplication::ShowException(ErrorText(what));
  return 1;
}

int RunProgram(int argc, char** argv, const std::function<void(TSceneManager*)>& beforeCreate) {
  // Without a window system that answers Qt would abort or hang: say why instead.
  if (!TApplication::WindowSystemReachable()) NoDisplay();
  TApplication::Initialize(argc, argv, NoDisplay);
  TApplication::SetTitle("CRV44 Flight Simulator");
  return RunGuarded([&beforeCreate] {
    SceneManager = new TSceneManager(nullptr);
    // Asked to end from outside, the program closes as its window's close does.
    CloseOnTerminationSignals(SceneManager);
    CloseFormsWhoseWindowsAreDestroyed(SceneManager);
    if (beforeCreate) beforeCreate(SceneManager);
    SceneManager->FormCreate();
    // Keys typed as the window appears are its own, with or without a window manager.
    if (SceneManager->Renderer()) SceneManager->ShowActive();
    // The code the quit message carries: 1 when the screen check stopped the program.
    return TApplication::Run();
  });
}
