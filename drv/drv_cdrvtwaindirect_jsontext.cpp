/*
 * Converts string contents between their escaped JSON form and plain UTF-8. Unescaping works
 * inside one buffer, with a write pointer that trails the read pointer, which holds because no
 * escape is shorter than the bytes it yields. Escaping takes two calls: SwordJsonEscapedLength
 * gives the size to reserve, then SwordJsonEscape fills it. Both sort bytes by the same test and
 * the same ShortEscape table, so a change to one has to be made in the other.
 */
#include "drv/drv_cdrvtwaindirect_jsontext.h"

#include <cstring>

namespace {

// The terminator gives -1 like other non-digits, so ReadHex4 stops at the end of a cut-off escape
// instead of reading past it.
int HexDigit(char a_c) {
  if (a_c >= '0' && a_c <= '9') return a_c - '0';
  if (a_c >= 'a' && a_c <= 'f') return a_c - 'a' + 10;
  if (a_c >= 'A' && a_c <= 'F') return a_c - 'A' + 10;
  return -1;
}

// The four hexadecimal digits at a_sz, or -1.
long ReadHex4(const char* a_sz) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = HexDigit(a_sz[i]);
    if (digit < 0) return -1;
    // "00e9" runs through 0, 0, 14 and ends at 233.
    value = value * 16 + digit;
  }
  return value;
}

// The size of the code picks one to four bytes; U+00E9 becomes C3 A9.
char* PutUtf8(char* a_pOut, unsigned long a_u32Code) {
  if (a_u32Code < 0x80) {
    *a_pOut++ = (char)a_u32Code;
  } else if (a_u32Code < 0x800) {
    *a_pOut++ = (char)(0xC0 | (a_u32Code >> 6));
    *a_pOut++ = (char)(0x80 | (a_u32Code & 0x3F));
  } else if (a_u32Code < 0x10000) {
    *a_pOut++ = (char)(0xE0 | (a_u32Code >> 12));
    *a_pOut++ = (char)(0x80 | ((a_u32Code >> 6) & 0x3F));
    *a_pOut++ = (char)(0x80 | (a_u32Code & 0x3F));
  } else {
    *a_pOut++ = (char)(0xF0 | (a_u32Code >> 18));
    *a_pOut++ = (char)(0x80 | ((a_u32Code >> 12) & 0x3F));
    *a_pOut++ = (char)(0x80 | ((a_u32Code >> 6) & 0x3F));
    *a_pOut++ = (char)(0x80 | (a_u32Code & 0x3F));
  }
  return a_pOut;
}

// A \uXXXX escape at a_szIn (at its backslash), with the low half of a
// surrogate pair when one follows; *a_pszIn moves past what was read.
unsigned long ReadUnicodeEscape(const char** a_pszIn) {
  const char* in = *a_pszIn;
  long code = ReadHex4(in + 2);
  if (code < 0) {
    // Not an escape the reader would have let through: kept as it stands.
    *a_pszIn = in + 1;
    // Moving one character lets the caller copy the "u" and what follows as ordinary text.
    return (unsigned char)'\\';
  }
  *a_pszIn = in + 6;
  // With four digits matched, in[6] is at worst the terminator, and the && then keeps in[7]
  // unread.
  if (code >= 0xD800 && code <= 0xDBFF && in[6] == '\\' && in[7] == 'u') {
    long low = ReadHex4(in + 8);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *a_pszIn = in + 12;
      // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      return 0x10000 + (((unsigned long)code - 0xD800) << 10) + ((unsigned long)low - 0xDC00);
    }
  }
  if (code >= 0xD800 && code <= 0xDFFF) return 0xFFFD;
  return (unsigned long)code;
}

char SimpleEscape(char a_c) {
  switch (a_c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// Each text must be exactly two characters, since the length counts 2 and SwordJsonEscape copies
// two.
const char* ShortEscape(unsigned char a_c) {
  switch (a_c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

}  // namespace

void SwordJsonUnescape(char* a_szText) {
  if (!a_szText) return;
  // What precedes the first backslash is already in place, so both pointers start there.
  char* out = strchr(a_szText, '\\');
  if (!out) return;
  const char* in = out;
  while (*in) {
    if (*in != '\\') {
      *out++ = *in++;
      continue;
    }
    if (in[1] == 'u') {
      out = PutUtf8(out, ReadUnicodeEscape(&in));
      continue;
    }
    char simple = in[1] ? SimpleEscape(in[1]) : 0;
    if (simple) {
      *out++ = simple;
      in += 2;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}

size_t SwordJsonEscapedLength(const char* a_szText) {
  size_t length = 0;
  for (const unsigned char* p = (const unsigned char*)a_szText; *p; ++p) {
    // Reading bytes as unsigned keeps UTF-8 bytes of 0x80 and above on the one-byte side.
    if (*p >= 0x20 && *p != '"' && *p != '\\')
      length += 1;
    else
      length += ShortEscape(*p) ? 2 : 6;
  }
  return length;
}

char* SwordJsonEscape(char* a_pOut, const char* a_szText) {
  static const char kHex[] = "0123456789abcdef";
  for (const unsigned char* p = (const unsigned char*)a_szText; *p; ++p) {
    if (*p >= 0x20 && *p != '"' && *p != '\\') {
      *a_pOut++ = (char)*p;
      continue;
    }
    const char* escape = ShortEscape(*p);
    if (escape) {
      *a_pOut++ = escape[0];
      *a_pOut++ = escape[1];
      continue;
    }
    memcpy(a_pOut, "\\u00", 4);
    a_pOut[4] = kHex[*p >> 4];
    a_pOut[5] = kHex[*p & 0xF];
    a_pOut += 6;
  }
  return a_pOut;
}
