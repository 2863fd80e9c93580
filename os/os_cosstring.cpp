// Bounded text operations.
#include "os/os_cosstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"

COsString* g_posstring = nullptr;

#define STRLOG(flag, ...) OSLOG(flag, __VA_ARGS__)

void COsString::SStrCpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, "SStrCpy failed...%p %u %p", (void*)a_szDst, (unsigned)a_u32Size, (const void*)a_szSrc);
    return;
  }
  size_t len = strlen(a_szSrc);
  if (a_u32Size <= len) {
    STRLOG(OS_LOG_PROGRAM, "SStrCpy failed...<%s>", a_szSrc);
    return;
  }
  memmove(a_szDst, a_szSrc, len + 1);
}

void COsString::SStrCat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, "SStrCat failed...%p %u %p", (void*)a_szDst, (unsigned)a_u32Size, (const void*)a_szSrc);
    return;
  }
  size_t dlen = strnlen(a_szDst, a_u32Size);
  size_t slen = strlen(a_szSrc);
  if (a_u32Size <= dlen + slen) {
    STRLOG(OS_LOG_PROGRAM, "SStrCat failed...<%s>", a_szSrc);
    return;
  }
  memmove(a_szDst + dlen, a_szSrc, slen + 1);
}

void COsString::SStrNcpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count) {
  if (!a_szDst || !a_u32Size || !a_szSrc || !a_u32Count) {
    STRLOG(OS_LOG_PROGRAM, "SStrNcpy failed...%p %u %p %u", (void*)a_szDst, (unsigned)a_u32Size,
           (const void*)a_szSrc, (unsigned)a_u32Count);
    return;
  }
  size_t slen = strlen(a_szSrc);
  if (!(a_u32Count < a_u32Size || slen < a_u32Size)) {
    STRLOG(OS_LOG_PROGRAM, "SStrNcpy failed...<%s>", a_szSrc);
    return;
  }
  size_t limit = a_u32Count < a_u32Size ? a_u32Count : a_u32Size;
  size_t copy = slen < limit ? slen : limit;
  memmove(a_szDst, a_szSrc, copy);
  memset(a_szDst + copy, 0, limit - copy);
}

void COsString::SStrNcat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, "SStrNcat failed...%p %p %p %u", (void*)a_szDst, (void*)(uintptr_t)a_u32Size,
           (const void*)a_szSrc, (unsigned)a_u32Count);
    return;
  }
  size_t dlen = strnlen(a_szDst, a_u32Size);
  size_t slen = strlen(a_szSrc);
  if (!(a_u32Count + dlen < a_u32Size || slen + dlen < a_u32Size)) {
    STRLOG(OS_LOG_PROGRAM, "SStrNcat failed...<%s>", a_szSrc);
    return;
  }
  size_t copy = slen < a_u32Count ? slen : a_u32Count;
  memmove(a_szDst + dlen, a_szSrc, copy);
  a_szDst[dlen + copy] = 0;
}

void COsString::SMbsCpy(char* d, unsigned long s, const char* src) { SStrCpy(d, s, src); }
void COsString::SMbsCat(char* d, unsigned long s, const char* src) { SStrCat(d, s, src); }
void COsString::SMbsNcpy(char* d, unsigned long s, const char* src, unsigned long n) { SStrNcpy(d, s, src, n); }
void COsString::SMbsNcat(char* d, unsigned long s, const char* src, unsigned long n) { SStrNcat(d, s, src, n); }

// Shared by the formatted writers: the printf result against the room given.
static int FinishPrintf(int a_iWritten, unsigned long a_u32Room, const char* a_szWho, const char* a_szFormat) {
  if (a_iWritten >= 0 && (unsigned long)a_iWritten < a_u32Room && a_u32Room <= 0x7fffffffUL) return a_iWritten;
  STRLOG(OS_LOG_PROGRAM, "%s failed...<%s>", a_szWho, a_szFormat);
  return -1;
}

int COsString::SStrVprintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, va_list a_args) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SStrVprintf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  int n = vsnprintf(a_szBuf, a_u32Size, a_szFormat, a_args);
  return FinishPrintf(n, a_u32Size, "SStrVprintf", a_szFormat);
}

int COsString::SStrPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SStrPrintf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = vsnprintf(a_szBuf, a_u32Size, a_szFormat, ap);
  va_end(ap);
  return FinishPrintf(n, a_u32Size, "SStrPrintf", a_szFormat);
}

int COsString::SMbsPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SMbsPrintf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = vsnprintf(a_szBuf, a_u32Size, a_szFormat, ap);
  va_end(ap);
  return FinishPrintf(n, a_u32Size, "SMbsPrintf", a_szFormat);
}

