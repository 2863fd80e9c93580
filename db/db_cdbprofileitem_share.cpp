// The values every profile shares while their switches say so: the record
// of the DATABASE-resource profile, the file "profile.share" of the user
// profile folder that keeps the values differing from their defaults, and
// the re-application of a value the model offers only later.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

const char kShareFile[] = "profile.share";
// A file this short cannot hold a profile text.
const unsigned long kSmallestShare = 16;

// One value of the record: its setting, the switch that shares it and
// whether it is a number (a range) rather than a list value.
struct ShareEntry {
  EDBID edbid;
  int DbProfileShare::*piValue;
  EDBID edbidSwitch;
  bool blNumber;
};

const ShareEntry kEntries[] = {
    {DB_ID_ENERGYSTAR, &DbProfileShare::iEnergyStar, DB_ID_LOWPOWERMODEUNIQUE, true},
    {DB_ID_POWEROFFTIMEOUT, &DbProfileShare::iPowerOffTimeout, DB_ID_LOWPOWERMODEUNIQUE, true},
    {DB_ID_POWEROFFTIMEOUTENABLED, &DbProfileShare::iPowerOffTimeoutEnabled, DB_ID_LOWPOWERMODEUNIQUE, false},
    {DB_ID_ADFTIMEOUTENABLED, &DbProfileShare::iAdfTimeoutEnabled, DB_ID_ADFUNIQUE, false},
    {DB_ID_TRANSPORTTIMEOUT, &DbProfileShare::iTransportTimeout, DB_ID_ADFUNIQUE, true},
    {DB_ID_TRANSPORTTIMEOUTRESPONSE, &DbProfileShare::iTransportTimeoutResponse, DB_ID_ADFUNIQUE, false},
    {DB_ID_TRANSPORTAUTOSTART, &DbProfileShare::iTransportAutoStart, DB_ID_ADFUNIQUE, false},
};

const ShareEntry* EntryOf(int a_edbid) {
  for (const ShareEntry& entry : kEntries)
    if (entry.edbid == a_edbid) return &entry;
  return nullptr;
}

// The root is "profile", its first child "header" and a later one
// "database"; the cursor ends on the database element.
bool FindShareDatabase(COsXml* a_posxml) {
  if (!DbProfileNodeIs(a_posxml, "profile")) {
    OSLOG(OS_LOG_PROGRAM, "profile tag not found...");
    return false;
  }
  if (a_posxml->NodeChild() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "empty profile...");
    return false;
  }
  if (!DbProfileNodeIs(a_posxml, "header")) {
    OSLOG(OS_LOG_PROGRAM, "header tag not found...");
    return false;
  }
  while (a_posxml->NodeSibling() == OS_STS_SUCCESS)
    if (DbProfileNodeIs(a_posxml, "database")) return true;
  OSLOG(OS_LOG_PROGRAM, "database tag not found...");
  return false;
}

}  // namespace

EDBSTS CDbProfileItem::LoadShare(bool a_blRead) {
  if (!m_pbody) return DB_STS_FAIL;
  DbProfileShare*& share = m_pbody->pdbprofileshare;
  if (!share) {
    share = static_cast<DbProfileShare*>(OsMemAlloc(sizeof(DbProfileShare)));
    if (!share) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      return DB_STS_FAIL;
    }
    memset(share, 0, sizeof *share);
  }
  CDatabase* database = m_pbody->pdatabase;
  for (const ShareEntry& entry : kEntries)
    if (database->IsIdSupported(entry.edbid)) share->*entry.piValue = database->GetDefaultLongFromId(entry.edbid);
  if (!a_blRead) return DB_STS_SUCCESS;
  char path[2 * DB_PROFILE_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, m_pbody->szUserDir, kShareFile) || !COsFile::Exists(path))
    return DB_STS_SUCCESS;
  DbProfileText text;
  if (text.Read(path, 0) != DB_STS_SUCCESS) return DB_STS_SUCCESS;
  if (text.Size() < kSmallestShare) {
    OSLOG(OS_LOG_PROGRAM, "OsMemGetSettings failed...%d", (int)text.Size());
    return DB_STS_FAIL;
  }
  COsXml* document = OsMemNew(COsXml);
  if (!document) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  const bool mark = (unsigned char)text.Text()[0] == 0xEF;
  EDBSTS sts = DB_STS_SUCCESS;
  if (document->DocumentLoad(text.Text() + (mark ? 3 : 0), (int)(text.Size() - (mark ? 3 : 0))) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    sts = DB_STS_FAIL;
  } else if (!FindShareDatabase(document)) {
    sts = DB_STS_FAIL;
  } else {
    // A value of a setting that is not shared ends the reading: the file
    // is not one this system wrote.
    sts = ForEachSetting(document, &CDbProfileItem::ReadShareSetting);
  }
  document->DocumentFree();
  OsMemDelete(document);
  if (sts != DB_STS_SUCCESS) return sts;
  // The record applies at once, without a reset and without the passes.
  SetCurrent(this, nullptr, nullptr, 0, true);
  return DB_STS_SUCCESS;
}

