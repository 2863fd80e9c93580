// The reply writer: the text block and its growth, and the JSON elements in
// their packed and pretty forms.
#include "drv/drv_cdrvtwaindirect_response.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "drv/drv_cdrvtwaindirect_jsontext.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

const int kInitialSize = 65536;
const size_t kGrowth = 65536;
// The driver's identity section and its tag that forces the packed form.
const unsigned int kCfgSectionIdentity = 1001;
const unsigned int kCfgTagForceTwainDirectPackJson = 1024;

const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// The decimal text of a number, written backwards from the end of a buffer
// of 24 characters; returns its start.
char* DecimalText(int64_t a_i64Value, char* a_pEnd) {
  uint64_t magnitude = a_i64Value < 0 ? (uint64_t)0 - (uint64_t)a_i64Value : (uint64_t)a_i64Value;
  char* p = a_pEnd;
  do {
    *--p = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (a_i64Value < 0) *--p = '-';
  return p;
}

}  // namespace

CSwordTaskResponse::CSwordTaskResponse(CProcessSwordTask* a_pprocessswordtask)
    : m_pprocessswordtask(a_pprocessswordtask) {
  Clear();
  m_iSize = kInitialSize;
  m_szTaskResponse = static_cast<char*>(OsMemAlloc(kInitialSize));
  if (!m_szTaskResponse) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    m_iSize = 0;
  }
  m_blPack = g_poscfg ? strtol(g_poscfg->Get(kCfgSectionIdentity, kCfgTagForceTwainDirectPackJson), nullptr, 0) != 0
                      : false;
}

CSwordTaskResponse::~CSwordTaskResponse() {
  OsMemFree(m_szTaskResponse);
  m_szTaskResponse = nullptr;
}

void CSwordTaskResponse::Clear() {
  m_blErrorFree = true;
  m_szException = nullptr;
  m_szJsonKey = nullptr;
  m_szCode = nullptr;
  m_i64CharacterOffset = -1;
  if (m_szTaskResponse) m_szTaskResponse[0] = 0;
  m_iLength = 0;
}

void CSwordTaskResponse::JSON_CLEAR() {
  if (m_szTaskResponse) memset(m_szTaskResponse, 0, (size_t)m_iSize);
  m_iLength = 0;
}

bool CSwordTaskResponse::Reserve(size_t a_u64More) {
  if ((size_t)m_iLength + a_u64More < (size_t)m_iSize) return true;
  size_t size = (size_t)m_iSize + kGrowth + a_u64More;
  char* grown = size < (size_t)INT_MAX ? static_cast<char*>(OsMemAlloc(size)) : nullptr;
  if (!grown) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  if (m_szTaskResponse) memcpy(grown, m_szTaskResponse, (size_t)m_iLength + 1);
  OsMemFree(m_szTaskResponse);
  m_szTaskResponse = grown;
  m_iSize = (int)size;
  return true;
}

void CSwordTaskResponse::Append(const char* a_szText, size_t a_u64Length) {
  if (!Reserve(a_u64Length)) return;
  memcpy(m_szTaskResponse + m_iLength, a_szText, a_u64Length);
  m_iLength += (int)a_u64Length;
  m_szTaskResponse[m_iLength] = 0;
}

void CSwordTaskResponse::AppendTaskResponse(const char* a_szText) {
  if (a_szText) Append(a_szText, strlen(a_szText));
}

void CSwordTaskResponse::SetTaskResponse(const char* a_szText) {
  if (m_szTaskResponse) m_szTaskResponse[0] = 0;
  m_iLength = 0;
  AppendTaskResponse(a_szText);
}

// A string as JSON: quoted, its content escaped.
void CSwordTaskResponse::AppendString(const char* a_szText) {
  if (!a_szText) a_szText = "";
  size_t escaped = SwordJsonEscapedLength(a_szText);
  if (!Reserve(escaped + 2)) return;
  char* out = m_szTaskResponse + m_iLength;
  *out++ = '"';
  out = SwordJsonEscape(out, a_szText);
  *out++ = '"';
  *out = 0;
  m_iLength = (int)(out - m_szTaskResponse);
}

