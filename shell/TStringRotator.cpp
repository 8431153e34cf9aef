#include "shell/TStringRotator.h"

#include <cstdio>

TStringRotator::TStringRotator(const std::string& text, int delay) : m_Text(text), m_nDelay(delay) {}

std::string TStringRotator::Next() {
  if (++m_nCounter > m_nDelay) {
    m_nCounter = 0;
    if (!m_Text.empty()) m_Text = m_Text.substr(1) + CharToString(m_Text[0]);
  }
  return m_Text;
}

std::string TStringRotator::CharToString(char c) {
  char buf[2];
  std::snprintf(buf, sizeof buf, "%c", c);
  return std::string(buf, 1);
}
