// The substitutions a profile's values go through so that a profile
// written for another model or version still applies: ranges clamped,
// lists filtered, the window order rebuilt, old value names translated,
// missing stamp graphics dropped; then the sorter block and the shared
// values.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

bool NameStartsWith(COsXml* a_posxml, char a_cFirst) {
  char name[64];
  return a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && name[0] == a_cFirst;
}

// Older profiles name the dropout colour by a number.
const struct {
  const char* szNumber;
  const char* szName;
} kEcdoNames[] = {{"128", "McdoVelmoraSingleColor"},
                  {"129", "McdoVelmoraMultiColor"},
                  {"0", "RedDefault"},
                  {"1", "GreenDefault"},
                  {"2", "BlueDefault"}};

bool IsColorBin(int a_edbbin) { return a_edbbin == DB_BIN_COLOR_FRONT || a_edbbin == DB_BIN_COLOR_REAR; }

// Appends the default items whose camera is (or is not) a colour camera.
void AppendWindowBins(CDbEnum* a_pdbenum, bool a_blColor) {
  for (int i = 0; i < a_pdbenum->GetDefaultItemCount(); i++) {
    int item = a_pdbenum->GetDefaultItem(i);
    EDBID_WINDOW window = 0;
    EDBBIN bin = DB_BIN_SEARCH;
    CDatabase::DecomposeWindowBin(item, &window, &bin);
    if (bin >= DB_BIN_BITONAL_FRONT && IsColorBin(bin) == a_blColor) a_pdbenum->AddCurrentItem(item);
  }
}

}  // namespace

int CDbProfileItem::SetCurrentWithinRange(CDbDatum* a_pdbdatum, int a_iValue) {
  CDatabase* database = m_pbody->pdatabase;
  const int maximum = database->RangeGetCurrentMax(a_pdbdatum);
  const int minimum = database->RangeGetCurrentMin(a_pdbdatum);
  if (a_iValue > maximum) {
    a_iValue = maximum;
    OSLOG(OS_LOG_ERROR, "SetCurrentWithinRange - '%s' - Snapped Range value down to Maximum: %ld...",
          database->GetName(a_pdbdatum), (long)maximum);
  }
  if (a_iValue < minimum) {
    a_iValue = minimum;
    OSLOG(OS_LOG_ERROR, "SetCurrentWithinRange - '%s' - Snapped Range value up to Minimum: %ld...",
          database->GetName(a_pdbdatum), (long)minimum);
  }
  DbProfileTakeLong(a_pdbdatum, a_iValue);
  return 1;
}

// The cursor stands on the value element; its v elements, directly or in
// an enum element, are the new current list as far as the model offers
// them.
EDBSTS CDbProfileItem::SetCurrentEnumList(DbLookup2* a_pdblookup2, CDbDatum* a_pdbdatum, COsXml* a_posxml) {
  CDbEnum* list = dynamic_cast<CDbEnum*>(a_pdbdatum);
  if (!list) return DB_STS_FAIL;
  CDatabase* database = m_pbody->pdatabase;
  const int edbid = a_pdbdatum->GetId();
  a_posxml->NodePush();
  EOSSTS more = a_posxml->NodeChild();
  char name[64] = "";
  if (more == OS_STS_SUCCESS && a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS &&
      strcmp(name, "enum") == 0 && (more = a_posxml->NodeChild()) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "CDbProfileItem::SetCurrentEnumList() - looking for Enum List data failed...");
    a_posxml->NodePop();
    return DB_STS_FAIL;
  }
  int first = 0;
  bool accepted = false;
  for (; more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char text[DB_PROFILE_VALUE_SIZE];
    if (!NameStartsWith(a_posxml, 'v') || a_posxml->NodeGetContent(text, sizeof text) != OS_STS_SUCCESS) continue;
    const DbLookupEnum* entry = database->LookupLexiconEnum(a_pdblookup2, text);
    if (!entry) {
      OSLOG(OS_LOG_PROGRAM, "LookupLexiconEnum failed...edbid=%d <%s>", edbid, text);
      continue;
    }
    const int value = (int)entry->u32Value;
    if (!database->EnumHasDefaultItem(a_pdbdatum, value)) {
      OSLOGDBG(OS_LOG_INFO, "Discarding unsupported value from profile...%d %d <%s>", edbid, value, text);
      continue;
    }
    if (!accepted) {
      list->DeleteAllCurrentItems();
      first = value;
      accepted = true;
    }
    list->AddCurrentItem(value);
  }
  a_posxml->NodePop();
  if (accepted) DbProfileTakeLong(a_pdbdatum, first);
  return DB_STS_SUCCESS;
}

