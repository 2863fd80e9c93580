/*
 * Moves the stamped side to match the input document when a change of that setting selects a
 * single side.
 */
#include "db/id/db_id_stampside.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"
#include "os/os_coslog.h"

void CSTAMPSIDE::FollowSide(int a_iSide, const char* a_szWhy) {
  // A side that already matches is neither logged nor stored again.
  if (GetCurrentLong() == a_iSide) return;
  OSLOGDBG(OS_LOG_INFO, "%s", a_szWhy);
  SetCurrentLong(dbrule::PreferredOrDefault(this, a_iSide));
}

EOSSTS CSTAMPSIDE::FixCurrent() {
  if (!dbrule::Changed(DB_ID_INPUTDOCUMENT)) return OS_STS_SUCCESS;
  // Any other input document leaves the stamp side as it is.
  switch (dbrule::Current(DB_ID_INPUTDOCUMENT)) {
    case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT:
      FollowSide(DB_ID_STAMPSIDE_ENUM_FRONT, "StampSide must be 'front' when InputDoc is 'onesidedfront'");
      break;
    case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR:
      FollowSide(DB_ID_STAMPSIDE_ENUM_REAR, "StampSide must be 'rear' when InputDoc is 'onesidedrear'");
      break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPSIDE::FixDefault() {
  return dbrule::StampDefault(this);
}