void CSwordTaskResponse::Indent(int a_iLevel) {
  if (m_blPack) return;
  for (int left = a_iLevel; left > 0; left -= (int)(sizeof kTabs - 1))
    Append(kTabs, left < (int)(sizeof kTabs - 1) ? (size_t)left : sizeof kTabs - 1);
}

void CSwordTaskResponse::LineEnd() {
  if (!m_blPack) Append("\n", 1);
}

void CSwordTaskResponse::JSONEOLN() { LineEnd(); }

bool CSwordTaskResponse::CheckName(const char* a_szName) {
  if (a_szName && a_szName[0]) return true;
  OSLOG(OS_LOG_PROGRAM, "missing name...");
  return false;
}

void CSwordTaskResponse::AppendMemberName(int a_iLevel, const char* a_szName) {
  Indent(a_iLevel);
  AppendString(a_szName);
  Append(":", 1);
}

// The comma after the last member of a container goes when it closes (with
// its line end in the pretty form).
void CSwordTaskResponse::DropTrailingComma() {
  if (!m_szTaskResponse) return;
  if (m_blPack) {
    if (m_iLength > 0 && m_szTaskResponse[m_iLength - 1] == ',') m_szTaskResponse[--m_iLength] = 0;
    return;
  }
  if (m_iLength > m_iEolnLength && m_szTaskResponse[m_iLength - 1] == '\n' && m_szTaskResponse[m_iLength - 2] == ',') {
    m_iLength -= 2;
    m_szTaskResponse[m_iLength] = 0;
  }
}

void CSwordTaskResponse::Open(int a_iLevel, const char* a_szName, char a_cBracket) {
  Indent(a_iLevel);
  if (a_szName && a_szName[0]) {
    AppendString(a_szName);
    Append(":", 1);
  }
  Append(&a_cBracket, 1);
  LineEnd();
}

void CSwordTaskResponse::Close(int a_iLevel, const char* a_szSuffix, char a_cBracket) {
  DropTrailingComma();
  Indent(a_iLevel);
  Append(&a_cBracket, 1);
  AppendTaskResponse(a_szSuffix);
  LineEnd();
}

void CSwordTaskResponse::JSON_ROOT_BGN() {
  Append("{", 1);
  LineEnd();
}

void CSwordTaskResponse::JSON_ROOT_END() {
  DropTrailingComma();
  Append("}", 1);
  LineEnd();
}

void CSwordTaskResponse::JSON_OBJ_BGN(int a_iLevel, const char* a_szName) { Open(a_iLevel, a_szName, '{'); }
void CSwordTaskResponse::JSON_OBJ_END(int a_iLevel, const char* a_szSuffix) { Close(a_iLevel, a_szSuffix, '}'); }
void CSwordTaskResponse::JSON_ARR_BGN(int a_iLevel, const char* a_szName) { Open(a_iLevel, a_szName, '['); }
void CSwordTaskResponse::JSON_ARR_END(int a_iLevel, const char* a_szSuffix) { Close(a_iLevel, a_szSuffix, ']'); }

void CSwordTaskResponse::JSON_STR_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix,
                                      const char* a_szValue) {
  if (!CheckName(a_szName)) return;
  AppendMemberName(a_iLevel, a_szName);
  AppendString(a_szValue);
  AppendTaskResponse(a_szSuffix);
  LineEnd();
}

void CSwordTaskResponse::JSON_NUM_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix, int32_t a_iValue) {
  NumberMember(a_iLevel, a_szName, a_szSuffix, a_iValue);
}

void CSwordTaskResponse::NumberMember(int a_iLevel, const char* a_szName, const char* a_szSuffix, int64_t a_i64Value) {
  if (!CheckName(a_szName)) return;
  AppendMemberName(a_iLevel, a_szName);
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = DecimalText(a_i64Value, end);
  Append(start, (size_t)(end - start));
  AppendTaskResponse(a_szSuffix);
  LineEnd();
}

void CSwordTaskResponse::JSON_TOK_SET(int a_iLevel, const char* a_szName, const char* a_szSuffix,
                                      const char* a_szToken) {
  if (!CheckName(a_szName)) return;
  AppendMemberName(a_iLevel, a_szName);
  AppendTaskResponse(a_szToken);
  AppendTaskResponse(a_szSuffix);
  LineEnd();
}
