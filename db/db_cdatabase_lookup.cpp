// The setting dictionary and the labels under the database's name, and the
// device lists the label loader reads to name the colour tables and dropout
// entries the scanner brought.
#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdblabel.h"

DbLookup2* CDatabase::LookupEdbid(EDBID a_edbid) { return m_pdatabasebody->pdblookup->FindEdbid(a_edbid); }

DbLookup2* CDatabase::LookupLexicon(const char* a_szLexicon) {
  return m_pdatabasebody->pdblookup->FindLexicon(a_szLexicon);
}

DbLookup2* CDatabase::LookupDriverLexicon(const char* a_szDriverLexicon) {
  return m_pdatabasebody->pdblookup->FindDriverLexicon(a_szDriverLexicon);
}

DbLookupEnum* CDatabase::LookupDbEnum(DbLookup2* a_pdblookup2, int a_iValue) {
  return m_pdatabasebody->pdblookup->FindDbEnum(a_pdblookup2, a_iValue);
}

DbLookupEnum* CDatabase::LookupDbEnumIndex(DbLookup2* a_pdblookup2, int a_iIndex) {
  return m_pdatabasebody->pdblookup->FindDbEnumIndex(a_pdblookup2, a_iIndex);
}

DbLookupEnum* CDatabase::LookupLexiconEnum(const DbLookup2* a_pdblookup2, const char* a_szLexicon) {
  return m_pdatabasebody->pdblookup->FindLexiconEnum(a_pdblookup2, a_szLexicon);
}

void CDatabase::LookupDump(const char* a_szName) {
  if (m_pdatabasebody->pdblookup) m_pdatabasebody->pdblookup->Dump(a_szName);
}

const char* CDatabase::LabelGet(const char* a_szLabelId, const char* a_szFallback, int a_iIndex) {
  DbLock lock(this);
  const char* text = m_pdatabasebody->pdblabel->Get(a_szLabelId, a_iIndex);
  return text ? text : a_szFallback;
}

// Loading writes the labels into the dictionary's records, which the other
// threads read: it holds the lock as a store does.
EOSSTS CDatabase::UpdateLabels() {
  DbLock lock(this);
  return m_pdatabasebody->pdblabel->Open();
}

// The colour tables begin with a head entry, the dropout entries do not;
// the label loader knows where each list starts.  Past the end of either
// array there is no entry.
const char* CDatabase::DeviceListEntry(int a_edblabellist, int a_iIndex, unsigned int* a_pu32Value) {
  CDatabase* database = CDbDatum::GetDatabase();
  if (!database || a_iIndex < 0) return nullptr;
  if (a_edblabellist == DB_LABELLIST_COLORTABLE && a_iIndex < DB_COLORTABLE_ENTRIES) {
    const DbColorTableEntry& entry = database->DeviceGetColorTableHeader()->aentry[a_iIndex];
    *a_pu32Value = entry.u32Value;
    return entry.szLabel;
  }
  if (a_edblabellist == DB_LABELLIST_ECDO && a_iIndex < DB_ECDO_ENTRIES) {
    const DbEcdoEntry& entry = database->DeviceGetEcdoHeader()->aentry[a_iIndex];
    *a_pu32Value = entry.u32Value;
    return entry.szLabel;
  }
  return nullptr;
}
