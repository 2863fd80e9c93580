// Rules that whole families of setting classes share: lists in dictionary
// order of the values the model names, the edge-fill sides, and the access
// of the meter, calibration and diagnostic settings.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"

namespace {

// The meters, calibrations and diagnostics of the unit in use.
EDBCONFIGTARGET UnitTarget(CDatabase* a_pdatabase) {
  return a_pdatabase->GetFirmware() == DB_FIRMWARE_FLATBED ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
}

}  // namespace

// The list follows the dictionary's value order, not the order of the
// configuration list; the value the setting held survives when it is still
// offered.
EDBSTS CDatabase::BuildOrderedListFromDbConfig(CDbDatum* a_pdbdatum, int a_iFirst, int a_iLast, const char* a_szKey,
                                               EDBCONFIGTARGET a_etarget) {
  CDbEnum* datum = ListOwner(a_pdbdatum);
  if (!datum) return DB_STS_FAIL;
  DbLock lock(this);
  const DbLookup2* record = datum->GetLookup2();
  int remembered = datum->GetCurrentLong();
  datum->DeleteAllDefaultItems();
  for (int value = a_iFirst; value <= a_iLast; value++) {
    const DbLookupEnum* word = CDbDatum::FindEnumByValue(record, value);
    if (word && word->szLexicon && ConfigEnumExists(a_szKey, word->szLexicon, a_etarget)) datum->AddDefaultItem(value);
  }
  FixDefaultReset(datum);
  datum->SetCurrentLong(datum->HasCurrentItem(remembered) ? remembered : datum->GetCurrentItem(0));
  return DB_STS_SUCCESS;
}

// Edge fill that the model cannot do, or can only do as "none", takes the
// sides with it: the bottom side trims the fill list and every side settled
// after that sees the fill unsupported.
EDBACCESS CDatabase::FixAccessEdgeFill(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) return DB_ACCESS_UNDEFINED;
  DbLock lock(this);
  if (ConfigEnumGetFirst("edgefill", DB_CONFIG_TARGET_SCANNER)) {
    CDbDatum* fill = CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), DB_ID_IMAGEEDGEFILL, a_pdbdatum->GetBin());
    if (!fill) return DB_ACCESS_UNDEFINED;
    if (fill->GetAccess() == DB_ACCESS_UNDEFINED) {
      a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
      return DB_ACCESS_UNDEFINED;
    }
    if (a_pdbdatum->GetId() == DB_ID_IMAGEEDGEBOTTOM) {
      CDbDatum* base = CDbDatum::DbDatumFind(0, DB_ID_IMAGEEDGEFILL, a_pdbdatum->GetBin());
      FixDefaultEnumFromDbConfig(base, DB_CONFIG_TARGET_SCANNER, nullptr);
      if (base && base->GetContainerType() == DB_CONTAINERTYPE_ENUM) {
        CDbEnum* list = static_cast<CDbEnum*>(base);
        if (list->GetDefaultItemCount() == 1 && list->GetDefaultItem(0) == 1) {
          base->SetAccess(DB_ACCESS_UNDEFINED);
          a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
          return DB_ACCESS_UNDEFINED;
        }
      }
    }
  }
  return a_pdbdatum->GetAccess();
}

EDBSTS CDatabase::SetAccessMetersAndCals(CDbDatum* a_pdbdatum, const char* a_szName, bool a_blAdfOnly,
                                         const char* a_szKey, const char* a_szListKey) {
  DbLock lock(this);
  EDBCONFIGTARGET target = UnitTarget(this);
  EDBACCESS access;
  if (ConfigExists(a_szKey, target))
    access = ConfigEnumExists(a_szListKey, a_szName, target) ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN;
  else
    access = (a_blAdfOnly && target == DB_CONFIG_TARGET_FLATBED) ? DB_ACCESS_HIDDEN : DB_ACCESS_READWRITE;
  return SetAccess(a_pdbdatum, access);
}

EDBSTS CDatabase::SetAccessMeters(CDbDatum* a_pdbdatum, const char* a_szName, bool a_blAdfOnly) {
  DbLock lock(this);
  return SetAccessMetersAndCals(a_pdbdatum, a_szName, a_blAdfOnly, "metertypeenabled", "metertype");
}

EDBSTS CDatabase::SetAccessDiag(CDbDatum* a_pdbdatum, const char* a_szName) {
  DbLock lock(this);
  bool listed = ConfigEnumExists("diagnostictype", a_szName, UnitTarget(this));
  return SetAccess(a_pdbdatum, listed ? DB_ACCESS_READWRITE : DB_ACCESS_HIDDEN);
}
