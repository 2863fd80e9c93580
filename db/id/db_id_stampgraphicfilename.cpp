#include "db/id/db_id_stampgraphicfilename.h"

#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdblookupwritable.h"
#include "db/db_cdbmakexml.h"
#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

const unsigned long kPathBytes = 512;
// Two leading records carry no file: the values of the files start at 2.
const int kFirstFile = 2;

// Calls a_fn with the full path of every entry of the folder whose name
// holds "." and a configured format, once per format it holds, when the
// graphic passes the size test.  False when the folder cannot be read.
template <class Fn>
bool ForEachGraphic(const char* a_szFolder, Fn a_fn) {
  if (!a_szFolder || !a_szFolder[0]) return false;
  std::string pattern = std::string(a_szFolder) + "/*";
  OsFileInfo info;
  memset(&info, 0, sizeof info);
  if (COsFile::FindFirst(pattern.c_str(), &info) != OS_STS_SUCCESS) return false;
  CDatabase* db = dbrule::Db();
  const char key[] = "stampgraphicfileformat";
  do {
    if (info.eosfiletype == OS_FILETYPE_DIRECTORY || !info.szName[0]) continue;
    std::string path = std::string(a_szFolder) + "/" + info.szName;
    if (path.size() >= kPathBytes) continue;
    for (const char* word = db->ConfigEnumGetFirst(key, DB_CONFIG_TARGET_SCANNER); word;
         word = db->ConfigEnumGetNext(key, word, DB_CONFIG_TARGET_SCANNER)) {
      if (strstr(info.szName, (std::string(".") + word).c_str()) && db->IsStampGraphicSizeValid(path.c_str()))
        if (!a_fn(path)) {
          COsFile::FindClose(&info);
          return true;
        }
    }
  } while (COsFile::FindNext(&info) == OS_STS_SUCCESS);
  COsFile::FindClose(&info);
  return true;
}

// The lexicon of the current value in the table in force, or empty.
std::string CurrentLexicon(CSTAMPGRAPHICFILENAME* a_pdatum) {
  int value = a_pdatum->GetCurrentLong();
  DbLookupEnum* record = dbrule::Db()->LookupDbEnum(a_pdatum->GetLookup2(), value);
  if (record && record->szLexicon) return record->szLexicon;
  OSLOGDBG(OS_LOG_INFO,
           "pdblookupenum is NULL for the Id = %d; Value = %d. Looks like 'current' Stamp Graphic File is undefined.",
           (int)a_pdatum->GetId(), value);
  return "";
}

// A table of records for the paths, texts in shared blocks as the
// dictionary frees them; null when any allocation fails (nothing kept).
DbLookupEnum* NewTable(const std::vector<std::string>& a_paths) {
  unsigned long count = a_paths.size() + kFirstFile;
  DbLookupEnum* table =
      (DbLookupEnum*)g_posmem->Alloc(count * sizeof(DbLookupEnum), __FILE__, __LINE__, OS_LOG_MEM, true, "stamps");
  if (!table) return nullptr;
  memset(table, 0, count * sizeof(DbLookupEnum));
  for (unsigned long i = 0; i < count; i++) {
    char* text = (char*)g_posmem->Alloc(kPathBytes, __FILE__, __LINE__, OS_LOG_MEM_SHARED, true, "stamps");
    if (!text) {
      for (unsigned long j = 0; j < i; j++) g_posmem->Free(table[j].szLexicon, __FILE__, __LINE__, OS_LOG_MEM_SHARED);
      g_posmem->Free(table, __FILE__, __LINE__, OS_LOG_MEM);
      return nullptr;
    }
    if (i >= (unsigned long)kFirstFile) {
      COsString::SStrCpy(text, kPathBytes, a_paths[i - kFirstFile].c_str());
      table[i].u32Value = (unsigned int)i;
    }
    table[i].szName = table[i].szLexicon = table[i].szLabel = text;
  }
  return table;
}

void Install(DbLookup2* a_pdblookup2, DbLookupEnum* a_ptable, unsigned int a_u32Count) {
  CDbLookupWritable writable;
  a_pdblookup2->pdblookupenum = a_ptable;
  a_pdblookup2->u32EnumCount = a_u32Count;
  a_pdblookup2->blDynamicEnum = a_ptable != nullptr;
}

}  // namespace

void GetStampGraphicPath(CSTAMPGRAPHICFILENAME*, char* a_szPath) {
  a_szPath[0] = 0;
  // Without a user profile directory there is no stamp folder (never one
  // at the root of the file system).
  const char* profiles = dbrule::Db()->ProfileGetUserProfileDirectory();
  if (!profiles || !profiles[0]) return;
  std::string path = std::string(profiles) + "/stamps";
  if (path.size() < kPathBytes) COsString::SStrCpy(a_szPath, kPathBytes, path.c_str());
}

