#include "db/id/db_id_transporttimeoutresponse.h"

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

namespace {

// The feeder waits for paper only while its time-out is switched on.
EOSSTS TimeoutAccess(CDbDatum* a_pdbdatum) {
  a_pdbdatum->SetAccess(Read(DB_ID_ADFTIMEOUTENABLED, DB_BIN_MACHINE) == DB_ID_ADFTIMEOUTENABLED_ENUM_TRUE
                            ? DB_ACCESS_READWRITE
                            : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

}  // namespace

EOSSTS CTRANSPORTTIMEOUTRESPONSE::FixAccess() { return TimeoutAccess(this); }

EOSSTS CTRANSPORTTIMEOUTRESPONSE::FixCurrent() {
  if (Changed(DB_ID_ADFTIMEOUTENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CTRANSPORTTIMEOUTRESPONSE::FixDefault() {
  CDatabase* db = Db();
  if (db->ConfigEnumGetFirst("adftimeoutresponse", DB_CONFIG_TARGET_SCANNER)) {
    db->BuildOrderedListFromDbConfig(this, 1, 4, "adftimeoutresponse", DB_CONFIG_TARGET_SCANNER);
    db->ProfileUpdateShare(DB_ID_TRANSPORTTIMEOUTRESPONSE);
  } else if (GetDefaultItemCount() > 0) {
    SetAccess(DB_ACCESS_READWRITE);
    if (!HasCurrentItem(GetCurrentLong())) SetCurrentLong(GetCurrentItem(0));
    if (!HasDefaultItem(GetDefaultLong())) SetDefaultLong(GetCurrentItem(0));
  } else {
    SetAccess(DB_ACCESS_UNDEFINED);
  }
  return CDbEnum::FixDefault();
}
