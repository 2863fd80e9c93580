/*
 * Ties the content threshold to the blank-page mode of its own bin and window, both for editing
 * and for sending.
 */
#include "db/id/db_id_blankpagecontent.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CBLANKPAGECONTENT::FixAccess() {
  SetAccess(Read(DB_ID_BLANKPAGEMODE, GetBin(), GetWindow()) == DB_ID_BLANKPAGEMODE_ENUM_CONTENT ? DB_ACCESS_READWRITE
                                                                                                 : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CBLANKPAGECONTENT::FixCurrent() {
  // A changed mode is read again through FixAccess; a changed size threshold in the bin disables
  // this one without a look at the mode.
  if (ChangedInBin(DB_ID_BLANKPAGEMODE, GetBin()))
    FixAccess();
  else if (ChangedInBin(DB_ID_BLANKPAGESIZE, GetBin()))
    SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

void CBLANKPAGECONTENT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (Read(DB_ID_BLANKPAGEMODE, GetBin(), GetWindow()) == DB_ID_BLANKPAGEMODE_ENUM_CONTENT)
    CDbRange::MakeXml(a_lValue, a_edbdevicedata);
}
