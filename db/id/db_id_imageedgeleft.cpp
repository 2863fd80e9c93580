#include "db/id/db_id_imageedgeleft.h"

#include "db/id/db_id_imageedgetop.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

// Bottom, left and right: editable with a colour fill, disabled while they
// follow the top width.
EOSSTS CIMAGEEDGELEFT::SideAccess(CDbRange* a_pdbrange) {
  int bin = a_pdbrange->GetBin();
  EDBACCESS access = DB_ACCESS_DISABLED;
  if (CIMAGEEDGETOP::IsFilled(bin))
    access = Read(DB_ID_IMAGEEDGEFILLALLSIDES, bin) == DB_ID_IMAGEEDGEFILLALLSIDES_ENUM_TRUE
                 ? DB_ACCESS_READWRITEDISABLED
                 : DB_ACCESS_READWRITE;
  a_pdbrange->SetAccess(access);
  return OS_STS_SUCCESS;
}

// Bottom, left and right take the top width while all sides follow it; the
// bottom width, a length, is also capped by the physical sheet height.
EOSSTS CIMAGEEDGELEFT::SideCurrent(CDbRange* a_pdbrange, bool a_blHeight) {
  int bin = a_pdbrange->GetBin();
  CDatabase* db = Db();
  CDbDatum* allSides = Changed(DB_ID_IMAGEEDGEFILLALLSIDES);
  if (allSides) {
    if (allSides->GetBin() == bin && allSides->GetCurrentLong() == DB_ID_IMAGEEDGEFILLALLSIDES_ENUM_TRUE) {
      a_pdbrange->SetCurrentLong(Read(DB_ID_IMAGEEDGETOP, bin));
      if (a_blHeight) db->FixRangeFromPhysicalHeightAdjust(a_pdbrange, true);
    }
    a_pdbrange->FixAccess();
  } else if (Changed(DB_ID_IMAGEEDGEFILL)) {
    a_pdbrange->FixAccess();
  } else if (ChangedInBin(DB_ID_IMAGEEDGETOP, bin)) {
    if (Read(DB_ID_IMAGEEDGEFILLALLSIDES, bin) == DB_ID_IMAGEEDGEFILLALLSIDES_ENUM_TRUE)
      a_pdbrange->SetCurrentLong(Read(DB_ID_IMAGEEDGETOP, bin));
  } else if (a_blHeight && a_pdbrange->WasModified()) {
    db->FixRangeFromPhysicalHeightAdjust(a_pdbrange, true);
  } else if (a_blHeight && Changed(DB_ID_PHYSICALHEIGHTADJUST)) {
    db->FixRangeFromPhysicalHeightAdjust(a_pdbrange, false);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGELEFT::FixAccess() { return SideAccess(this); }

EOSSTS CIMAGEEDGELEFT::FixCurrent() { return SideCurrent(this, false); }

EOSSTS CIMAGEEDGELEFT::FixDefault() { return CIMAGEEDGETOP::EdgeDefault(this, "sheetwidth", false); }

void CIMAGEEDGELEFT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CIMAGEEDGETOP::EdgeMakeXml(this, a_lValue, a_edbdevicedata, "sheetwidth");
}
