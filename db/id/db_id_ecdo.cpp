/*
 * Turns the device's standard dropout table into the values of a setting and writes the chosen
 * entry to the scanner by name. FixDefault runs the rebuild in a fixed order: clear the numbered
 * flag, number the table, then list it. The table and the flag are shared by every bin's instance.
 * FixCurrent keeps this setting and the custom one from both holding a choice.
 */
#include "db/id/db_id_ecdo.h"

#include "db/db_cdblookupwritable.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

std::atomic<bool> CECDO::s_blNumbered(false);

// Numbers the scanner's standard entries 3, 4, ... (2 is "none"), at most
// up to the last value the setting has.
EOSSTS LoadEcdo(CECDO* a_pecdo) {
  (void)a_pecdo;
  // The exchange lets one caller number the table; later calls return until the flag is cleared.
  if (CECDO::s_blNumbered.exchange(true)) return OS_STS_SUCCESS;
  CDatabase* db = Db();
  if (!db->IsIdSupported(DB_ID_ECDO)) return OS_STS_SUCCESS;
  DbEcdoEntry* table = db->DeviceGetEcdoHeader()->aentry;
  unsigned int value = DB_ID_ECDO_ENUM_NONE + 1;
  // Record 0 keeps the value it has; three named records after it get 3, 4 and 5.
  for (int i = 1; i < DB_ECDO_ENTRIES && table[i].szName[0] && value <= DB_ID_ECDO_ENUM_FILE60; i++)
    table[i].u32Value = value++;
  return OS_STS_SUCCESS;
}

// The numbered record of a value; the walk ends at the first record
// without a name and never runs past the table.
const DbEcdoEntry* CECDO::FindEntry(const DbEcdoEntry* a_ptable, int a_iCount, unsigned int a_u32Value) {
  for (int i = 0; i < a_iCount && a_ptable[i].szName[0]; i++)
    if (a_ptable[i].u32Value == a_u32Value) return &a_ptable[i];
  return nullptr;
}

// The numbered records become the setting's default list; the dictionary's
// labels (and, with `words`, its words) of those values become the
// scanner's.
void CECDO::ListTable(CDbEnum* a_pdbenum, DbEcdoEntry* a_ptable, int a_iCount, bool a_blWords) {
  CDatabase* db = Db();
  // Emptied first, so that a rebuild does not list values twice.
  a_pdbenum->DeleteAllDefaultItems();
  CDbLookupWritable writable;
  // A value of 0 ends the list, so numbering must come first and record 0 must already carry a
  // value.
  for (int i = 0; i < a_iCount && a_ptable[i].u32Value != 0; i++) {
    a_pdbenum->AddDefaultItem((int)a_ptable[i].u32Value);
    DbLookupEnum* value = db->LookupDbEnum(a_pdbenum->GetLookup2(), (int)a_ptable[i].u32Value);
    // A value missing from the dictionary stays listed, but gets no label here.
    if (!value) continue;
    if (a_blWords) value->szLexicon = a_ptable[i].szName;
    value->szLabel = a_ptable[i].szLabel;
  }
}

// True means the values count as different. "None" and a multiple-colour entry count as equal, in
// line with Copy, which turns such an entry into "none" on colour bins.
bool CECDO::Compare(long a_lA, long a_lB) {
  if (a_lA == a_lB) return false;
  CDatabase* db = Db();
  if (a_lA == DB_ID_ECDO_ENUM_NONE && db->IsEcdoMultipleColor((int)a_lB)) return false;
  if (a_lB == DB_ID_ECDO_ENUM_NONE && db->IsEcdoMultipleColor((int)a_lA)) return false;
  return true;
}

void CECDO::Copy(long a_lValue) {
  bool multiColour = IsColorBin(GetBin()) && Db()->IsEcdoMultipleColor((int)a_lValue);
  CopyCurrentLong(multiColour ? DB_ID_ECDO_ENUM_NONE : (int)a_lValue);
}

EOSSTS CECDO::FixAccess() { return GrayOutputAccess(this); }

EOSSTS CECDO::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD) || WasModified()) return OS_STS_SUCCESS;
  CDbDatum* custom = ChangedInBin(DB_ID_ECDOCUSTOM, GetBin());
  // A custom choice clears the standard one. A custom "none" changes nothing here, so the two
  // settings do not clear each other in turn.
  if (custom) {
    if (custom->GetCurrentLong() != DB_ID_ECDOCUSTOM_ENUM_NONE) SetCurrentLong(DB_ID_ECDO_ENUM_NONE);
  } else if (Changed(DB_ID_IMAGEFORMAT) || Changed(DB_ID_WINDOWBIN)) {
    FixAccess();
  } else if (Changed(DB_ID_LANGUAGE)) {
    // The entries come again in the new language; every bin keeps its
    // choice by number.
    int kept = GetCurrentLong();
    // The reload is done by the front bitonal bin alone, since the table is shared.
    if (GetBin() == DB_BIN_BITONAL_FRONT) {
      Load();
      s_blNumbered = false;
    }
    // The choice was saved above because this call resets the setting to its default.
    FixDefault();
    SetCurrentLong(kept);
  }
  return OS_STS_SUCCESS;
}

EOSSTS CECDO::FixDefault() {
  CDatabase* db = Db();
  if (!DropoutValuesLoaded()) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  // Without this, LoadEcdo would return at once and leave fresh records unnumbered.
  s_blNumbered = false;
  LoadEcdo(this);
  ListTable(this, db->DeviceGetEcdoHeader()->aentry, DB_ECDO_ENTRIES, true);
  FixDefaultReset();
  return CDbEnum::FixDefault();
}

// The first source that applies decides: learning, custom override, standard override, then the
// value itself. An override that matches no record writes nothing rather than falling back to the
// value.
void CECDO::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* db = Db();
  const DbOverride* override = db->GetOverride();
  const char* name = nullptr;
  if (CDbDatum::TestDbState(DB_STATE_ECDOLEARN)) {
    name = db->GetEcdoCustomSettings()->szEcdo;
  } else if (override->u32EcdoCustom) {
    const DbEcdoEntry* entry =
        FindEntry(db->DeviceGetEcdoCustomHeader()->aentry, DB_ECDO_CUSTOM_ENTRIES, override->u32EcdoCustom);
    if (entry) name = entry->szName;
  } else if (override->u32Ecdo) {
    const DbEcdoEntry* entry = FindEntry(db->DeviceGetEcdoHeader()->aentry, DB_ECDO_ENTRIES, override->u32Ecdo);
    if (entry) name = entry->szName;
  } else {
    const DbEcdoEntry* entry = FindEntry(db->DeviceGetEcdoHeader()->aentry, DB_ECDO_ENTRIES, (unsigned int)a_lValue);
    if (entry) name = db->NeedScanFromFlatbed(false) ? entry->szFlatbedName : entry->szName;
  }
  if (name) CDbDatum::MakeXml((long)name, a_edbdevicedata, "ecdo");
}
