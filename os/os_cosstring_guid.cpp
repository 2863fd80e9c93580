// GUID text: reading, writing and making new GUIDs.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosstring_table.h"

namespace {

// Turns GUIDs into text and back, and makes new ones. Creation tries three sources in turn: the
// kernel's file, then the GUID tool where it is installed, and otherwise a text built from the
// clock and rand(). Whichever source answers fills one work buffer, which loses its newlines, is
// parsed by StrToGuid if the caller wants the binary form, and is copied in lower case if the
// caller gave a buffer.
constexpr size_t kGuidWorkSize = 64;
constexpr const char* kUuidProcFile = "/proc/sys/kernel/random/uuid";
constexpr const char* kUuidTool = "/usr/bin/uuidgen";
constexpr int kUuidToolWaitMs = 5000;
constexpr int kUuidToolStopMs = 1000;

// The characters must have been checked as hexadecimal before: the table's kNotHex would be added
// as 255. Eight digits are the most that fit the result; "1f" gives 1 * 16 + 15 = 31.
unsigned HexAt(const char* a_sz, int a_iPos, int a_iDigits) {
  unsigned value = 0;
  for (int i = 0; i < a_iDigits; ++i) value = value * 16 + ostring::kHexValue[(unsigned char)a_sz[a_iPos + i]];
  return value;
}

// The kernel makes a random GUID for every read of this file; no child
// process and no shared generator are needed.
bool ReadProcUuid(char* a_szOut, size_t a_u32Size) {
  int fd = open(kUuidProcFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  // One byte stays free for the terminator, and a read broken off by a signal is started again.
  do n = read(fd, a_szOut, a_u32Size - 1);
  while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  a_szOut[n] = 0;
  return true;
}

// Runs the GUID tool (an argument vector, no shell) and keeps at most the
// first bytes of its output; the wait for it is bounded.
bool RunUuidTool(char* a_szOut, size_t a_u32Size) {
  COsThread child;
  if (child.Spawn(OS_SPAWNFLAGS_PIPES, kUuidTool, "uuidgen", (const char*)nullptr) != OS_STS_SUCCESS) return false;
  size_t used = 0;
  // One deadline covers all the reads together, so a tool that delivers its text in small pieces
  // cannot stretch the wait.
  long long deadline = OsTimeMonotonicMs() + kUuidToolWaitMs;
  while (used + 1 < a_u32Size) {
    long long left = deadline - OsTimeMonotonicMs();
    unsigned long read = 0;
    // The end of the time and any status but success both end the loop; the bytes read until then
    // are kept.
    if (left <= 0 || child.SpawnRead(a_szOut + used, a_u32Size - 1 - used, &read, (int)left) != OS_STS_SUCCESS) break;
    used += read;
  }
  // Reached on every path after a successful start, also when the buffer filled up or the time ran
  // out.
  child.SpawnStop(kUuidToolStopMs);
  a_szOut[used] = 0;
  return used > 0;
}

void MakeTimeGuid(char* a_szOut, size_t a_u32Size) {
  OsTimeRecord utc = {};
  COsTime::GetSystemTime(&utc, nullptr);
  unsigned r1 = (unsigned)rand();
  unsigned r2 = (unsigned)rand();
  // The date and time are decimal digits, which are also valid hexadecimal ones, so StrToGuid
  // accepts the text. 9 March 2024, 14:05:07 gives "xxxxxxxx-2024-0309-1405-07" followed by ten
  // digits from r1.
  snprintf(a_szOut, a_u32Size, "%08x-%04d-%02d%02d-%02d%02d-%02d%010x", r2, utc.u16Year, utc.u16Month, utc.u16Day,
           utc.u16Hour, utc.u16Minute, utc.u16Second, r1);
}

// Works in place: the write position never passes the read position. With a_blFirstOnly, "{a{"
// becomes "a{".
void RemoveChars(char* a_sz, char a_c, bool a_blFirstOnly) {
  char* out = a_sz;
  bool removed = false;
  for (char* in = a_sz; *in; ++in) {
    if (*in == a_c && !(a_blFirstOnly && removed)) {
      removed = true;
      continue;
    }
    *out++ = *in;
  }
  *out = 0;
}

}  // namespace

bool COsString::StrToGuid(GUID* a_pguid, const char* a_szText, bool a_blBraces) {
  if (!a_pguid || !a_szText) {
    STRLOG(OS_LOG_PROGRAM, "null argument...");
    return false;
  }
  // Cleared before the text is looked at, so a refused text leaves an all-zero GUID and not the
  // caller's old value.
  memset(a_pguid, 0, sizeof *a_pguid);
  const int shift = a_blBraces ? 1 : 0;
  const size_t length = a_blBraces ? 38 : 36;
  // The length is tested first, and && stops there on a mismatch, so the fixed positions are read
  // only in a text long enough to have them. 36 is 32 digits and 4 dashes; braces add 2 and shift
  // each position by one.
  bool shaped = strnlen(a_szText, length + 1) == length && a_szText[8 + shift] == '-' && a_szText[13 + shift] == '-' &&
                a_szText[18 + shift] == '-' && a_szText[23 + shift] == '-';
  if (shaped && a_blBraces) shaped = a_szText[0] == '{' && a_szText[37] == '}';
  if (!shaped) {
    if (a_blBraces)
      STRLOGDBG(OS_LOG_INFO, "invalid guid, not 38 characters...<%s>", a_szText);
    else
      STRLOGDBG(OS_LOG_INFO, "invalid guid, not 36 characters...<%s>", a_szText);
    return false;
  }
  // All digits are checked before the first HexAt call, which does no checking of its own.
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (ostring::kHexValue[(unsigned char)a_szText[i + shift]] == ostring::kNotHex) {
      STRLOGDBG(OS_LOG_INFO, "invalid guid at %d...<%s>", i + shift, a_szText);
      return false;
    }
  }
  const char* t = a_szText + shift;
  a_pguid->Data1 = HexAt(t, 0, 8);
  a_pguid->Data2 = (unsigned short)HexAt(t, 9, 4);
  a_pguid->Data3 = (unsigned short)HexAt(t, 14, 4);
  // Positions within the text without its brace; the step from 21 to 24 jumps the dash at 23.
  static const int kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) a_pguid->Data4[i] = (unsigned char)HexAt(t, kBytePos[i], 2);
  return true;
}

