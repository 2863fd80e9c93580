// The value road: every change of a setting value goes through here (get
// callback, the skip of an unchanged value, validation on the window-0
// object, the store with its marks and set callback, then the rule pass),
// and every read of a current value runs the get callback first.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coslog.h"

EDBACCESS CDatabase::GetAccess(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return DB_ACCESS_UNDEFINED;
  }
  return a_pdbdatum->GetAccess();
}

EDBSTS CDatabase::SetAccess(CDbDatum* a_pdbdatum, EDBACCESS a_edbaccess) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");
    return DB_STS_BADARGUMENT;
  }
  a_pdbdatum->SetAccess(a_edbaccess);
  return DB_STS_SUCCESS;
}
