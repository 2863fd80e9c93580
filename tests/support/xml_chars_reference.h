// What a text from outside becomes once written into our XML, worked out
// the slow way: the bytes are matched against the rows of well-formed
// UTF-8 sequences (the Unicode standard's table of them), each whole
// sequence decoded and kept when its code point is an XML 1.0 character;
// any other character, and each maximal start of a sequence that breaks
// off (at least one byte), becomes U+FFFD.  Tests hold the writers to it.
#ifndef TEST_XML_CHARS_REFERENCE_H
#define TEST_XML_CHARS_REFERENCE_H

#include <string>

namespace testsupport {

inline std::string XmlCharsReference(const std::string& a_text) {
  struct Row {
    size_t length;
    unsigned char low[4], high[4];
  };
  static const Row kRows[] = {
      {1, {0x00}, {0x7F}},
      {2, {0xC2, 0x80}, {0xDF, 0xBF}},
      {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
      {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
      {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
      {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
      {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
      {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
      {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  size_t at = 0;
  while (at < a_text.size()) {
    size_t longest = 1;
    const Row* whole = nullptr;
    for (const Row& row : kRows) {
      size_t matched = 0;
      while (matched < row.length && at + matched < a_text.size()) {
        const unsigned char byte = (unsigned char)a_text[at + matched];
        if (byte < row.low[matched] || byte > row.high[matched]) break;
        ++matched;
      }
      if (matched > longest) longest = matched;
      if (matched == row.length) whole = &row;
    }
    if (!whole) {
      out += kReplacement;
      at += longest;
      continue;
    }
    unsigned long code = whole->length == 1 ? (unsigned char)a_text[at]
                                            : (unsigned char)a_text[at] & (0x7F >> whole->length);
    for (size_t i = 1; i < whole->length; ++i) code = code << 6 | ((unsigned char)a_text[at + i] & 0x3F);
    const bool xmlChar = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    if (xmlChar)
      out.append(a_text, at, whole->length);
    else
      out += kReplacement;
    at += whole->length;
  }
  return out;
}

}  // namespace testsupport

#endif
