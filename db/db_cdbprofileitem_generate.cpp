// Writing a profile text: the header of the group's form, one d element per
// setting the group holds, and the sorter's configuration.
#include <charconv>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofileitembody.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {

// Writes the current settings as profile text into the caller's XML builder. Generate looks up the
// group word in a table whose row decides the name, the header's shape, the settings and the
// sorter block. GenerateDatabase then walks the setting ids and GenerateSetting writes a d element
// for those that have a value to write, while the share form takes its values from the shared
// block instead. Elements are opened and closed by hand, so a start needs its matching finalize.
// Builder errors are tested once at the end, so the text is usable only when Generate returns
// success.
enum Header { kHeaderFull, kHeaderShort, kHeaderShare };

// What a group word asks of the text.
struct GroupForm {
  const char* szGroup;
  // A setting is written when its own group bits share at least one bit with this mask.
  unsigned int u32Mask;
  bool blOwnName;     // the item's name and id, else a time-stamped one
  // The full form adds the read-only and hidden flags, the graphic, the type and the localized
  // names; the share form also replaces the database walk with GenerateShare.
  Header eHeader;
  bool blLocale;      // the localized names
  int iSorterMask;    // 0: no sorter block
};

// Rows are compared by exact word and the first match wins. The table is constexpr so that the
// length check below can walk it while compiling.
constexpr GroupForm kGroupForms[] = {
    {"profilenormalsave", DB_PROFILE_MASK_PROFILES, true, kHeaderFull, true, DB_PROFILE_SORTER_ALL},
    {"profileshare", DB_PROFILE_MASK_SHARE, true, kHeaderShare, false, DB_PROFILE_SORTER_ALL},
    {"profileall", DB_PROFILE_MASK_PROFILES, false, kHeaderFull, false, DB_PROFILE_SORTER_ALL},
    {"profileiaprinter", DB_PROFILE_MASK_IAPRINTER, false, kHeaderShort, false, 0},
    {"profilenoiaprinter", DB_PROFILE_MASK_NOIAPRINTER, false, kHeaderShort, false, 0},
    {"profilesortbarcode", DB_GROUP_SORTBARCODE, false, kHeaderShort, false, DB_PROFILE_SORTER_BARCODE},
};
// A header read back keeps every group word written here whole.
constexpr bool GroupWordsFitTheHeader() {
  for (const GroupForm& form : kGroupForms) {
    unsigned int length = 0;
    while (form.szGroup[length]) length++;
    // The extra one is for the terminating null: "profilenoiaprinter" has 18 letters and needs a
    // group size of at least 19.
    if (length + 1 > DB_PROFILE_GROUP_SIZE) return false;
  }
  return true;
}
// A new row with too long a word stops the build here, before a profile could be written whose
// group is cut short on reading.
static_assert(GroupWordsFitTheHeader(), "a group word the profiles write does not fit the header's group");

// Kept out of the table so that no lookup matches it by word. It asks for the same content as the
// "profileall" row.
const GroupForm kUnknownGroup = {"", DB_PROFILE_MASK_PROFILES, false, kHeaderFull, false, DB_PROFILE_SORTER_ALL};

const char kShareName[] = "-*- profile share -*-";
const char kDriverVersion[] = "01000000";

// An unknown word is logged but is no failure: the caller gets the full form. The reference is to
// static data and stays valid.
const GroupForm& FormOf(const char* a_szGroup) {
  for (const GroupForm& form : kGroupForms)
    if (strcmp(form.szGroup, a_szGroup) == 0) return form;
  OSLOG(OS_LOG_PROGRAM, "unrecognized group...<%s>", a_szGroup);
  return kUnknownGroup;
}

// The current time as 17 digits.
void TimeStamp(char* a_szStamp, int a_iSize) {
  OsTimeRecord now = {};
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, a_szStamp, a_iSize);
}

// The camera tag of a bin and window: "fb", "rb", "fc" or "rc" and the
// window in two digits.  Written by hand: a profile has hundreds of them.
void CameraTag(char* a_szTag, int a_edbbin, int a_iWindow) {
  // Indexed by the bin number. The first two entries are empty because those bins are not cameras,
  // so only the four camera bins may be passed in.
  static const char kSides[DB_BIN_LAST][3] = {"", "", "fb", "rb", "fc", "rc"};
  a_szTag[0] = kSides[a_edbbin][0];
  a_szTag[1] = kSides[a_edbbin][1];
  // Window 3 gives "03" and window 12 gives "12". The remainder keeps this a single digit even
  // from 100 on, where the hundreds are dropped. With the null the tag takes five bytes.
  a_szTag[2] = (char)('0' + a_iWindow / 10 % 10);
  a_szTag[3] = (char)('0' + a_iWindow % 10);
  a_szTag[4] = 0;
}

