/*
 * Keeps the records block writable for one object's scope: the constructor requests read-write
 * access and the destructor read-only for the same pointer. Both test the block and g_posmem
 * first, so a null in either makes that step a no-op.
 */
#include "db/db_cdblookupwritable.h"

#include "db/db_cdbdatum.h"
#include "os/os_cosmem.h"

DbLookup2* CDbLookupWritable::LinkedRecords() {
  // The fallback datum holds the first record once a dictionary is linked.
  CDbDatum* first = CDbDatum::DbDatumFindQuick(0, DB_ID_UNDEFINED, DB_BIN_SEARCH);
  return first ? first->GetLookup2() : nullptr;
}

CDbLookupWritable::CDbLookupWritable() : CDbLookupWritable(LinkedRecords()) {}

CDbLookupWritable::CDbLookupWritable(DbLookup2* a_pdblookup2Records) : m_pdblookup2Records(a_pdblookup2Records) {
  if (m_pdblookup2Records && g_posmem) g_posmem->SetAccess(m_pdblookup2Records, OS_MEMACCESS_READWRITE);
}

CDbLookupWritable::~CDbLookupWritable() {
  if (m_pdblookup2Records && g_posmem) g_posmem->SetAccess(m_pdblookup2Records, OS_MEMACCESS_READONLY);
}