int COsString::SStrCatf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SStrCatf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  size_t used = strnlen(a_szBuf, a_u32Size);
  if (used >= a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "SStrCatf failed...<%s>", a_szFormat);
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = vsnprintf(a_szBuf + used, a_u32Size - used, a_szFormat, ap);
  va_end(ap);
  if (n < 0) return FinishPrintf(n, a_u32Size, "SStrCatf", a_szFormat);
  return FinishPrintf((int)(used + n), a_u32Size, "SStrCatf", a_szFormat);
}

unsigned long COsString::SStrLen(const char* a_szBuf, unsigned long a_u32Size) {
  if (!a_szBuf) return (unsigned long)-1;
  const void* end = memchr(a_szBuf, 0, a_u32Size);
  if (!end) {
    STRLOG(OS_LOG_PROGRAM, "SStrLen failed...<%16.16s>", a_szBuf);
    return (unsigned long)-1;
  }
  return (unsigned long)((const char*)end - a_szBuf);
}

bool COsString::IsNum(const char* a_szText) {
  if (!a_szText) return false;
  for (; *a_szText; ++a_szText)
    if (!isdigit((unsigned char)*a_szText)) return false;
  return true;
}

// A plain forward search that also finds overlapping candidates ("ab" in "aab").
char* COsString::StrNstr(char* a_szText, const char* a_szNeedle, unsigned long a_u32Count) {
  if (!a_szText || !a_szNeedle) {
    STRLOG(OS_LOG_PROGRAM, "StrNstr failed...%p %p", (void*)a_szText, (const void*)a_szNeedle);
    return nullptr;
  }
  size_t nlen = strlen(a_szNeedle);
  size_t tlen = strnlen(a_szText, a_u32Count);
  if (nlen == 0) return a_szText;
  if (nlen > tlen) return nullptr;
  for (size_t i = 0; i + nlen <= tlen; ++i)
    if (a_szText[i] == a_szNeedle[0] && memcmp(a_szText + i, a_szNeedle, nlen) == 0) return a_szText + i;
  return nullptr;
}

char* COsString::StrIstr(char* a_szText, const char* a_szNeedle) {
  if (!a_szText || !a_szNeedle) {
    STRLOG(OS_LOG_PROGRAM, "StrIstr failed...%p %p", (void*)a_szText, (const void*)a_szNeedle);
    return nullptr;
  }
  size_t nlen = strlen(a_szNeedle);
  if (nlen == 0) return a_szText;
  for (char* p = a_szText; *p; ++p) {
    size_t k = 0;
    while (k < nlen && p[k] && tolower((unsigned char)p[k]) == tolower((unsigned char)a_szNeedle[k])) ++k;
    if (k == nlen) return p;
  }
  return nullptr;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads hexadecimal text: optional 0x, then digits up to the first non-digit
// or the count; the value keeps its low bits.
static unsigned long long ReadHex(const char* a_szText, long a_lCount) {
  if (!a_szText) return 0;
  if (a_szText[0] == '0' && (a_szText[1] == 'x' || a_szText[1] == 'X')) a_szText += 2;
  unsigned long long value = 0;
  for (long i = 0; (a_lCount < 0 || i < a_lCount); ++i) {
    int d = HexDigit(a_szText[i]);
    if (d < 0) break;
    value = value * 16 + (unsigned)d;
  }
  return value;
}

unsigned int COsString::StrToFastHex(const char* t) { return (unsigned int)ReadHex(t, -1); }
unsigned long long COsString::StrToFastHex64(const char* t) { return ReadHex(t, -1); }
uintptr_t COsString::StrToFastHexIntPtr(const char* t) { return (uintptr_t)ReadHex(t, -1); }
unsigned int COsString::StrToHex(const char* t, int n) { return n <= 0 ? 0 : (unsigned int)ReadHex(t, n); }
uintptr_t COsString::StrToHexIntPtr(const char* t, int n) { return n <= 0 ? 0 : (uintptr_t)ReadHex(t, n); }

char* COsString::StrDup(const char* a_szText, const char* a_szFile, int a_iLine) {
  if (!a_szText) return nullptr;
  size_t len = strlen(a_szText);
  char* p = g_posmem ? (char*)g_posmem->Alloc(len + 1, a_szFile, a_iLine, OS_LOG_MEM) : nullptr;
  if (!p) {
    STRLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return nullptr;
  }
  memcpy(p, a_szText, len + 1);
  return p;
}