// The cursor stands on the enum element of the window order.  Only its
// first value is read: it says whether the colour cameras come first.
void CDbProfileItem::SetCurrentWindowTag(COsXml* a_posxml) {
  CDbEnum* order = dynamic_cast<CDbEnum*>(DbProfileCell(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE));
  if (!order) return;
  a_posxml->NodePush();
  char text[DB_PROFILE_VALUE_SIZE] = "";
  bool found = false;
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && !found; more = a_posxml->NodeSibling())
    found = NameStartsWith(a_posxml, 'v') && a_posxml->NodeGetContent(text, sizeof text) == OS_STS_SUCCESS;
  a_posxml->NodePop();
  if (!found) return;
  const bool colorFirst = strncmp(text, "frontcolor", 10) == 0;
  if (colorFirst) order->DeleteAllCurrentItems();
  AppendWindowBins(order, colorFirst);
  AppendWindowBins(order, !colorFirst);
}

bool CDbProfileItem::ValidateEcdo(CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szText) {
  if (a_pdbdatum->GetId() != DB_ID_ECDO) return false;
  const char* name = nullptr;
  for (const auto& row : kEcdoNames)
    if (strcmp(row.szNumber, a_szText) == 0) name = row.szName;
  if (!name) return false;
  CDatabase* database = m_pbody->pdatabase;
  const DbLookupEnum* entry = database->LookupLexiconEnum(a_pdblookup2, name);
  if (entry && database->EnumHasCurrentItem(a_pdbdatum, (int)entry->u32Value)) {
    DbProfileTakeLong(a_pdbdatum, (int)entry->u32Value);
    OSLOGDBG(OS_LOG_INFO, "Changed ECDO from %s to %s", a_szText, name);
    return true;
  }
  OSLOGDBG(OS_LOG_INFO, "ECDO %s not found, so not changing %s", name, a_szText);
  return false;
}

bool CDbProfileItem::ValidateStampGraphicFile(CDbDatum* a_pdbdatum, DbLookup2*, const char* a_szText) {
  if (a_pdbdatum->GetId() != DB_ID_STAMPGRAPHICFILENAME || COsFile::Exists(a_szText)) return false;
  DbProfileTakeLong(a_pdbdatum, 0);
  OSLOGDBG(OS_LOG_INFO, "Changed STAMPGRAPHICFILENAME from %s to 'undefined'", a_szText);
  return true;
}

// A refused transport time-out response falls back on the default; an
// installed profile then leaves the feeder values to the shared ones.
void CDbProfileItem::HandleUnsupportedAdfTimeoutResponse() {
  CDatabase* database = m_pbody->pdatabase;
  if (database->IsIdSupported(DB_ID_TRANSPORTTIMEOUTRESPONSE)) {
    CDbDatum* response = database->Find(DB_ID_TRANSPORTTIMEOUTRESPONSE);
    if (response) DbProfileTakeLong(response, database->GetDefaultLongFromId(DB_ID_TRANSPORTTIMEOUTRESPONSE));
  }
  if (database->IsIdSupported(DB_ID_ADFUNIQUE) && database->GetCurrentLongFromId(DB_ID_ADFUNIQUE) == 2 &&
      !m_pbody->blIsProfileUser) {
    CDbDatum* unique = database->Find(DB_ID_ADFUNIQUE);
    if (unique) DbProfileTakeLong(unique, 1);
  }
}