// The cursor stands on a d element.
EDBSTS CDbProfileItem::ReadShareSetting(COsXml* a_posxml, DbLookup2* a_pdblookup2) {
  CDatabase* database = m_pbody->pdatabase;
  const int edbid = (int)a_pdblookup2->u32Id;
  a_posxml->NodePush();
  EDBSTS sts = DB_STS_SUCCESS;
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && sts == DB_STS_SUCCESS;
       more = a_posxml->NodeSibling()) {
    char name[64] = "";
    a_posxml->NodeGetName(name, sizeof name);
    int window = 0;
    int bin = 0;
    if (!DbProfileValuePlace(name, &window, &bin)) {
      OSLOG(OS_LOG_PROGRAM, "unrecognized tag...<%s>", name);
      continue;
    }
    if (!DbProfileIsSettable(DbProfileCell(window, edbid, bin))) continue;
    const ShareEntry* entry = EntryOf(edbid);
    if (!entry) {
      OSLOG(OS_LOG_PROGRAM, "unrecognized id...%d", edbid);
      sts = DB_STS_FAIL;
      break;
    }
    char value[DB_PROFILE_VALUE_SIZE] = "";
    if (a_posxml->NodeGetContent(value, sizeof value) != OS_STS_SUCCESS) continue;
    if (entry->blNumber) {
      m_pbody->pdbprofileshare->*entry->piValue = (int)strtol(value, nullptr, 10);
    } else if (const DbLookupEnum* item = database->LookupLexiconEnum(a_pdblookup2, value)) {
      m_pbody->pdbprofileshare->*entry->piValue = (int)item->u32Value;
    }
  }
  a_posxml->NodePop();
  return sts;
}

EDBSTS CDbProfileItem::SaveShare() {
  if (!m_pbody || !m_pbody->pdbprofileshare) return DB_STS_SUCCESS;
  DbProfileShare* share = m_pbody->pdbprofileshare;
  CDatabase* database = m_pbody->pdatabase;
  const bool feeder = DbProfileIsShared(database, DB_ID_ADFUNIQUE);
  const bool power = DbProfileIsShared(database, DB_ID_LOWPOWERMODEUNIQUE);
  bool allDefaults = true;
  for (const ShareEntry& entry : kEntries) {
    if (!database->IsIdSupported(entry.edbid)) continue;
    if (entry.edbidSwitch == DB_ID_ADFUNIQUE ? feeder : power)
      share->*entry.piValue = database->GetCurrentLongFromId(entry.edbid);
    allDefaults = allDefaults && share->*entry.piValue == database->GetDefaultLongFromId(entry.edbid);
  }
  char path[DB_PROFILE_PATH_SIZE];
  if (!OsFilePathJoin(path, sizeof path, m_pbody->szUserDir, kShareFile)) {
    OSLOG(OS_LOG_ERROR, "Write failed...<%s>", m_pbody->szUserDir);
    return DB_STS_FAIL;
  }
  if (allDefaults) {
    if (COsFile::Exists(path)) DbProfileRemoveFile(path);
    return DB_STS_SUCCESS;
  }
  return WriteGenerated("profileshare", path);
}

// The model's list of responses is rebuilt after the profiles applied: a
// shared response it did not offer then is applied once it does.
EDBSTS CDbProfileItem::UpdateShare(EDBID a_edbid) {
  if (a_edbid != DB_ID_TRANSPORTTIMEOUTRESPONSE) {
    OSLOG(OS_LOG_PROGRAM, "UpdateShare - unsupported Database type...%d", (int)a_edbid);
    return DB_STS_SUCCESS;
  }
  if (!m_pbody || !m_pbody->pdbprofileshare) return DB_STS_SUCCESS;
  CDatabase* database = m_pbody->pdatabase;
  if (!DbProfileIsShared(database, DB_ID_ADFUNIQUE)) return DB_STS_SUCCESS;
  CDbDatum* response =
      database->IsIdSupported(DB_ID_TRANSPORTTIMEOUTRESPONSE) ? database->Find(DB_ID_TRANSPORTTIMEOUTRESPONSE) : nullptr;
  const int value = m_pbody->pdbprofileshare->iTransportTimeoutResponse;
  if (response && database->EnumHasCurrentItem(response, value)) DbProfileTakeLong(response, value);
  return DB_STS_SUCCESS;
}

const DbProfileShare* CDbProfileItem::GetShare() { return m_pbody ? m_pbody->pdbprofileshare : nullptr; }
