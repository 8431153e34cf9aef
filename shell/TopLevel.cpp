#include "shell/TopLevel.h"

#include <exception>
#include <new>
#include <string>

#include "archive/DataBanker.h"
#include "platform/Application.h"

namespace {
std::string ErrorText(const std::string& what) {
  std::string text = "Errore: " + what;
  TagDataItem item;
  if (TDataBanker::FailedItem(item))
    text += " durante la lettura dell'archivio, lista " + std::to_string(item.nListId) + " elemento " +
            std::to_string(item.nItem);
  return text + ".\n\nPremere un tasto per terminare...   \n\n";
}
}  // namespace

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
