#include "db/id/db_id_imageskewangle.h"

#include "db/id/db_id_cropping.h"
#include "db/id/db_id_presets.h"
#include "db/id/db_id_rules.h"

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

}  // namespace

EOSSTS CIMAGESKEWANGLE::FixAccess() {
  int mode = dbcropping::ModeOf(this);
  SetAccess(mode != kLongPaper && dbpresets::BoxAllowed(mode) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGESKEWANGLE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  bool sameBin = modified->GetBin() == GetBin();
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      if (!dbcropping::ChangedMode(this)) break;
      if (!dbpresets::BoxAllowed(value)) {
        SetAccess(DB_ACCESS_READWRITEDISABLED);
      } else if (value == kLongPaper) {
        SetAccess(DB_ACCESS_READWRITEDISABLED);
        SetCurrentLong(0);
      } else {
        SetAccess(DB_ACCESS_READWRITE);
      }
      break;
    case DB_ID_IMAGESKEWANGLE:
      if (sameBin && dbcropping::ModeOf(modified) == kLongPaper) SetCurrentLong(0);
      break;
    case DB_ID_SUPPORTEDSIZES:
      if (value != dbpresets::kNone) SetCurrentLong(0);
      break;
    case DB_ID_WINDOWSIZE:
      if (sameBin && value != dbpresets::kNone) SetCurrentLong(0);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}
