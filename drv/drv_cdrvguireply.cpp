// The GUI's reply builder: bounded appends that keep the length.
#include "drv/drv_cdrvguireply.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvguiimpl.h"

namespace {

const char kTabs[] = "\t\t\t\t\t\t\t\t";

}  // namespace

DrvGuiReply::DrvGuiReply(char* a_szBuffer, size_t a_u64Size) : m_sz(a_szBuffer), m_u64Size(a_u64Size) {
  if (m_sz && m_u64Size) m_sz[0] = 0;
}

void DrvGuiReply::Begin(long long a_i64TaskId) {
  Truncate(0);
  Addf("<task bytes='@2222222222222222222' id='@1111111111111111111' reply='%020lld'>\n", a_i64TaskId);
}

void DrvGuiReply::Status(EDRVSTS a_edrvsts) {
  Add("\t<reportstatus>\n");
  Addf("\t\t<status>%s</status>\n", DrvGuiStatusWord(a_edrvsts));
  Add("\t</reportstatus>\n");
}

void DrvGuiReply::End() { Add("</task>"); }

void DrvGuiReply::StatusOnly(long long a_i64TaskId, EDRVSTS a_edrvsts) {
  Begin(a_i64TaskId);
  Status(a_edrvsts);
  End();
}

bool DrvGuiReply::Add(const char* a_szPiece, size_t a_u64Length) {
  if (!m_sz || m_u64Length + a_u64Length + 1 > m_u64Size) return false;
  memcpy(m_sz + m_u64Length, a_szPiece, a_u64Length);
  m_u64Length += a_u64Length;
  m_sz[m_u64Length] = 0;
  return true;
}

bool DrvGuiReply::Add(const char* a_szPiece) { return Add(a_szPiece ? a_szPiece : "", a_szPiece ? strlen(a_szPiece) : 0); }

bool DrvGuiReply::Addf(const char* a_szFormat, ...) {
  if (!m_sz || m_u64Length + 1 >= m_u64Size) return false;
  va_list args;
  va_start(args, a_szFormat);
  const int n = vsnprintf(m_sz + m_u64Length, m_u64Size - m_u64Length, a_szFormat, args);
  va_end(args);
  if (n < 0 || m_u64Length + (size_t)n + 1 > m_u64Size) {
    m_sz[m_u64Length] = 0;
    return false;
  }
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
