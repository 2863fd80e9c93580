/*
 * Builds the list of modes from the scanner's configuration and drops the mode to none when
 * another setting changes to a value that rules it out. Only the datum that started the pass is
 * examined, so a conflicting value set earlier is not looked for here.
 */
#include "db/id/db_id_togglepatch.h"

#include "db/id/rule/db_rule.h"

namespace {

// Whether the change that started the pass chose a document handling that
// cannot follow a toggle patch.
bool Excludes(CDbDatum* a_pdbdatum) {
  int value = a_pdbdatum->GetCurrentLong();
  // The flatbed, sleeve and split settings count only while they are read-write, so a value left
  // in a disabled one does not turn the mode off.
  bool editable = a_pdbdatum->GetAccess() == DB_ACCESS_READWRITE;
  switch (a_pdbdatum->GetId()) {
    case DB_ID_AUTOCOLORCONTENT: return value != DB_ID_AUTOCOLORCONTENT_ENUM_NONE;
    case DB_ID_CROPPINGMODE: return value == DB_ID_CROPPINGMODE_ENUM_LONGPAPER;
    case DB_ID_FLATBEDMULTIDOCLOCATE: return value == DB_ID_FLATBEDMULTIDOCLOCATE_ENUM_ON && editable;
    case DB_ID_SLEEVEDOCUMENT: return value == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED && editable;
    case DB_ID_SLEEVEMULTIDOCLOCATE: return value == DB_ID_SLEEVEMULTIDOCLOCATE_ENUM_ON && editable;
    case DB_ID_PAPERSOURCE: return value == DB_ID_PAPERSOURCE_ENUM_FLATBED;
    case DB_ID_SPLITDOCUMENTCOUNT: return value != DB_ID_SPLITDOCUMENTCOUNT_ENUM_NONE && editable;
    default: return false;
  }
}

}  // namespace

bool CTOGGLEPATCH::ExcludedByChange() {
  CDbDatum* modified = CDbDatum::GetModified();
  return modified && Excludes(modified);
}

EOSSTS CTOGGLEPATCH::FixCurrent() {
  if (ExcludedByChange()) SetCurrentLong(DB_ID_TOGGLEPATCH_ENUM_NONE);
  return CDbEnum::FixCurrent();
}

EOSSTS CTOGGLEPATCH::FixDefault() {
  dbrule::Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  // The list must be filled first, because its item count decides between an editable setting and
  // an undefined one.
  SetAccess(GetDefaultItemCount() > 0 ? DB_ACCESS_READWRITE : DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

void CTOGGLEPATCH::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  // Only the value written out is substituted; the stored mode is not set here.
  CDbEnum::MakeXml(dbrule::PreviewSubstitute(a_lValue, DB_ID_TOGGLEPATCH_ENUM_NONE), a_edbdevicedata);
}