bool COsString::StrFromGuid(char* a_szBuf, unsigned long a_u32Size, GUID* a_pguid, bool a_blBraces) {
  if (!a_szBuf || !a_pguid) {
    STRLOG(OS_LOG_PROGRAM, "null argument...");
    return false;
  }
  const unsigned char* b = a_pguid->Data4;
  int n = SStrPrintf(a_szBuf, a_u32Size, "%s%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x%s", a_blBraces ? "{" : "",
                     (unsigned)(a_pguid->Data1 & 0xFFFFFFFFUL), a_pguid->Data2, a_pguid->Data3, b[0], b[1], b[2], b[3],
                     b[4], b[5], b[6], b[7], a_blBraces ? "}" : "");
  return n > 0;
}

bool COsString::StrCreateGuid(char* a_szBuf, unsigned long a_u32Size, GUID* a_pguid, bool a_blBraces) {
  char work[kGuidWorkSize] = "";
  if (!ReadProcUuid(work, sizeof work)) {
    if (COsFile::Exists(kUuidTool)) {
      // A tool that is installed but fails ends the call with both outputs untouched; the clock is
      // used only where there is no tool.
      if (!RunUuidTool(work, sizeof work)) return false;
    } else {
      MakeTimeGuid(work, sizeof work);
    }
  }
  // StrToGuid wants an exact length, so a trailing newline would make it refuse the text.
  RemoveChars(work, '\n', false);
  if (a_pguid) StrToGuid(a_pguid, work, a_blBraces);
  if (a_szBuf && a_u32Size) {
    if (strlen(work) >= a_u32Size) {
      SStrCpy(a_szBuf, a_u32Size, work);  // refused, with its log line
      return true;
    }
    SStrCpy(a_szBuf, a_u32Size, work);
    if (!a_blBraces) {
      RemoveChars(a_szBuf, '{', true);
      RemoveChars(a_szBuf, '}', false);
    }
    // The cast matters: tolower is undefined for negative char values.
    for (char* p = a_szBuf; *p; ++p) *p = (char)tolower((unsigned char)*p);
  }
  return true;
}