unsigned int CountFolderContents(CSTAMPGRAPHICFILENAME*, const char* a_szFolder) {
  unsigned int count = 0;
  ForEachGraphic(a_szFolder, [&count](const std::string&) {
    count++;
    return true;
  });
  return count;
}

int BuildListFromFolderContents(CSTAMPGRAPHICFILENAME* a_pdatum, const char* a_szFolder) {
  DbLookup2* record = a_pdatum->GetLookup2();
  if (!record || !g_posmem) return 1;
  COsLnk list(kPathBytes, 128);
  std::string remembered = CurrentLexicon(a_pdatum);
  a_pdatum->DeleteAllDefaultItems();
  a_pdatum->FreeDynamicLookup2EnumTable();
  Install(record, nullptr, 0);
  bool added = true;
  ForEachGraphic(a_szFolder, [&](const std::string& a_path) {
    char item[kPathBytes] = {0};
    COsString::SStrCpy(item, sizeof item, a_path.c_str());
    added = list.Add(item);
    if (!added) OSLOG(OS_LOG_ERROR, "Add failed...");
    return added;
  });
  if (!added) return 1;
  std::vector<std::string> paths;
  for (char* item = (char*)list.GetFirstAndLock(__func__, __FILE__, __LINE__, true); item;
       item = (char*)list.GetNext(item))
    paths.push_back(item);
  list.Unlock();
  DbLookupEnum* table = NewTable(paths);
  if (!table) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return 1;
  }
  Install(record, table, (unsigned int)paths.size() + kFirstFile);
  for (size_t i = 0; i < paths.size(); i++) a_pdatum->AddDefaultItem((int)i + kFirstFile);
  a_pdatum->FixDefaultReset();
  DbLookupEnum* kept = dbrule::Db()->LookupLexiconEnum(record, remembered.c_str());
  int value = 0;
  if (kept && a_pdatum->HasCurrentItem((int)kept->u32Value))
    value = (int)kept->u32Value;
  else if (!paths.empty())
    value = a_pdatum->GetCurrentItem(0);
  if (value)
    a_pdatum->SetCurrentLong(value);
  else
    a_pdatum->ForceCurrentLong(0);
  a_pdatum->SetDefaultLong(value);
  return 0;
}

EOSSTS CSTAMPGRAPHICFILENAME::FixAccess() { return dbrule::StampSwitchAccess(this, DB_ID_STAMPGRAPHIC); }

EOSSTS CSTAMPGRAPHICFILENAME::FixCurrent() {
  if (dbrule::Changed(DB_ID_STAMPGRAPHIC)) return FixAccess();
  if (!dbrule::Changed(DB_ID_STAMPGRAPHICFILENAME)) return OS_STS_SUCCESS;
  // A graphic added or deleted changes the count; with the switch off the
  // list waits for the next session.
  char folder[kPathBytes];
  GetStampGraphicPath(this, folder);
  DbLookup2* record = GetLookup2();
  unsigned int listed = record && record->u32EnumCount >= (unsigned int)kFirstFile ? record->u32EnumCount - kFirstFile : 0;
  if (CountFolderContents(this, folder) == listed) return OS_STS_SUCCESS;
  FixAccess();
  if (GetAccess() == DB_ACCESS_READWRITE) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPGRAPHICFILENAME::FixDefault() {
  if (!dbrule::HasKey("stamp")) return dbrule::SupportedWhen(this, false);
  char folder[kPathBytes];
  GetStampGraphicPath(this, folder);
  return (EOSSTS)BuildListFromFolderContents(this, folder);
}

// A file path is text from the file system: it goes to the device in CDATA
// (any "]]>" split), never as raw element content.
void CSTAMPGRAPHICFILENAME::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* name = XmlLexicon();
  if (!name || !ShouldEmit(GetDeviceData(), a_edbdevicedata)) return;
  DbLookupEnum* value = dbrule::Db()->LookupDbEnum(GetLookup2(), (int)a_lValue);
  if (!value || !value->szLexicon) {
    OSLOG(OS_LOG_ERROR, "Can't find %d in %s", (int)a_lValue, name);
    return;
  }
  CDbMakeXml* holder = GetDbMakeXml();
  if (holder && holder->GetXmlTask()) holder->GetXmlTask()->AddArgumentSafe(name, value->szLexicon);
}
