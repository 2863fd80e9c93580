/*
 * Keeps its own heap copy of a text, so a caller's buffer may go once a store returns; a store
 * frees the earlier copy and sets the modified flag unless the allocation fails.
 */
#include "db/db_cdbsortstring.h"

#include <cstring>

#include "db/db_sortdestroy.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"

CDbSortString::CDbSortString() : CDbSortString(DB_ACCESS_UNDEFINED, "") {}

CDbSortString::CDbSortString(EDBACCESS a_eaccess, const char* a_szText)
    : m_szcurrent(nullptr), m_eaccess(DB_ACCESS_UNDEFINED), m_blmodified(false), m_bldestroyed(false) {
  InitString(a_eaccess, a_szText);
}

// Two owners racing to destroy the same holder release its text once.
CDbSortString::~CDbSortString() {
  static void volatile* s_pvpLock = nullptr;
  SortDestroyOnce(&s_pvpLock, &m_bldestroyed, [this] {
    OsMemFree(m_szcurrent);
    m_szcurrent = nullptr;
  });
}

int CDbSortString::InitString(EDBACCESS a_eaccess, const char* a_szText) {
  int sts = SetCurrentString(a_szText);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "SetCurrentString failed...<%d>", sts);
    return sts;
  }
  m_eaccess = a_eaccess;
  return 0;
}

int CDbSortString::SetCurrentString(const char* a_szText) {
  // The earlier text goes first, so a_szText must not be this holder's own text, and a failed
  // allocation leaves the holder without any.
  OsMemFree(m_szcurrent);
  m_szcurrent = nullptr;
  if (!a_szText) {
    m_blmodified = true;
    return 0;
  }
  size_t length = strlen(a_szText);
  char* copy = static_cast<char*>(OsMemAlloc(length + 2));
  if (!copy) {
    OSLOG(OS_LOG_PROGRAM, "SetCurrentString() - OsMemAlloc failed...");
    return 2;
  }
  // Two zero bytes end the copy, one more than a C string needs.
  memset(copy, 0, length + 2);
  memcpy(copy, a_szText, length);
  m_szcurrent = copy;
  m_blmodified = true;
  return 0;
}

EDBACCESS CDbSortString::SetAccess(EDBACCESS a_eaccess) {
  EDBACCESS previous = m_eaccess;
  m_eaccess = a_eaccess;
  return previous;
}
