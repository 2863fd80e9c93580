// Back to the defaults: every setting the profiles cover takes its default,
// the fix-up passes run, and the values become the profile's; the marks of
// changes made since a profile was saved are cleared.
#include <cstdlib>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/db_dbresetmemo.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace {

// The driver's section and the tag that resets these settings too.
const unsigned int kCfgSectionDriver = 1001;
const unsigned int kCfgTagForceProfileResetAll = 1005;

// The settings a reset leaves alone unless everything is asked for.
bool KeptByReset(int a_edbid) {
  return a_edbid == DB_ID_PRINTERINDEX || a_edbid == DB_ID_INDICATORS || a_edbid == DB_ID_INDICATORSMODE ||
         a_edbid == DB_ID_INDICATORSWARMUP || a_edbid == DB_ID_STAMPGRAPHICFILENAME;
}

bool ForceResetAll() {
  return g_poscfg && strtol(g_poscfg->Get(kCfgSectionDriver, kCfgTagForceProfileResetAll), nullptr, 0) != 0;
}

// The setting's LOOKUP record when its group takes part in a reset; a
// setting without one is logged and left out.
DbLookup2* ResetRecord(CDatabase* a_pdatabase, int a_edbid) {
  DbLookup2* record = a_pdatabase->LookupEdbid((EDBID)a_edbid);
  if (!record) {
    OSLOG(OS_LOG_PROGRAM, "edbid missing its lookup.dbc entry...%d", a_edbid);
    return nullptr;
  }
  return (record->u32TwainGroup & DB_PROFILE_MASK_RESET) ? record : nullptr;
}

// An object's own reset; a window's stand-in for its base object has no
// lists of its own and takes the default value.
bool ResetDatum(CDbDatum* a_pdbdatum) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM:
      if (CDbEnum* list = dynamic_cast<CDbEnum*>(a_pdbdatum)) {
        list->Reset();
        return true;
      }
      break;
    case DB_CONTAINERTYPE_RANGE:
      if (CDbRange* range = dynamic_cast<CDbRange*>(a_pdbdatum)) {
        range->Reset();
        return true;
      }
      break;
    case DB_CONTAINERTYPE_STRING:
      if (CDbString* text = dynamic_cast<CDbString*>(a_pdbdatum)) {
        text->Reset();
        return true;
      }
      break;
    default:
      return false;
  }
  if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG) a_pdbdatum->SetCurrentLong(a_pdbdatum->GetDefaultLong());
  return true;
}

// The current value becomes what the profile holds; false for a setting
// of no known data type.
bool TakeCurrentAsProfile(CDbDatum* a_pdbdatum) {
  if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG)
    a_pdbdatum->SetProfileLong(a_pdbdatum->GetCurrentLong());
  else if (a_pdbdatum->GetDataType() == DB_DATATYPE_STRING)
    a_pdbdatum->UpdateProfilesString();
  else
    return false;
  return true;
}

// The value as the profile value is read: a setting's get callback brings
// the device's value in first.
void ReadAsProfile(CDbDatum* a_pdbdatum) {
  if (a_pdbdatum->GetDataType() == DB_DATATYPE_LONG)
    a_pdbdatum->GetCurrentLong();
  else if (a_pdbdatum->GetDataType() == DB_DATATYPE_STRING)
    a_pdbdatum->GetCurrentString();
}

// Calls a_visit for every settable object of the setting, window by window;
// a machine object ends its window.  A false from a_visit ends the walk.
template <class Visit>
bool ForEachSettable(int a_edbid, int a_iWindows, Visit a_visit) {
  for (int window = 0; window < a_iWindows; window++) {
    for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; bin++) {
      CDbDatum* datum = DbProfileCell(window, a_edbid, bin);
      if (!DbProfileIsSettable(datum)) continue;
      if (!a_visit(datum)) return false;
      if (bin == DB_BIN_MACHINE) break;
    }
  }
  return true;
}

}  // namespace

