/*
 * Makes the setting editable only while the chosen dropout entry has the type normalformdata, and
 * sends it to the device only in that state.
 */
#include "db/id/db_id_ecdotreatascolor.h"

#include <cstring>

#include "db/id/db_id_ecdo.h"
#include "db/id/db_id_ecdocustomcleardata.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CECDOTREATASCOLOR::FixAccess() {
  CDatabase* db = Db();
  // The current dropout value is the key into the device's entry table. When no entry matches, the
  // null test below must come before strcmp and leaves the setting disabled.
  const DbEcdoEntry* entry = CECDO::FindEntry(db->DeviceGetEcdoHeader()->aentry, DB_ECDO_ENTRIES,
                                              (unsigned int)db->GetCurrentLongFromId(DB_ID_ECDO));
  EDBACCESS access = entry && strcmp(entry->szType, "normalformdata") == 0 ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED;
  return SetAccessMarked(this, access);
}

EOSSTS CECDOTREATASCOLOR::FixCurrent() { return FixAccess(); }

EOSSTS CECDOTREATASCOLOR::FixDefault() {
  if (!CECDOCUSTOMCLEARDATA::IsDropoutOffered(this)) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}

void CECDOTREATASCOLOR::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (GetAccess() == DB_ACCESS_READWRITE) CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
