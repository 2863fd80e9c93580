// Holds the database's recursive lock for a scope of the sorter, when the
// sorter has a database.
#ifndef DB_CDBSORTER_GUARD_H
#define DB_CDBSORTER_GUARD_H

#include "db/db_cdatabase.h"

class CDbSorterGuard {
 public:
  explicit CDbSorterGuard(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) {
    if (m_pdatabase) m_pdatabase->Lock();
  }
  ~CDbSorterGuard() {
    if (m_pdatabase) m_pdatabase->Unlock();
  }
  CDbSorterGuard(const CDbSorterGuard&) = delete;
  CDbSorterGuard& operator=(const CDbSorterGuard&) = delete;

 private:
  CDatabase* m_pdatabase;
};

#endif
