// The dictionary handle: every operation forwards to the implementation.
#include "db/db_cdblookup.h"

#include "db/db_cdblookupimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {
// Keeps a missing body or a null record from reaching the implementation, and logs it instead. The
// handle owns a single implementation object, created in the constructor and deleted in the
// destructor, and has no other state. Without that object Open2 answers OS_STS_FAIL and the
// lookups answer null. Callers open the dictionary first, then find a setting, then pass the
// record they got to the value lookups.
const char kNoBody[] = "m_pdblookupimpl is null...";
const char kNoRecord[] = "a_pdblookup2 is NULL...";
}  // namespace

// The trailing argument is what the calling method returns, so it has to suit that method's return
// type; Dump passes nothing because it returns void.
#define LOOKUP_BODY_OR_RETURN(...) OS_BODY_OR_RETURN(m_pdblookupimpl, OS_LOG_PROGRAM, kNoBody, __VA_ARGS__)
// The value lookups need the setting's record.
#define LOOKUP_RECORD_OR_RETURN(record) OS_BODY_OR_RETURN(record, OS_LOG_ERROR, kNoRecord, nullptr)

CDbLookup::CDbLookup() : m_pdblookupimpl(OsMemNew(CDbLookupImpl)) {}

CDbLookup::~CDbLookup() { OsMemDelete(m_pdblookupimpl); }

EOSSTS CDbLookup::Open2(EDBAPI a_edbapi, const char* a_szFile, const void* a_pvBuffer, unsigned long a_u64Size,
                        bool a_blLinkDatums) {
  LOOKUP_BODY_OR_RETURN(OS_STS_FAIL);
  return m_pdblookupimpl->Open2(a_edbapi, a_szFile, a_pvBuffer, a_u64Size, a_blLinkDatums);
}

DbLookup2* CDbLookup::FindEdbid(int a_edbid) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  return m_pdblookupimpl->FindEdbid(a_edbid);
}

DbLookup2* CDbLookup::FindLexicon(const char* a_szLexicon) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  return m_pdblookupimpl->FindLexicon(a_szLexicon);
}

DbLookup2* CDbLookup::FindDriverLexicon(const char* a_szDriverLexicon) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  return m_pdblookupimpl->FindDriverLexicon(a_szDriverLexicon);
}

DbLookupEnum* CDbLookup::FindDbEnum(DbLookup2* a_pdblookup2, int a_iValue) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  // The implementation reads the record's list without testing the record itself, so a null from
  // an unsuccessful FindEdbid or FindLexicon has to be stopped here.
  LOOKUP_RECORD_OR_RETURN(a_pdblookup2);
  return m_pdblookupimpl->FindDbEnum(a_pdblookup2, a_iValue);
}

DbLookupEnum* CDbLookup::FindDbEnumIndex(DbLookup2* a_pdblookup2, int a_iIndex) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  LOOKUP_RECORD_OR_RETURN(a_pdblookup2);
  return m_pdblookupimpl->FindDbEnumIndex(a_pdblookup2, a_iIndex);
}

DbLookupEnum* CDbLookup::FindLexiconEnum(const DbLookup2* a_pdblookup2, const char* a_szLexicon) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  LOOKUP_RECORD_OR_RETURN(a_pdblookup2);
  return m_pdblookupimpl->FindLexiconEnum(a_pdblookup2, a_szLexicon);
}

DbLookupEnum* CDbLookup::FindLabelEnum(DbLookup2* a_pdblookup2, char* a_szLabel) {
  LOOKUP_BODY_OR_RETURN(nullptr);
  LOOKUP_RECORD_OR_RETURN(a_pdblookup2);
  return m_pdblookupimpl->FindLabelEnum(a_pdblookup2, a_szLabel);
}

void CDbLookup::Dump(const char* a_szFile) {
  LOOKUP_BODY_OR_RETURN();
  m_pdblookupimpl->Dump(a_szFile);
}
