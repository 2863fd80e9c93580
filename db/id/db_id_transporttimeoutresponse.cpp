/*
 * Shares the time-out's access rule, so both settings open and close with the same switch. Its
 * list comes from the scanner's configuration or, failing that, from the default items already
 * present.
 */
#include "db/id/db_id_transporttimeoutresponse.h"

#include "db/id/rule/db_rule.h"
#include "db/id/db_id_transporttimeout.h"

using namespace dbrule;

EOSSTS CTRANSPORTTIMEOUTRESPONSE::FixAccess() { return CTRANSPORTTIMEOUT::TimeoutAccess(this); }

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
    // A current or default value missing from its list is replaced by the first current item, so
    // neither points outside the choices.
    if (!HasCurrentItem(GetCurrentLong())) SetCurrentLong(GetCurrentItem(0));
    if (!HasDefaultItem(GetDefaultLong())) SetDefaultLong(GetCurrentItem(0));
  } else {
    SetAccess(DB_ACCESS_UNDEFINED);
  }
  return CDbEnum::FixDefault();
}
