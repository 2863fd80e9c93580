/*
 * Works out which paper sources a model offers, which of them is the default and which unit the
 * device is told to use. FixDefault rebuilds the list along one of three paths and then picks the
 * default. FixCurrent moves the choice off a source that a change in another setting rules out.
 * MakeXml translates flatbed combinations only on output, so the stored setting keeps the
 * combination. The twin table is read both ways: FixDefault goes from elevator to twin, FeederSide
 * from twin back to elevator.
 */
#include "db/id/db_id_papersource.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace {

// Each elevator and its twin with the flatbed, in the order the twins are
// offered.
struct Twin {
  int iElevator;
  int iWithFlatbed;
};
const Twin kTwins[] = {
    {DB_ID_PAPERSOURCE_ENUM_ELEVATOR100, DB_ID_PAPERSOURCE_ENUM_ELEVATOR100PLATEN},
    {DB_ID_PAPERSOURCE_ENUM_ELEVATOR250, DB_ID_PAPERSOURCE_ENUM_ELEVATOR250PLATEN},
    {DB_ID_PAPERSOURCE_ENUM_ELEVATOR300, DB_ID_PAPERSOURCE_ENUM_ELEVATOR300PLATEN},
    {DB_ID_PAPERSOURCE_ENUM_ELEVATOR500, DB_ID_PAPERSOURCE_ENUM_ELEVATOR500PLATEN},
    {DB_ID_PAPERSOURCE_ENUM_ELEVATOR750, DB_ID_PAPERSOURCE_ENUM_ELEVATOR750PLATEN},
};

// The feeder sources a model whose flatbed part has no feeder loses.
const int kFeederOnly[] = {DB_ID_PAPERSOURCE_ENUM_AUTO,        DB_ID_PAPERSOURCE_ENUM_ADF,
                           DB_ID_PAPERSOURCE_ENUM_ELEVATOR100, DB_ID_PAPERSOURCE_ENUM_ELEVATOR250,
                           DB_ID_PAPERSOURCE_ENUM_ELEVATOR300, DB_ID_PAPERSOURCE_ENUM_ELEVATOR500,
                           DB_ID_PAPERSOURCE_ENUM_ELEVATOR750};

// The elevators the flatbed stands for on the feeder side, largest first.
const int kLargestFirst[] = {DB_ID_PAPERSOURCE_ENUM_ELEVATOR750, DB_ID_PAPERSOURCE_ENUM_ELEVATOR500,
                             DB_ID_PAPERSOURCE_ENUM_ELEVATOR300, DB_ID_PAPERSOURCE_ENUM_ELEVATOR250,
                             DB_ID_PAPERSOURCE_ENUM_ELEVATOR100};

// The configured list may already name a source that FixDefault adds by rule, so the test keeps it
// from being listed twice.
void AddOnce(CDbEnum* a_pdbenum, int a_iValue) {
  if (!a_pdbenum->HasDefaultItem(a_iValue)) a_pdbenum->AddDefaultItem(a_iValue);
}

// The value the feeder side scans with when the setting names a flatbed
// combination.
int FeederSide(CDbEnum* a_pdbenum, int a_iValue) {
  if (a_iValue == DB_ID_PAPERSOURCE_ENUM_AUTO) return DB_ID_PAPERSOURCE_ENUM_ADF;
  if (a_iValue == DB_ID_PAPERSOURCE_ENUM_FLATBED) {
    // The order of the array decides: with elevators 250 and 500 both offered, the flatbed becomes
    // 500. Without an elevator the plain feeder stands in.
    for (int elevator : kLargestFirst)
      if (a_pdbenum->HasCurrentItem(elevator)) return elevator;
    return DB_ID_PAPERSOURCE_ENUM_ADF;
  }
  for (const Twin& twin : kTwins)
    if (a_iValue == twin.iWithFlatbed) return twin.iElevator;
  // A plain feeder or elevator already names the unit that scans.
  return a_iValue;
}

}  // namespace

// Reads the first word under the default key and resolves it through the setting's own dictionary
// record. A missing database, record or word, or a word the lexicon does not know, gives -1, which
// FixDefault takes as no override.
int GetDefaultOverrideFromDbConfig(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  if (!a_pdatabase) return -1;
  DbLookup2* record = a_pdatabase->LookupGet(a_pdbdatum);
  if (!record) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", a_pdbdatum ? (int)a_pdbdatum->GetId() : 0);
    return -1;
  }
  const char* key = a_pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)
                        ? "papersourcedefaultflatbed"
                        : "papersourcedefault";
  const char* word = a_pdatabase->ConfigEnumGetFirst(key, DB_CONFIG_TARGET_SCANNER);
  const DbLookupEnum* value = word ? a_pdatabase->LookupLexiconEnum(record, word) : nullptr;
  return value ? (int)value->u32Value : -1;
}

