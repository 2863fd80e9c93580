#include "db/id/db_id_window.h"

#include "db/id/rule/db_rule.h"

EOSSTS CWINDOW::FixDefault() {
  CDbDatum::SetWindowCount(GetCurrentItemCount());
  return CDbEnum::FixDefault();
}

// The window follows the window part of a newly chosen window-and-camera.
EOSSTS CWINDOW::FixCurrent() {
  CDbDatum* windowbin = dbrule::Changed(DB_ID_WINDOWBIN);
  if (windowbin) SetCurrentLong(windowbin->GetCurrentLong() / 4);
  return OS_STS_SUCCESS;
}
