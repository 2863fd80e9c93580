/*
 * Switches the mode off and disables it as soon as one conflicting choice is found, and runs the
 * same decision again whenever a related setting changes.
 */
#include "db/id/db_id_sleevemultidoclocate.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CSLEEVEMULTIDOCLOCATE::FixAccess() {
  int sleeve = Read(DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE);
  if (sleeve == DB_ID_SLEEVEDOCUMENT_ENUM_NONE || sleeve == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED) return SwitchOff(this);
  if (Read(DB_ID_PAPERSOURCE, DB_BIN_MACHINE) == DB_ID_PAPERSOURCE_ENUM_FLATBED) return SwitchOff(this);
  // An unoffered setting reads 0, which is not 1, so the read-write test is what stops it from
  // counting as on.
  if (IsOnAndEditable(DB_ID_IMAGEMERGE) || IsOnAndEditable(DB_ID_TOGGLEPATCH)) return SwitchOff(this);
  // Only access returns; a mode switched off earlier keeps its off value.
  SetAccess(DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CSLEEVEMULTIDOCLOCATE::FixCurrent() {
  if (ChangedAny({DB_ID_AUTOCOLORCONTENT, DB_ID_IMAGEMERGE, DB_ID_INPUTDOCUMENT, DB_ID_PAPERSOURCE,
                  DB_ID_SIDESDIFFERENT, DB_ID_SLEEVEDOCUMENT, DB_ID_TOGGLEPATCH}))
    FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSLEEVEMULTIDOCLOCATE::FixDefault() {
  SetAccess(HasKey("sleevemultidoclocate") ? DB_ACCESS_READWRITE : DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
