// Bounded text operations: copy, append, formatted writes, trimming,
// replacing, tokens, searches and the wildcard match.
#include "os/os_cosstring.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring_table.h"

// Copies, appends, formats, trims, replaces, splits and searches terminated text in buffers that
// the caller supplies. The narrow and wide copy and append operations pass their arguments and log
// formats to one set of templates, which check the arguments, measure the texts and write only
// once the result is known to fit. The narrow formatted writers let vsnprintf do the work and
// FinishPrintf turn its length into a result or -1. Sizes and counts are in characters of the
// buffer's type, not bytes, so the templates multiply by sizeof(T). No text is held between calls;
// splitting keeps its place in the caller's pointer.
COsString* g_posstring = nullptr;

namespace {

// The log formats of one copy or append operation: the missing-argument line
// and the does-not-fit line.
struct BoundedNames {
  // Receives the destination pointer, the size and the source pointer, and in BoundedNcpy the
  // count as well, so the conversions must stand in that order.
  const char* missing;
  // Receives the source text alone: %s for narrow text, %S for wide text.
  const char* noFit;
};

// The two overloads let one template body serve both character types; the result counts
// characters, not bytes.
size_t TextLength(const char* a_sz) { return strlen(a_sz); }
size_t TextLength(const wchar_t* a_sz) { return wcslen(a_sz); }

// Length of the text held in a buffer of the given size; the size itself when
// no terminator lies within it.
template <class T>
size_t BoundedLength(const T* a_sz, unsigned long a_u32Size) {
  // The bound is tested before the character is read, so a buffer without a terminator is not read
  // past its end.
  size_t n = 0;
  while (n < a_u32Size && a_sz[n]) ++n;
  return n;
}

template <class T>
void BoundedCpy(T* a_szDst, unsigned long a_u32Size, const T* a_szSrc, const BoundedNames& a_names) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, a_names.missing, (void*)a_szDst, (unsigned)a_u32Size, (const void*)a_szSrc);
    return;
  }
  // The source must be terminated, since its whole length is measured before anything is written.
  size_t len = TextLength(a_szSrc);
  // Equality is refused too, because the terminator needs a place: a size of 4 takes "abc" but not
  // "abcd".
  if (a_u32Size <= len) {
    STRLOG(OS_LOG_PROGRAM, a_names.noFit, a_szSrc);
    return;
  }
  // The terminator travels with the text (len + 1), and memmove allows source and destination to
  // overlap.
  memmove(a_szDst, a_szSrc, (len + 1) * sizeof(T));
}

template <class T>
void BoundedCat(T* a_szDst, unsigned long a_u32Size, const T* a_szSrc, const BoundedNames& a_names) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, a_names.missing, (void*)a_szDst, (unsigned)a_u32Size, (const void*)a_szSrc);
    return;
  }
  size_t dlen = BoundedLength(a_szDst, a_u32Size);
  size_t slen = TextLength(a_szSrc);
  // The first test catches a destination without a terminator and also keeps the subtraction from
  // wrapping below zero. With size 8 and "abc" present the room is 5, so at most 4 characters can
  // be added.
  if (dlen >= a_u32Size || slen >= a_u32Size - dlen) {
    STRLOG(OS_LOG_PROGRAM, a_names.noFit, a_szSrc);
    return;
  }
  memmove(a_szDst + dlen, a_szSrc, (slen + 1) * sizeof(T));
}

// Writes exactly count units (source, then zeros), never past the size; no
// terminator when the source has count or more units.
template <class T>
void BoundedNcpy(T* a_szDst, unsigned long a_u32Size, const T* a_szSrc, unsigned long a_u32Count,
                 const BoundedNames& a_names) {
  if (!a_szDst || !a_u32Size || !a_szSrc || !a_u32Count) {
    STRLOG(OS_LOG_PROGRAM, a_names.missing, (void*)a_szDst, (unsigned)a_u32Size, (const void*)a_szSrc,
           (unsigned)a_u32Count);
    return;
  }
  size_t slen = TextLength(a_szSrc);
  // Either bound is enough: a count below the size limits the write by itself, and a source
  // shorter than the size fits with its terminator whatever the count. The source is measured in
  // full, so it must be terminated even when the count is small.
  if (!(a_u32Count < a_u32Size || slen < a_u32Size)) {
    STRLOG(OS_LOG_PROGRAM, a_names.noFit, a_szSrc);
    return;
  }
  // The zero fill stops at the smaller of count and size. With size 8, count 5 and "abc", three
  // characters and two zeros are written; with count 3 and "abcdef", just "abc" is written and the
  // caller must terminate it.
  size_t limit = a_u32Count < a_u32Size ? a_u32Count : a_u32Size;
  size_t copy = slen < limit ? slen : limit;
  memmove(a_szDst, a_szSrc, copy * sizeof(T));
  memset(a_szDst + copy, 0, (limit - copy) * sizeof(T));
}