EOSSTS CPAPERSOURCE::FixDefault() {
  CDatabase* database = dbrule::Db();
  if (!database) return OS_STS_SUCCESS;
  // Read before the list is rebuilt, because it is the second candidate for the default below.
  int profileDefault = GetDefaultLong();
  int override = GetDefaultOverrideFromDbConfig(database, this);
  bool flatbedPart = dbrule::HasKey("modeldirectoryflatbed");
  if (!flatbedPart) {
    database->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  } else if (!dbrule::ConfigEnumExists("papersource", "adf")) {
    // Without a configured "adf" the list is not rebuilt from the configuration: the feeder
    // sources are taken out and the other items stay.
    for (int value : kFeederOnly) DeleteDefaultItem(value);
    FixDefaultReset();
  } else {
    database->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
    AddOnce(this, DB_ID_PAPERSOURCE_ENUM_FLATBED);
    if (HasDefaultItem(DB_ID_PAPERSOURCE_ENUM_ADF)) AddOnce(this, DB_ID_PAPERSOURCE_ENUM_AUTO);
    // Runs after the configured list is in place, since a twin is offered only beside its
    // elevator. A configured ADF and ELEVATOR250 thus gain FLATBED, AUTO and ELEVATOR250PLATEN.
    for (const Twin& twin : kTwins)
      if (HasDefaultItem(twin.iElevator)) AddOnce(this, twin.iWithFlatbed);
    FixDefaultReset();
  }
  int count = GetDefaultItemCount();
  if (count > 0) {
    // The model's override comes first, then the profile's default, then the first item, and the
    // first two count only if listed. With ADF and FLATBED listed, no override and a profile
    // default of ELEVATOR500, the result is ADF.
    int chosen = GetDefaultItem(0);
    if (override >= 0 && HasDefaultItem(override))
      chosen = override;
    else if (HasDefaultItem(profileDefault))
      chosen = profileDefault;
    SetDefaultLong(chosen);
    SetCurrentLong(chosen);
  }
  // With one source or none there is nothing to choose.
  if (count <= 1) SetAccess(DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPAPERSOURCE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  int source = GetCurrentLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      // Long-paper cropping and the flatbed are not kept together; the cropping mode wins and the
      // source gives way.
      if (source == DB_ID_PAPERSOURCE_ENUM_FLATBED && value == DB_ID_CROPPINGMODE_ENUM_LONGPAPER)
        SetCurrentLong(DB_ID_PAPERSOURCE_ENUM_ADF);
      break;
    case DB_ID_TOGGLEPATCH:
      // Switching patch toggling on moves the source off the flatbed, to AUTO if offered, else to
      // ADF. If neither is listed, the flatbed stays.
      if (value == DB_ID_TOGGLEPATCH_ENUM_NONE || source != DB_ID_PAPERSOURCE_ENUM_FLATBED) break;
      if (HasCurrentItem(DB_ID_PAPERSOURCE_ENUM_AUTO))
        SetCurrentLong(DB_ID_PAPERSOURCE_ENUM_AUTO);
      else if (HasCurrentItem(DB_ID_PAPERSOURCE_ENUM_ADF))
        SetCurrentLong(DB_ID_PAPERSOURCE_ENUM_ADF);
      break;
    case DB_ID_CAMERAENABLE: {
      // Automatic source selection needs a front camera; a missing camera
      // counts as not switched off.
      CDbDatum* color = dbrule::Camera(0, DB_BIN_COLOR_FRONT);
      CDbDatum* bitonal = dbrule::Camera(0, DB_BIN_BITONAL_FRONT);
      bool frontOff = dbrule::Holds(color, DB_ID_CAMERAENABLE_ENUM_FALSE) &&
                      dbrule::Holds(bitonal, DB_ID_CAMERAENABLE_ENUM_FALSE);
      if (frontOff && source == DB_ID_PAPERSOURCE_ENUM_AUTO && HasCurrentItem(DB_ID_PAPERSOURCE_ENUM_ADF))
        SetCurrentLong(DB_ID_PAPERSOURCE_ENUM_ADF);
      break;
    }
    default: break;
  }
  return OS_STS_SUCCESS;
}

void CPAPERSOURCE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  // A needed flatbed scan overrides the setting: ELEVATOR500PLATEN goes out as FLATBED then, and
  // as ELEVATOR500 otherwise. Without a flatbed part the value passes unchanged.
  if (database && database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
    a_lValue = database->NeedScanFromFlatbed(false) ? DB_ID_PAPERSOURCE_ENUM_FLATBED : FeederSide(this, (int)a_lValue);
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