// A number as decimal text into a buffer of DB_PROFILE_VALUE_SIZE.
void NumberText(int a_iValue, char* a_szText) {
  // to_chars writes no terminating null, so the range ends one byte early to leave room for it.
  std::to_chars_result end = std::to_chars(a_szText, a_szText + DB_PROFILE_VALUE_SIZE - 1, a_iValue);
  *end.ptr = 0;
}

// The unique switches and the settings they move into every profile.
bool IsLowPowerSetting(EDBID a_edbid) {
  return a_edbid == DB_ID_ENERGYSTAR || a_edbid == DB_ID_POWEROFFTIMEOUT || a_edbid == DB_ID_POWEROFFTIMEOUTENABLED;
}
bool IsFeederSetting(EDBID a_edbid) {
  return a_edbid == DB_ID_ADFTIMEOUTENABLED || a_edbid == DB_ID_TRANSPORTAUTOSTART ||
         a_edbid == DB_ID_TRANSPORTTIMEOUTRESPONSE;
}

// Support is tested first, so a switch the model lacks reads as off and its current value is not
// asked for. The value 2 is the one that counts as on.
bool SwitchIsTrue(CDatabase* a_pdatabase, EDBID a_edbid) {
  return a_pdatabase->IsIdSupported(a_edbid) && a_pdatabase->GetCurrentLongFromId(a_edbid) == 2;
}

// The text of a setting object's value as the file holds it, into a buffer
// of DB_PROFILE_VALUE_SIZE.  False when the value cannot be written: a list
// value without a value name, or a container of no known kind (*a_pblBad).
bool ValueText(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, char* a_szText,
               bool* a_pblBad) {
  *a_pblBad = false;
  switch (a_pdatabase->GetContainerType(a_pdbdatum)) {
    case DB_CONTAINERTYPE_RANGE:
      NumberText(a_pdatabase->GetCurrentLong(a_pdbdatum), a_szText);
      return true;
    case DB_CONTAINERTYPE_ENUM: {
      int value = a_pdatabase->GetCurrentLong(a_pdbdatum);
      const DbLookupEnum* entry = a_pdatabase->LookupDbEnum(a_pdblookup2, value);
      // An unnamed value is left out, not written as a number, because ApplyListValue looks list
      // values up by name.
      if (!entry || !entry->szLexicon) {
        OSLOG(OS_LOG_PROGRAM, "value without a name skipped...%d %d", (int)a_pdbdatum->GetId(), value);
        return false;
      }
      COsString::SStrCpy(a_szText, DB_PROFILE_VALUE_SIZE, entry->szLexicon);
      return true;
    }
    case DB_CONTAINERTYPE_STRING: {
      const char* text = a_pdatabase->GetCurrentString(a_pdbdatum);
      if (!text) text = "";
      // The multifeed sound is a path of this machine: the file keeps its name.
      if (a_pdbdatum->GetId() == DB_ID_MULTIFEEDSOUND) text = DbProfileFileName(text);
      COsString::SStrCpy(a_szText, DB_PROFILE_VALUE_SIZE, text);
      return true;
    }
    default:
      // The flag tells the two kinds of false apart: GenerateSetting turns this one into a failure
      // of the whole profile, while an unnamed list value only leaves that value out.
      OSLOG(OS_LOG_PROGRAM, "unrecognized container...");
      *a_pblBad = true;
      return false;
  }
}

void AddValue(COsXmlTask* a_posxmltask, const char* a_szTag, CDbDatum* a_pdbdatum, const char* a_szText) {
  // Strings are free text and take the Safe call; numbers and value names come from NumberText and
  // the lookup table and take the plain one.
  if (a_pdbdatum->GetContainerType() == DB_CONTAINERTYPE_STRING)
    a_posxmltask->AddArgumentSafe(a_szTag, a_szText);
  else
    a_posxmltask->AddArgument(a_szTag, a_szText);
}

