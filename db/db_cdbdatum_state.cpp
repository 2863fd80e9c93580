// The state of a setting object as bytes, so that a state can be kept and
// told apart from another without knowing every value class.
#include <cstdint>
#include <cstring>

#include "db/db_cdbdatum.h"

void CDbDatum::AppendText(std::string* a_pstate, const char* a_szText) {
  if (!a_szText) {
    a_pstate->push_back('\1');
    return;
  }
  a_pstate->push_back('\0');
  a_pstate->append(a_szText, strlen(a_szText) + 1);
}

void CDbDatum::AppendState(std::string* a_pstate) {
  AppendBytes(a_pstate, m_iWindow);
  AppendBytes(a_pstate, m_edbid);
  AppendBytes(a_pstate, m_edbbin);
  AppendBytes(a_pstate, m_iDataType);
  AppendBytes(a_pstate, m_iContainerType);
  AppendBytes(a_pstate, m_edbdevicedata);
  AppendBytes(a_pstate, m_edbaccess);
  // A list's value table may be rebuilt (files, device tables): another
  // table or another length is another state.
  AppendBytes(a_pstate, reinterpret_cast<uintptr_t>(m_pdblookup2));
  AppendBytes(a_pstate, m_pdblookup2 ? m_pdblookup2->u32EnumCount : 0u);
  AppendBytes(a_pstate, reinterpret_cast<uintptr_t>(m_pdblookup2 ? m_pdblookup2->pdblookupenum : nullptr));
  for (int i = 0; i < 5; i++) AppendBytes(a_pstate, reinterpret_cast<uintptr_t>(m_apfnCallback[i]));
  if (m_iDataType == DB_DATATYPE_LONG) {
    AppendBytes(a_pstate, m_long.iCurrent);
    AppendBytes(a_pstate, m_long.iDefault);
    AppendBytes(a_pstate, m_long.iRestore);
    AppendBytes(a_pstate, m_long.iPrevious);
    AppendBytes(a_pstate, m_long.iProfile);
  } else if (m_iDataType == DB_DATATYPE_STRING) {
    AppendBytes(a_pstate, m_string.u64Max);
    AppendText(a_pstate, m_string.szCurrent);
    AppendText(a_pstate, m_string.szDefault);
    AppendText(a_pstate, m_string.szRestore);
    AppendText(a_pstate, m_string.szPrevious);
    AppendText(a_pstate, m_string.szProfile);
  }
}
