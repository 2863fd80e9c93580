/*
 * Stores what a diagnostic report says in three places: timings in the model configuration, the
 * data file's name and size in the device log, and the new value in the diagnosed setting. The
 * setting is named by one element and its value given by another, so the type is kept in
 * m_szDiagnosticType and must arrive before the value. Elements for the log do nothing when the
 * parse has no device log.
 */
#include "dev/dp/dp_creportdiagnostic.h"

#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "dev/dev_types.h"
#include "os/os_coslog.h"

DP_ACCEPT(CReportDiagnostic, EnterReportdiagnostic)
DP_ACCEPT(CReportDiagnostic, ExitReportdiagnostic)
DP_ACCEPT(CReportDiagnostic, EnterReportdiagnosticDatafileDataoffset)

EOSSTS CReportDiagnostic::EnterReportdiagnosticDiagendtime(OsXmlCallback* a_posxmlcallback) {
  // The target is always the scanner, unlike the configuration report's model and wire, which
  // follow the current half.
  return DpConfigNumber(a_posxmlcallback, "diagendtime", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDiagendtime)

EOSSTS CReportDiagnostic::EnterReportdiagnosticDiagruntimeout(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "diagruntimeout", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDiagruntimeout)

EOSSTS CReportDiagnostic::EnterReportdiagnosticFilename(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) {
    DpCopy(log->szFileName, a_posxmlcallback);
    // A new name here starts with size 0, so the size of an earlier file is not taken for this
    // one's. The data-file name handler below leaves the size alone.
    log->iDataSize = 0;
  }
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticFilename)

EOSSTS CReportDiagnostic::EnterReportdiagnosticDiagnostictype(OsXmlCallback* a_posxmlcallback) {
  // Kept in the member because the value element comes as a separate call and needs this word for
  // its lookup.
  DpCopy(m_szDiagnosticType, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDiagnostictype)

// The diagnosed setting takes the reported value, unless it is cycling
// through its values.
EOSSTS CReportDiagnostic::EnterReportdiagnosticDiagnosticvalue(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  const char* content = DpContent(a_posxmlcallback);
  // The type word selects the setting. An unknown word fails the parse, as do a missing setting
  // and an unlisted value below.
  DbLookup2* lookup = database->LookupLexicon(m_szDiagnosticType);
  if (!lookup) {
    OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL %s", m_szDiagnosticType);
    return OS_STS_FAIL;
  }
  CDbDatum* datum = database->Find((EDBID)lookup->u32Id);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is NULL %d", (int)lookup->u32Id);
    return OS_STS_FAIL;
  }
  // The present value is translated back to its word first, because the cycling test needs the
  // word and not the number.
  const int current = database->GetCurrentLong(datum);
  DbLookupEnum* currentItem = database->LookupDbEnum(lookup, current);
  if (!currentItem) {
    OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL %d", current);
    return OS_STS_FAIL;
  }
  // While the setting stands at "cycle", a reported value is dropped with success; storing it
  // would end the cycling.
  if (currentItem->szLexicon && !strcmp(currentItem->szLexicon, "cycle")) return OS_STS_SUCCESS;
  DbLookupEnum* item = database->LookupLexiconEnum(lookup, content);
  if (!item) {
    OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL %s", content);
    return OS_STS_FAIL;
  }
  // Has to be alive during the store below, so it is a named local that lasts until the return.
  DpDeviceUpdate update(database);
  database->SetCurrentLong(datum, (int)item->u32Value, false);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDiagnosticvalue)

// A later data file replaces an earlier one; its size stays until its own
// size element comes.
EOSSTS CReportDiagnostic::EnterReportdiagnosticDatafileFilename(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) DpCopy(log->szFileName, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDatafileFilename)

EOSSTS CReportDiagnostic::EnterReportdiagnosticDatafileDatasize(OsXmlCallback* a_posxmlcallback) {
  // Text that does not start with a number gives 0, as atoi does.
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) log->iDataSize = atoi(DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDiagnostic, EnterReportdiagnosticDatafileDatasize)
