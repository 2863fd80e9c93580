// Colour-dropout lists: the items each half offers (from the device-manager
// library when the model says it knows them, else from the image-processing
// component), merged into the database's standard and custom lists that the
// setting rules use; and custom dropout learning, which saves the settings
// a learning scan changes and puts them back.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_dbrecords.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const int kAtomIncrement = 4096;
const unsigned int kTaskSize = 4096;
// What a reply may store, one entry of each list kept empty to end it.
const int kStandardLimit = DB_ECDO_ENTRIES - 1;
const int kCustomLimit = DB_ECDO_CUSTOM_ENTRIES - 1;

// The names are compared exactly, case included. An algorithm that is not one of these three sends
// its item to the custom list.
bool IsStandardAlgorithm(const char* a_szAlgorithm) {
  return !strcmp(a_szAlgorithm, "normal") || !strcmp(a_szAlgorithm, "normalformdata") ||
         !strcmp(a_szAlgorithm, "vmcdo");
}

// A null source becomes an empty string, and a long one is cut to fit: with a size of 8, at most
// seven characters are kept and the last byte is 0. The size must be at least 1.
void Copy(char* a_szDst, unsigned long a_u32Size, const char* a_szSrc) {
  COsString::SStrNcpy(a_szDst, a_u32Size, a_szSrc ? a_szSrc : "", a_u32Size - 1);
  a_szDst[a_u32Size - 1] = 0;
}

// The feeder name and the flatbed name both get the same text, since MergeEcdo matches the items
// of the two halves by name. The value is 2 for the "(none)" items and 0 for reported ones.
void FillEntry(DbEcdoEntry* a_pentry, unsigned int a_u32Value, const char* a_szName, const char* a_szText,
               const char* a_szAlgorithm) {
  a_pentry->u32Value = a_u32Value;
  Copy(a_pentry->szName, sizeof a_pentry->szName, a_szName);
  Copy(a_pentry->szFlatbedName, sizeof a_pentry->szFlatbedName, a_szName);
  Copy(a_pentry->szLabel, sizeof a_pentry->szLabel, a_szText);
  Copy(a_pentry->szType, sizeof a_pentry->szType, a_szAlgorithm);
}

// An empty name ends the list before the capacity does, so lists must be filled without gaps: an
// item behind an empty entry would not be found. An empty search name never matches.
bool InList(const char* a_szName, const DbEcdoEntry* a_pentries, int a_iCapacity) {
  for (int i = 0; i < a_iCapacity && a_pentries[i].szName[0]; i++)
    if (!strcmp(a_pentries[i].szName, a_szName)) return true;
  return false;
}

// The content of the element the cursor stands on, when its name is the
// one given; the cursor moves on to the next sibling when it is.
bool TakeElement(COsXml* a_posxml, const char* a_szName, char* a_szValue, int a_iSize, bool* a_pblMore) {
  char name[64] = "";
  a_posxml->NodeGetName(name, sizeof name);
  // On a different name nothing has changed: not the cursor, the value or the more flag. That lets
  // ParseGroups try an optional element and then test the same node for another name.
  if (strcmp(name, a_szName) != 0) return false;
  // Emptied first, so a content read that delivers nothing leaves an empty string and not old
  // text.
  a_szValue[0] = 0;
  a_posxml->NodeGetContent(a_szValue, a_iSize);
  a_szValue[a_iSize - 1] = 0;
  *a_pblMore = a_posxml->NodeSibling() == OS_STS_SUCCESS;
  return true;
}

