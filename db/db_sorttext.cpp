#include "db/db_sorttext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosxml_cdata.h"

SortText::SortText(char* a_szBuffer, size_t a_u32Size)
    : m_sz(a_szBuffer), m_size(a_u32Size), m_used(a_szBuffer && a_u32Size ? strnlen(a_szBuffer, a_u32Size) : 0),
      m_blOverflow(!a_szBuffer || !a_u32Size || m_used >= a_u32Size) {}

void SortText::Put(const char* a_szText, size_t a_length) {
  if (m_blOverflow) return;
  if (a_length >= m_size - m_used) {
    m_blOverflow = true;
    return;
  }
  memcpy(m_sz + m_used, a_szText, a_length);
  m_used += a_length;
  m_sz[m_used] = 0;
}

bool SortText::End(size_t a_mark) {
  if (!m_blOverflow) return true;
  OSLOG(OS_LOG_PROGRAM, "SStrCat failed...<%.64s>", m_sz ? m_sz + a_mark : "");
  if (m_sz && a_mark < m_size) {
    m_used = a_mark;
    m_sz[m_used] = 0;
    m_blOverflow = false;
  }
  return false;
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
  int n = vsnprintf(m_sz + m_used, m_size - m_used, a_szFormat, args);
  va_end(args);
  if (n < 0 || (size_t)n >= m_size - m_used) {
    m_sz[m_used] = 0;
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
