// Applying a profile: reset to the defaults unless the profile is partial,
// the profile's database values with their substitutions, its sorter
// block, the shared values and the fix-up passes.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

// Applies a profile's text to the current settings. SetCurrent drives the run: it resets the
// settings unless told to keep them or given a partial group, reads the text and hands it to
// ApplyText, which finds the database element and has ForEachSetting call ApplySetting on the d
// elements; ApplyValue then chooses by container type. All steps share one XML cursor, so the
// walks push its position first and pop it afterwards. A flag in the body carries one refused list
// value from ApplyListValue back to ApplyDatabase.
bool IsPartialGroup(const char* a_szGroup) {
  return a_szGroup && (strcmp(a_szGroup, "profileiaprinter") == 0 || strcmp(a_szGroup, "profilenoiaprinter") == 0 ||
                       strcmp(a_szGroup, "profilesortbarcode") == 0);
}

// Moves the cursor to the first child of the current element with the name.
bool FindChild(COsXml* a_posxml, const char* a_szName) {
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling())
    if (DbProfileNodeIs(a_posxml, a_szName)) return true;
  // By now the cursor may have left the parent, so a caller has to push before the call and pop
  // after it, as ApplyText does.
  return false;
}

}  // namespace

EDBSTS CDbProfileItem::SetCurrent(CDbProfileItem* a_pdbprofileitemShare, const char* a_szGroup,
                                  const char* a_szDataFile, unsigned int a_u32DataSize, bool a_blKeep) {
  if (!m_pbody) return DB_STS_FAIL;
  CDatabase* database = m_pbody->pdatabase;
  COsXml* document = OsMemNew(COsXml);
  if (!document) {
    database->ClearDbState(DB_STATE_PROFILELOAD);
    return DB_STS_FAIL;
  }
  // No path below returns early, so the state is cleared and the document released at the end on
  // failure too.
  database->SetDbState(DB_STATE_PROFILELOAD);
  // The flag belongs to one run; left over from an earlier profile, it would set off the timeout
  // fallback in ApplyDatabase for a text that never asked for it.
  m_pbody->blDiscardedTransportResponse = false;
  bool reset = false;
  EDBSTS sts = DB_STS_SUCCESS;
  // A partial group is laid over the settings as they stand. A null group counts as not partial
  // and so gets the reset.
  if (!a_blKeep && !IsPartialGroup(a_szGroup)) {
    sts = ResetToDatabaseResource(false);
    if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "ResetToDatabaseResource failed...");
    reset = true;
  }
  const bool dataFile = a_szDataFile && a_szDataFile[0];
  bool parsed = false;
  // With neither a data file nor a file name of the item's own, nothing is read and the run still
  // succeeds: the share and fix-up passes then work on the settings as they are.
  if (sts == DB_STS_SUCCESS && (dataFile || m_pbody->szFilename[0])) {
    DbProfileText text;
    const char* path = dataFile ? a_szDataFile : m_pbody->szFilename;
    // A data file is read no further than the size the host gave.
    if (text.Read(path, dataFile ? a_u32DataSize : 0) != DB_STS_SUCCESS || (dataFile && !a_u32DataSize)) {
      OSLOG(OS_LOG_ERROR, "Failed to open profile...<%s>", path);
      sts = DB_STS_FAIL;
    } else if (!dataFile && text.Size() < 16) {
      // Only the item's own file has this floor: 15 bytes fail here, 16 go on to ApplyText.
      OSLOG(OS_LOG_PROGRAM, "OsMemGetSettings failed...%d", (int)text.Size());
      sts = DB_STS_FAIL;
    } else {
      sts = ApplyText(text.Text(), text.Size(), document, &parsed);
    }
  }
  if (sts == DB_STS_SUCCESS) {
    // Without a parsed text there is no sorter block to look for. A sorter failure is only
    // remembered here, so that the passes below still run, and becomes the result after them.
    const bool sorted = !parsed || ApplySorter(document, a_szGroup);
    if (a_pdbprofileitemShare) ApplyShare(a_pdbprofileitemShare);
    SetProfileContainer();
    if (!a_blKeep) FixCurrentAccessAll();
    // Reached only after a reset that succeeded, since a failed one has already set the status.
    if (reset) database->NotifyResetProfiles();
    if (!sorted) sts = DB_STS_FAIL;
  }
  database->ClearDbState(DB_STATE_PROFILELOAD);
  document->DocumentFree();
  OsMemDelete(document);
  return sts;
}

