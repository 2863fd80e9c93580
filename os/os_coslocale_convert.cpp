// Text-encoding conversions: UTF-8, UTF-16 (16-bit units, no surrogate
// pairs), wchar_t text (32-bit units) and the C-library locale's text.
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

#define LOCLOG(flag, ...) \
  do { if (g_poslog) g_poslog->Message("os_coslocale.cpp", __LINE__, (flag), __VA_ARGS__); } while (0)

namespace {

constexpr unsigned long kAllBits = (unsigned long)-1;
constexpr unsigned long kLargestWide = 0x7FFFFFF;

bool IsContinuation(unsigned char a_c, unsigned char a_lo = 0x80, unsigned char a_hi = 0xBF) {
  return a_c >= a_lo && a_c <= a_hi;
}

// Decodes one UTF-8 sequence as RFC 3629 allows it: no overlong form, no
// surrogate, nothing above U+10FFFF, every continuation byte checked.  The
// bytes are checked one by one, so a sequence cut short by the terminator is
// refused without reading past it.  Returns the sequence's length, or 0 when
// the bytes at the position are not valid UTF-8.
int DecodeUtf8(const unsigned char* a_p, unsigned long* a_pu32Char) {
  const unsigned char lead = a_p[0];
  if (lead < 0x80) {
    *a_pu32Char = lead;
    return 1;
  }
  int length;
  unsigned long value;
  // The range the first continuation byte must fall in excludes the
  // overlong forms, the surrogates and the values beyond U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(a_p[i], i == 1 ? lo : 0x80, i == 1 ? hi : 0xBF)) return 0;
    value = (value << 6) | (a_p[i] & 0x3F);
  }
  *a_pu32Char = value;
  return length;
}

// Bytes a wide character takes in UTF-8 (1 to 6); 0 for a surrogate or a
// value beyond the largest the six-byte form holds.
int Utf8Length(unsigned long a_u32Char) {
  if (a_u32Char >= 0xD800 && a_u32Char <= 0xDFFF) return 0;
  if (a_u32Char < 0x80) return 1;
  if (a_u32Char < 0x800) return 2;
  if (a_u32Char < 0x10000) return 3;
  if (a_u32Char < 0x200000) return 4;
  if (a_u32Char < 0x4000000) return 5;
  if (a_u32Char <= kLargestWide) return 6;
  return 0;
}

void EncodeUtf8(unsigned long a_u32Char, int a_iLength, char* a_szOut) {
  static const unsigned char kLead[7] = {0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  for (int i = a_iLength - 1; i > 0; --i) {
    a_szOut[i] = (char)(0x80 | (a_u32Char & 0x3F));
    a_u32Char >>= 6;
  }
  a_szOut[0] = (char)(kLead[a_iLength] | a_u32Char);
}

unsigned long WideChar(wchar_t a_wc) { return (unsigned long)(uint32_t)a_wc; }

// Converts UTF-8 into units of T while the characters are valid, allowed
// (a_u32Largest) and fit.  The destination is cleared first and that
// clearing provides the terminator.
template <class T>
int FromUtf8(T* a_pDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Largest) {
  if (!a_pDst || !a_u32Size || !a_szSrc) return 0;
  // Whatever is not written is cleared on the way out, so the destination
  // ends exactly as if it had been cleared first.
  struct ClearTail {
    T* dst;
    unsigned long size;
    unsigned long* written;
    ~ClearTail() { memset(dst + *written, 0, (size - *written) * sizeof(T)); }
  };
  const unsigned char* src = (const unsigned char*)a_szSrc;
  unsigned long k = 0;
  ClearTail clear{a_pDst, a_u32Size, &k};
  size_t consumed = 0;
  const size_t length = strlen(a_szSrc);
  while (consumed < length) {
    // Plain ASCII, the common case, sixteen bytes at a time.
    while (consumed + 16 <= length && k + 16 < a_u32Size) {
      unsigned char high = 0;
      for (int j = 0; j < 16; ++j) high |= src[consumed + j];
      if (high & 0x80) break;
      for (int j = 0; j < 16; ++j) a_pDst[k + j] = (T)src[consumed + j];
      k += 16;
      consumed += 16;
    }
    if (consumed >= length) break;
    if (src[consumed] < 0x80 && k + 1 < a_u32Size) {
      a_pDst[k++] = (T)src[consumed++];
      continue;
    }
    unsigned long value;
    int n = DecodeUtf8(src + consumed, &value);
    if (n == 0 || value > a_u32Largest) {
      LOCLOG(OS_LOG_PROGRAM, "Illegal character...");
      return (int)consumed;
    }
    if (k + n >= a_u32Size) {
      LOCLOG(OS_LOG_PROGRAM, "Buffer overflow...");
      return (int)consumed;
    }
    a_pDst[k++] = (T)value;
    consumed += n;
  }
  return (int)k;
}

// The locale conversions share one shape: clear, convert at most size - 1
// units, answer the count plus one.
int CopyIntoWide(wchar_t* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (!a_szDst || !a_u32Size || !a_szSrc) return 0;
  memset(a_szDst, 0, a_u32Size * sizeof(wchar_t));
  size_t n = mbstowcs(a_szDst, a_szSrc, a_u32Size - 1);
  if (n == (size_t)-1) {
    LOCLOG(OS_LOG_ERROR, "mbstowcs failed <%s>", a_szSrc);
    a_szDst[a_u32Size - 1] = 0;
    return 0;
  }
  return (int)n + 1;
}

int CopyIntoMultibyte(char* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc) {
  if (!a_szDst || !a_u32Size || !a_szSrc) return 0;
  memset(a_szDst, 0, a_u32Size);
  size_t n = wcstombs(a_szDst, a_szSrc, a_u32Size - 1);
  if (n == (size_t)-1) {
    LOCLOG(OS_LOG_ERROR, "wcstombs failed <%S>", a_szSrc);
    a_szDst[a_u32Size - 1] = 0;
    return 0;
  }
  return (int)n + 1;
}

// On this platform the locale's text, UTF-8 and plain text are the same
// bytes.  A text that does not fit is refused by the copy (its log line, the
// destination unchanged) and answered 0.
int PlainCopy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  COsString::SStrCpy(a_szDst, a_u32Size, a_szSrc);
  if (!a_szDst || !a_u32Size || !a_szSrc || strlen(a_szSrc) >= a_u32Size) return 0;
  return (int)strlen(a_szDst) + 1;
}

}  // namespace

