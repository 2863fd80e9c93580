/*
 * Locks the setting while colour detection is none in its bin, and keeps both cameras of a side on
 * one value.
 */
#include "db/id/db_id_autocolorignorebackground.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CAUTOCOLORIGNOREBACKGROUND::FixAccess() {
  SetAccess(Read(DB_ID_AUTOCOLORCONTENT, GetBin()) == DB_ID_AUTOCOLORCONTENT_ENUM_NONE ? DB_ACCESS_DISABLED
                                                                                       : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CAUTOCOLORIGNOREBACKGROUND::FixCurrent() {
  CDbDatum* own = Changed(GetId());
  // A new content level changes the access only; the value is kept.
  if (Changed(DB_ID_AUTOCOLORCONTENT))
    FixAccess();
  else if (own && own->GetBin() == CDbDatum::GetBinSameSide(GetBin()) && IsCameraBin(GetBin()))
    SetCurrentLong(own->GetCurrentLong());
  return OS_STS_SUCCESS;
}

EOSSTS CAUTOCOLORIGNOREBACKGROUND::FixDefault() {
  // A model without this key does not offer the setting.
  if (!HasKey("autocolorignorebackground")) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