// A legacy INI text is converted first: the INI reader reads it from a
// private file of the log directory, held from its making until it is
// removed, and the converted text is parsed as it is made, never written.
EDBSTS CDbProfileItem::ApplyText(const char* a_szText, unsigned long a_u64Size, COsXml* a_posxml,
                                 bool* a_pblParsed) {
  DumpProfile("SetCurrent", a_szText, (unsigned int)a_u64Size);
  std::string converted;
  const char* xml = DbProfileXmlStart(a_szText, a_u64Size);
  // The size shrinks by whatever precedes the XML: a text of 1000 bytes whose XML starts at offset
  // 3 leaves 997.
  unsigned long size = xml ? a_u64Size - (unsigned long)(xml - a_szText) : 0;
  if (!xml) {
    char ini[DB_PROFILE_PATH_SIZE];
    int held = -1;
    if (DbProfileWriteTemp(DbProfileConfig(OS_CFGTAG_LOGDIRECTORY), "ini", a_szText, a_u64Size, ini, sizeof ini,
                           &held) != DB_STS_SUCCESS)
      return DB_STS_FAIL;
    EDBSTS sts = ConvertIniText(ini, &converted);
    // The removal comes before the status test, so a failed conversion leaves no file behind
    // either.
    unlink(ini);
    close(held);
    if (sts != DB_STS_SUCCESS) return DB_STS_FAIL;
    // This points into the string declared at the top of the method, which has to outlive the
    // parse below.
    xml = converted.c_str();
    size = (unsigned long)converted.size();
  }
  if (a_posxml->DocumentLoad(xml, (int)size) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    return DB_STS_FAIL;
  }
  *a_pblParsed = true;
  if (!DbProfileNodeIs(a_posxml, "profile")) {
    OSLOG(OS_LOG_PROGRAM, "profile tag not found...");
    return DB_STS_FAIL;
  }
  // The pop brings the cursor back to the profile element, whatever the search and the settings
  // walk did, before SetCurrent passes the same document to ApplySorter.
  a_posxml->NodePush();
  bool found = FindChild(a_posxml, "database");
  EDBSTS sts = found ? ApplyDatabase(a_posxml) : DB_STS_FAIL;
  a_posxml->NodePop();
  if (!found) OSLOG(OS_LOG_PROGRAM, "database tag not found...");
  return sts;
}

// The cursor stands on the database element.
EDBSTS CDbProfileItem::ApplyDatabase(COsXml* a_posxml) {
  EDBSTS sts = ForEachSetting(a_posxml, &CDbProfileItem::ApplySetting);
  // Done after the whole walk, since the d elements can come in any order and a later one may
  // still change a related setting.
  if (sts == DB_STS_SUCCESS && m_pbody->blDiscardedTransportResponse) HandleUnsupportedAdfTimeoutResponse();
  return sts;
}

// The cursor stands on the database element; it is on each d element whose
// driver word names a setting when a_pfnVisit runs.
EDBSTS CDbProfileItem::ForEachSetting(COsXml* a_posxml, EDBSTS (CDbProfileItem::*a_pfnVisit)(COsXml*, DbLookup2*)) {
  a_posxml->NodePush();
  EDBSTS sts = DB_STS_SUCCESS;
  // The first failing visit ends the walk. Elements with another name, without an id or with an
  // unknown driver word are passed over and do not fail it.
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && sts == DB_STS_SUCCESS;
       more = a_posxml->NodeSibling()) {
    if (!DbProfileNodeIs(a_posxml, "d")) continue;
    char lexicon[DB_PROFILE_VALUE_SIZE];
    if (a_posxml->NodeGetProperty("i", lexicon, sizeof lexicon) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_PROGRAM, "missing id...");
      continue;
    }
    DbLookup2* record = m_pbody->pdatabase->LookupDriverLexicon(lexicon);
    if (record) sts = (this->*a_pfnVisit)(a_posxml, record);
  }
  a_posxml->NodePop();
  return sts;
}

// The cursor stands on a d element.
EDBSTS CDbProfileItem::ApplySetting(COsXml* a_posxml, DbLookup2* a_pdblookup2) {
  const int edbid = (int)a_pdblookup2->u32Id;
  a_posxml->NodePush();
  EDBSTS sts = DB_STS_SUCCESS;
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && sts == DB_STS_SUCCESS;
       more = a_posxml->NodeSibling()) {
    char name[64] = "";
    a_posxml->NodeGetName(name, sizeof name);
    int window = 0;
    int bin = 0;
    if (strcmp(name, "enum") == 0) {
      // The window order has its enum directly under the d element, not under a tag for a window
      // and bin. For other settings an enum in this place is ignored.
      if (edbid == DB_ID_WINDOWBIN) SetCurrentWindowTag(a_posxml);
      continue;
    }
    if (!DbProfileValuePlace(name, &window, &bin)) {
      OSLOG(OS_LOG_PROGRAM, "unrecognized tag...<%s>", name);
      continue;
    }
    CDbDatum* datum = DbProfileCell(window, edbid, bin);
    if (!DbProfileIsSettable(datum)) continue;
    // A value too long for the setting's buffer is left out.
    char value[DB_PROFILE_VALUE_SIZE];
    if (a_posxml->NodeGetContent(value, sizeof value) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "value too long, skipped...%d <%s>", edbid, name);
      continue;
    }
    // A failure here ends both this loop and the walk over the settings; values already taken
    // stay.
    sts = ApplyValue(a_posxml, datum, a_pdblookup2, value);
  }
  a_posxml->NodePop();
  return sts;
}