int COsLocale::CopyUnicode2FromUtf8(unsigned short* a_pu16Dst, unsigned long a_u32Size, const char* a_szSrc) {
  // Without surrogate pairs a 16-bit unit holds only the first plane.
  return FromUtf8(a_pu16Dst, a_u32Size, a_szSrc, 0xFFFF);
}

int COsLocale::CopyUnicodeFromUtf8(wchar_t* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  return FromUtf8(a_szDst, a_u32Size, a_szSrc, 0x10FFFF);
}

int COsLocale::CopyUtf8FromUnicode2(char* a_szDst, unsigned long a_u32Size, const unsigned short* a_pu16Src,
                                    unsigned long a_u32Count) {
  if (!a_szDst || !a_u32Size || !a_pu16Src) return 0;
  memset(a_szDst, 0, a_u32Size);
  if (a_u32Count == kAllBits) {
    a_u32Count = 0;
    while (a_pu16Src[a_u32Count]) ++a_u32Count;
    ++a_u32Count;  // the terminator is converted too
  }
  unsigned long b = 0;
  unsigned long units = 0;
  for (; units < a_u32Count; ++units) {
    unsigned long unit = a_pu16Src[units];
    int n = Utf8Length(unit);
    if (n == 0) {
      LOCLOG(OS_LOG_PROGRAM, "Illegal character...");
      break;
    }
    if (b + n >= a_u32Size) {
      LOCLOG(OS_LOG_PROGRAM, "Buffer overflow...");
      break;
    }
    EncodeUtf8(unit, n, a_szDst + b);
    b += n;
  }
  return (int)units;
}

int COsLocale::CopyUtf8FromUnicode(char* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc,
                                   unsigned long a_u32Count) {
  if (!a_szDst || !a_u32Size || !a_szSrc) return 0;
  memset(a_szDst, 0, a_u32Size);
  if (a_u32Count == kAllBits) a_u32Count = wcslen(a_szSrc);
  unsigned long b = 0;
  unsigned long converted = 0;
  for (; converted < a_u32Count; ++converted) {
    unsigned long c = WideChar(a_szSrc[converted]);
    int n = Utf8Length(c);
    if (n == 0) {
      LOCLOG(OS_LOG_ERROR, "Illegal character...");
      return (int)converted;
    }
    if (b + n >= a_u32Size) {
      LOCLOG(OS_LOG_ERROR, "Buffer overflow...");
      return 0;
    }
    EncodeUtf8(c, n, a_szDst + b);
    b += n;
  }
  return (int)converted;
}

int COsLocale::GetUtf8LengthFromUnicode(const wchar_t* a_szSrc, unsigned long a_u32Count) {
  if (!a_szSrc || !*a_szSrc || !a_u32Count) return 0;
  if (a_u32Count == kAllBits) a_u32Count = wcslen(a_szSrc);
  int bytes = 0;
  for (unsigned long i = 0; i < a_u32Count; ++i) {
    int n = Utf8Length(WideChar(a_szSrc[i]));
    if (n == 0) {
      LOCLOG(OS_LOG_PROGRAM, "Illegal character...");
      return bytes;
    }
    bytes += n;
  }
  return bytes;
}

int COsLocale::CopyUnicodeFromMultibyte(wchar_t* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  return CopyIntoWide(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyUnicodeFromString(wchar_t* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (a_szDst && a_u32Size && a_szSrc && !*a_szSrc) {
    a_szDst[0] = 0;
    return 0;
  }
  return CopyIntoWide(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyMultibyteFromUnicode(char* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc) {
  return CopyIntoMultibyte(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyStringFromUnicode(char* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc) {
  if (a_szDst && a_u32Size && a_szSrc && !*a_szSrc) {
    a_szDst[0] = 0;
    return 0;
  }
  return CopyIntoMultibyte(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyStringFromUtf8(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (a_szDst && a_u32Size && a_szSrc && !*a_szSrc) {
    a_szDst[0] = 0;
    return 0;
  }
  return PlainCopy(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyUtf8FromString(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  return CopyStringFromUtf8(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyStringFromMultibyte(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  return PlainCopy(a_szDst, a_u32Size, a_szSrc);
}

int COsLocale::CopyMultibyteFromString(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  return PlainCopy(a_szDst, a_u32Size, a_szSrc);
}