// Walks the groups of a reportecdo, the cursor on its first child.
void ParseGroups(COsXml* a_posxml, DbEcdoHeader* a_pstandard, DbEcdoCustomHeader* a_pcustom) {
  int standard = 0, custom = 0;
  bool more = true;
  // The walk stops as soon as either list is full, even if the other has room. Together with the
  // clearing in ParseEcdo this leaves the last entry of both lists empty.
  while (more && standard < kStandardLimit && custom < kCustomLimit) {
    // These are declared inside the loop so that a group without a text does not inherit the one
    // of the group before.
    char name[sizeof(DbEcdoEntry::szName)] = "", text[sizeof(DbEcdoEntry::szLabel)] = "",
         algorithm[sizeof(DbEcdoEntry::szType)] = "";
    // A group starts with its ecdo element. Anything else found here is stepped over, which also
    // guarantees that each pass moves the cursor on.
    if (!TakeElement(a_posxml, "ecdo", name, sizeof name, &more)) {
      more = a_posxml->NodeSibling() == OS_STS_SUCCESS;
      continue;
    }
    // The text is optional and its result is not checked. If the next element is something else,
    // the text stays empty and the cursor stays for the algorithm test.
    if (more) TakeElement(a_posxml, "text", text, sizeof text, &more);
    // A group without its algorithm is a standard item; the walk goes on
    // from the element that followed.
    if (!more || !TakeElement(a_posxml, "algorithm", algorithm, sizeof algorithm, &more))
      COsString::SStrCpy(algorithm, sizeof algorithm, "normal");
    // Example: for the sequence ecdo A, text, ecdo B, text, algorithm "discovery", A is stored as
    // a standard item with "normal", because the element after its text is B's. The next pass
    // starts at B and stores it as a custom item.
    if (IsStandardAlgorithm(algorithm))
      FillEntry(&a_pstandard->aentry[standard++], 0, name, text, algorithm);
    else
      FillEntry(&a_pcustom->aentry[custom++], 0, name, text, algorithm);
  }
}

void LogList(const char* a_szWhat, const DbEcdoEntry* a_pentries, int a_iCapacity) {
  for (int i = 0; i < a_iCapacity && a_pentries[i].szName[0]; i++)
    OSLOGDBG(OS_LOG_INFO, "GetEcdo(): %s Item#=<%d>; szEcdo=<%s>; szText=<%s>; szAlgorithm=<%s>", a_szWhat, i,
             a_pentries[i].szName, a_pentries[i].szLabel, a_pentries[i].szType);
}

// The working lists of one GetEcdo, in tracked memory.
struct EcdoLists {
  // Index 0 holds the feeder's answer and index 1 the flatbed's. GetEcdo allocates and frees them;
  // MergeEcdo only fills and reads them.
  DbEcdoHeader* pstandard[2];
  DbEcdoCustomHeader* pcustom[2];
};

}  // namespace

// Success means the reply could be read, not that it offered anything: a reply without a
// reportecdo also succeeds and leaves both lists empty. That is why MergeEcdo also looks at the
// first entry.
EOSSTS CDevImpl::ParseEcdo(const char* a_szReply, DbEcdoHeader* a_pdbecdoheader,
                           DbEcdoCustomHeader* a_pdbecdocustomheader) {
  // Both lists are cleared before anything can fail, so the caller finds them empty, not half
  // filled, after a null reply, a failed load or a refused command.
  memset(a_pdbecdoheader, 0, sizeof *a_pdbecdoheader);
  memset(a_pdbecdocustomheader, 0, sizeof *a_pdbecdocustomheader);
  if (!a_szReply) return OS_STS_FAIL;
  COsXml* xml = OsMemNew(COsXml);
  if (!xml) return OS_STS_FAIL;
  xml->SetAtomIncrement(kAtomIncrement);
  EOSSTS eossts = xml->DocumentLoad(a_szReply);
  if (eossts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to DocumentLoad...%d", (int)eossts);
    OsMemDelete(xml);
    return OS_STS_FAIL;
  }
  bool more = xml->NodeChild() == OS_STS_SUCCESS;
  char name[64] = "";
  if (more) xml->NodeGetName(name, sizeof name);
  // The status element is optional but is looked for only as the first child. A reply that begins
  // with reportecdo goes straight to the groups.
  if (more && !strcmp(name, "reportstatus")) {
    // The status starts empty, so a reportstatus without content counts as a refusal.
    char status[64] = "";
    // The cursor is saved before going down to the content and restored afterwards, because the
    // later step to the sibling has to start from reportstatus itself.
    xml->NodePush();
    if (xml->NodeChild() == OS_STS_SUCCESS) xml->NodeGetContent(status, sizeof status);
    xml->NodePop();
    if (strcmp(status, "success") != 0) {
      OSLOG(OS_LOG_ERROR, "<reportstatus> from <getecdo> failed...<%s>", status);
      xml->DocumentFree();
      OsMemDelete(xml);
      return OS_STS_FAIL;
    }
    more = xml->NodeSibling() == OS_STS_SUCCESS;
    // Cleared so that the name of the status element is not tested again when no sibling follows.
    name[0] = 0;
    if (more) xml->NodeGetName(name, sizeof name);
  }
  if (more && !strcmp(name, "reportecdo") && xml->NodeChild() == OS_STS_SUCCESS)
    ParseGroups(xml, a_pdbecdoheader, a_pdbecdocustomheader);
  xml->DocumentFree();
  OsMemDelete(xml);
  return OS_STS_SUCCESS;
}

