/*
 * Builds the custom dropout setting from the learnt entries, as the standard setting does from its
 * own table, but sorts them before numbering. FixDefault clears the flag, loads, then lists;
 * FixCurrent gives way when a standard entry is chosen.
 */
#include "db/id/db_id_ecdocustom.h"

#include <cstring>

#include "db/id/db_id_ecdo.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

std::atomic<bool> CECDOCUSTOM::s_blNumbered(false);

// Sorts the learnt entries by label (record 0, "none", stays first) and
// numbers them 3, 4, ...; every walk stays within the table.
EOSSTS LoadEcdoCustom(CECDOCUSTOM* a_pecdocustom) {
  (void)a_pecdocustom;
  if (CECDOCUSTOM::s_blNumbered.exchange(true)) return OS_STS_SUCCESS;
  CDatabase* db = Db();
  if (!db->IsIdSupported(DB_ID_ECDOCUSTOM)) return OS_STS_SUCCESS;
  DbEcdoEntry* table = db->DeviceGetEcdoCustomHeader()->aentry;
  // Starts at 1 to keep record 0 out of the sort, and ends up as the index after the last named
  // record.
  int count = 1;
  while (count < DB_ECDO_CUSTOM_ENTRIES && table[count].szName[0]) count++;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i + 1 < count; i++) {
      // Equal labels are not swapped; swapping them would keep the outer loop running forever.
      if (strcmp(table[i].szLabel, table[i + 1].szLabel) > 0) {
        DbEcdoEntry held = table[i];
        table[i] = table[i + 1];
        table[i + 1] = held;
        swapped = true;
      }
    }
  }
  // Numbered after sorting, so learnt "Red" and "Blue" become Blue 3 and Red 4.
  for (int i = 1; i < count; i++) table[i].u32Value = (unsigned int)(DB_ID_ECDOCUSTOM_ENUM_NONE + i);
  return OS_STS_SUCCESS;
}

EOSSTS CECDOCUSTOM::FixAccess() {
  int bin = GetBin();
  if (!IsCameraBin(bin))
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
  else if (IsColorBin(bin))
    SetAccess(IsGrayOutput(GetBin()) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CECDOCUSTOM::FixCurrent() {
  if (WasModified()) return OS_STS_SUCCESS;
  CDbDatum* standard = ChangedInBin(DB_ID_ECDO, GetBin());
  if (standard) {
    // The mirror of the rule in CECDO::FixCurrent: a standard "none" leaves the custom choice
    // alone.
    if (standard->GetCurrentLong() != DB_ID_ECDO_ENUM_NONE) SetCurrentLong(DB_ID_ECDOCUSTOM_ENUM_NONE);
  } else if (ChangedInBin(DB_ID_IMAGEFORMAT, GetBin()) && IsColorBin(GetBin())) {
    SetAccess(IsGrayOutput(GetBin()) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CECDOCUSTOM::FixDefault() {
  CDatabase* db = Db();
  if (!DropoutValuesLoaded()) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  s_blNumbered = false;
  LoadEcdoCustom(this);
  // With false, the dictionary takes the labels but keeps its own words.
  CECDO::ListTable(this, db->DeviceGetEcdoCustomHeader()->aentry, DB_ECDO_CUSTOM_ENTRIES, false);
  FixDefaultReset();
  return CDbEnum::FixDefault();
}
