/*
 * Derives deskew from the cropping mode. ValueFor holds the table of modes; FixAccess uses only
 * its editable flag, while FixCurrent also applies the value when the mode has just changed.
 */
#include "db/id/db_id_automaticdeskew.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace {

// Neither value may be 0, since ValueFor returns 0 for an unknown mode and its callers test for
// that.
const int kTrue = DB_ID_AUTOMATICDESKEW_ENUM_TRUE;
const int kFalse = DB_ID_AUTOMATICDESKEW_ENUM_FALSE;

// The deskew value a cropping mode implies (0: the mode is not known) and
// whether the user may change it.
int ValueFor(int a_iMode, bool* a_pblEditable) {
  *a_pblEditable = false;
  switch (a_iMode) {
    case DB_ID_CROPPINGMODE_ENUM_AUTOMATIC: *a_pblEditable = true; return kTrue;
    case DB_ID_CROPPINGMODE_ENUM_RELATIVE:
    case DB_ID_CROPPINGMODE_ENUM_AGGRESSIVE:
    case DB_ID_CROPPINGMODE_ENUM_PHOTO:
    case DB_ID_CROPPINGMODE_ENUM_PHOTOINROI: return kTrue;
    case DB_ID_CROPPINGMODE_ENUM_FIXED:
    case DB_ID_CROPPINGMODE_ENUM_LONGPAPER: return kFalse;
    default: OSLOG(OS_LOG_ERROR, "Unrecognized cropping mode...%d", a_iMode); return 0;
  }
}

}  // namespace

EOSSTS CAUTOMATICDESKEW::FixDefault() { return CDbEnum::FixDefault(); }

EOSSTS CAUTOMATICDESKEW::FixAccess() {
  bool editable = false;
  // An unknown mode leaves the access as it was.
  if (ValueFor(dbrule::cropping::ModeOf(this), &editable))
    SetAccess(editable ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CAUTOMATICDESKEW::FixCurrent() {
  // A profile load keeps its deskew value; the cropping mode does not replace it here.
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (CDbDatum* mode = dbrule::cropping::ChangedMode(this)) {
    bool editable = false;
    int value = ValueFor(mode->GetCurrentLong(), &editable);
    if (value) {
      SetCurrentLong(value);
      SetAccess(editable ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
    }
  } else if (dbrule::cropping::AutomaticFillChosen(this)) {
    SetAccess(DB_ACCESS_READWRITE);
    // The value is written only when it differs, so a deskew that is already on is not set again.
    if (GetCurrentLong() != kTrue) SetCurrentLong(kTrue);
  }
  return OS_STS_SUCCESS;
}

void CAUTOMATICDESKEW::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  // A preview with fixed cropping sends false without changing the setting itself.
  CDbEnum::MakeXml(dbrule::cropping::PreviewIsFixed(this) ? kFalse : a_lValue, a_edbdevicedata);
}