// A null name or a null list counts as not found, so callers need no check of their own.
bool CDevImpl::ItemExistsInEcdoList(const char* a_szName, const DbEcdoHeader* a_pdbecdoheader) {
  return a_szName && a_pdbecdoheader && InList(a_szName, a_pdbecdoheader->aentry, DB_ECDO_ENTRIES);
}

bool CDevImpl::ItemExistsInEcdoCustomList(const char* a_szName, const DbEcdoCustomHeader* a_pdbecdocustomheader) {
  return a_szName && a_pdbecdocustomheader && InList(a_szName, a_pdbecdocustomheader->aentry, DB_ECDO_CUSTOM_ENTRIES);
}

// The half's answer to getecdo parsed into the lists: from its
// device-manager library (under the resource lock) when the model
// configuration gives it "ecdo", else from its component.
bool CDevImpl::AskEcdo(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, DbEcdoHeader* a_pdbecdoheader,
                       DbEcdoCustomHeader* a_pdbecdocustomheader) {
  DevImplState* state = m_pstate;
  // Any half other than the flatbed uses the feeder's configuration.
  const EDBCONFIGTARGET target =
      a_edbidfirmware == DB_FIRMWARE_FLATBED ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
  CDevDevice* link = state->pdevdevice;
  CDevZibro* zibro = state->pdevzibro;
  // Both conditions must hold. If the model has "ecdo" but there is no link, the component is
  // asked instead.
  if (link && state->pdatabase->ConfigExists("ecdo", target)) {
    link->ResourceLock();
    // The reply is the library's until its next task: parsed before the
    // unlock is sent.
    const EOSSTS eossts =
        ParseEcdo(link->ScannerEntry(a_edbidfirmware, a_posxmltask), a_pdbecdoheader, a_pdbecdocustomheader);
    link->ResourceUnlock();
    // A library that fails is not followed by a try at the component.
    return eossts == OS_STS_SUCCESS;
  }
  const bool component = zibro && (a_edbidfirmware == DB_FIRMWARE_FLATBED ? zibro->HaveFlatbed() : zibro->HaveAdf());
  // This return leaves the lists as they were, unlike a failed parse, which clears them. MergeEcdo
  // therefore clears the flatbed's lists itself after a failure.
  if (!component) return false;
  return ParseEcdo(zibro->ZibEntry(a_edbidfirmware, a_posxmltask), a_pdbecdoheader, a_pdbecdocustomheader) ==
         OS_STS_SUCCESS;
}