// A reset that begins where the last full one began, when that one changed
// nothing, changes nothing either: it leaves the settings and puts back the
// marks that one left.  Every other reset runs in full.
EDBSTS CDbProfileItem::ResetToDatabaseResource(bool a_blAll) {
  if (!m_pbody) return DB_STS_FAIL;
  CDatabase* database = m_pbody->pdatabase;
  database->SorterResetXml(DB_PROFILE_SORTER_ALL);
  const bool all = a_blAll || ForceResetAll();
  DbResetMemo* memo = database->GetResetMemo();
  ReadProfileValues();
  if (memo->Replay(database, all)) return DB_STS_SUCCESS;
  EDBSTS sts = ResetSettings(all);
  if (sts == DB_STS_SUCCESS) sts = FixCurrentAccessAll();
  if (sts == DB_STS_SUCCESS) sts = RecordProfileValues();
  if (sts == DB_STS_SUCCESS)
    memo->Record(database);
  else
    memo->Forget();
  return sts;
}

EDBSTS CDbProfileItem::ResetSettings(bool a_blAll) {
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    if (!a_blAll && KeptByReset(id)) continue;
    DbLookup2* record = nullptr;
    bool known = true;
    bool complete = ForEachSettable(id, windows, [&](CDbDatum* a_pdbdatum) {
      if (!record && !(record = ResetRecord(database, id))) return false;
      known = ResetDatum(a_pdbdatum);
      return known;
    });
    if (!complete && !known) {
      OSLOG(OS_LOG_PROGRAM, "Bad container...");
      return DB_STS_FAIL;
    }
  }
  return DB_STS_SUCCESS;
}

// The values now current are what the default profile holds.
EDBSTS CDbProfileItem::RecordProfileValues() {
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    DbLookup2* record = nullptr;
    bool known = true;
    bool complete = ForEachSettable(id, windows, [&](CDbDatum* a_pdbdatum) {
      if (!record && !(record = ResetRecord(database, id))) return false;
      return known = TakeCurrentAsProfile(a_pdbdatum);
    });
    if (!complete && !known) {
      OSLOG(OS_LOG_PROGRAM, "Bad data type...");
      return DB_STS_FAIL;
    }
  }
  return DB_STS_SUCCESS;
}

// The values the profile values are taken from, read as they are taken:
// a value the device holds may have moved since the last reset.
void CDbProfileItem::ReadProfileValues() {
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    const DbLookup2* record = database->LookupEdbid((EDBID)id);
    if (!record || !(record->u32TwainGroup & DB_PROFILE_MASK_RESET)) continue;
    ForEachSettable(id, windows, [](CDbDatum* a_pdbdatum) {
      ReadAsProfile(a_pdbdatum);
      return true;
    });
  }
}

// Every setting in turn is the changed one: its machine object when it has
// one, else each settable camera object of every window.
EDBSTS CDbProfileItem::FixCurrentAccessAll() {
  if (!m_pbody) return DB_STS_FAIL;
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    CDbDatum* machine = DbProfileCell(0, id, DB_BIN_MACHINE);
    if (machine) {
      if (DbProfileIsSettable(machine)) database->FixCurrentAll(machine);
      continue;
    }
    for (int window = 0; window < windows; window++)
      for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
        CDbDatum* datum = DbProfileCell(window, id, bin);
        if (DbProfileIsSettable(datum)) database->FixCurrentAll(datum);
      }
  }
  database->FixAccessAll();
  return DB_STS_SUCCESS;
}

// Run-time device facts keep their marks; they are not the profile's.
EDBSTS CDbProfileItem::ResetAllProfileNotifications() {
  if (!m_pbody) return DB_STS_FAIL;
  CDatabase* database = m_pbody->pdatabase;
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    const DbLookup2* record = database->LookupEdbid((EDBID)id);
    if (record && record->u32TwainGroup == DB_PROFILE_MASK_DEVICE) continue;
    bool known = true;
    ForEachSettable(id, windows, [&](CDbDatum* a_pdbdatum) {
      const int type = a_pdbdatum->GetContainerType();
      known = type == DB_CONTAINERTYPE_STRING || type == DB_CONTAINERTYPE_RANGE || type == DB_CONTAINERTYPE_ENUM;
      if (!known) return false;
      TakeCurrentAsProfile(a_pdbdatum);
      database->NotifyReset(DB_NOTIFY_PROFILES, a_pdbdatum);
      return true;
    });
    if (!known) {
      OSLOG(OS_LOG_PROGRAM, "Bad container...");
      return DB_STS_FAIL;
    }
  }
  return DB_STS_SUCCESS;
}
