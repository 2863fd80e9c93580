// Number text: hexadecimal readers, decimal and hexadecimal writers, pointer
// text, and version text.
#include <climits>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosstring_table.h"

namespace {

// Optional 0x, then digits up to the first non-digit or the count (negative:
// no count); the value keeps its low bits.
unsigned long long ReadHex(const char* a_szText, long a_lCount) {
  if (!a_szText) return 0;
  // The prefix does not use up the count: "0x1234" with a count of 2 gives 0x12.
  if (a_szText[0] == '0' && (a_szText[1] == 'x' || a_szText[1] == 'X')) a_szText += 2;
  unsigned long long value = 0;
  for (long i = 0; a_lCount < 0 || i < a_lCount; ++i) {
    // The terminator is no hexadecimal digit either, so a count larger than the text still stops
    // at its end.
    unsigned char d = ostring::kHexValue[(unsigned char)a_szText[i]];
    if (d == ostring::kNotHex) break;
    value = value * 16 + d;
  }
  return value;
}

// Writes the number text only when it and its terminator fit: a short
// buffer is an error (null result, buffer emptied), never an overrun.
char* WriteNumberText(const char* a_szWho, char* a_szBuf, unsigned long a_u32Size, const char* a_szText) {
  size_t len = strlen(a_szText);
  // Equality is already too small, because the terminator needs a byte: "1234" needs a size of 5.
  if (len >= a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "%s failed, buffer too small...%u <%s>", a_szWho, (unsigned)a_u32Size, a_szText);
    // There is room for this byte because NumberToText refuses a size of zero.
    a_szBuf[0] = 0;
    return nullptr;
  }
  memcpy(a_szBuf, a_szText, len + 1);
  return a_szBuf;
}

// Formats into a local text first and lets WriteNumberText decide whether it fits, so the caller's
// buffer never holds half a number. a_bl64 matters only for radix 16, where it sets the width of
// negative values: -1 becomes ffffffff or ffffffffffffffff.
char* NumberToText(const char* a_szWho, long long a_i64Value, bool a_bl64, char* a_szBuf, unsigned long a_u32Size,
                   int a_iRadix) {
  if (!a_szBuf || !a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "%s failed...%p %u", a_szWho, (void*)a_szBuf, (unsigned)a_u32Size);
    return nullptr;
  }
  // The longest text is the smallest 64-bit decimal number, 20 characters with its sign.
  char text[32];
  if (a_iRadix == 10) {
    snprintf(text, sizeof text, "%lld", a_i64Value);
  } else if (a_iRadix == 16) {
    if (a_bl64)
      snprintf(text, sizeof text, "%llx", (unsigned long long)a_i64Value);
    else
      snprintf(text, sizeof text, "%x", (unsigned)(int)a_i64Value);
  } else {
    char radix[16];
    snprintf(radix, sizeof radix, "%d", a_iRadix);
    STRLOG(OS_LOG_PROGRAM, "SStrFromNum failed (must be 10 or 16)...<%s>", radix);
    // A wrong radix still produces text and a non-null result if the marker fits, so a non-null
    // result does not prove that the radix was valid.
    snprintf(text, sizeof text, "@@@");
  }
  return WriteNumberText(a_szWho, a_szBuf, a_u32Size, text);
}

// A decimal number of a version field; false when it does not fit an int.
bool ReadVersionField(const char* a_szText, int* a_piValue) {
  long long value = 0;
  // Stops at the first non-digit, normally the dot or the end. A field without digits reads as 0,
  // so "1..2" gives 1, 0, 2.
  for (; *a_szText >= '0' && *a_szText <= '9'; ++a_szText) {
    value = value * 10 + (*a_szText - '0');
    // Tested after each digit, so the value is at most INT_MAX before the next multiplication and
    // the long long cannot overflow. 2147483648 is refused and the output stays unwritten.
    if (value > INT_MAX) return false;
  }
  *a_piValue = (int)value;
  return true;
}

}  // namespace

// Of a longer number the low 32 bits remain: "123456789" gives 0x23456789.
unsigned int COsString::StrToFastHex(const char* t) { return (unsigned int)ReadHex(t, -1); }
unsigned long long COsString::StrToFastHex64(const char* t) { return ReadHex(t, -1); }
uintptr_t COsString::StrToFastHexIntPtr(const char* t) { return (uintptr_t)ReadHex(t, -1); }
// A count of zero or less must be caught here, since ReadHex takes a negative count as no limit.
unsigned int COsString::StrToHex(const char* t, int n) { return n <= 0 ? 0 : (unsigned int)ReadHex(t, n); }
uintptr_t COsString::StrToHexIntPtr(const char* t, int n) { return n <= 0 ? 0 : (uintptr_t)ReadHex(t, n); }

char* COsString::SStrFromNum(int a_iValue, char* a_szBuf, unsigned long a_u32Size, int a_iRadix) {
  return NumberToText("SStrFromNum", a_iValue, false, a_szBuf, a_u32Size, a_iRadix);
}

char* COsString::SStrFromNum64(long long a_i64Value, char* a_szBuf, unsigned long a_u32Size, int a_iRadix) {
  return NumberToText("SStrFromNum64", a_i64Value, true, a_szBuf, a_u32Size, a_iRadix);
}

char* COsString::SMbsFromNum(int a_iValue, char* a_szBuf, unsigned long a_u32Size, int a_iRadix) {
  // Log lines for this call therefore carry the name SStrFromNum.
  return SStrFromNum(a_iValue, a_szBuf, a_u32Size, a_iRadix);
}