EOSSTS CDevImpl::GetEcdo() {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  // The flag goes to 0 first and is raised only by MergeEcdo once an item was added, so each
  // failure on the way leaves it at 0.
  database->ConfigSetNumber("gotecdovalues", 0, DB_CONFIG_TARGET_SCANNER);
  DbEcdoHeader* standard = database->DeviceGetEcdoHeader();
  DbEcdoCustomHeader* custom = database->DeviceGetEcdoCustomHeader();
  // These are the database's own lists, changed in place, so the items of an earlier call are gone
  // even if nothing new is obtained.
  memset(standard, 0, sizeof *standard);
  memset(custom, 0, sizeof *custom);
  const char* none = database->LabelGet("enum_ecdo_(none)", "(none)", -1);
  // Entry 0 of both lists is reserved for "(none)", and the reported items start at 1. If the
  // halves offer nothing, these two entries are still there.
  FillEntry(&standard->aentry[0], 2, "(none)", none, "normal");
  FillEntry(&custom->aentry[0], 2, "(none)", none, "discovery");

  // The pointers start as null so that the cleanup below can run over all four after a partly
  // failed allocation.
  EcdoLists lists = {};
  bool allocated = true;
  for (int i = 0; i < 2; i++) {
    lists.pstandard[i] = static_cast<DbEcdoHeader*>(OsMemAlloc(sizeof(DbEcdoHeader)));
    lists.pcustom[i] = static_cast<DbEcdoCustomHeader*>(OsMemAlloc(sizeof(DbEcdoCustomHeader)));
    allocated = allocated && lists.pstandard[i] && lists.pcustom[i];
  }
  COsXmlTask* task = allocated ? OsMemNew(COsXmlTask, nullptr, kTaskSize) : nullptr;
  EOSSTS result = OS_STS_SUCCESS;
  if (!task) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    result = OS_STS_FAIL;
  } else {
    // One task serves both halves, so its language is chosen by the feeder's configuration alone,
    // with "en_usa" when none is given.
    const bool byDevice = database->ConfigExists("ecdo", DB_CONFIG_TARGET_ADF);
    const char* language = database->ConfigUseLanguage(byDevice, DB_FIRMWARE_ADF);
    task->StartTask(0, 0, nullptr);
    task->StartCommand("getecdo", 1);
    task->AddArgument("language", language ? language : "en_usa");
    // Custom items are asked for only when the scanner's configuration has "ecdocustom".
    task->AddArgument("ecdotype", database->ConfigExists("ecdocustom", DB_CONFIG_TARGET_SCANNER) ? "all" : "default");
    task->FinalizeCommand("getecdo");
    task->FinalizeTask();
    // The outcome of the merge is not returned. The call still succeeds when no item was found,
    // and gotecdovalues tells the difference.
    MergeEcdo(task, lists.pstandard, lists.pcustom);
  }
  OsMemDelete(task);
  for (int i = 0; i < 2; i++) {
    OsMemFree(lists.pstandard[i]);
    OsMemFree(lists.pcustom[i]);
  }
  return result;
}

