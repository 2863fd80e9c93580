#include "db/id/db_id_pagesizelimit.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::multifeed;

namespace {

// The settings whose change can move a scan frame's bottom edge.
CDbDatum* FrameChange() {
  static const EDBID kFrameIds[] = {
      DB_ID_AUTOCOLORCONTENT, DB_ID_CAMERAENABLE,   DB_ID_CROPPINGMODE,   DB_ID_FRAMEHEIGHT, DB_ID_FRAMEYOFFSET,
      DB_ID_INPUTDOCUMENT,    DB_ID_SLEEVEDOCUMENT, DB_ID_SUPPORTEDSIZES, DB_ID_TOGGLEPATCH, DB_ID_WINDOWSIZE};
  for (EDBID id : kFrameIds)
    if (CDbDatum* changed = Changed(id)) return changed;
  return nullptr;
}

}  // namespace

// Lifts the minimum to the greatest frame bottom edge (back to the default
// minimum when no frame says otherwise).  The range refuses a minimum below
// its default one, and the value never leaves the range: a frame taller
// than the longest allowed page leaves the limit at its maximum.
void CPAGESIZELIMIT::FollowFrames(int a_iEdge) {
  int current = GetCurrentLong();
  int min = GetMin();
  int max = GetMax();
  int step = GetStep();
  if (a_iEdge == 0) {
    if (GetDefaultMin() != min) SetCurrent(current, GetDefaultMin(), max, step);
  } else if (a_iEdge > max) {
    SetCurrent(max, max, max, step);
  } else if (a_iEdge != min) {
    SetCurrent(a_iEdge <= current ? current : a_iEdge, a_iEdge, max, step);
  }
  if (a_iEdge > GetCurrentLong() && a_iEdge <= GetMax()) SetCurrentLong(a_iEdge);
}

EOSSTS CPAGESIZELIMIT::FixAccess() {
  return FeederAccess(this,
                      Read(DB_ID_MULTIFEEDLENGTHENABLED, DB_BIN_MACHINE) == DB_ID_MULTIFEEDLENGTHENABLED_ENUM_TRUE);
}

EOSSTS CPAGESIZELIMIT::FixCurrent() {
  CDatabase* db = Db();
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) {
    if (Changed(DB_ID_PHYSICALHEIGHTADJUST)) db->FixRangeFromPhysicalHeightAdjust(this, false);
    return OS_STS_SUCCESS;
  }
  CDbDatum* frame = FrameChange();
  if (frame) {
    FollowFrames(db->GetHeightMax(frame));
  } else if (Changed(DB_ID_PAPERSOURCE) || Changed(DB_ID_MULTIFEEDLENGTHENABLED)) {
    FixAccess();
  } else if (WasModified()) {
    db->FixRangeFromPhysicalHeightAdjust(this, true);
  } else if (Changed(DB_ID_PHYSICALHEIGHTADJUST)) {
    db->FixRangeFromPhysicalHeightAdjust(this, false);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CPAGESIZELIMIT::FixDefault() {
  CDatabase* db = Db();
  if (!db->ConfigExists("multifeedlength_rangemax", DB_CONFIG_TARGET_SCANNER)) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  dbrule::RangeFromModelClamped(this, "multifeedlength");
  db->FixRangeFromPhysicalHeightAdjust(this, false);
  return OS_STS_SUCCESS;
}
