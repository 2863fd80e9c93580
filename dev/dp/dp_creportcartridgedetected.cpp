/*
 * Rebuilds the list of detected cartridges from a report. Entering the report empties the list,
 * each printer value adds the item its word names, and leaving adds "none" if the list is still
 * empty. The handlers share no state but that list in the database, so the enter handler has to
 * run first or items of an earlier report would remain. Without a database they change nothing and
 * succeed; a missing setting or an unknown word fails.
 */
#include "dev/dp/dp_creportcartridgedetected.h"

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "os/os_coslog.h"

namespace {

// Adds the item of the word to the setting's list; 1 (logged) when the
// setting has no such word.
EOSSTS AddItem(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, const char* a_szWord) {
  // The word is looked up in the setting's own lexicon, because the list takes the item's number
  // and not its text.
  DbLookupEnum* item = a_pdatabase->LookupLexiconEnum(a_pdatabase->LookupEdbid(DB_ID_CARTRIDGEDETECTED), a_szWord);
  if (!item) {
    OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL %d", a_pdatabase->GetCurrentLongNoCallback(a_pdbdatum));
    return OS_STS_FAIL;
  }
  a_pdatabase->EnumAddItem(a_pdbdatum, (int)item->u32Value);
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS CReportCartridgeDetected::EnterReportcartridgedetected(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  CDbDatum* datum = database->Find(DB_ID_CARTRIDGEDETECTED);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is NULL: DB_ID_CARTRIDGEDETECTED");
    return OS_STS_FAIL;
  }
  database->EnumDeleteAllItems(datum);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportCartridgeDetected, EnterReportcartridgedetected)

EOSSTS CReportCartridgeDetected::ExitReportcartridgedetected(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  CDbDatum* datum = database->Find(DB_ID_CARTRIDGEDETECTED);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is NULL: DB_ID_CARTRIDGEDETECTED");
    return OS_STS_FAIL;
  }
  // A report without printer values arrives here with a count of 0 and gets "none", which must
  // itself be a word of the lexicon or the handler fails.
  if (database->EnumGetItemCount(datum) > 0) return OS_STS_SUCCESS;
  return AddItem(database, datum, "none");
}
DP_TWIN(CReportCartridgeDetected, ExitReportcartridgedetected)

DP_ACCEPT(CReportCartridgeDetected, EnterReportcartridgedetectedPrinter)

EOSSTS CReportCartridgeDetected::EnterReportcartridgedetectedPrinterValue(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  CDbDatum* datum = database->Find(DB_ID_CARTRIDGEDETECTED);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is NULL: DB_ID_CARTRIDGEDETECTED");
    return OS_STS_FAIL;
  }
  return AddItem(database, datum, DpContent(a_posxmlcallback));
}
DP_TWIN(CReportCartridgeDetected, EnterReportcartridgedetectedPrinterValue)