// The cursor stands on the root.  A profile without sorter block clears the
// sorter data of the features its group covers; the printer groups leave
// the sorter alone.  A block the sorter refuses fails the load: the
// profile is then not what is in force.
bool CDbProfileItem::ApplySorter(COsXml* a_posxml, const char* a_szGroup) {
  int mask = DB_PROFILE_SORTER_ALL;
  if (a_szGroup && strcmp(a_szGroup, "profilesortbarcode") == 0)
    mask = DB_PROFILE_SORTER_BARCODE;
  else if (a_szGroup && (strcmp(a_szGroup, "profileiaprinter") == 0 || strcmp(a_szGroup, "profilenoiaprinter") == 0))
    return true;
  CDatabase* database = m_pbody->pdatabase;
  if (!database->SorterResetXml(mask)) return false;
  a_posxml->NodeRewind();
  bool found = false;
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && !found; more = a_posxml->NodeSibling()) {
    char name[64];
    found = a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, "sorter") == 0;
  }
  if (!found) return database->SorterSetXml(mask, nullptr, true);
  const unsigned int size = database->SorterGetMaxBufferSize();
  char* text = static_cast<char*>(OsMemAlloc(size));
  if (!text) return false;
  text[0] = 0;
  bool applied = true;
  if (a_posxml->NodeGetContent(text, (int)size) == OS_STS_SUCCESS && text[0])
    applied = database->SorterSetXml(mask, text, true);
  OsMemFree(text);
  return applied;
}

// Shared values apply while their switch says they are shared.
void CDbProfileItem::ApplyShare(CDbProfileItem* a_pdbprofileitemShare) {
  const DbProfileShare* share = a_pdbprofileitemShare->GetShare();
  if (!share) return;
  CDatabase* database = m_pbody->pdatabase;
  auto take = [database](EDBID a_edbid, int a_iValue) {
    CDbDatum* datum = database->IsIdSupported(a_edbid) ? database->Find(a_edbid) : nullptr;
    if (datum) DbProfileTakeLong(datum, a_iValue);
    return datum;
  };
  if (DbProfileIsShared(database, DB_ID_ADFUNIQUE)) {
    take(DB_ID_ADFTIMEOUTENABLED, share->iAdfTimeoutEnabled);
    take(DB_ID_TRANSPORTAUTOSTART, share->iTransportAutoStart);
    take(DB_ID_TRANSPORTTIMEOUT, share->iTransportTimeout);
    CDbDatum* response =
        database->IsIdSupported(DB_ID_TRANSPORTTIMEOUTRESPONSE) ? database->Find(DB_ID_TRANSPORTTIMEOUTRESPONSE) : nullptr;
    if (response && database->EnumHasCurrentItem(response, share->iTransportTimeoutResponse)) {
      DbProfileTakeLong(response, share->iTransportTimeoutResponse);
    } else if (response) {
      OSLOGDBG(OS_LOG_INFO, "Discarding unsupported value from profile.share (using default)...%d %d",
               (int)DB_ID_TRANSPORTTIMEOUTRESPONSE, share->iTransportTimeoutResponse);
      DbProfileTakeLong(response, database->GetDefaultLongFromId(DB_ID_TRANSPORTTIMEOUTRESPONSE));
    }
  }
  if (DbProfileIsShared(database, DB_ID_LOWPOWERMODEUNIQUE)) {
    CDbDatum* energy = database->IsIdSupported(DB_ID_ENERGYSTAR) ? database->Find(DB_ID_ENERGYSTAR) : nullptr;
    if (energy) SetCurrentWithinRange(energy, share->iEnergyStar);
    take(DB_ID_POWEROFFTIMEOUTENABLED, share->iPowerOffTimeoutEnabled);
    CDbDatum* off = database->IsIdSupported(DB_ID_POWEROFFTIMEOUT) ? database->Find(DB_ID_POWEROFFTIMEOUT) : nullptr;
    if (off) SetCurrentWithinRange(off, share->iPowerOffTimeout);
  }
}