// Appends at most count units and always a terminator.  The room is compared
// by subtraction so that a count with all bits set cannot wrap around.
template <class T, class MissingLog>
void BoundedNcat(T* a_szDst, unsigned long a_u32Size, const T* a_szSrc, unsigned long a_u32Count,
                 MissingLog a_logMissing, const char* a_szNoFit) {
  // A count of zero is accepted here, unlike in BoundedNcpy: it appends nothing and rewrites the
  // terminator. The log line comes from a callable because the narrow and wide callers format the
  // size differently.
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    a_logMissing();
    return;
  }
  size_t dlen = BoundedLength(a_szDst, a_u32Size);
  size_t slen = TextLength(a_szSrc);
  // An unterminated destination gets room 0, which fails both tests below and leads to the
  // refusal.
  size_t room = dlen < a_u32Size ? a_u32Size - dlen : 0;
  if (!(a_u32Count < room || slen < room)) {
    STRLOG(OS_LOG_PROGRAM, a_szNoFit, a_szSrc);
    return;
  }
  // The check above guarantees that this is less than the room, which leaves the place for the
  // terminator. With size 8 and "abcde" the room is 3, so a count of 2 appends two characters of a
  // longer source.
  size_t copy = slen < a_u32Count ? slen : a_u32Count;
  memmove(a_szDst + dlen, a_szSrc, copy * sizeof(T));
  a_szDst[dlen + copy] = 0;
}

// The printf result against the room given: the length when it fits,
// otherwise -1 after the "did not fit" line.
int FinishPrintf(int a_iWritten, unsigned long a_u32Room, const char* a_szWho, const char* a_szFormat) {
  // vsnprintf returns the length the full text would have had, so a value equal to the room
  // already means a cut: "abcd" into 4 bytes returns 4 and leaves "abc". A room above the largest
  // int is also reported as -1.
  if (a_iWritten >= 0 && (unsigned long)a_iWritten < a_u32Room && a_u32Room <= 0x7fffffffUL) return a_iWritten;
  STRLOG(OS_LOG_PROGRAM, "%s failed...<%s>", a_szWho, a_szFormat);
  return -1;
}

// The cast is needed because isspace is undefined for negative values, which a signed char above
// 127 would give.
bool IsWhite(char a_c) { return isspace((unsigned char)a_c) != 0; }

}  // namespace

void COsString::SStrCpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  BoundedCpy(a_szDst, a_u32Size, a_szSrc, {"SStrCpy failed...%p %u %p", "SStrCpy failed...<%s>"});
}

void COsString::SStrCat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  BoundedCat(a_szDst, a_u32Size, a_szSrc, {"SStrCat failed...%p %u %p", "SStrCat failed...<%s>"});
}

void COsString::SStrNcpy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count) {
  BoundedNcpy(a_szDst, a_u32Size, a_szSrc, a_u32Count, {"SStrNcpy failed...%p %u %p %u", "SStrNcpy failed...<%s>"});
}

void COsString::SStrNcat(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc, unsigned long a_u32Count) {
  BoundedNcat(
      a_szDst, a_u32Size, a_szSrc, a_u32Count,
      [&] {
        // The size is widened to a pointer because this format prints it with %p; format and
        // argument must stay in step.
        STRLOG(OS_LOG_PROGRAM, "SStrNcat failed...%p %p %p %u", (void*)a_szDst, (void*)(uintptr_t)a_u32Size,
               (const void*)a_szSrc, (unsigned)a_u32Count);
      },
      "SStrNcat failed...<%s>");
}

