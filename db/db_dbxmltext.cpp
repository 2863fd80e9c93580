#include "db/db_dbxmltext.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The length of the character at the text when it is one XML takes, else 0.
size_t XmlCharLength(const unsigned char* a_pu8) {
  const unsigned char c = a_pu8[0];
  if (c < 0x20) return (c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
  if (c < 0x80) return 1;
  const size_t length = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  for (size_t i = 1; i < length; i++)
    if ((a_pu8[i] & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing above U+10FFFF, and not the
  // two non-characters U+FFFE and U+FFFF.
  if (length == 3 && ((c == 0xE0 && a_pu8[1] < 0xA0) || (c == 0xED && a_pu8[1] > 0x9F))) return 0;
  if (length == 3 && c == 0xEF && a_pu8[1] == 0xBF && (a_pu8[2] == 0xBE || a_pu8[2] == 0xBF)) return 0;
  if (length == 4 && ((c == 0xF0 && a_pu8[1] < 0x90) || (c == 0xF4 && a_pu8[1] > 0x8F))) return 0;
  return length;
}

bool IsNameChar(char a_c) {
  return (a_c >= 'a' && a_c <= 'z') || (a_c >= 'A' && a_c <= 'Z') || (a_c >= '0' && a_c <= '9') || a_c == '_' ||
         a_c == '-' || a_c == '.' || a_c == ':' || (unsigned char)a_c >= 0x80;
}

// The length of the element or attribute name at the text; 0 for none.
size_t NameLength(const char* a_szText) {
  size_t length = 0;
  while (IsNameChar(a_szText[length])) length++;
  return length;
}

// The attributes of a start tag up to its end: name='value' or
// name="value", with no '<' in a value.  Returns the '>' or "/>", else null.
const char* SkipAttributes(const char* a_szAt) {
  for (;;) {
    while (*a_szAt == ' ' || *a_szAt == '\t' || *a_szAt == '\n' || *a_szAt == '\r') a_szAt++;
    if (*a_szAt == '>' || (a_szAt[0] == '/' && a_szAt[1] == '>')) return a_szAt;
    const size_t name = NameLength(a_szAt);
    if (!name || a_szAt[name] != '=') return nullptr;
    const char quote = a_szAt[name + 1];
    if (quote != '\'' && quote != '"') return nullptr;
    const char* end = strchr(a_szAt + name + 2, quote);
    if (!end || memchr(a_szAt + name + 2, '<', (size_t)(end - (a_szAt + name + 2)))) return nullptr;
    a_szAt = end + 1;
  }
}

// The length of the reference at the text: one of the five predefined
// entities or a character reference; 0 for anything else.
size_t ReferenceLength(const char* a_szText) {
  static const char* const kReferences[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
  for (const char* reference : kReferences)
    if (strncmp(a_szText, reference, strlen(reference)) == 0) return strlen(reference);
  if (a_szText[1] != '#') return 0;
  const bool hex = a_szText[2] == 'x';
  const char* digits = a_szText + (hex ? 3 : 2);
  const size_t count = strspn(digits, hex ? "0123456789abcdefABCDEF" : "0123456789");
  return count && digits[count] == ';' ? (size_t)(digits + count + 1 - a_szText) : 0;
}

// Character data may hold no '<' (the caller stops at it), no "]]>" and a
// '&' only as the start of a reference.
bool TextIsWellFormed(const char* a_szText, size_t a_uLength) {
  for (size_t i = 0; i < a_uLength; i++) {
    if (a_szText[i] == ']' && i + 2 < a_uLength && a_szText[i + 1] == ']' && a_szText[i + 2] == '>') return false;
    if (a_szText[i] != '&') continue;
    const size_t length = ReferenceLength(a_szText + i);
    if (!length || i + length > a_uLength) return false;
    i += length - 1;
  }
  return true;
}

}  // namespace

bool DbXmlTextIsClean(const char* a_szText) {
  if (!a_szText) return true;
  const unsigned char* at = (const unsigned char*)a_szText;
  while (*at) {
    const size_t length = XmlCharLength(at);
    if (!length) return false;
    at += length;
  }
  return true;
}

void DbXmlTextClean(char* a_szText) {
  if (!a_szText) return;
  unsigned char* at = (unsigned char*)a_szText;
  while (*at) {
    const size_t length = XmlCharLength(at);
    if (length) {
      at += length;
    } else {
      *at++ = '?';
    }
  }
}

// The subset of XML the driver and its peers write: an optional
// declaration, elements with quoted attributes, character data with the
// predefined references, CDATA sections and comments; one root.
bool DbXmlDocumentIsWellFormed(const char* a_szDocument) {
  if (!a_szDocument || !DbXmlTextIsClean(a_szDocument)) return false;
  std::vector<std::string> open;
  bool rootSeen = false;
  const char* at = a_szDocument;
  if (strncmp(at, "<?xml", 5) == 0) {
    const char* end = strstr(at, "?>");
    if (!end) return false;
    at = end + 2;
  }
  while (*at) {
    const char* tag = strchr(at, '<');
    const size_t textLength = tag ? (size_t)(tag - at) : strlen(at);
    if (!TextIsWellFormed(at, textLength)) return false;
    // Outside the root only blanks may stand.
    if (open.empty() && strspn(at, " \t\r\n") < textLength) return false;
    if (!tag) break;
    if (strncmp(tag, "<![CDATA[", 9) == 0) {
      const char* end = strstr(tag + 9, "]]>");
      if (!end || open.empty()) return false;
      at = end + 3;
    } else if (strncmp(tag, "<!--", 4) == 0) {
      const char* end = strstr(tag + 4, "-->");
      if (!end) return false;
      at = end + 3;
    } else if (tag[1] == '/') {
      const size_t name = NameLength(tag + 2);
      if (!name || open.empty() || open.back().compare(0, std::string::npos, tag + 2, name) != 0) return false;
      const char* end = tag + 2 + name;
      while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') end++;
      if (*end != '>') return false;
      open.pop_back();
      at = end + 1;
    } else {
      const size_t name = NameLength(tag + 1);
      if (!name || (open.empty() && rootSeen)) return false;
      const char* end = SkipAttributes(tag + 1 + name);
      if (!end) return false;
      rootSeen = true;
      if (*end == '/') {
        at = end + 2;
      } else {
        open.emplace_back(tag + 1, name);
        at = end + 1;
      }
    }
  }
  return rootSeen && open.empty();
}