int COsString::PtrToStr(char* a_szBuf, int a_iSize, const void* a_pv) {
  if (!a_szBuf || a_iSize <= 0) {
    STRLOG(OS_LOG_PROGRAM, "PtrToStr failed...%p %u", (void*)a_szBuf, (unsigned)a_iSize);
    return 0;
  }
  // Sixteen digits and the terminator; a smaller buffer is emptied rather than given a cut-off
  // address.
  if (a_iSize < 17) {
    STRLOG(OS_LOG_PROGRAM, "a_lValueSizeInBytes too small...");
    a_szBuf[0] = 0;
    return 0;
  }
  // Always sixteen digits with leading zeros, which is why the returned length is a constant.
  snprintf(a_szBuf, (size_t)a_iSize, "%016llx", (unsigned long long)(uintptr_t)a_pv);
  return 16;
}

// Reads two forms: eight digits, two for each field, or up to four numbers separated by dots.
// Missing fields are 0, and an empty text is a success with all four 0.
EOSSTS COsString::StrConvertVersionToFields(const char* a_szText, int* a_piMajor, int* a_piMinor, int* a_piPatch,
                                            int* a_piBuild) {
  if (!a_piMajor || !a_piMinor || !a_piPatch || !a_piBuild) {
    STRLOG(OS_LOG_ERROR, "invalid argument");
    return OS_STS_FAIL;
  }
  int* fields[4] = {a_piMajor, a_piMinor, a_piPatch, a_piBuild};
  // Zeroed before the text is examined, so every later failure leaves 0, 0, 0, 0.
  for (int* f : fields) *f = 0;
  if (!a_szText) {
    STRLOG(OS_LOG_ERROR, "invalid argument");
    return OS_STS_FAIL;
  }
  size_t len = strlen(a_szText);
  if (len == 8 && IsNum(a_szText)) {
    // "01020304" gives 1, 2, 3, 4. Digits of any other length go the dotted way, so "12" is major
    // version 12.
    for (int i = 0; i < 4; ++i) *fields[i] = (a_szText[2 * i] - '0') * 10 + (a_szText[2 * i + 1] - '0');
    return OS_STS_SUCCESS;
  }
  if (len == 0) return OS_STS_SUCCESS;
  int dots = 0;
  for (const char* p = a_szText; *p; ++p) {
    if (*p == '.')
      ++dots;
    else if (*p < '0' || *p > '9') {
      STRLOGDBG(OS_LOG_INFO, "Non-numeric version...<%s>", a_szText);
      return OS_STS_BAD_ARGUMENT;
    }
  }
  // Four dots would mean five fields; the limit also keeps the index into values below 4.
  if (dots >= 4) {
    STRLOGDBG(OS_LOG_INFO, "More than 4 version fields...<%s>", a_szText);
    return OS_STS_BAD_ARGUMENT;
  }
  // Parsed into a local array first, so a field that is too large does not leave the earlier ones
  // in the caller's variables.
  int values[4] = {0, 0, 0, 0};
  const char* p = a_szText;
  for (int i = 0; i <= dots; ++i) {
    if (!ReadVersionField(p, &values[i])) {
      STRLOGDBG(OS_LOG_INFO, "Non-numeric version...<%s>", a_szText);
      return OS_STS_BAD_ARGUMENT;
    }
    const char* dot = strchr(p, '.');
    if (!dot) break;
    p = dot + 1;
  }
  for (int i = 0; i < 4; ++i) *fields[i] = values[i];
  return OS_STS_SUCCESS;
}

int COsString::StrConvertVersionFromFields(char* a_szBuf, unsigned long a_u32Size, bool a_blDotted, int a_iMajor,
                                           int a_iMinor, int a_iPatch, int a_iBuild) {
  // Two digits are a minimum width, not a limit: each field must be 0 to 99 for the text to keep
  // the eight digits that StrConvertVersionToFields looks for.
  if (!a_blDotted) return SStrPrintf(a_szBuf, a_u32Size, "%02d%02d%02d%02d", a_iMajor, a_iMinor, a_iPatch, a_iBuild);
  if (a_iBuild) return SStrPrintf(a_szBuf, a_u32Size, "%d.%d.%d.%d", a_iMajor, a_iMinor, a_iPatch, a_iBuild);
  if (a_iPatch) return SStrPrintf(a_szBuf, a_u32Size, "%d.%d.%d", a_iMajor, a_iMinor, a_iPatch);
  return SStrPrintf(a_szBuf, a_u32Size, "%d.%d", a_iMajor, a_iMinor);
}

// Goes through the four fields in either direction: "1.2.3" becomes "01020300" undotted, and
// "01020300" becomes "1.2.3" dotted.
void COsString::StrConvertVersion(char* a_szBuf, unsigned long a_u32Size, bool a_blDotted, const char* a_szText) {
  int f[4];
  if (StrConvertVersionToFields(a_szText, &f[0], &f[1], &f[2], &f[3]) != OS_STS_SUCCESS) {
    // An unreadable version is passed through as it stands in dotted form; the undotted form must
    // have its digits, so it becomes "00000000".
    if (a_blDotted) {
      SStrCpy(a_szBuf, a_u32Size, a_szText);
      return;
    }
    STRLOG(OS_LOG_ERROR, "version not supported, use v0...<%s>", a_szText ? a_szText : "");
    f[0] = f[1] = f[2] = f[3] = 0;
  }
  StrConvertVersionFromFields(a_szBuf, a_u32Size, a_blDotted, f[0], f[1], f[2], f[3]);
}
