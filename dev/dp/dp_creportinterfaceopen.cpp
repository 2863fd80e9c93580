/*
 * Copies the texts of an interface-open report into the database's simulation record, with
 * counters that give the next free model, flatbed and flag slot. The report's start picks the
 * record and zeroes the counters, so it has to come before the other elements. They reach the
 * record through Record and do nothing when it gives null. A flag is spread over several calls:
 * its id, value and text fill one slot, and its end moves on to the next.
 */
#include "dev/dp/dp_creportinterfaceopen.h"

#include <strings.h>

#include "db/db_cdatabase.h"

DbSimulation* CReportInterfaceOpen::Record(OsXmlCallback* a_posxmlcallback) {
  // Only the database the parse was given is written, never a record kept
  // from an earlier parse.
  CDatabase* database = DpDatabase(a_posxmlcallback);
  // Two nulls also compare equal, but the result is then null as well, so callers need only one
  // test.
  return database && database->GetSimulation() == m_pdbsimulation ? m_pdbsimulation : nullptr;
}

// Needs a non-null m_pdbsimulation; the model handler makes sure of that by calling Record first.
// Case is ignored, and the name is compared with the flatbeds the record holds at that moment.
bool CReportInterfaceOpen::IsFlatbedName(const char* a_szName) const {
  if (!strcasecmp(a_szName, m_pdbsimulation->szFlatbedIntegrated)) return true;
  if (!m_pdbsimulation->aszFlatbed[0][0]) return false;
  // The list ends at its first empty name or, when full, at the array's end.
  for (int i = 0; i < DB_SIMULATION_FLATBEDS && m_pdbsimulation->aszFlatbed[i][0]; i++)
    if (!strcasecmp(a_szName, m_pdbsimulation->aszFlatbed[i])) return true;
  return false;
}

// The record's texts are not cleared: a report that names fewer entries
// leaves the later ones as they were.
EOSSTS CReportInterfaceOpen::EnterReportinterfaceopen(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  m_pdbsimulation = database ? database->GetSimulation() : nullptr;
  // Zeroed for each report, so a second one fills the lists from slot 0 again instead of adding to
  // them.
  m_u32Models = m_u32Flatbeds = m_u32Flags = 0;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopen)

DP_ACCEPT(CReportInterfaceOpen, ExitReportinterfaceopen)

EOSSTS CReportInterfaceOpen::EnterReportinterfaceopenSimulateSimulation(OsXmlCallback* a_posxmlcallback) {
  if (DbSimulation* record = Record(a_posxmlcallback)) DpCopy(record->szSimulation, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimulation)

EOSSTS CReportInterfaceOpen::EnterReportinterfaceopenSimulateSimflatbed(OsXmlCallback* a_posxmlcallback) {
  DbSimulation* record = Record(a_posxmlcallback);
  // The count is also the index of the next slot, so it is tested before the copy. A full list
  // returns success and the parse goes on.
  if (!record || m_u32Flatbeds >= (unsigned int)DB_SIMULATION_FLATBEDS) return OS_STS_SUCCESS;
  DpCopy(record->aszFlatbed[m_u32Flatbeds], a_posxmlcallback);
  m_u32Flatbeds++;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflatbed)

EOSSTS CReportInterfaceOpen::EnterReportinterfaceopenSimulateSimflatbedIntegrated(OsXmlCallback* a_posxmlcallback) {
  if (DbSimulation* record = Record(a_posxmlcallback)) DpCopy(record->szFlatbedIntegrated, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflatbedIntegrated)

// A flatbed named among the models is not a model of its own.
EOSSTS CReportInterfaceOpen::EnterReportinterfaceopenSimulateSimmodel(OsXmlCallback* a_posxmlcallback) {
  DbSimulation* record = Record(a_posxmlcallback);
  // Tested before a slot is used, so a flatbed leaves no gap: a model, a flatbed and another model
  // fill slots 0 and 1.
  if (!record || IsFlatbedName(DpContent(a_posxmlcallback))) return OS_STS_SUCCESS;
  if (m_u32Models >= (unsigned int)DB_SIMULATION_MODELS) return OS_STS_SUCCESS;
  DpCopy(record->aszModel[m_u32Models], a_posxmlcallback);
  m_u32Models++;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimmodel)

// The last slot of the flag table stays empty: it ends the list.
EOSSTS CReportInterfaceOpen::ExitReportinterfaceopenSimulateSimflag(OsXmlCallback* a_posxmlcallback) {
  // Counting at the flag's end lets its id, value and text come in any order and still share a
  // slot. At the limit the count stays put, and the field handlers then skip their copies.
  if (Record(a_posxmlcallback) && m_u32Flags < (unsigned int)DB_SIMULATION_FLAGS) m_u32Flags++;
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportInterfaceOpen, ExitReportinterfaceopenSimulateSimflag)

#define DP_FLAG_FIELD(name, field)                                                                              \
  EOSSTS CReportInterfaceOpen::EnterReportinterfaceopenSimulateSimflag##name(OsXmlCallback* a_posxmlcallback) { \
    DbSimulation* record = Record(a_posxmlcallback);                                                            \
    if (record && m_u32Flags < (unsigned int)DB_SIMULATION_FLAGS)                                               \
      DpCopy(record->aflag[m_u32Flags].field, a_posxmlcallback);                                                \
    return OS_STS_SUCCESS;                                                                                      \
  }                                                                                                             \
  DP_TWIN(CReportInterfaceOpen, EnterReportinterfaceopenSimulateSimflag##name)

DP_FLAG_FIELD(Id, szId)
DP_FLAG_FIELD(Value, szValue)
DP_FLAG_FIELD(Text, szText)
