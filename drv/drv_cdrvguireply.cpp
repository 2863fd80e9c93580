// The GUI's reply builder: bounded appends that keep the length.
#include "drv/drv_cdrvguireply.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_cosxml_cdata.h"

namespace {

// The report lines are the bulk of a full report (hundreds of settings, a
// few lines each): they are measured, checked once and copied, not
// formatted.
size_t TabCount(int a_iDepth) { return (size_t)(a_iDepth < 0 ? 0 : a_iDepth > 8 ? 8 : a_iDepth); }

char* Put(char* a_pszAt, const char* a_szText, size_t a_u64Length) {
  memcpy(a_pszAt, a_szText, a_u64Length);
  return a_pszAt + a_u64Length;
}

char* PutTabs(char* a_pszAt, size_t a_u64Count) {
  for (size_t i = 0; i < a_u64Count; ++i) *a_pszAt++ = '\t';
  return a_pszAt;
}

const char kCdataOpen[] = "<![CDATA[";
const char kCdataClose[] = "]]>";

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
  OsXmlCdataPieces(a_szText ? a_szText : "", [&](const char* a_szPart, size_t a_u64Length) {
    if (fits) fits = Add(a_szPart, a_u64Length);
  });
  if (!fits) Truncate(start);
  return fits;
}

bool DrvGuiReply::Room(size_t a_u64Length) const {
  return m_sz && m_u64Length < m_u64Size && a_u64Length <= m_u64Size - m_u64Length - 1;
}

void DrvGuiReply::Commit(char* a_pszEnd) {
  m_u64Length = (size_t)(a_pszEnd - m_sz);
  *a_pszEnd = 0;
}

bool DrvGuiReply::LeafText(int a_iDepth, const char* a_szName, const char* a_szValue, size_t a_u64Value) {
  const size_t tabs = TabCount(a_iDepth), name = strlen(a_szName);
  if (!Room(tabs + 2 * name + a_u64Value + 6)) return false;
  char* at = PutTabs(At(), tabs);
  *at++ = '<';
  at = Put(at, a_szName, name);
  *at++ = '>';
  at = Put(at, a_szValue, a_u64Value);
  *at++ = '<';
  *at++ = '/';
  at = Put(at, a_szName, name);
  *at++ = '>';
  *at++ = '\n';
  Commit(at);
  return true;
}

bool DrvGuiReply::TagLine(int a_iDepth, bool a_blClosing, const char* a_szName) {
  const size_t tabs = TabCount(a_iDepth), name = strlen(a_szName);
  if (!Room(tabs + name + (a_blClosing ? 4 : 3))) return false;
  char* at = PutTabs(At(), tabs);
  *at++ = '<';
  if (a_blClosing) *at++ = '/';
  at = Put(at, a_szName, name);
  *at++ = '>';
  *at++ = '\n';
  Commit(at);
  return true;
}

bool DrvGuiReply::Leaf(int a_iDepth, const char* a_szName, const char* a_szValue) {
  const char* value = a_szValue ? a_szValue : "";
  return LeafText(a_iDepth, a_szName, value, strlen(value));
}

bool DrvGuiReply::LeafCdata(int a_iDepth, const char* a_szName, const char* a_szText) {
  const char* text = a_szText ? a_szText : "";
  const size_t length = strlen(text);
  const size_t tabs = TabCount(a_iDepth), name = strlen(a_szName);
  // A text that holds "]]>" is split into several sections.
  if (memmem(text, length, kCdataClose, sizeof kCdataClose - 1)) {
    const size_t start = m_u64Length;
    if (LeafOpenCdata(a_iDepth, a_szName) && AddCdata(text) && TagLine(0, true, a_szName)) return true;
    Truncate(start);
    return false;
  }
  const size_t need = tabs + 2 * name + length + (sizeof kCdataOpen - 1) + (sizeof kCdataClose - 1) + 5;
  if (!Room(need)) return false;
  char* at = PutTabs(At(), tabs);
  *at++ = '<';
  at = Put(at, a_szName, name);
  *at++ = '>';
  at = Put(at, kCdataOpen, sizeof kCdataOpen - 1);
  at = Put(at, text, length);
  at = Put(at, kCdataClose, sizeof kCdataClose - 1);
  *at++ = '<';
  *at++ = '/';
  at = Put(at, a_szName, name);
  *at++ = '>';
  *at++ = '\n';
  Commit(at);
  return true;
}

bool DrvGuiReply::LeafOpenCdata(int a_iDepth, const char* a_szName) {
  const size_t tabs = TabCount(a_iDepth), name = strlen(a_szName);
  if (!Room(tabs + name + 2)) return false;
  char* at = PutTabs(At(), tabs);
  *at++ = '<';
  at = Put(at, a_szName, name);
  *at++ = '>';
  Commit(at);
  return true;
}

bool DrvGuiReply::LeafLong(int a_iDepth, const char* a_szName, long long a_i64Value) {
  char number[24];
  const std::to_chars_result result = std::to_chars(number, number + sizeof number, a_i64Value);
  return LeafText(a_iDepth, a_szName, number, (size_t)(result.ptr - number));
}

bool DrvGuiReply::Open(int a_iDepth, const char* a_szName) { return TagLine(a_iDepth, false, a_szName); }

bool DrvGuiReply::Close(int a_iDepth, const char* a_szName) { return TagLine(a_iDepth, true, a_szName); }

void DrvGuiReply::Truncate(size_t a_u64Length) {
  if (!m_sz || a_u64Length > m_u64Length) return;
  m_u64Length = a_u64Length;
  m_sz[m_u64Length] = 0;
}
