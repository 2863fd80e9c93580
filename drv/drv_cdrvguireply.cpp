// The GUI's reply builder: bounded appends that keep the length.
#include "drv/drv_cdrvguireply.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const char kTabs[] = "\t\t\t\t\t\t\t\t";

}  // namespace

DrvGuiReply::DrvGuiReply(char* a_szBuffer, size_t a_u64Size) : m_sz(a_szBuffer), m_u64Size(a_u64Size) {
  if (m_sz && m_u64Size) m_sz[0] = 0;
}

DrvGuiReply::DrvGuiReply(char* a_szBuffer, size_t a_u64Size, size_t a_u64Limit) : DrvGuiReply(a_szBuffer, a_u64Size) {
  m_u64Limit = a_u64Limit;
}

DrvGuiReply::~DrvGuiReply() {
  if (m_blOwned) OsMemFree(m_sz);
}

// The text moves into memory of its own of at least twice the size, so
// that a long reply is copied a few times only.
bool DrvGuiReply::Grow(size_t a_u64Count) {
  const size_t needed = m_u64Length + a_u64Count + 1;
  if (!m_sz || needed > m_u64Limit) {
    m_blRefused = true;
    return false;
  }
  const size_t size = std::min(std::max(2 * m_u64Size, needed), m_u64Limit);
  char* grown = static_cast<char*>(OsMemAlloc(size));
  if (!grown) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...%zu", size);
    m_blRefused = true;
    return false;
  }
  memcpy(grown, m_sz, m_u64Length + 1);
  if (m_blOwned) OsMemFree(m_sz);
  m_sz = grown;
  m_u64Size = size;
  m_blOwned = true;
  return true;
}

void DrvGuiReply::Begin(long long a_i64TaskId) {
  Truncate(0);
  m_blRefused = false;
  m_i64TaskId = a_i64TaskId;
  Addf("<task bytes='@2222222222222222222' id='@1111111111111111111' reply='%020lld'>\n", a_i64TaskId);
}

void DrvGuiReply::Status(EDRVSTS a_edrvsts) {
  Add("\t<reportstatus>\n");
  Addf("\t\t<status>%s</status>\n", DrvGuiStatusWord(a_edrvsts));
  Add("\t</reportstatus>\n");
}

// A reply cut by a refused piece would tell the GUI less than the truth as
// if it were all of it (a list without its profiles): it answers fail.
void DrvGuiReply::End() {
  if (m_blRefused && m_i64TaskId >= 0) {
    OSLOG(OS_LOG_ERROR, "The reply does not fit for the GUI...%zu", m_u64Length);
    const long long task = m_i64TaskId;
    Begin(task);
    Status(DRV_STS_FAIL);
  }
  Add("</task>");
  // Not even a fail answer fits: nothing is sent rather than a broken text.
  if (m_blRefused) Truncate(0);
}

void DrvGuiReply::StatusOnly(long long a_i64TaskId, EDRVSTS a_edrvsts) {
  Begin(a_i64TaskId);
  Status(a_edrvsts);
  End();
}

bool DrvGuiReply::Add(const char* a_szPiece, size_t a_u64Length) {
  if (!Fit(a_u64Length)) return false;
  memcpy(m_sz + m_u64Length, a_szPiece, a_u64Length);
  m_u64Length += a_u64Length;
  m_sz[m_u64Length] = 0;
  return true;
}

bool DrvGuiReply::Add(const char* a_szPiece) { return Add(a_szPiece ? a_szPiece : "", a_szPiece ? strlen(a_szPiece) : 0); }

// Measured first, so that the room is made before anything is written.
bool DrvGuiReply::Addf(const char* a_szFormat, ...) {
  va_list args;
  va_start(args, a_szFormat);
  const int n = vsnprintf(nullptr, 0, a_szFormat, args);
  va_end(args);
  if (n < 0 || !Fit((size_t)n)) return false;
  va_start(args, a_szFormat);
  vsnprintf(m_sz + m_u64Length, m_u64Size - m_u64Length, a_szFormat, args);
  va_end(args);
  m_u64Length += (size_t)n;
  return true;
}

bool DrvGuiReply::AddCdata(const char* a_szText) {
  const size_t start = m_u64Length;
  bool fits = true;
  OsXmlCdataCharsPieces(a_szText ? a_szText : "", [&](const char* a_szPart, size_t a_u64Length) {
    if (fits) fits = Add(a_szPart, a_u64Length);
  });
  if (!fits) Truncate(start);
  return fits;
}

bool DrvGuiReply::LeafCdataSplit(int a_iDepth, const char* a_szName, const char* a_szText) {
  const size_t start = m_u64Length;
  if (Add(kTabs, Tabs(a_iDepth)) && Add("<") && Add(a_szName) && Add(">") && AddCdata(a_szText) && Add("</") &&
      Add(a_szName) && Add(">\n"))
    return true;
  Truncate(start);
  return false;
}

size_t DrvGuiReply::FormatLong(char (&a_szNumber)[24], long long a_i64Value) {
  const std::to_chars_result result = std::to_chars(a_szNumber, a_szNumber + sizeof a_szNumber, a_i64Value);
  return (size_t)(result.ptr - a_szNumber);
}

void DrvGuiReply::Truncate(size_t a_u64Length) {
  if (!m_sz || a_u64Length > m_u64Length) return;
  m_u64Length = a_u64Length;
  m_sz[m_u64Length] = 0;
}
