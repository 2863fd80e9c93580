/*
 * Locks or zeroes the skew angle to suit the cropping. FixAccess sets the access from the current
 * mode, and FixCurrent keeps access and value in step when the mode, the angle or a paper size
 * changes.
 */
#include "db/id/db_id_imageskewangle.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule_presets.h"
#include "db/id/rule/db_rule.h"

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

}  // namespace

EOSSTS CIMAGESKEWANGLE::FixAccess() {
  int mode = dbrule::cropping::ModeOf(this);
  SetAccess(mode != kLongPaper && dbrule::presets::BoxAllowed(mode) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGESKEWANGLE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  bool sameBin = modified->GetBin() == GetBin();
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      if (!dbrule::cropping::ChangedMode(this)) break;
      // A mode that allows no box only locks the angle and keeps its value, while long paper also
      // sets it to 0.
      if (!dbrule::presets::BoxAllowed(value)) {
        SetAccess(DB_ACCESS_READWRITEDISABLED);
      } else if (value == kLongPaper) {
        SetAccess(DB_ACCESS_READWRITEDISABLED);
        SetCurrentLong(0);
      } else {
        SetAccess(DB_ACCESS_READWRITE);
      }
      break;
    case DB_ID_IMAGESKEWANGLE:
      if (sameBin && dbrule::cropping::ModeOf(modified) == kLongPaper) SetCurrentLong(0);
      break;
    case DB_ID_SUPPORTEDSIZES:
      // There is no bin test here, unlike for the window size below: a chosen size resets the
      // angle whichever bin the change came from.
      if (value != dbrule::presets::kNone) SetCurrentLong(0);
      break;
    case DB_ID_WINDOWSIZE:
      if (sameBin && value != dbrule::presets::kNone) SetCurrentLong(0);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}