// The value names of a list's current items, one v each, in an enum element.
void AddEnumList(CDatabase* a_pdatabase, CDbEnum* a_pdbenum, DbLookup2* a_pdblookup2, COsXmlTask* a_posxmltask,
                 unsigned int a_u32Depth) {
  a_posxmltask->StartCommand("enum", a_u32Depth);
  // The items keep their list order. One without a name is dropped silently, so the element can
  // hold fewer names than the list has items.
  for (int i = 0; i < a_pdbenum->GetCurrentItemCount(); i++) {
    const DbLookupEnum* entry = a_pdatabase->LookupDbEnum(a_pdblookup2, a_pdbenum->GetCurrentItem(i));
    if (entry && entry->szLexicon) a_posxmltask->AddArgument("v", entry->szLexicon);
  }
  a_posxmltask->FinalizeCommand("enum");
}

// The start tag of a setting's element names it by its driver lexicon.
void StartSetting(COsXmlTask* a_posxmltask, const DbLookup2* a_pdblookup2) {
  // The attribute travels inside the start text, so the word abc gives d i='abc'. The closing call
  // takes the bare name d, and each caller has to make it.
  char start[DB_PROFILE_VALUE_SIZE] = "d i='";
  COsString::SStrCat(start, sizeof start, a_pdblookup2->szDriverLexicon);
  COsString::SStrCat(start, sizeof start, "'");
  a_posxmltask->StartCommand(start, 2);
}

}  // namespace

EDBSTS CDbProfileItem::Generate(const char* a_szGroup, COsXmlTask* a_posxmltask) {
  if (!m_pbody || !a_szGroup || !a_posxmltask) {
    OSLOG(OS_LOG_PROGRAM, "Generate needs a group and a task...");
    return DB_STS_FAIL;
  }
  // Whatever the builder held goes here, after the argument test, so a refused call leaves its
  // text alone.
  a_posxmltask->Clear();
  const GroupForm& form = FormOf(a_szGroup);
  char stamp[32] = "";
  char name[DB_PROFILE_NAME_SIZE];
  char id[32];
  if (form.blOwnName) {
    // The share text has a fixed name but still carries the item's own id.
    COsString::SStrCpy(name, sizeof name, form.eHeader == kHeaderShare ? kShareName : m_pbody->szName);
    COsString::SStrCpy(id, sizeof id, m_pbody->szId);
  } else {
    // The stamp is taken once and used for both name and id, so the two agree: the name is the
    // group word, a dash and the 17 digits, and the id is the digits alone.
    TimeStamp(stamp, sizeof stamp);
    COsString::SStrPrintf(name, sizeof name, "%s-%s", a_szGroup, stamp);
    COsString::SStrCpy(id, sizeof id, stamp);
  }
  a_posxmltask->StartNonTask("profile", 0);
  a_posxmltask->StartCommand("header", 1);
  a_posxmltask->AddArgumentSafe("id", name);
  a_posxmltask->AddArgument("driverversion", kDriverVersion);
  a_posxmltask->AddArgument("family", DbProfileConfig(OS_CFGTAG_MODELDIRECTORY));
  a_posxmltask->AddArgument("group", form.eHeader == kHeaderShare ? "profileshare" : a_szGroup);
  if (form.eHeader == kHeaderFull) {
    a_posxmltask->AddArgument("readonly", m_pbody->blIsProfileReadonly ? "true" : "false");
    a_posxmltask->AddArgument("hidden", m_pbody->blIsProfileHidden ? "true" : "false");
  }
  a_posxmltask->AddArgument("profileid", id);
  if (form.eHeader == kHeaderFull) {
    const char* graphic = m_pbody->szGraphicFilename;
    // Only the file name is written, without its folder; an item without a graphic gets an empty
    // element.
    a_posxmltask->AddArgumentSafe("graphicfilename", graphic[0] ? DbProfileFileName(graphic) : "");
    if (m_pbody->szType[0]) a_posxmltask->AddArgument("type", m_pbody->szType);
    // The form and the pointer are tested in the loop condition, so a group without localized
    // names, or an item without the table, runs no round. The key itself becomes the tag, which is
    // why entries with an empty key are skipped.
    for (int i = 0; form.blLocale && m_pbody->pdbprofilelocale && i < DB_PROFILE_LOCALE_COUNT; i++)
      if (m_pbody->pdbprofilelocale[i].szKey[0])
        a_posxmltask->AddArgumentSafe(m_pbody->pdbprofilelocale[i].szKey, m_pbody->pdbprofilelocale[i].szText);
  }
  a_posxmltask->FinalizeCommand("header");
  a_posxmltask->StartCommand("database", 1);
  if (form.eHeader == kHeaderShare) {
    GenerateShare(a_posxmltask);
  } else if (GenerateDatabase(form.u32Mask, a_posxmltask) != DB_STS_SUCCESS) {
    // The builder is left with open elements on this path, so its text must not be used.
    return DB_STS_FAIL;
  }
  a_posxmltask->FinalizeCommand("database");
  if (form.iSorterMask) GenerateSorter(form.iSorterMask, a_posxmltask);
  a_posxmltask->FinalizeNonTask("profile");
  // A text that did not fit its builder is not a profile.
  if (a_posxmltask->IsError()) {
    OSLOG(OS_LOG_ERROR, "Generate failed, the profile does not fit its buffer...<%s>", a_szGroup);
    return DB_STS_FAIL;
  }
  // Dumped only after the error test, so a text that was cut short is not recorded as a generated
  // profile.
  DumpProfile("Generate", a_posxmltask->GetTaskBuffer(), (unsigned int)a_posxmltask->Size());
  return DB_STS_SUCCESS;
}

