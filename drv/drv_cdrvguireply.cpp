// The GUI's reply builder: bounded appends that keep the length.
#include "drv/drv_cdrvguireply.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_cosxml_cdata.h"

namespace {

// The report lines are the bulk of a full report (hundreds of settings, a
// few lines each, mostly short words): each text is copied as it is read,
// in one pass, instead of being formatted or measured first.
class LineWriter {
 public:
  LineWriter(char* a_pszAt, char* a_pszEnd) : m_pszAt(a_pszAt), m_pszEnd(a_pszEnd) {}
  void Char(char a_c) {
    if (m_pszAt < m_pszEnd)
      *m_pszAt++ = a_c;
    else
      m_blFull = true;
  }
  void Tabs(int a_iDepth) {
    for (int i = a_iDepth < 0 ? 0 : a_iDepth > 8 ? 8 : a_iDepth; i > 0; --i) Char('\t');
  }
  void Text(const char* a_szText) {
    for (const char* p = a_szText; *p; ++p) {
      if (m_pszAt == m_pszEnd) {
        m_blFull = true;
        return;
      }
      *m_pszAt++ = *p;
    }
  }
  // Text inside one CDATA section; false when it holds "]]>" and must be
  // split.
  bool CdataText(const char* a_szText) {
    int brackets = 0;
    for (const char* p = a_szText; *p; ++p) {
      if (*p == '>' && brackets >= 2) return false;
      brackets = *p == ']' ? brackets + 1 : 0;
      if (m_pszAt == m_pszEnd) {
        m_blFull = true;
        return true;
      }
      *m_pszAt++ = *p;
    }
    return true;
  }
  void Bytes(const char* a_szText, size_t a_u64Length) {
    if ((size_t)(m_pszEnd - m_pszAt) < a_u64Length) {
      m_blFull = true;
      return;
    }
    memcpy(m_pszAt, a_szText, a_u64Length);
    m_pszAt += a_u64Length;
  }
  // "<name>" or "</name>".
  void Tag(const char* a_szName, bool a_blClosing) {
    Char('<');
    if (a_blClosing) Char('/');
    Text(a_szName);
    Char('>');
  }
  char* At() const { return m_pszAt; }
  bool Full() const { return m_blFull; }

 private:
  char* m_pszAt;
  char* m_pszEnd;
  bool m_blFull = false;
};

// The writer of a line in the free part of a buffer, a NUL's room kept; an
// always full one when there is no room at all.
LineWriter FreeLine(char* a_sz, size_t a_u64Length, size_t a_u64Size) {
  if (!a_sz || a_u64Length >= a_u64Size) return LineWriter(nullptr, nullptr);
  return LineWriter(a_sz + a_u64Length, a_sz + a_u64Size - 1);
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

bool DrvGuiReply::Finish(char* a_pszEnd, bool a_blFull) {
  if (!m_sz || m_u64Length >= m_u64Size) return false;
  if (a_blFull) {
    // The line may have run over the old end: the text still ends there.
    m_sz[m_u64Length] = 0;
    return false;
  }
  m_u64Length = (size_t)(a_pszEnd - m_sz);
  m_sz[m_u64Length] = 0;
  return true;
}

bool DrvGuiReply::Leaf(int a_iDepth, const char* a_szName, const char* a_szValue) {
  LineWriter line = FreeLine(m_sz, m_u64Length, m_u64Size);
  line.Tabs(a_iDepth);
  line.Tag(a_szName, false);
  line.Text(a_szValue ? a_szValue : "");
  line.Tag(a_szName, true);
  line.Char('\n');
  return Finish(line.At(), line.Full());
}

bool DrvGuiReply::LeafCdata(int a_iDepth, const char* a_szName, const char* a_szText) {
  const char* text = a_szText ? a_szText : "";
  {
    LineWriter line = FreeLine(m_sz, m_u64Length, m_u64Size);
    line.Tabs(a_iDepth);
    line.Tag(a_szName, false);
    line.Bytes(kCdataOpen, sizeof kCdataOpen - 1);
    if (line.CdataText(text)) {
      line.Bytes(kCdataClose, sizeof kCdataClose - 1);
      line.Tag(a_szName, true);
      line.Char('\n');
      return Finish(line.At(), line.Full());
    }
  }
  // A text that holds "]]>" goes into several sections.
  if (m_sz && m_u64Length < m_u64Size) m_sz[m_u64Length] = 0;
  const size_t start = m_u64Length;
  LineWriter open = FreeLine(m_sz, m_u64Length, m_u64Size);
  open.Tabs(a_iDepth);
  open.Tag(a_szName, false);
  if (Finish(open.At(), open.Full()) && AddCdata(text)) {
    LineWriter close = FreeLine(m_sz, m_u64Length, m_u64Size);
    close.Tag(a_szName, true);
    close.Char('\n');
    if (Finish(close.At(), close.Full())) return true;
  }
  Truncate(start);
  return false;
}

bool DrvGuiReply::LeafLong(int a_iDepth, const char* a_szName, long long a_i64Value) {
  char number[24];
  const std::to_chars_result result = std::to_chars(number, number + sizeof number - 1, a_i64Value);
  *result.ptr = 0;
  return Leaf(a_iDepth, a_szName, number);
}

bool DrvGuiReply::Open(int a_iDepth, const char* a_szName) {
  LineWriter line = FreeLine(m_sz, m_u64Length, m_u64Size);
  line.Tabs(a_iDepth);
  line.Tag(a_szName, false);
  line.Char('\n');
  return Finish(line.At(), line.Full());
}

bool DrvGuiReply::Close(int a_iDepth, const char* a_szName) {
  LineWriter line = FreeLine(m_sz, m_u64Length, m_u64Size);
  line.Tabs(a_iDepth);
  line.Tag(a_szName, true);
  line.Char('\n');
  return Finish(line.At(), line.Full());
}

void DrvGuiReply::Truncate(size_t a_u64Length) {
  if (!m_sz || a_u64Length > m_u64Length) return;
  m_u64Length = a_u64Length;
  m_sz[m_u64Length] = 0;
}
