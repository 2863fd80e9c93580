// Minimal language object; the language table and conversions replace it.
#include "os/os_coslocale.h"

#include <new>

COsLocale* g_poslocale = nullptr;

class COsLocaleImpl {};

COsLocale::COsLocale() : m_poslocaleimpl(new (std::nothrow) COsLocaleImpl) { g_poslocale = this; }

COsLocale::~COsLocale() {
  delete m_poslocaleimpl;
  m_poslocaleimpl = nullptr;
  if (g_poslocale == this) g_poslocale = nullptr;
}