EDBSTS CDbProfileItem::GenerateDatabase(unsigned int a_u32Mask, COsXmlTask* a_posxmltask) {
  CDatabase* database = m_pbody->pdatabase;
  // Counted once here and passed down, since the count is the same for all the settings.
  const int windows = DbProfileWindowCount(database);
  for (int id = 1; id <= DB_PROFILE_LAST_ID; id++) {
    if (!database->IsIdSupported((EDBID)id)) continue;
    DbLookup2* record = database->LookupEdbid((EDBID)id);
    // A setting without a driver word cannot be named in the text, and ForEachSetting could not
    // find it again on reading.
    if (!record || !record->szDriverLexicon || !record->szDriverLexicon[0] || !(record->u32TwainGroup & a_u32Mask))
      continue;
    if (GenerateSetting((EDBID)id, record, a_posxmltask, windows) != DB_STS_SUCCESS) return DB_STS_FAIL;
  }
  return DB_STS_SUCCESS;
}

// A setting with a machine cell is written once under the tag m; any other gets one value for each
// window and camera that has a settable cell. Returning success without having written anything is
// normal.
EDBSTS CDbProfileItem::GenerateSetting(EDBID a_edbid, DbLookup2* a_pdblookup2, COsXmlTask* a_posxmltask,
                                       int a_iWindows) {
  CDatabase* database = m_pbody->pdatabase;
  char text[DB_PROFILE_VALUE_SIZE];
  bool bad = false;
  CDbDatum* machine = DbProfileCell(0, a_edbid, DB_BIN_MACHINE);
  if (machine) {
    // A machine cell that cannot be set ends the matter; the camera cells are not tried instead.
    if (!DbProfileIsSettable(machine)) return DB_STS_SUCCESS;
    // With its switch off, a low power or feeder setting is not part of the single profile.
    // GenerateShare writes these same ids from the shared values.
    if (IsLowPowerSetting(a_edbid) && !SwitchIsTrue(database, DB_ID_LOWPOWERMODEUNIQUE)) return DB_STS_SUCCESS;
    if (IsFeederSetting(a_edbid) && !SwitchIsTrue(database, DB_ID_ADFUNIQUE)) return DB_STS_SUCCESS;
    // The cast gives null when the cell is not a list, and the setting is then written as a single
    // value below.
    CDbEnum* windowOrder = a_edbid == DB_ID_WINDOWBIN ? dynamic_cast<CDbEnum*>(machine) : nullptr;
    if (windowOrder) {
      StartSetting(a_posxmltask, a_pdblookup2);
      AddEnumList(database, windowOrder, a_pdblookup2, a_posxmltask, 3);
      a_posxmltask->FinalizeCommand("d");
      return DB_STS_SUCCESS;
    }
    // The text is made before the element is opened, so a skipped value leaves no empty d element
    // behind.
    if (!ValueText(database, machine, a_pdblookup2, text, &bad)) return bad ? DB_STS_FAIL : DB_STS_SUCCESS;
    StartSetting(a_posxmltask, a_pdblookup2);
    AddValue(a_posxmltask, "m", machine, text);
    a_posxmltask->FinalizeCommand("d");
    return DB_STS_SUCCESS;
  }
  bool open = false;
  for (int window = 0; window < a_iWindows; window++) {
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* datum = DbProfileCell(window, a_edbid, bin);
      if (!DbProfileIsSettable(datum)) continue;
      char tag[8];
      CameraTag(tag, bin, window);
      // Barcode types can have several current items, so they are written as a list and need no
      // single value text.
      CDbEnum* types = a_edbid == DB_ID_BARCODETYPE ? dynamic_cast<CDbEnum*>(datum) : nullptr;
      if (!types && !ValueText(database, datum, a_pdblookup2, text, &bad)) {
        if (bad) return DB_STS_FAIL;
        continue;
      }
      // Opened only at the first value that can be written, so a setting with none leaves no
      // trace; the flag also decides whether the closing call is made.
      if (!open) StartSetting(a_posxmltask, a_pdblookup2);
      open = true;
      if (types) {
        // The list sits one level deeper than a plain value: d holds the camera tag, the tag holds
        // enum, and enum holds the v elements.
        a_posxmltask->StartCommand(tag, 3);
        AddEnumList(database, types, a_pdblookup2, a_posxmltask, 4);
        a_posxmltask->FinalizeCommand(tag);
      } else {
        AddValue(a_posxmltask, tag, datum, text);
      }
    }
  }
  if (open) a_posxmltask->FinalizeCommand("d");
  return DB_STS_SUCCESS;
}

