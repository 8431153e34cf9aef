/*
 * Holds a string that scrolls left by rotating it in place; Next advances it and returns a copy.
 */
#include "shell/TStringRotator.h"

#include <algorithm>
#include <cstdio>

TStringRotator::TStringRotator(const std::string& text, int delay) : m_Text(text), m_nDelay(delay) {}

std::string TStringRotator::Next() {
  Advance();
  return m_Text;
}

void TStringRotator::Advance() {
  // With delay 2 the rotation comes on the third call, as the counter reaches 3 > 2, then restarts
  // from 0.
  if (++m_nCounter > m_nDelay) {
    m_nCounter = 0;
    // The first character moves to the end, in place.
    if (!m_Text.empty()) std::rotate(m_Text.begin(), m_Text.begin() + 1, m_Text.end());
  }
}

std::string TStringRotator::CharToString(char c) {
  char buf[2];
  std::snprintf(buf, sizeof buf, "%c", c);
  return std::string(buf, 1);
}