// Asks the halves and appends what the feeder offers (and a flatbed as
// well) after the "(none)" items: the standard items by algorithm, vmcdo
// first, then normalformdata, then the others.
void CDevImpl::MergeEcdo(COsXmlTask* a_posxmltask, DbEcdoHeader** a_ppstandard, DbEcdoCustomHeader** a_ppcustom) {
  CDatabase* database = m_pstate->pdatabase;
  CDevZibro* zibro = m_pstate->pdevzibro;
  // This mirrors the choice in AskEcdo for the feeder, so that a model without support gets a log
  // line and is not asked.
  const bool askable = database->ConfigExists("ecdo", DB_CONFIG_TARGET_ADF) || (zibro && zibro->HaveAdf());
  if (!askable) {
    OSLOG(OS_LOG_INFO, "GetEcdo() - ADF does not support it");
    return;
  }
  DbEcdoHeader* adf = a_ppstandard[0];
  DbEcdoCustomHeader* adfCustom = a_ppcustom[0];
  // The feeder decides: if it fails or offers no standard item, nothing is merged, neither its
  // custom items nor anything of the flatbed.
  if (!AskEcdo(DB_FIRMWARE_ADF, a_posxmltask, adf, adfCustom) || !adf->aentry[0].szName[0]) return;
  const bool flatbed = database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
  // A flatbed that does not answer is treated as offering nothing. Because items must then be in
  // both halves, none is appended and only "(none)" remains.
  if (flatbed && !AskEcdo(DB_FIRMWARE_FLATBED, a_posxmltask, a_ppstandard[1], a_ppcustom[1])) {
    memset(a_ppstandard[1], 0, sizeof *a_ppstandard[1]);
    memset(a_ppcustom[1], 0, sizeof *a_ppcustom[1]);
  }
  DbEcdoHeader* standard = database->DeviceGetEcdoHeader();
  DbEcdoCustomHeader* custom = database->DeviceGetEcdoCustomHeader();
  int appended = 0;
  int next = 1;
  // The null entry stands for all remaining algorithms. Example: a feeder that offers A "normal",
  // B "vmcdo" and C "normalformdata" gives the final order (none), B, C, A. Within one pass the
  // feeder's order is kept.
  const char* const passes[] = {"vmcdo", "normalformdata", nullptr};
  for (const char* pass : passes) {
    for (int i = 0; i < DB_ECDO_ENTRIES && adf->aentry[i].szName[0] && next < DB_ECDO_ENTRIES; i++) {
      const DbEcdoEntry& item = adf->aentry[i];
      const bool inPass = pass ? !strcmp(item.szType, pass)
                               : strcmp(item.szType, "vmcdo") != 0 && strcmp(item.szType, "normalformdata") != 0;
      // With a flatbed configured, an item is taken only if the flatbed lists the same name;
      // without one, the feeder's items are taken as they are.
      if (!inPass || (flatbed && !ItemExistsInEcdoList(item.szName, a_ppstandard[1]))) continue;
      FillEntry(&standard->aentry[next++], 0, item.szName, item.szLabel, item.szType);
      appended++;
    }
  }
  // The custom list has its own "(none)" at 0, so the index starts again at 1. The count of
  // appended items runs on over both lists, and a single custom item is enough to raise the flag.
  next = 1;
  for (int i = 0; i < DB_ECDO_CUSTOM_ENTRIES && adfCustom->aentry[i].szName[0] && next < DB_ECDO_CUSTOM_ENTRIES; i++) {
    const DbEcdoEntry& item = adfCustom->aentry[i];
    if (flatbed && !ItemExistsInEcdoCustomList(item.szName, a_ppcustom[1])) continue;
    FillEntry(&custom->aentry[next++], 0, item.szName, item.szLabel, item.szType);
    appended++;
  }
  if (appended) database->ConfigSetNumber("gotecdovalues", 1, DB_CONFIG_TARGET_SCANNER);
  LogList("Ecdo (ADF)", adf->aentry, DB_ECDO_ENTRIES);
  LogList("Ecdo (Flatbed)", a_ppstandard[1]->aentry, DB_ECDO_ENTRIES);
  LogList("Ecdo (final)", standard->aentry, DB_ECDO_ENTRIES);
  LogList("Custom Ecdo (ADF)", adfCustom->aentry, DB_ECDO_CUSTOM_ENTRIES);
  LogList("Custom Ecdo (Flatbed)", a_ppcustom[1]->aentry, DB_ECDO_CUSTOM_ENTRIES);
  LogList("Custom Ecdo (final)", custom->aentry, DB_ECDO_CUSTOM_ENTRIES);
}

namespace {

bool IsBitonalBin(EDBBIN a_edbbin) { return a_edbbin == DB_BIN_BITONAL_FRONT || a_edbbin == DB_BIN_BITONAL_REAR; }

// The camera setting uses 2 for on and 1 for off, as the writes in EcdoCustomBegin show.
bool CameraOn(CDatabase* a_pdatabase, EDBBIN a_edbbin) {
  return a_pdatabase->GetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, a_edbbin) == 2;
}

}  // namespace

