/*
 * Cuts the model text into words, numbers, quoted strings and one-character punctuation, skipping
 * blanks and '#' comments. It also parses number tokens. Header runs first on the text's first
 * line; Next then yields one token per call and refuses overlong tokens, control bytes in strings
 * and bytes that start no token. ParseFloat and ParseInt apply the grammar's number rules to the
 * text of a number token.
 */
#include "archive/SceneTokens.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <Inventor/SbString.h>
#include <Inventor/SoDB.h>

#include "archive/SceneReader.h"

namespace scene_text {

std::string Shown(const std::string& text) {
  std::string s;
  // At most 40 bytes are shown, each non-printable one as '?', with "..." added when the text is
  // longer.
  for (size_t i = 0; i < text.size() && i < 40; ++i) s += text[i] >= 0x20 && text[i] < 0x7f ? text[i] : '?';
  return "\"" + s + (text.size() > 40 ? "...\"" : "\"");
}

std::string Number(double v) {
  char text[32];
  // %g keeps six significant digits.
  snprintf(text, sizeof text, "%g", v);
  return text;
}

bool TTokenizer::Header() {
  // A first line that names a registered header other than the three accepted ones is refused. One
  // that names none is read on as a comment.
  if (m_n == 0 || m_p[0] != '#') return true;
  size_t nLine = 0;
  while (nLine < m_n && m_p[nLine] != '\n' && m_p[nLine] != '\r') ++nLine;
  auto begins = [&](const char* pHeader, size_t nHeader) {
    return nLine >= nHeader && memcmp(m_p, pHeader, nHeader) == 0;
  };
  for (const char* pHeader : {"#Inventor V2.1 ascii", "#Inventor V2.0 ascii", "#VRML V1.0 ascii"})
    if (begins(pHeader, strlen(pHeader))) return true;
  for (int i = 0; i < SoDB::getNumHeaders(); ++i) {
    const SbString header = SoDB::getHeaderString(i);
    size_t nHeader = size_t(header.getLength());
    while (nHeader > 0 && header[int(nHeader - 1)] == ' ') --nHeader;
    if (nHeader > 0 && begins(header.getString(), nHeader))
      return m_Why.Refuse(0, "formato non letto: " + Shown(std::string(header.getString(), nHeader)));
  }
  return true;
}

bool TTokenizer::Next(TagToken& t) {
  t.Text.clear();
  for (;;) {
    while (m_i < m_n && IsBlank(m_p[m_i])) ++m_i;
    if (m_i < m_n && m_p[m_i] == '#') {
      while (m_i < m_n && m_p[m_i] != '\n' && m_p[m_i] != '\r') ++m_i;
      continue;
    }
    break;
  }
  m_nStart = m_i;
  if (m_i == m_n) {
    t.Type = ttEnd;
    return true;
  }
  const uint8_t c = m_p[m_i];
  if (IsPunct(c)) {
    t.Type = ttPunct;
    t.Text = char(c);
    ++m_i;
    return true;
  }
  if (c == '"') {
    t.Type = ttString;
    // The closing quote is not part of the text. The length is tested before each byte is
    // appended, so the 256th byte is refused.
    for (++m_i; m_i < m_n && m_p[m_i] != '"'; ++m_i) {
      uint8_t ch = m_p[m_i];
      // As the library reads a string: a backslash escapes a quote and
      // stands for itself before anything else.
      if (ch == '\\' && m_i + 1 < m_n && m_p[m_i + 1] == '"') ch = m_p[++m_i];
      else if (ch < 0x20 || ch == 0x7f) return m_Why.Refuse(m_i, "carattere di controllo in una stringa");
      if (t.Text.size() == size_t(KX_MAX_SCENE_TOKEN))
        return m_Why.Refuse(m_nStart, "stringa oltre " + std::to_string(KX_MAX_SCENE_TOKEN) + " byte");
      t.Text += char(ch);
    }
    // An unclosed string is refused at its opening quote.
    if (m_i == m_n) return m_Why.Refuse(m_nStart, "stringa non chiusa");
    ++m_i;
    return true;
  }
  bool (*pPart)(uint8_t) = nullptr;
  if (IsLetter(c)) {
    t.Type = ttWord;
    // The library's names may hold '-'; no word of the table does.
    pPart = [](uint8_t ch) { return IsLetter(ch) || IsDigit(ch) || ch == '-'; };
  } else if (IsDigit(c) || c == '+' || c == '-' || c == '.') {
    t.Type = ttNumber;
    // Letters are allowed so that "1e5" and "0x1F" stay one token; ParseFloat or ParseInt judge
    // them later.
    pPart = [](uint8_t ch) { return IsLetter(ch) || IsDigit(ch) || ch == '.' || ch == '+' || ch == '-'; };
  } else {
    return Unexpected();
  }
  const size_t nStart = m_i;
  while (m_i < m_n && pPart(m_p[m_i])) {
    // When 255 bytes are already taken and another part follows, the token is refused.
    if (m_i - nStart == size_t(KX_MAX_SCENE_TOKEN))
      return m_Why.Refuse(nStart, "parola o numero oltre " + std::to_string(KX_MAX_SCENE_TOKEN) + " byte");
    ++m_i;
  }
  // A token ends at a blank, a punctuation mark, a comment or the end.
  if (m_i < m_n && !IsBlank(m_p[m_i]) && !IsPunct(m_p[m_i]) && m_p[m_i] != '#') return Unexpected();
  t.Text.assign(reinterpret_cast<const char*>(m_p + nStart), m_i - nStart);
  return true;
}

bool TTokenizer::Unexpected() {
  const uint8_t c = m_p[m_i];
  char text[48];
  if (c > 0x20 && c < 0x7f) snprintf(text, sizeof text, "carattere non ammesso: '%c'", c);
  else snprintf(text, sizeof text, "carattere non ammesso: byte 0x%02x", c);
  return m_Why.Refuse(m_i, text);
}

bool ParseFloat(const std::string& s, double& v) {
  // Counts digits on both sides of the point, so "." and "-" alone are refused.
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  size_t nDigits = 0;
  for (; i < s.size() && IsDigit(uint8_t(s[i])); ++i) ++nDigits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && IsDigit(uint8_t(s[i])); ++i) ++nDigits;
  if (nDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    const bool bNegative = ++i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t nStart = i;
    int nExponent = 0;
    // The exponent is capped at 1000 while read, so a long run of digits cannot overflow it.
    for (; i < s.size() && IsDigit(uint8_t(s[i])); ++i) nExponent = std::min(1000, nExponent * 10 + (s[i] - '0'));
    if (i == nStart) return false;
    // The library scales the digits by a power of ten in double precision,
    // and reads anything past 10^308 as 0, even -0e309.
    if (!bNegative && nExponent > 308) return false;
  }
  if (i != s.size()) return false;
  // Not strtod: its decimal point follows the locale.
  const char* pBegin = s.data() + (s[0] == '+' ? 1 : 0);
  float f = 0;
  const auto r = std::from_chars(pBegin, s.data() + s.size(), f);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(f)) return false;
  v = f;
  return true;
}

bool ParseInt(const std::string& s, double& v) {
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  int nBase = 10;
  if (s.size() > i + 2 && s[i] == '0' && s[i + 1] == 'x') {
    nBase = 16;
    i += 2;
  } else if (s.size() > i + 1 && s[i] == '0') {
    return false;
  }
  // from_chars takes a leading '-' for signed types; this test refuses "--5" and "0x-5".
  if (i == s.size() || !isxdigit(uint8_t(s[i]))) return false;
  int64_t n = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), n, nBase);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (s[0] == '-') n = -n;
  // The range check comes after negation, so "-0x80000000" is accepted and "0x80000000" is not.
  if (n < INT32_MIN || n > INT32_MAX) return false;
  v = double(n);
  return true;
}

}  // namespace scene_text
