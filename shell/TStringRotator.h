#pragma once
// Turns a long line into a ticker that scrolls one character to the left
// every (delay + 1) calls.
#include <string>

class TStringRotator {
 public:
  TStringRotator(const std::string& text, int delay);
  std::string Next();
  static std::string CharToString(char c);

 private:
  std::string m_Text;
  int m_nDelay;
  int m_nCounter = 0;
};