// A learning scan of one front side in group 4 at the resolution, type and
// tone the user had; the user's settings are kept to be put back.
EDEVSTS CDevImpl::EcdoCustomBegin() {
  CDatabase* database = m_pstate->pdatabase;
  database->SetDbState(DB_STATE_ECDOLEARN);
  database->ClearDbState(DB_STATE_PREVIEW);
  database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);

  // The record belongs to the database, which is how EcdoCustomEnd finds the same values later. It
  // must be filled before the profile is reset below, or it would keep the reset values.
  DbEcdoCustomSettings* saved = database->GetEcdoCustomSettings();
  saved->u32Firmware = database->GetFirmware();
  saved->u32WindowBin = (unsigned int)database->GetWindowBin();
  // The tone and resolution are read from the bin that belongs to the user's current window, not
  // from a fixed one.
  const EDBBIN bin = CDatabase::GetBinFromWindowBin((EDBID_WINDOWBIN)saved->u32WindowBin);
  saved->u32DocumentType = database->GetCurrentLongFromIdBin(DB_ID_DOCUMENTTYPE, bin);
  saved->u32MediaType = database->GetCurrentLongFromIdBin(DB_ID_MEDIATYPE, bin);
  saved->u32XResolution = database->GetCurrentLongFromIdBin(DB_ID_XRESOLUTION, bin);
  saved->u32Contrast = database->GetCurrentLongFromIdBin(DB_ID_CONTRAST, bin);
  saved->u32ImageFormat = database->GetCurrentLongFromIdBin(DB_ID_IMAGEFORMAT, bin);
  // A bitonal bin is described by halftone and threshold, a colour bin by brightness, and only the
  // fields of the matching kind are written.
  if (IsBitonalBin(bin)) {
    saved->u32HalftoneMode = database->GetCurrentLongFromIdBin(DB_ID_HALFTONES, bin);
    saved->u32Threshold = database->GetCurrentLongFromIdBin(DB_ID_THRESHOLD, bin);
  } else {
    saved->u32Brightness = database->GetCurrentLongFromIdBin(DB_ID_BRIGHTNESS, bin);
  }
  // The four switches are read before the reset because the choice of the learning camera depends
  // on what the user had on.
  const bool bitonalFront = CameraOn(database, DB_BIN_BITONAL_FRONT);
  const bool bitonalRear = CameraOn(database, DB_BIN_BITONAL_REAR);
  const bool colorFront = CameraOn(database, DB_BIN_COLOR_FRONT);
  const bool colorRear = CameraOn(database, DB_BIN_COLOR_REAR);

  database->ProfileReset(true);
  database->SetCurrentLongFromId(DB_ID_COMPRESSION, 6, false);
  database->SetCurrentLongFromId(DB_ID_INPUTDOCUMENT, 2, false);
  // Colour front is chosen when bitonal front was off and either colour front was on, or colour
  // rear was the only rear camera on. Example: with only colour rear on, the scan moves to colour
  // front. With only bitonal rear on, the condition is false and the cameras stay as the reset
  // left them.
  if (!bitonalFront && (colorFront || (!bitonalRear && colorRear))) {
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT, 2);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, 1);
  }
  // The window is chosen again after the cameras have changed, since the settings that follow are
  // written without naming a bin.
  database->SetCurrentWindowBin();
  database->FixImagesDifferent(true);
  database->SetCurrentLongFromId(DB_ID_FIRMWARE, DB_FIRMWARE_ADF, false);
  database->SetCurrentLongFromId(DB_ID_IMAGEFORMAT, (int)saved->u32ImageFormat, false);
  database->SetCurrentLongFromId(DB_ID_DOCUMENTTYPE, (int)saved->u32DocumentType, false);
  database->SetCurrentLongFromId(DB_ID_MEDIATYPE, (int)saved->u32MediaType, false);
  database->SetCurrentLongFromId(DB_ID_XRESOLUTION, (int)saved->u32XResolution, false);
  database->SetCurrentLongFromId(DB_ID_CONTRAST, (int)saved->u32Contrast, false);
  if (IsBitonalBin(CDatabase::GetBinFromWindowBin(database->GetWindowBin()))) {
    database->SetCurrentLongFromId(DB_ID_HALFTONES, (int)saved->u32HalftoneMode, false);
    database->SetCurrentLongFromId(DB_ID_THRESHOLD, (int)saved->u32Threshold, false);
  } else {
    database->SetCurrentLongFromId(DB_ID_BRIGHTNESS, (int)saved->u32Brightness, false);
  }
  return DEV_STS_SUCCESS;
}

EDEVSTS CDevImpl::EcdoCustomEnd() {
  CDatabase* database = m_pstate->pdatabase;
  DbEcdoCustomSettings* saved = database->GetEcdoCustomSettings();
  // The lists are reloaded before the user's settings come back.
  database->ReloadEcdo();
  // Only the firmware half and the window are taken from the record here. The half is set before
  // the profile reset and the window after it.
  database->SetCurrentLongFromId(DB_ID_FIRMWARE, (int)saved->u32Firmware, false);
  database->ProfileReset(false);
  database->SetCurrentLongFromId(DB_ID_WINDOWBIN, (int)saved->u32WindowBin, false);
  // The learning state is cleared only after the settings are back, so those changes still happen
  // under it.
  database->ClearDbState(DB_STATE_ECDOLEARN);
  database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, 1, false);
  return DEV_STS_SUCCESS;
}
