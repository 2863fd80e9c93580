/*
 * Adjusts the cropping mode to whichever setting was last modified, and writes the database's
 * preview mode instead of the current one during a preview. Defaults come from the base class
 * first, then from the scanner's configuration.
 */
#include "db/id/db_id_croppingmode.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule.h"

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

}  // namespace

EOSSTS CCROPPINGMODE::FixDefault() {
  EOSSTS status = CDbEnum::FixDefault();
  if (status != OS_STS_SUCCESS) return status;
  CDatabase* database = dbrule::Db();
  // Runs after the base, which may leave the access undefined; an undefined setting is given no
  // configured list.
  if (database && GetAccess() != DB_ACCESS_UNDEFINED)
    database->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  return OS_STS_SUCCESS;
}

EOSSTS CCROPPINGMODE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  int current = GetCurrentLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      if (value == kLongPaper) {
        // Pulls the other bins into long paper; the modified datum already holds the value.
        if (modified != this) SetCurrentLong(kLongPaper);
      } else if (current == kLongPaper) {
        // A bin still on long paper follows the one that left: if that one went to automatic, this
        // becomes automatic. A bin on any other mode stays as it is.
        SetCurrentLong(value);
      }
      break;
    case DB_ID_IMAGEEDGEFILL:
      // Only a fill changed in this same bin counts.
      if (dbrule::cropping::AutomaticFillChosen(this) && current != DB_ID_CROPPINGMODE_ENUM_AUTOMATIC)
        SetCurrentLong(DB_ID_CROPPINGMODE_ENUM_AUTOMATIC);
      break;
    case DB_ID_PAGECOUNT:
    case DB_ID_XFERCOUNT:
      // A count of 0 leaves long paper alone; a count of 5 turns it into fixed.
      if (value != 0 && current == kLongPaper) SetCurrentLong(DB_ID_CROPPINGMODE_ENUM_FIXED);
      break;
    case DB_ID_PAPERSOURCE:
      if (value == DB_ID_PAPERSOURCE_ENUM_FLATBED && current == kLongPaper) SetCurrentLong(DB_ID_CROPPINGMODE_ENUM_FIXED);
      break;
    case DB_ID_TOGGLEPATCH:
      if (value != DB_ID_TOGGLEPATCH_ENUM_NONE && current == kLongPaper) SetCurrentLong(DB_ID_CROPPINGMODE_ENUM_FIXED);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}

void CCROPPINGMODE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (database && dbrule::Preview()) a_lValue = database->GetCroppingForPreview((int)a_lValue);
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
