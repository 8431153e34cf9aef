#pragma once
// Turns a long line into a ticker that scrolls one character to the left
// every (delay + 1) calls.
#include <string>

class TStringRotator {
 public:
  TStringRotator(const std::string& text, int delay);
  std::string Next();
  // Next without the copy: the loop prints Text() straight into the overlay,
  // so a frame allocates nothing for its help line.
  void Advance();
  const std::string& Text() const { return m_Text; }
  static std::string CharToString(char c);

 private:
  std::string m_Text;
  int m_nDelay;
  int m_nCounter = 0;
};
