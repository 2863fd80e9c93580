/*
 * Builds a text piece by piece in one of three ways: in a block of its own that grows, in a
 * caller's buffer of fixed size, or with no storage at all, where only the length is counted.
 * Pieces go through Put or Catf, which raise m_blOverflow when one does not fit; later pieces are
 * then ignored until End cuts the text back to its mark and clears the flag. End also sets
 * m_blLost, which is not cleared again, so Complete and Take still report the loss after writing
 * has resumed.
 */
#include "db/db_sorttext.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosxml_cdata.h"

namespace {

// The first size of a text of its own: a feature's device form fits
// without growing, and a long report doubles a handful of times.
const size_t kFirstSize = 0x4000;

// One flag for the whole process: it affects every text of its own until it is set back to false.
std::atomic<bool> g_blFailAllocations{false};

}  // namespace

void SortText::SetFailAllocations(bool a_blFail) { g_blFailAllocations = a_blFail; }

SortText::SortText()
    : m_sz(nullptr), m_size(0), m_used(0), m_blOwned(true), m_blMeasure(false), m_blOverflow(false),
      m_blLost(false) {}

// One block of the size asked for, not the doubling from the first size:
// each block of a text of its own comes zero-filled.
SortText::SortText(size_t a_reserve) : SortText() {
  // A small reserve takes no block here; the first write gets one of kFirstSize through Room.
  if (a_reserve <= kFirstSize || g_blFailAllocations) return;
  m_sz = static_cast<char*>(OsMemAlloc(a_reserve + 1));
  if (m_sz) m_size = a_reserve + 1;
}

SortText::SortText(Measure)
    : m_sz(nullptr), m_size(0), m_used(0), m_blOwned(false), m_blMeasure(true), m_blOverflow(false),
      m_blLost(false) {}

SortText::SortText(char* a_szBuffer, size_t a_u32Size)
    : m_sz(a_szBuffer), m_size(a_u32Size), m_used(a_szBuffer && a_u32Size ? strnlen(a_szBuffer, a_u32Size) : 0),
      m_blOwned(false), m_blMeasure(false), m_blOverflow(!a_szBuffer || !a_u32Size || m_used >= a_u32Size),
      m_blLost(false) {}

SortText::~SortText() {
  if (m_blOwned) OsMemFree(m_sz);
}

// Whether a_length more bytes and the terminator fit, growing a text of
// its own to make them fit.
bool SortText::Room(size_t a_length) {
  // The strict comparison keeps a byte for the terminator: with a size of 10 and 4 used, 5 more
  // bytes fit and 6 do not.
  if (m_sz && a_length < m_size - m_used) return true;
  if (!m_blOwned) return false;
  size_t size = m_size ? m_size : kFirstSize;
  // With 16384 bytes, 16000 used and 20000 to add, the size doubles to 32768, where 16768 are
  // free, and again to 65536. The check inside stops before a doubling could wrap around.
  while (size - m_used <= a_length) {
    if (size > (size_t)-1 / 2) return false;
    size *= 2;
  }
  // The old block is released only after the new one is filled, so a failed allocation leaves the
  // text written so far intact.
  char* grown = g_blFailAllocations ? nullptr : static_cast<char*>(OsMemAlloc(size));
  if (!grown) return false;
  if (m_sz) memcpy(grown, m_sz, m_used + 1);
  OsMemFree(m_sz);
  m_sz = grown;
  m_size = size;
  return true;
}

void SortText::Put(const char* a_szText, size_t a_length) {
  if (m_blOverflow) return;
  if (m_blMeasure) {
    m_used += a_length;
    return;
  }
  if (!Room(a_length)) {
    m_blOverflow = true;
    return;
  }
  memcpy(m_sz + m_used, a_szText, a_length);
  m_used += a_length;
  m_sz[m_used] = 0;
}

bool SortText::End(size_t a_mark) {
  if (!m_blOverflow) return true;
  OSLOG(OS_LOG_PROGRAM, "SStrCat failed...<%.64s>", m_sz && a_mark <= m_used ? m_sz + a_mark : "");
  m_blLost = true;
  if (m_sz && a_mark <= m_used) {
    Cut(a_mark);
    m_blOverflow = false;
  }
  return false;
}

void SortText::Cut(size_t a_mark) {
  // A mark at or past the end changes nothing. When measuring there is no block, so only the count
  // goes back.
  if ((!m_sz && !m_blMeasure) || a_mark >= m_used) return;
  m_used = a_mark;
  if (m_sz) m_sz[m_used] = 0;
}

void SortText::Cat(const char* a_szText) { Put(a_szText, strlen(a_szText)); }

bool SortText::Append(const char* a_szText) {
  size_t mark = Mark();
  Cat(a_szText);
  return End(mark);
}

void SortText::Catf(const char* a_szFormat, ...) {
  if (m_blOverflow) return;
  va_list args;
  va_start(args, a_szFormat);
  if (m_blMeasure) {
    const int n = vsnprintf(nullptr, 0, a_szFormat, args);
    va_end(args);
    if (n < 0)
      m_blOverflow = true;
    else
      m_used += (size_t)n;
    return;
  }
  // The first vsnprintf uses up args, so a second attempt after growing needs its own copy.
  va_list again;
  va_copy(again, args);
  const size_t room = m_sz ? m_size - m_used : 0;
  int n = vsnprintf(m_sz ? m_sz + m_used : nullptr, room, a_szFormat, args);
  // vsnprintf returns the full length even when it had to cut the output, so Room is asked for
  // exactly what the second attempt needs.
  if (n >= 0 && (size_t)n >= room && Room((size_t)n)) n = vsnprintf(m_sz + m_used, m_size - m_used, a_szFormat, again);
  va_end(again);
  va_end(args);
  // A failed or cut output may have left part of a piece behind; ending the text at m_used again
  // drops it.
  if (n < 0 || !m_sz || (size_t)n >= m_size - m_used) {
    if (m_sz) m_sz[m_used] = 0;
    m_blOverflow = true;
  } else {
    m_used += (size_t)n;
  }
}

void SortText::Cdata(const char* a_szText) {
  OsXmlCdataPieces(a_szText, [this](const char* a_sz, size_t a_length) { Put(a_sz, a_length); });
}

void SortText::Value(const char* a_szText) {
  if (strpbrk(a_szText, "<&") || strstr(a_szText, "]]>"))
    Cdata(a_szText);
  else
    Cat(a_szText);
}

void SortText::Element(const char* a_szIndent, const char* a_szName, const char* a_szValue) {
  Catf("%s<%s>", a_szIndent, a_szName);
  Value(a_szValue ? a_szValue : "");
  Catf("</%s>\n", a_szName);
}

char* SortText::Take() {
  // Room(0) gives a text with nothing written a block, so the caller gets an empty string and not
  // null.
  if (!m_blOwned || !Complete() || !Room(0)) return nullptr;
  char* text = m_sz;
  // The block now belongs to the caller, so the destructor must no longer see it.
  m_sz = nullptr;
  m_size = m_used = 0;
  return text;
}
