/*
 * Reads whitespace-separated words from the list and reports an exact match.
 */
#include "platform/WordList.h"

#include <sstream>
#include <string>

bool HasWord(const char* list, const char* word) {
  std::istringstream in(list ? list : "");
  std::string w;
  while (in >> w)
    if (w == word) return true;
  return false;
}