// Only the item of the DATABASE resource keeps shared values; a value is
// written when it differs from the setting's default.
void CDbProfileItem::GenerateShare(COsXmlTask* a_posxmltask) {
  const DbProfileShare* share = m_pbody->pdbprofileshare;
  // Without shared values the database element simply stays empty, and Generate goes on to the
  // sorter.
  if (!share) return;
  CDatabase* database = m_pbody->pdatabase;
  const struct {
    EDBID edbid;
    int iValue;
  } values[] = {{DB_ID_ADFTIMEOUTENABLED, share->iAdfTimeoutEnabled},
                {DB_ID_TRANSPORTAUTOSTART, share->iTransportAutoStart},
                {DB_ID_TRANSPORTTIMEOUT, share->iTransportTimeout},
                {DB_ID_TRANSPORTTIMEOUTRESPONSE, share->iTransportTimeoutResponse},
                {DB_ID_ENERGYSTAR, share->iEnergyStar},
                {DB_ID_POWEROFFTIMEOUTENABLED, share->iPowerOffTimeoutEnabled},
                {DB_ID_POWEROFFTIMEOUT, share->iPowerOffTimeout}};
  for (const auto& value : values) {
    if (!database->IsIdSupported(value.edbid) || value.iValue == database->GetDefaultLongFromId(value.edbid)) continue;
    DbLookup2* record = database->LookupEdbid(value.edbid);
    if (!record || !record->szDriverLexicon || !record->szDriverLexicon[0]) continue;
    char text[DB_PROFILE_VALUE_SIZE];
    // These three are written as decimal numbers. The other four are list settings written by
    // value name, and one without a name is skipped before its element is opened.
    const bool number = value.edbid == DB_ID_TRANSPORTTIMEOUT || value.edbid == DB_ID_ENERGYSTAR ||
                        value.edbid == DB_ID_POWEROFFTIMEOUT;
    const DbLookupEnum* entry = number ? nullptr : database->LookupDbEnum(record, value.iValue);
    if (number)
      NumberText(value.iValue, text);
    else if (!entry || !entry->szLexicon)
      continue;
    StartSetting(a_posxmltask, record);
    a_posxmltask->AddArgument("m", number ? text : entry->szLexicon);
    a_posxmltask->FinalizeCommand("d");
  }
}

// The sorter's text is the caller's to release, empty or not.
void CDbProfileItem::GenerateSorter(int a_iSorterMask, COsXmlTask* a_posxmltask) {
  const char* sorter = m_pbody->pdatabase->SorterGetSavedXml(a_iSorterMask);
  if (sorter && sorter[0]) {
    a_posxmltask->StartCommand("sorter", 1);
    // The sorter's text is XML already, so it is passed through as it stands.
    a_posxmltask->AddPassThrough(sorter, 0, 0);
    a_posxmltask->FinalizeCommand("sorter");
  }
  // Placed outside the test so that an empty text is released too, and after the builder has been
  // given the text.
  OsMemFree(sorter);
}
