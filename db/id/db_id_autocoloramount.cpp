#include "db/id/db_id_autocoloramount.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

namespace {

// Amount and threshold of the content levels low, medium and high.
struct Preset {
  int iAmount;
  int iThreshold;
};
const Preset kPresets[] = {{9, 20}, {47, 20}, {116, 20}};

// The value a content level gives the setting; -1 to keep it.
int PresetValue(CDbRange* a_pdbrange, int a_iLevel) {
  if (a_iLevel == DB_ID_AUTOCOLORCONTENT_ENUM_NONE) return a_pdbrange->GetDefaultLong();
  if (a_iLevel < DB_ID_AUTOCOLORCONTENT_ENUM_LOW || a_iLevel > DB_ID_AUTOCOLORCONTENT_ENUM_HIGH) return -1;
  const Preset& preset = kPresets[a_iLevel - DB_ID_AUTOCOLORCONTENT_ENUM_LOW];
  return a_pdbrange->GetId() == DB_ID_AUTOCOLORAMOUNT ? preset.iAmount : preset.iThreshold;
}

}  // namespace

// The two cameras of a side keep one value; a change of the content level
// of this bin or its twin applies the level's preset.
EOSSTS CAUTOCOLORAMOUNT::FollowContentLevel(CDbRange* a_pdbrange) {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int bin = a_pdbrange->GetBin();
  int twin = CDbDatum::GetBinSameSide(bin);
  if (modified->GetId() == a_pdbrange->GetId()) {
    if (modified->GetBin() == twin && IsCameraBin(bin)) a_pdbrange->SetCurrentLong(modified->GetCurrentLong());
    return OS_STS_SUCCESS;
  }
  if (!IsCameraBin(bin)) return OS_STS_SUCCESS;
  CDbDatum* level = ChangedInBin(DB_ID_AUTOCOLORCONTENT, bin);
  if (!level) level = ChangedInBin(DB_ID_AUTOCOLORCONTENT, twin);
  if (level) {
    int value = PresetValue(a_pdbrange, level->GetCurrentLong());
    if (value >= 0) a_pdbrange->SetCurrentLong(value);
  }
  return a_pdbrange->FixAccess();
}

EOSSTS CAUTOCOLORAMOUNT::CustomLevelAccess(CDbRange* a_pdbrange) {
  bool custom = Read(DB_ID_AUTOCOLORCONTENT, a_pdbrange->GetBin()) == DB_ID_AUTOCOLORCONTENT_ENUM_CUSTOM;
  a_pdbrange->SetAccess(custom ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CAUTOCOLORAMOUNT::FixAccess() { return CustomLevelAccess(this); }

EOSSTS CAUTOCOLORAMOUNT::FixCurrent() { return FollowContentLevel(this); }