// Only an unknown container type fails. A value the setting cannot take is dropped and still
// counts as success, so the rest of the profile is applied.
EDBSTS CDbProfileItem::ApplyValue(COsXml* a_posxml, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2,
                                  const char* a_szValue) {
  const int type = a_pdbdatum->GetContainerType();
  switch (type) {
    case DB_CONTAINERTYPE_RANGE:
      // Text without leading digits becomes 0 and trailing text is ignored, so "12abc" gives 12,
      // before the range step sees it.
      SetCurrentWithinRange(a_pdbdatum, (int)strtol(a_szValue, nullptr, 10));
      return DB_STS_SUCCESS;
    case DB_CONTAINERTYPE_STRING:
      ApplyString(a_pdbdatum, a_szValue);
      return DB_STS_SUCCESS;
    case DB_CONTAINERTYPE_ENUM:
      if (strstr(a_szValue, "<enum>"))
        SetCurrentEnumList(a_pdblookup2, a_pdbdatum, a_posxml);
      else
        ApplyListValue(a_pdbdatum, a_pdblookup2, a_szValue);
      return DB_STS_SUCCESS;
    default:
      OSLOG(OS_LOG_PROGRAM, "unrecognized container...%d", type);
      return DB_STS_FAIL;
  }
}

// The multifeed sound names a file of the user's "sounds" folder; a name
// that is not one plain file name is left out.
void CDbProfileItem::ApplyString(CDbDatum* a_pdbdatum, const char* a_szValue) {
  if (a_pdbdatum->GetId() != DB_ID_MULTIFEEDSOUND) {
    DbProfileTakeString(a_pdbdatum, a_szValue);
    return;
  }
  char folder[DB_PROFILE_PATH_SIZE];
  char path[DB_PROFILE_PATH_SIZE];
  // The name is tested before it is joined, so a value with folder parts in it never becomes a
  // path.
  if (!OsFileIsSafeComponent(a_szValue) || !OsFilePathJoin(folder, sizeof folder, m_pbody->szUserDir, "sounds") ||
      !OsFilePathJoin(path, sizeof path, folder, a_szValue)) {
    OSLOG(OS_LOG_ERROR, "multifeed sound refused...<%s>", a_szValue);
    return;
  }
  // The setting holds the full path while the profile text holds the bare file name; ValueText
  // strips the folder again on writing.
  DbProfileTakeString(a_pdbdatum, path);
}

// A value passes two tests: its name must be known to the lookup table, and its number must be
// among the items this setting currently offers.
void CDbProfileItem::ApplyListValue(CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szValue) {
  CDatabase* database = m_pbody->pdatabase;
  const int edbid = a_pdbdatum->GetId();
  const DbLookupEnum* entry = database->LookupLexiconEnum(a_pdblookup2, a_szValue);
  if (!entry) {
    // An unknown name is not yet an error: stamp graphics and the values ValidateEcdo accepts have
    // their own checks, and a message is logged only when those refuse it too.
    if (edbid == DB_ID_STAMPGRAPHICFILENAME) {
      if (!ValidateStampGraphicFile(a_pdbdatum, a_pdblookup2, a_szValue))
        OSLOGDBG(OS_LOG_INFO, "Stamp Graphic does not exist anymore...LookupLexiconEnum failed... edbid=%d <%s>", edbid,
                 a_szValue);
    } else if (!ValidateEcdo(a_pdbdatum, a_pdblookup2, a_szValue)) {
      OSLOG(OS_LOG_PROGRAM, "LookupLexiconEnum failed...edbid=%d <%s>", edbid, a_szValue);
    }
    return;
  }
  const int value = (int)entry->u32Value;
  if (database->EnumHasCurrentItem(a_pdbdatum, value)) {
    DbProfileTakeLong(a_pdbdatum, value);
  } else if (edbid == DB_ID_MULTIFEEDRESPONSE) {
    // Pause is what a refused response falls back on, when the model has it.
    const int pause = 4;
    if (database->EnumHasCurrentItem(a_pdbdatum, pause)) {
      DbProfileTakeLong(a_pdbdatum, pause);
      OSLOGDBG(OS_LOG_INFO, "Discarding unsupported MULTIFEEDRESPONSE value from profile (using 'Pause')...%d %d <%s>",
               edbid, value, a_szValue);
    } else {
      // Nothing is stored on this path, so the setting keeps the value it had before this element.
      OSLOGDBG(OS_LOG_INFO, "Discarding unsupported MULTIFEEDRESPONSE value from profile (using Default)...%d %d <%s>",
               edbid, value, a_szValue);
    }
  } else if (edbid == DB_ID_TRANSPORTTIMEOUTRESPONSE) {
    // Only noted here; ApplyDatabase acts on it once all the settings have been visited.
    m_pbody->blDiscardedTransportResponse = true;
    OSLOGDBG(OS_LOG_INFO, "Discarding unsupported Transport Timeout Response value from profile...%d %d <%s>", edbid,
             value, a_szValue);
  } else {
    OSLOGDBG(OS_LOG_INFO, "Discarding unsupported value from profile...%d %d <%s>", edbid, value, a_szValue);
  }
}
