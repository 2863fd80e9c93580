// A reply task to the GUI built in a bounded buffer that keeps its own
// length, so that a report of hundreds of settings costs one pass.  A piece
// is appended whole or not at all.  A reply given a limit moves into memory
// of its own when a piece does not fit its buffer, at least doubling, so
// that it holds every profile and every setting the design allows; only a
// piece past the limit, or past the buffer of a reply without one, is
// refused.  A reply that lost a piece is not sent as if whole: End makes it
// a fail answer to its task, or empties it when not even that fits.
#ifndef DRV_CDRVGUIREPLY_H
#define DRV_CDRVGUIREPLY_H

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "drv/drv_edrvsts.h"
#include "os/os_cosxml_chars.h"

class DrvGuiReply {
 public:
  DrvGuiReply(char* a_szBuffer, size_t a_u64Size);
  // Starts in the buffer and grows while its text stays below a_u64Limit
  // bytes.
  DrvGuiReply(char* a_szBuffer, size_t a_u64Size, size_t a_u64Limit);
  ~DrvGuiReply();
  DrvGuiReply(const DrvGuiReply&) = delete;
  DrvGuiReply& operator=(const DrvGuiReply&) = delete;

  // Starts the envelope answering the task (0 for a task of our own).
  void Begin(long long a_i64TaskId);
  void Status(EDRVSTS a_edrvsts);
  void End();
  // Begin, status and end.
  void StatusOnly(long long a_i64TaskId, EDRVSTS a_edrvsts);
  // No piece was refused since Begin.
  bool Whole() const { return !m_blRefused; }
  // A piece its caller could not make: the reply is not whole either.
  void Refuse() { m_blRefused = true; }

  bool Add(const char* a_szPiece);
  bool Add(const char* a_szPiece, size_t a_u64Length);
  bool Addf(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
  // Text from outside inside a CDATA section, each "]]>" split and each
  // character XML does not take written as U+FFFD (os_cosxml_chars.h).
  bool AddCdata(const char* a_szText);
  // One leaf line at the given depth: tabs, <name>, value, </name>.  The
  // names are the dialect's own words, known when the driver is built, so
  // that a line costs little more than copying its value: a full report
  // writes thousands of them.
  template <size_t N>
  bool Leaf(int a_iDepth, const char (&a_szName)[N], const char* a_szValue) {
    const char* value = a_szValue ? a_szValue : "";
    return LeafText(a_iDepth, a_szName, value, strlen(value), false);
  }
  // The value inside a CDATA section, as AddCdata writes it.
  template <size_t N>
  bool LeafCdata(int a_iDepth, const char (&a_szName)[N], const char* a_szText) {
    const char* text = a_szText ? a_szText : "";
    const size_t length = strlen(text);
    if (memchr(text, ']', length) || OsXmlCharsCleanLength(text, length) != length)
      return LeafCdataSplit(a_iDepth, a_szName, text);
    return LeafText(a_iDepth, a_szName, text, length, true);
  }
  template <size_t N>
  bool LeafLong(int a_iDepth, const char (&a_szName)[N], long long a_i64Value) {
    char number[24];
    const size_t length = FormatLong(number, a_i64Value);
    return LeafText(a_iDepth, a_szName, number, length, false);
  }
  // An element's own line at the given depth: "<name>" or "</name>".
  template <size_t N>
  bool Open(int a_iDepth, const char (&a_szName)[N]) {
    return TagLine(a_iDepth, a_szName, false);
  }
  template <size_t N>
  bool Close(int a_iDepth, const char (&a_szName)[N]) {
    return TagLine(a_iDepth, a_szName, true);
  }

  const char* Text() const { return m_sz; }
  size_t Length() const { return m_u64Length; }
  // Drops everything after the given length (a piece that turned out empty).
  void Truncate(size_t a_u64Length);

 private:
  static size_t Tabs(int a_iDepth) { return (size_t)(a_iDepth < 0 ? 0 : a_iDepth > 8 ? 8 : a_iDepth); }
  // The free room, a NUL's room kept; 0 when there is none.
  size_t Room() const { return m_sz && m_u64Length < m_u64Size ? m_u64Size - m_u64Length - 1 : 0; }
  // Room for a_u64Count more characters, grown when the reply may grow;
  // false, the reply marked refused, when there is none.
  bool Fit(size_t a_u64Count) { return (m_sz && a_u64Count <= Room()) || Grow(a_u64Count); }
  bool Grow(size_t a_u64Count);
  // Ends the text after a_u64Added more characters.
  void Commit(size_t a_u64Added) {
    m_u64Length += a_u64Added;
    m_sz[m_u64Length] = 0;
  }
  template <size_t N>
  bool LeafText(int a_iDepth, const char (&a_szName)[N], const char* a_szValue, size_t a_u64Value, bool a_blCdata) {
    static const char kOpen[] = "<![CDATA[";
    static const char kClose[] = "]]>";
    const size_t tabs = Tabs(a_iDepth), name = N - 1;
    const size_t wrap = a_blCdata ? sizeof kOpen + sizeof kClose - 2 : 0;
    const size_t need = tabs + 2 * name + a_u64Value + wrap + 6;
    if (!Fit(need)) return false;
    char* at = m_sz + m_u64Length;
    for (size_t i = 0; i < tabs; ++i) *at++ = '\t';
    *at++ = '<';
    memcpy(at, a_szName, name);
    at += name;
    *at++ = '>';
    if (a_blCdata) at = static_cast<char*>(memcpy(at, kOpen, sizeof kOpen - 1)) + sizeof kOpen - 1;
    memcpy(at, a_szValue, a_u64Value);
    at += a_u64Value;
    if (a_blCdata) at = static_cast<char*>(memcpy(at, kClose, sizeof kClose - 1)) + sizeof kClose - 1;
    *at++ = '<';
    *at++ = '/';
    memcpy(at, a_szName, name);
    at += name;
    *at++ = '>';
    *at++ = '\n';
    Commit(need);
    return true;
  }
  template <size_t N>
  bool TagLine(int a_iDepth, const char (&a_szName)[N], bool a_blClosing) {
    const size_t tabs = Tabs(a_iDepth), name = N - 1;
    const size_t need = tabs + name + (a_blClosing ? 4 : 3);
    if (!Fit(need)) return false;
    char* at = m_sz + m_u64Length;
    for (size_t i = 0; i < tabs; ++i) *at++ = '\t';
    *at++ = '<';
    if (a_blClosing) *at++ = '/';
    memcpy(at, a_szName, name);
    at += name;
    *at++ = '>';
    *at++ = '\n';
    Commit(need);
    return true;
  }
  // A CDATA leaf whose text may hold "]]>" or characters to replace.
  bool LeafCdataSplit(int a_iDepth, const char* a_szName, const char* a_szText);
  // The decimal digits of a_i64Value, no NUL; their count.
  static size_t FormatLong(char (&a_szNumber)[24], long long a_i64Value);

  char* m_sz;
  size_t m_u64Size;
  size_t m_u64Length = 0;
  size_t m_u64Limit = 0;       // 0: the reply keeps its buffer
  bool m_blOwned = false;      // m_sz is memory of the reply's own
  bool m_blRefused = false;    // a piece was left out since Begin
  long long m_i64TaskId = -1;  // the task answered; -1 before Begin
};

#endif
