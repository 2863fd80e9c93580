/*
 * Ties access to the flavour codes to the compression of the same window and bin.
 */
#include "db/id/db_id_pixelflavorcodes.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

EOSSTS CPIXELFLAVORCODES::FixAccess() {
  switch (GetBin()) {
    case DB_BIN_BITONAL_FRONT:
    case DB_BIN_BITONAL_REAR: {
      int compression = dbrule::Read(CDbDatum::DbDatumFind(GetWindow(), DB_ID_COMPRESSION, GetBin()));
      if (compression == DB_ID_COMPRESSION_ENUM_NONE)
        SetAccess(DB_ACCESS_DISABLED);
      else if (compression == DB_ID_COMPRESSION_ENUM_GROUP4)
        SetAccess(DB_ACCESS_READWRITE);
      else
        OSLOG(OS_LOG_PROGRAM, "bad compression...%d", compression);
      break;
    }
    case DB_BIN_COLOR_FRONT:
    case DB_BIN_COLOR_REAR: SetAccess(DB_ACCESS_DISABLED); break;
    default: OSLOG(OS_LOG_PROGRAM, "Invalid bin...%d", GetBin()); break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CPIXELFLAVORCODES::FixCurrent() {
  CDbDatum* compression = dbrule::Changed(DB_ID_COMPRESSION);
  // Compression is set per camera, so a change in another bin does not concern this one.
  if (compression && compression->GetBin() == GetBin()) FixAccess();
  return OS_STS_SUCCESS;
}