// The four SMbs forms are plain forwards and count bytes, not multibyte characters. A cut can
// therefore fall inside a character in the counted forms, and failures are logged under the SStr
// names.
void COsString::SMbsCpy(char* d, unsigned long s, const char* src) { SStrCpy(d, s, src); }
void COsString::SMbsCat(char* d, unsigned long s, const char* src) { SStrCat(d, s, src); }
void COsString::SMbsNcpy(char* d, unsigned long s, const char* src, unsigned long n) { SStrNcpy(d, s, src, n); }
void COsString::SMbsNcat(char* d, unsigned long s, const char* src, unsigned long n) { SStrNcat(d, s, src, n); }

void COsString::SWcsCpy(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc) {
  BoundedCpy(a_szDst, a_u32Size, a_szSrc, {"SWcsCpy failed...%p %u %p", "SWcsCpy failed...<%S>"});
}

void COsString::SWcsCat(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc) {
  BoundedCat(a_szDst, a_u32Size, a_szSrc, {"SWcsCat failed...%p %u %p", "SWcsCat failed...<%S>"});
}

void COsString::SWcsNcpy(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc,
                         unsigned long a_u32Count) {
  BoundedNcpy(a_szDst, a_u32Size, a_szSrc, a_u32Count, {"SWcsNcpy failed...%p %u %p %u", "SWcsNcpy failed...<%S>"});
}

void COsString::SWcsNcat(wchar_t* a_szDst, unsigned long a_u32Size, const wchar_t* a_szSrc,
                         unsigned long a_u32Count) {
  BoundedNcat(
      a_szDst, a_u32Size, a_szSrc, a_u32Count,
      [&] {
        STRLOG(OS_LOG_PROGRAM, "SWcsNcat failed...%p %u %p %u", (void*)a_szDst, (unsigned)a_u32Size,
               (const void*)a_szSrc, (unsigned)a_u32Count);
      },
      "SWcsNcat failed...<%S>");
}

// The formatted writers share one body; only their name in the log differs.
static int FormatInto(const char* a_szWho, char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat,
                      va_list a_args) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "%s failed...%p %u %p", a_szWho, (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  // This uses up the argument list, so a caller must not read from it again afterwards; va_start
  // and va_end stay with whoever owns the list.
  int n = vsnprintf(a_szBuf, a_u32Size, a_szFormat, a_args);
  return FinishPrintf(n, a_u32Size, a_szWho, a_szFormat);
}

int COsString::SStrVprintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, va_list a_args) {
  return FormatInto("SStrVprintf", a_szBuf, a_u32Size, a_szFormat, a_args);
}

int COsString::SStrPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  va_list ap;
  va_start(ap, a_szFormat);
  int n = FormatInto("SStrPrintf", a_szBuf, a_u32Size, a_szFormat, ap);
  va_end(ap);
  return n;
}

int COsString::SMbsPrintf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  va_list ap;
  va_start(ap, a_szFormat);
  int n = FormatInto("SMbsPrintf", a_szBuf, a_u32Size, a_szFormat, ap);
  va_end(ap);
  return n;
}

// Kept apart from FormatInto because vswprintf does not report the length a cut text would have
// needed. A cut gives -1 without a log line.
int COsString::SWcsPrintf(wchar_t* a_szBuf, unsigned long a_u32Size, const wchar_t* a_szFormat, ...) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SWcsPrintf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = vswprintf(a_szBuf, a_u32Size, a_szFormat, ap);
  va_end(ap);
  // The wide printf reports a cut text only by -1; the buffer must still end
  // terminated within its size.
  if (n < 0 || (unsigned long)n >= a_u32Size) {
    a_szBuf[a_u32Size - 1] = 0;
    return -1;
  }
  return n;
}

