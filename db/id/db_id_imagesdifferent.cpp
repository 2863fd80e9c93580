/*
 * Has the database decide again whether the images differ once one of the settings in
 * DecidesImagesDifferent has changed. FixCurrent sets no value itself, and it does nothing while a
 * profile loads or when there is no modified setting or no database.
 */
#include "db/id/db_id_imagesdifferent.h"

#include "db/db_cdatabase.h"
#include "db/id/rule/db_rule.h"

namespace {

// The settings whose change can make the two image kinds of a side differ.
bool DecidesImagesDifferent(EDBID a_edbid) {
  switch (a_edbid) {
    case DB_ID_AUTOCOLORCONTENT:
    case DB_ID_CAMERAENABLE:
    case DB_ID_INPUTDOCUMENT:
    case DB_ID_PAPERSOURCE:
    case DB_ID_SLEEVEDOCUMENT:
    case DB_ID_TOGGLEPATCH:
    case DB_ID_WINDOWBIN: return true;
    default: return false;
  }
}

}  // namespace

EOSSTS CIMAGESDIFFERENT::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrule::Db();
  if (!modified || !database || CDbDatum::TestDbState(DB_STATE_PROFILELOAD) ||
      !DecidesImagesDifferent(modified->GetId()))
    return OS_STS_SUCCESS;
  database->FixImagesDifferent(false);
  return OS_STS_SUCCESS;
}
