// A text the sort manager writes into a fixed buffer: pieces are appended
// without measuring what is already there, and a piece, or a whole element
// begun with Mark, that does not fit is taken back whole and logged, so a
// reply never holds half an element and nothing is written past the end.
#ifndef DB_SORTTEXT_H
#define DB_SORTTEXT_H

#include <cstddef>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"

class SortText {
 public:
  SortText(char* a_szBuffer, size_t a_u32Size);

  // The position an element starts at; End takes the element back when a
  // piece of it did not fit.  True when it was kept.
  size_t Mark() const { return m_used; }
  bool End(size_t a_mark);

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
  const char* Text() const { return m_sz; }
  size_t Length() const { return m_used; }

 private:
  void Put(const char* a_szText, size_t a_length);
  char* m_sz;
  size_t m_size;
  size_t m_used;
  bool m_blOverflow;
};

// A new text of the given size written by a_write(SortText*), which says
// whether the text is kept; null when the memory cannot be had or the
// writer refused it.  The caller frees the text.
template <class Write>
char* SortNewText(size_t a_size, Write a_write) {
  char* text = static_cast<char*>(OsMemAlloc(a_size));
  if (!text) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return nullptr;
  }
  SortText writer(text, a_size);
  if (a_write(&writer)) return text;
  OsMemFree(text);
  return nullptr;
}

#endif