int COsString::SStrCatf(char* a_szBuf, unsigned long a_u32Size, const char* a_szFormat, ...) {
  if (!a_szBuf || !a_u32Size || !a_szFormat) {
    STRLOG(OS_LOG_PROGRAM, "SStrCatf failed...%p %u %p", (void*)a_szBuf, (unsigned)a_u32Size,
           (const void*)a_szFormat);
    return -1;
  }
  // The length is bounded by the size, so an unterminated buffer is detected and refused before
  // the append position is formed.
  size_t used = strnlen(a_szBuf, a_u32Size);
  if (used >= a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "SStrCatf failed...<%s>", a_szFormat);
    return -1;
  }
  va_list ap;
  va_start(ap, a_szFormat);
  int n = vsnprintf(a_szBuf + used, a_u32Size - used, a_szFormat, ap);
  va_end(ap);
  // A negative result is handled before the addition, because -1 plus the used length would look
  // like a valid length.
  if (n < 0) return FinishPrintf(n, a_u32Size, "SStrCatf", a_szFormat);
  // The return value is the length of the whole text, not of the added part. With size 8 and
  // "abcde", adding two characters returns 7; adding three gives 8, which is reported as -1 while
  // the buffer keeps the first two of them.
  return FinishPrintf((int)(used + n), a_u32Size, "SStrCatf", a_szFormat);
}

void COsString::SStrTrim(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  if (!a_szDst || !a_u32Size || !a_szSrc) {
    STRLOG(OS_LOG_PROGRAM, "SStrTrim failed...%p %u %p", (void*)a_szDst, (unsigned)a_u32Size,
           (const void*)a_szSrc);
    return;
  }
  const char* first = a_szSrc;
  while (*first && IsWhite(*first)) ++first;
  // The end moves back no further than the first kept character, so a text of white space alone
  // yields an empty result.
  const char* end = first + strlen(first);
  while (end > first && IsWhite(end[-1])) --end;
  size_t len = (size_t)(end - first);
  if (len >= a_u32Size) {
    STRLOG(OS_LOG_PROGRAM, "SStrTrim failed...<%s>", a_szSrc);
    return;
  }
  // The destination may be the source buffer itself, since memmove handles the shift to the left.
  memmove(a_szDst, first, len);
  a_szDst[len] = 0;
}

