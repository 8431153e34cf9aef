#pragma once
// The scene text cut into tokens: words, numbers, strings and punctuation,
// each of bounded length, and the first rule the text breaks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace scene_text {

enum TTokenType { ttEnd, ttWord, ttNumber, ttString, ttPunct };

struct TagToken {
  TTokenType Type = ttEnd;
  std::string Text;  // a punctuation mark is its one character
};

inline bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool IsPunct(uint8_t c) { return strchr("{}[](),|", c) != nullptr && c != 0; }

// The first rule a text breaks, and the byte where it does.
struct TagWhy {
  std::string Rule;
  size_t nAt = 0;
  // Keeps the first reason given; false, for the refusal to return.
  bool Refuse(size_t at, std::string rule) {
    if (Rule.empty()) {
      Rule = std::move(rule);
      nAt = at;
    }
    return false;
  }
};

// A token or word as standard error may show it: short, and printable.
std::string Shown(const std::string& text);
// A bound as messages write it.
std::string Number(double v);

// Cuts the text into words, numbers, strings and punctuation, each token at
// most KX_MAX_SCENE_TOKEN bytes; comments run from # to the end of the line.
class TTokenizer {
 public:
  TTokenizer(const uint8_t* p, size_t n, TagWhy& why) : m_p(p), m_n(n), m_i(0), m_Why(why) {}

  // Where the token last read starts (the end of the text after the last).
  size_t At() const { return m_nStart; }

  // The library takes the first line for a header only when the text starts
  // with '#', and it names a format when it begins with one of the library's
  // header words; any other such line is a comment. The text must then be
  // Inventor 2 or VRML 1.0 text: VRML 2, binary and older Inventor are not read.
  bool Header();

  // Whether a blank follows the token just read.
  bool BlankNext() const { return m_i < m_n && IsBlank(m_p[m_i]); }

  // The next token; false when the text holds something no token is.
  bool Next(TagToken& t);

 private:
  bool Unexpected();

  const uint8_t* m_p;
  size_t m_n;
  size_t m_i;
  size_t m_nStart = 0;
  TagWhy& m_Why;
};

// A decimal number, as a float: digits with an optional point and exponent.
bool ParseFloat(const std::string& s, double& v);
// A decimal or hexadecimal integer of 32 bits; no leading zeros (which
// another reader could take for octal), and 0x as the library writes it (it
// reads no 0X).
bool ParseInt(const std::string& s, double& v);

}  // namespace scene_text
