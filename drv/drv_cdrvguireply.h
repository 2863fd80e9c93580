// A reply task to the GUI built in a bounded buffer that keeps its own
// length, so that a report of hundreds of settings costs one pass.  A piece
// is appended whole or not at all: a reply that would not fit loses whole
// pieces, never the start of its envelope.
#ifndef DRV_CDRVGUIREPLY_H
#define DRV_CDRVGUIREPLY_H

#include <cstdarg>
#include <cstddef>

#include "drv/drv_edrvsts.h"

class DrvGuiReply {
 public:
  DrvGuiReply(char* a_szBuffer, size_t a_u64Size);

  // Starts the envelope answering the task (0 for a task of our own).
  void Begin(long long a_i64TaskId);
  void Status(EDRVSTS a_edrvsts);
  void End();
  // Begin, status and end.
  void StatusOnly(long long a_i64TaskId, EDRVSTS a_edrvsts);

  bool Add(const char* a_szPiece);
  bool Add(const char* a_szPiece, size_t a_u64Length);
  bool Addf(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
  // Text from outside inside a CDATA section, each "]]>" split.
  bool AddCdata(const char* a_szText);
  // One leaf line at the given depth: tabs, <name>, value, </name>.
  bool Leaf(int a_iDepth, const char* a_szName, const char* a_szValue);
  bool LeafCdata(int a_iDepth, const char* a_szName, const char* a_szText);
  bool LeafLong(int a_iDepth, const char* a_szName, long long a_i64Value);
  // An element's own line at the given depth: "<name>" or "</name>".
  bool Open(int a_iDepth, const char* a_szName);
  bool Close(int a_iDepth, const char* a_szName);

  const char* Text() const { return m_sz; }
  size_t Length() const { return m_u64Length; }
  // Drops everything after the given length (a piece that turned out empty).
  void Truncate(size_t a_u64Length);

 private:
  // Takes a line written up to a_pszEnd in the free part of the buffer,
  // unless it did not fit.
  bool Finish(char* a_pszEnd, bool a_blFull);
  char* m_sz;
  size_t m_u64Size;
  size_t m_u64Length = 0;
};

#endif