// Edits the buffer in place and returns OS_STS_NOT_FOUND when there is nothing to replace. The
// find and replace texts must not lie inside the buffer, because its contents move while both are
// still needed.
EOSSTS COsString::SStrReplace(char* a_szBuf, unsigned long a_u32Size, const char* a_szFind, const char* a_szReplace,
                              bool a_blAll) {
  // An empty find text would match everywhere and never advance.
  if (!a_szBuf || !a_u32Size || !a_szFind || !a_szReplace || !*a_szFind) {
    STRLOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  size_t len = BoundedLength(a_szBuf, a_u32Size);
  if (len >= a_u32Size) {
    STRLOG(OS_LOG_ERROR, "null argument...");
    return OS_STS_FAIL;
  }
  size_t flen = strlen(a_szFind);
  size_t rlen = strlen(a_szReplace);
  char* hit = strstr(a_szBuf, a_szFind);
  if (!hit) return OS_STS_NOT_FOUND;
  while (hit) {
    // Checked for each match, and only when the text grows. With size 8, replacing "-" in "a-b" by
    // "xyz" gives 3 + 2 = 5, which fits. When a later match fails, the replacements already made
    // stay in the buffer.
    if (rlen > flen && len + (rlen - flen) >= a_u32Size) {
      STRLOG(OS_LOG_ERROR, "buffer overflow...<%s> %d <%s> <%s>", a_szBuf, (int)a_u32Size, a_szFind, a_szReplace);
      return OS_STS_FAIL;
    }
    char* rest = hit + flen;
    size_t restLen = len - (size_t)(rest - a_szBuf);
    // The tail moves first, with its terminator, since writing a longer replacement first would
    // overwrite it.
    memmove(hit + rlen, rest, restLen + 1);
    memcpy(hit, a_szReplace, rlen);
    len = len - flen + rlen;
    if (!a_blAll) break;
    // The search resumes behind the inserted text, so replacing "a" by "aa" ends instead of
    // finding its own output.
    hit = strstr(hit + rlen, a_szFind);
  }
  return OS_STS_SUCCESS;
}

// Failure is the largest unsigned long, not zero, so callers must test for it before doing
// arithmetic. A size of zero fails as well, since no terminator can be found.
unsigned long COsString::SStrLen(const char* a_szBuf, unsigned long a_u32Size) {
  if (!a_szBuf) return (unsigned long)-1;
  const void* end = memchr(a_szBuf, 0, a_u32Size);
  if (!end) {
    // At most the buffer's own bytes: it has no terminator to stop at.
    int shown = a_u32Size < 16 ? (int)a_u32Size : 16;
    STRLOG(OS_LOG_PROGRAM, "SStrLen failed...<%*.*s>", shown, shown, a_szBuf);
    return (unsigned long)-1;
  }
  return (unsigned long)((const char*)end - a_szBuf);
}

unsigned long COsString::SUtf8Len(const char* a_szText) {
  if (!a_szText || !*a_szText) return 0;
  // With a null destination mbstowcs only counts wide characters, reading the bytes by the current
  // locale. In a UTF-8 locale a two-byte letter counts as 1. An invalid sequence returns 0, the
  // same as an empty text.
  size_t n = mbstowcs(nullptr, a_szText, 0);
  if (n == (size_t)-1) {
    STRLOG(OS_LOG_PROGRAM, "MultiByteToWideChar failed <%s>", a_szText);
    return 0;
  }
  return (unsigned long)n;
}

// The first call passes the text, later ones pass null with the same position pointer, which is
// why a null text is not refused. Terminators are written over the delimiters, so the text must be
// writable.
char* COsString::SStrTok(char* a_szText, const char* a_szDelim, char** a_pszPos) {
  if (!a_szDelim || !a_pszPos) {
    STRLOG(OS_LOG_PROGRAM, "SStrTok failed...%p %p", (const void*)a_szDelim, (void*)a_pszPos);
    return nullptr;
  }
  return strtok_r(a_szText, a_szDelim, a_pszPos);
}

// Follows the same calling sequence as SStrTok, but nothing is checked here: the delimiters and
// the position pointer must be valid.
wchar_t* COsString::SWcsTok(wchar_t* a_szText, const wchar_t* a_szDelim, wchar_t** a_pszPos) {
  return wcstok(a_szText, a_szDelim, a_pszPos);
}

char* COsString::StrFirstNonWhitespace(char* a_szText) {
  if (!a_szText) {
    STRLOG(OS_LOG_PROGRAM, "a_szSrc is null...");
    return nullptr;
  }
  while (*a_szText && IsWhite(*a_szText)) ++a_szText;
  // When only white space is left this points at the terminator, not null, so the result can be
  // read without a further test.
  return a_szText;
}

char* COsString::StrFirstWhitespace(char* a_szText) {
  if (!a_szText) {
    STRLOG(OS_LOG_PROGRAM, "a_szSrc is null...");
    return nullptr;
  }
  while (*a_szText && !IsWhite(*a_szText)) ++a_szText;
  return a_szText;
}

// Accepts decimal digits only, so "-5" and "1.5" are refused, while an empty text returns true.
bool COsString::IsNum(const char* a_szText) {
  if (!a_szText) return false;
  for (; *a_szText; ++a_szText)
    if (!isdigit((unsigned char)*a_szText)) return false;
  return true;
}

char* COsString::StrDup(const char* a_szText, const char* a_szFile, int a_iLine) {
  if (!a_szText) return nullptr;
  size_t len = strlen(a_szText);
  // The copy comes from g_posmem and belongs to the caller, whose file and line go along with the
  // request. Before g_posmem exists the result is null.
  char* p = g_posmem ? (char*)g_posmem->Alloc(len + 1, a_szFile, a_iLine, OS_LOG_MEM) : nullptr;
  if (!p) {
    STRLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return nullptr;
  }
  memcpy(p, a_szText, len + 1);
  return p;
}

// '*' matches any run (the empty one included), '?' any one character.  After
// the first star the match remembers where to restart, so a failed attempt
// moves the star's run on by one character.
int COsString::StrWildCmp(const char* a_szPattern, const char* a_szText) {
  if (!a_szPattern || !a_szText) return 1;
  const char* p = a_szPattern;
  const char* t = a_szText;
  // Up to the first star each character must match in place, since nothing can shift yet. A
  // pattern that ends early meets its terminator here and returns 1.
  while (*t && *p != '*') {
    if (*p != '?' && *p != *t) return 1;
    ++p;
    ++t;
  }
  const char* patternRestart = p;
  const char* textRestart = t;
  while (*t) {
    if (*p == '*') {
      // A star at the end of the pattern accepts whatever text is left.
      if (!*++p) return 0;
      // A later star replaces the restart points of the earlier one, so the match never goes back
      // beyond the latest star.
      patternRestart = p;
      textRestart = t + 1;
    } else if (*p == '?' || *p == *t) {
      ++p;
      ++t;
    } else {
      // For "*.tif" and "a.b.tif" the first "." matches, then "t" fails against "b"; the pattern
      // returns to "." and the text start moves on until the last ".tif" matches.
      p = patternRestart;
      t = textRestart++;
    }
  }
  while (*p == '*') ++p;
  // Leftover pattern means no match: "abc" against "ab" returns the code of "c". The value can be
  // negative and gives no ordering, so test it only against zero.
  return (int)(signed char)*p;
}

// An empty needle is found only in an empty text.  Every start position is
// tried, so overlapping candidates are found ("ab" in "aab").
char* COsString::StrNstr(char* a_szText, const char* a_szNeedle, unsigned long a_u32Count) {
  if (!a_szText || !a_szNeedle) {
    STRLOG(OS_LOG_PROGRAM, "StrNstr failed...%p %p", (void*)a_szText, (const void*)a_szNeedle);
    return nullptr;
  }
  if (!*a_szNeedle) return (!*a_szText && a_u32Count) ? a_szText : nullptr;
  // Within the count the C library's search is exact; the count only
  // matters when it ends before the text does.
  size_t tlen = strnlen(a_szText, a_u32Count);
  // A length below the count proves that the terminator lies within it, so strstr cannot run past
  // the limit.
  if (tlen < a_u32Count) return strstr(a_szText, a_szNeedle);
  size_t nlen = strlen(a_szNeedle);
  if (nlen > tlen) return nullptr;
  // Searches exactly the counted bytes and needs no terminator. In "abcdef" the needle "cd" is
  // missed with a count of 3 and found with a count of 4.
  return (char*)memmem(a_szText, tlen, a_szNeedle, nlen);
}

char* COsString::StrIstr(char* a_szText, const char* a_szNeedle) {
  if (!a_szText || !a_szNeedle) {
    STRLOG(OS_LOG_PROGRAM, "StrIstr failed...%p %p", (void*)a_szText, (const void*)a_szNeedle);
    return nullptr;
  }
  if (!*a_szNeedle) return *a_szText ? nullptr : a_szText;
  // Candidates start where either case of the needle's first letter stands;
  // the C library finds those quickly.
  const unsigned char first = (unsigned char)*a_szNeedle;
  // The trailing zero makes this a terminated set for strcspn, which stops at either case or at
  // the end of the text.
  const char firstCases[3] = {(char)tolower(first), (char)toupper(first), 0};
  // The step moves one past the failed candidate before searching on; the loop condition ensures
  // that this position is still inside the text.
  for (char* p = a_szText + strcspn(a_szText, firstCases); *p; ++p, p += strcspn(p, firstCases)) {
    // Comparison starts at the second character, as the first has already matched. Case is folded
    // byte by byte, so multibyte letters match only in the same case.
    size_t k = 1;
    while (a_szNeedle[k] && p[k] && tolower((unsigned char)p[k]) == tolower((unsigned char)a_szNeedle[k])) ++k;
    // Reaching the needle's end means every character matched; stopping earlier means a difference
    // or the end of the text.
    if (!a_szNeedle[k]) return p;
  }
  return nullptr;
}

EOSSTS COsString::Encrypt(unsigned char**, unsigned long*, const char*, const char*, int) {
  STRLOG(OS_LOG_PROGRAM, "Not implemented...");
  return OS_STS_FAIL;
}

EOSSTS COsString::Decrypt(char**, unsigned long*, unsigned char*, unsigned long, const char*, int) {
  STRLOG(OS_LOG_PROGRAM, "Not implemented...");
  return OS_STS_FAIL;
}

void COsString::StrConvertCToPascal(char*, unsigned long) {}
void COsString::StrConvertPascalToC(char*, unsigned long) {}
