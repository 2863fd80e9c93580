/*
 * Switches the setting off when the feeder is the paper source or when image merge or patch
 * toggling is on and editable; otherwise it is editable.
 */
#include "db/id/db_id_flatbedmultidoclocate.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CFLATBEDMULTIDOCLOCATE::FixAccess() {
  if (Read(DB_ID_PAPERSOURCE, DB_BIN_MACHINE) == DB_ID_PAPERSOURCE_ENUM_ADF) return SwitchOff(this);
  if (IsOnAndEditable(DB_ID_IMAGEMERGE) || IsOnAndEditable(DB_ID_TOGGLEPATCH)) return SwitchOff(this);
  SetAccess(DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CFLATBEDMULTIDOCLOCATE::FixCurrent() {
  // The access rule itself reads just three of these ids: paper source, image merge and patch
  // toggling. A change of the other four merely runs it again.
  if (ChangedAny({DB_ID_AUTOCOLORCONTENT, DB_ID_IMAGEMERGE, DB_ID_INPUTDOCUMENT, DB_ID_PAPERSOURCE,
                  DB_ID_SIDESDIFFERENT, DB_ID_SLEEVEDOCUMENT, DB_ID_TOGGLEPATCH}))
    FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CFLATBEDMULTIDOCLOCATE::FixDefault() {
  SetAccess(HasKey("flatbedmultidoclocate") ? DB_ACCESS_READWRITE : DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
