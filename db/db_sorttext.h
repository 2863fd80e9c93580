// A text the sort manager writes.  A text of its own grows with what is
// written, so a report is always whole; a text written into a caller's
// buffer is bounded by it: a piece, or a whole element begun with Mark,
// that does not fit is taken back whole and logged, so the text never
// holds half an element and nothing is written past the end, and the text
// is then no longer complete.
#ifndef DB_SORTTEXT_H
#define DB_SORTTEXT_H

#include <cstddef>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"

class SortText {
 public:
  // A text of its own (from OsMemAlloc), grown as it is written.
  SortText();
  // The same, its first block large enough for a_reserve bytes and the
  // terminator (a text as long as one the writer built before grows no
  // more).
  explicit SortText(size_t a_reserve);
  // No text at all: only the length of what is written is counted, as
  // when a writer is asked how long its text would be.
  enum Measure { kMeasure };
  explicit SortText(Measure);
  // A text appended to what a caller's buffer of a_u32Size bytes holds.
  SortText(char* a_szBuffer, size_t a_u32Size);
  ~SortText();
  SortText(const SortText&) = delete;
  SortText& operator=(const SortText&) = delete;

  // The position an element starts at; End takes the element back when a
  // piece of it did not fit.  True when it was kept.
  size_t Mark() const { return m_used; }
  bool End(size_t a_mark);
  // Takes back everything written after the mark.
  void Cut(size_t a_mark);

  // A whole text, kept or taken back as one element.
  bool Append(const char* a_szText);
  // Pieces of an element.
  void Cat(const char* a_szText);
  void Catf(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
  // The text inside a CDATA section, each "]]>" split across two sections.
  void Cdata(const char* a_szText);
  // An element's value: as it is, or inside CDATA when it holds markup
  // ('<', '&' or "]]>"), so that an outside text cannot change the
  // document around it.
  void Value(const char* a_szText);
  // A whole element of one value, "<indent><name>value</name>\n", the
  // value written as Value writes it (a null value as the empty text).
  void Element(const char* a_szIndent, const char* a_szName, const char* a_szValue);
  const char* Text() const { return m_sz ? m_sz : ""; }
  size_t Length() const { return m_used; }
  // Whether everything written was kept (nothing taken back for want of
  // room or memory).
  bool Complete() const { return !m_blLost && !m_blOverflow; }
  // A text of its own handed to the caller, who frees it with OsMemFree;
  // null (and the text dropped) when it is not complete.
  char* Take();

  // While set, a text of its own cannot grow, as when memory runs out: the
  // way for a test to see what the sort manager's callers do then.
  static void SetFailAllocations(bool a_blFail);

 private:
  bool Room(size_t a_length);
  void Put(const char* a_szText, size_t a_length);
  char* m_sz;
  size_t m_size;
  size_t m_used;
  bool m_blOwned;
  bool m_blMeasure;
  bool m_blOverflow;
  bool m_blLost;
};

// A new text written by a_write(SortText*), which says whether the text
// is kept; null when the memory cannot be had or the writer refused it.
// The caller frees the text.
template <class Write>
char* SortNewText(Write a_write) {
  SortText writer;
  if (!a_write(&writer)) return nullptr;
  char* text = writer.Take();
  if (!text) OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  return text;
}

#endif
