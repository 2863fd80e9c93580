// The setting reports: one setting's current and default value with its
// list, range or length, the change report that answers the commands that
// change settings, and the region reports.  Host names, value names and
// string values go through the builder, which wraps any text that holds
// markup in CDATA.
#include <cstring>
#include <initializer_list>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Four access modes count as writable, among them the disabled and hidden forms of read-write. Any
// other mode makes AddLexiconInfo report the setting as read-only.
bool IsReadWrite(EDBACCESS a_edbaccess) {
  return a_edbaccess == DB_ACCESS_READWRITE || a_edbaccess == DB_ACCESS_READWRITEDISABLED ||
         a_edbaccess == DB_ACCESS_READWRITEHIDDEN || a_edbaccess == DB_ACCESS_ENABLED;
}

// Front and rear share one context, since the side is told separately by the window tag. A null
// result means an unknown bin, which AddLexiconInfo turns into a failure.
const char* ContextOfBin(int a_edbbin) {
  switch (a_edbbin) {
    case DB_BIN_MACHINE:
      return "$configuration";
    case DB_BIN_BITONAL_FRONT:
    case DB_BIN_BITONAL_REAR:
      return "$bitonal";
    case DB_BIN_COLOR_FRONT:
    case DB_BIN_COLOR_REAR:
      return "$color";
    default:
      return nullptr;
  }
}

// Writes one item of a value list as its dictionary name and label; stops
// the list at an item the dictionary does not know.
struct EnumItemWriter {
  CDatabase* pdatabase;
  DbLookup2* pdblookup2;
  COsXmlTask* posxmltask;
  // Static, so that it can be passed as a plain function pointer, with the writer itself
  // travelling in the untyped argument. Returning false ends the visit, and
  // CreateTaskReportContainer then fails the whole report.
  static bool Write(void* a_pvWriter, int a_iItem) {
    const EnumItemWriter* writer = static_cast<const EnumItemWriter*>(a_pvWriter);
    const DbLookupEnum* entry = writer->pdatabase->LookupDbEnum(writer->pdblookup2, a_iItem);
    if (!entry) return false;
    // Each item adds a pair, the name first and then the label. A missing text is written as an
    // empty one so that the pairs stay complete.
    writer->posxmltask->AddArgument("value", entry->szLexicon ? entry->szLexicon : "");
    writer->posxmltask->AddArgument("text", entry->szLabel ? entry->szLabel : "");
    return true;
  }
};

// The settings of the two regions, in the order of their report.
const EDBID kCroppingRegion[] = {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT,
                                 DB_ID_IMAGESKEWANGLE};
// These ids stand in the same order as the first four of the cropping region, which lets both
// regions share one table of element names. There is no angle here.
const EDBID kBarcodeRegion[] = {DB_ID_BARCODESEARCHREGIONOFFSETX, DB_ID_BARCODESEARCHREGIONOFFSETY,
                                DB_ID_BARCODESEARCHREGIONWIDTH, DB_ID_BARCODESEARCHREGIONHEIGHT};
// Matched to the region ids by index: index 2 is "imagewidth" for either region, and index 4 is
// reached only when a region has an angle. Reordering one table means reordering all three.
const char* const kRegionElements[] = {"imageoffsetx", "imageoffsety", "imagewidth", "imageheight",
                                       "imageskewangle"};

}  // namespace

// Opens the task with its status and leaves it open, so that callers can append their reports
// through GetXmlTask. FinishReply must follow, unless the reply is given up and ReplyStatus is
// called instead.
void CDrvProcessCommands::StartReply(const char* a_szStatus) {
  m_pbody->pdatabase->CreateTaskReportStatus(a_szStatus, nullptr, false);
}

// The error test comes after finalizing, so that it also covers the closing part of the task. A
// reply that failed is replaced by a bare status: "fail" as a rule, but "success" when a change
// was already made, because the change stands even though its report was lost.
void CDrvProcessCommands::FinishReply(bool a_blChangeMade) {
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  task->FinalizeTask();
  if (task->IsError(true)) {
    OSLOG(OS_LOG_ERROR, "The reply does not fit its task...");
    ReplyStatus(a_blChangeMade ? "success" : "fail");
  }
}

// A nonzero configuration number lets a setting that exists but cannot be used here be answered as
// "notavailable" instead of "fail".
bool CDrvProcessCommands::ForceUseNotAvailable() { return DrvCfgIdentityNumber(DRV_CFGTAG_FORCEUSENOTAVAILABLE) != 0; }

// Reports one setting, or all changes when no id is given, which is the only case that uses the
// current-bin flag. A nested call writes into a reply the caller has already opened, so it neither
// opens, finishes nor answers anything and leaves failures to the return value.
EOSSTS CDrvProcessCommands::CreateTaskReportGetSet(const char* a_szId, bool a_blNested, bool a_blCurrentBinOnly) {
  if (!a_szId) return CreateTaskReportChanges(a_blNested, a_blCurrentBinOnly);
  CDatabase* database = m_pbody->pdatabase;
  DbLookup2* record = database->LookupDriverLexicon(a_szId);
  if (!record) {
    if (!a_blNested) ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  const EDBID edbid = (EDBID)record->u32Id;
  CDbDatum* datum = database->Find(edbid);
  if (!datum) {
    if (a_blNested) return OS_STS_FAIL;
    // A setting the model has only on the other side or for the other image
    // kind is not available here, rather than unknown.
    bool elsewhere = false;
    // The two further lookups are made only when the option is on, as their result would otherwise
    // change nothing. A hit in either of the two related bins is enough.
    if (ForceUseNotAvailable()) {
      const EDBBIN bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
      elsewhere = database->FindInBin(CDatabase::GetBinOtherSide(bin), edbid) ||
                  database->FindInBin(CDatabase::GetBinOppositeImageSide(bin), edbid);
    }
    ReplyStatus(elsewhere ? "notavailable" : "fail");
    return OS_STS_FAIL;
  }
  const char* status = "success";
  // Undefined and hidden settings end here without a report. A disabled one is still reported in
  // full and the method returns success; only the status word tells the host that it is not
  // available.
  switch (database->GetAccess(datum)) {
    case DB_ACCESS_UNDEFINED:
      OSLOGDBG(OS_LOG_INFO, "Access undefined");
      if (!a_blNested) ReplyStatus("fail");
      return OS_STS_FAIL;
    case DB_ACCESS_HIDDEN:
      OSLOGDBG(OS_LOG_INFO, "Access hidden");
      if (!a_blNested) ReplyStatus(ForceUseNotAvailable() ? "notavailable" : "fail");
      return OS_STS_FAIL;
    case DB_ACCESS_DISABLED:
      status = "notavailable";
      break;
    default:
      break;
  }
  if (!a_blNested) StartReply(status);
  if (CreateTaskReportContainer(datum) != OS_STS_SUCCESS) {
    // The reply was opened before the container was written, so a failure now abandons that
    // partial reply in favour of a plain status.
    if (!a_blNested) ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  if (!a_blNested) FinishReply();
  return OS_STS_SUCCESS;
}

// Writes the image format first, whatever the notify lists hold, then the settings whose value
// changed, then those whose constraints changed. One container that cannot be written ends the
// whole report.
EOSSTS CDrvProcessCommands::CreateTaskReportChanges(bool a_blNested, bool a_blCurrentBinOnly) {
  CDatabase* database = m_pbody->pdatabase;
  if (!a_blNested) StartReply("success");
  const int currentBin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  if (CreateTaskReportContainer(database->Find(DB_ID_IMAGEFORMAT)) != OS_STS_SUCCESS) {
    if (!a_blNested) ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  // Decides for both lists what the host is not told: settings of other bins when only the current
  // one is wanted, hidden settings, and settings without a driver name, which the host would have
  // no way to address.
  auto skipped = [&](CDbDatum* a_pdbdatum) {
    const int bin = database->GetBin(a_pdbdatum);
    // Machine settings belong to no side or image kind, so they pass the bin filter whichever bin
    // is current.
    if (a_blCurrentBinOnly && bin != DB_BIN_MACHINE && bin != currentBin) return true;
    if (database->GetAccess(a_pdbdatum) == DB_ACCESS_HIDDEN) return true;
    const DbLookup2* record = database->LookupGet(a_pdbdatum);
    return !record || !record->szDriverLexicon || !record->szDriverLexicon[0];
  };
  // Each id of the value list is recorded once, so that the constraint
  // list does not report it again.
  bool recorded[DB_ID_LAST + 1] = {};
  // Counts distinct ids, not list entries: three entries that share one id raise it by one.
  int count = 0;
  for (CDbDatum* datum = database->NotifyGetFirst(DB_NOTIFY_VALUE); datum;
       datum = database->NotifyGetNext(DB_NOTIFY_VALUE, datum)) {
    if (skipped(datum)) continue;
    if (count >= DB_ID_LAST) {
      OSLOG(OS_LOG_PROGRAM, "The EDBID array overflow %d, %d", count, (int)DB_ID_LAST);
      if (!a_blNested) ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
    const int id = database->GetId(datum);
    // The range test protects the array, whose last valid index is DB_ID_LAST. An entry outside it
    // is still reported, just not remembered, and a repeated id is reported again in this loop,
    // because the record only filters the constraint list.
    if (id > 0 && id <= DB_ID_LAST && !recorded[id]) {
      recorded[id] = true;
      ++count;
    }
    if (CreateTaskReportContainer(datum) != OS_STS_SUCCESS) {
      if (!a_blNested) ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
  }
  // Runs second because it relies on the record being complete. A setting whose value and
  // constraints both changed was already written with its list, range or length, so a second
  // container would add nothing. The match is by id alone.
  for (CDbDatum* datum = database->NotifyGetFirst(DB_NOTIFY_CONSTRAINT); datum;
       datum = database->NotifyGetNext(DB_NOTIFY_CONSTRAINT, datum)) {
    const int id = database->GetId(datum);
    if (skipped(datum) || (id > 0 && id <= DB_ID_LAST && recorded[id])) continue;
    if (CreateTaskReportContainer(datum) != OS_STS_SUCCESS) {
      if (!a_blNested) ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
  }
  // The report follows a change that was made.
  if (!a_blNested) FinishReply(true);
  return OS_STS_SUCCESS;
}

// Writes two elements of the same shape, first with the current and then with the default state.
// It needs an open task and closes only what it completed: after a failure an element may still be
// open, so the caller has to give up the reply.
EOSSTS CDrvProcessCommands::CreateTaskReportContainer(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL");
    return OS_STS_FAIL;
  }
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  const int type = database->GetContainerType(a_pdbdatum);
  DbLookup2* record = database->LookupGet(a_pdbdatum);
  const char* report = nullptr;
  const char* reportDefault = nullptr;
  switch (type) {
    case DB_CONTAINERTYPE_ENUM:
      // The record is tested here only for enumerated settings, since the item writer needs it for
      // its lookups. For the other kinds AddLexiconInfo makes the same test before it writes
      // anything.
      if (!record) {
        OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL");
        return OS_STS_FAIL;
      }
      report = "reportenum";
      reportDefault = "reportenumdefault";
      break;
    case DB_CONTAINERTYPE_RANGE:
      report = "reportrange";
      reportDefault = "reportrangedefault";
      break;
    case DB_CONTAINERTYPE_STRING:
      report = "reportstring";
      reportDefault = "reportstringdefault";
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container...%d", type);
      return OS_STS_FAIL;
  }
  for (bool isDefault : {false, true}) {
    const char* name = isDefault ? reportDefault : report;
    task->StartCommand(name, 1);
    // A null name asks for the setting's own driver name and for its value, both of which are left
    // to the caller when a region is reported.
    if (AddLexiconInfo(a_pdbdatum, isDefault, nullptr) != OS_STS_SUCCESS) return OS_STS_FAIL;
    if (type == DB_CONTAINERTYPE_ENUM) {
      task->StartCommand("enum", 2);
      // The writer lives on the stack and is used only during the visit below, so its borrowed
      // pointers need no release.
      EnumItemWriter writer = {database, record, task};
      // The visit gives false when an item has no dictionary entry. By then the items before it
      // are already written, so the report is failed rather than sent with a shortened list.
      if (!database->EnumVisitItems(a_pdbdatum, isDefault, EnumItemWriter::Write, &writer)) {
        OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL");
        return OS_STS_FAIL;
      }
      task->FinalizeCommand("enum");
    } else if (type == DB_CONTAINERTYPE_RANGE) {
      task->StartCommand("range", 2);
      task->AddArgument("rangemin", isDefault ? database->RangeGetDefaultMin(a_pdbdatum)
                                              : database->RangeGetCurrentMin(a_pdbdatum));
      task->AddArgument("rangemax", isDefault ? database->RangeGetDefaultMax(a_pdbdatum)
                                              : database->RangeGetCurrentMax(a_pdbdatum));
      task->AddArgument("rangestep", isDefault ? database->RangeGetDefaultStep(a_pdbdatum)
                                               : database->RangeGetCurrentStep(a_pdbdatum));
      task->FinalizeCommand("range");
    } else {
      // A string has one maximum length, so the same number appears in the current and the default
      // report.
      task->AddArgument("stringmaxlength", database->StringGetMaxLength(a_pdbdatum));
    }
    task->FinalizeCommand(name);
  }
  return OS_STS_SUCCESS;
}

// Writes the arguments that settings and regions have in common. With a name given, the datum only
// lends its bin, window and access to the group, and no value is written, as each field of a
// region brings its own.
EOSSTS CDrvProcessCommands::AddLexiconInfo(CDbDatum* a_pdbdatum, bool a_blDefault, const char* a_szName) {
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  const DbLookup2* record = database->LookupGet(a_pdbdatum);
  if (!record) {
    OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL");
    return OS_STS_FAIL;
  }
  task->AddArgument("id", a_szName ? a_szName : (record->szDriverLexicon ? record->szDriverLexicon : ""));
  const int bin = database->GetBin(a_pdbdatum);
  // Only settings tied to a side or image kind carry a window tag. Window and bin are first
  // composed into one number, which is then looked up like any other enumerated value in the
  // window-bin dictionary.
  if (bin != DB_BIN_MACHINE) {
    DbLookup2* windowbins = database->LookupEdbid(DB_ID_WINDOWBIN);
    if (!windowbins) {
      OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL");
      return OS_STS_FAIL;
    }
    const DbLookupEnum* tag = database->LookupDbEnum(
        windowbins, CDatabase::ComposeWindowBin(database->GetWindow(a_pdbdatum), (EDBBIN)bin));
    if (!tag) {
      OSLOG(OS_LOG_ERROR, "pdblookupenum is NULL");
      return OS_STS_FAIL;
    }
    task->AddArgument("windowtag", tag->szLexicon ? tag->szLexicon : "");
  }
  task->AddArgument("readonly", IsReadWrite(database->GetAccess(a_pdbdatum)) ? "false" : "true");
  // The value is always written as "valuecurrent", also in the default report, where it holds the
  // default. There it is the enclosing element that tells the two apart.
  if (!a_szName) {
    char value[DB_STRING_BUFFER_SIZE + 1];
    const EOSSTS sts = a_blDefault ? GetDefaultLexiconValue(a_pdbdatum, value, sizeof value)
                                   : GetCurrentLexiconValue(a_pdbdatum, value, sizeof value);
    if (sts != OS_STS_SUCCESS) return sts;
    task->AddArgument("valuecurrent", value);
  }
  const char* context = ContextOfBin(bin);
  if (!context) {
    OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", bin);
    return OS_STS_FAIL;
  }
  task->AddArgument("context", context);
  // The default report ends here, so the contexts in which a setting is valid are listed once,
  // with the current state.
  if (a_blDefault) return OS_STS_SUCCESS;
  const EDBID edbid = (EDBID)database->GetId(a_pdbdatum);
  // These tests are independent and the argument may repeat: a setting known for both image kinds
  // gets a "$bitonal" and a "$color" entry, whichever bin this datum is in.
  if (bin == DB_BIN_MACHINE) task->AddArgument("validcontext", "$configuration");
  if (database->IsIdBitonal(edbid)) task->AddArgument("validcontext", "$bitonal");
  if (database->IsIdColor(edbid)) task->AddArgument("validcontext", "$color");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::GetCurrentLexiconValue(CDbDatum* a_pdbdatum, char* a_szBuffer, unsigned int a_u32Size) {
  return LexiconValue(a_pdbdatum, false, a_szBuffer, a_u32Size);
}

EOSSTS CDrvProcessCommands::GetDefaultLexiconValue(CDbDatum* a_pdbdatum, char* a_szBuffer, unsigned int a_u32Size) {
  return LexiconValue(a_pdbdatum, true, a_szBuffer, a_u32Size);
}

// The current or default value as its host text: an enumerated value by its
// dictionary name, a range value in decimal, a string as it is.
EOSSTS CDrvProcessCommands::LexiconValue(CDbDatum* a_pdbdatum, bool a_blDefault, char* a_szBuffer,
                                         unsigned int a_u32Size) {
  // Emptied before anything can fail, so the caller finds a terminated string even after an error.
  // The buffer must therefore hold at least one character.
  a_szBuffer[0] = 0;
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL");
    return OS_STS_FAIL;
  }
  CDatabase* database = m_pbody->pdatabase;
  const int type = database->GetContainerType(a_pdbdatum);
  switch (type) {
    case DB_CONTAINERTYPE_ENUM: {
      DbLookup2* record = database->LookupGet(a_pdbdatum);
      if (!record) {
        OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL %d", database->GetId(a_pdbdatum));
        return OS_STS_FAIL;
      }
      const int value = a_blDefault ? database->GetDefaultLong(a_pdbdatum) : database->GetCurrentLong(a_pdbdatum);
      const DbLookupEnum* entry = database->LookupDbEnum(record, value);
      if (!entry) {
        // A current value outside its dictionary is a fault of the
        // database: keep both for whoever looks into it.
        if (!a_blDefault) {
          database->Dump("DbProblem.txt");
          database->LookupDump("DbLookupProblem.txt");
        }
        OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL id=%d bin=%d value=%d", database->GetId(a_pdbdatum),
              database->GetBin(a_pdbdatum), value);
        return OS_STS_FAIL;
      }
      // An entry without a name gives an empty text and still counts as success; only a missing
      // entry is an error.
      COsString::SStrCpy(a_szBuffer, a_u32Size, entry->szLexicon ? entry->szLexicon : "");
      return OS_STS_SUCCESS;
    }
    case DB_CONTAINERTYPE_RANGE:
      // A range value needs no dictionary: 300 becomes the text "300".
      COsString::SStrPrintf(a_szBuffer, a_u32Size, "%d",
                            a_blDefault ? database->GetDefaultLong(a_pdbdatum) : database->GetCurrentLong(a_pdbdatum));
      return OS_STS_SUCCESS;
    case DB_CONTAINERTYPE_STRING: {
      const char* text = a_blDefault ? database->GetDefaultString(a_pdbdatum) : database->GetCurrentString(a_pdbdatum);
      // Only a null pointer is an error. An empty string is a proper value and is reported as
      // such.
      if (!text) {
        OSLOG(OS_LOG_PROGRAM, a_blDefault ? "GetDefaultString returns NULL" : "GetCurrentString returns NULL");
        return OS_STS_FAIL;
      }
      COsString::SStrCpy(a_szBuffer, a_u32Size, text);
      return OS_STS_SUCCESS;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container type %d...", type);
      return OS_STS_FAIL;
  }
}

EOSSTS CDrvProcessCommands::ReportCroppingRegion(bool a_blNested) {
  return CreateTaskReportRegion("imagecroppingregion", kCroppingRegion[0], kCroppingRegion[1], kCroppingRegion[2],
                                kCroppingRegion[3], kCroppingRegion[4], a_blNested);
}

// The zero in place of the angle's id tells CreateTaskReportRegion that this region has four
// fields.
EOSSTS CDrvProcessCommands::ReportBarcodeRegion(bool a_blNested) {
  return CreateTaskReportRegion("barcodesearchregion", kBarcodeRegion[0], kBarcodeRegion[1], kBarcodeRegion[2],
                                kBarcodeRegion[3], (EDBID)0, a_blNested);
}

// Reports several range settings as one group, current state first and then defaults. The x offset
// must exist, as it stands for the whole region in the common arguments. Failures after that
// lookup, and the lookup's own, are answered here or in CreateRegionRange even for a nested call,
// unlike in CreateTaskReportGetSet.
EOSSTS CDrvProcessCommands::CreateTaskReportRegion(const char* a_szName, EDBID a_edbidX, EDBID a_edbidY,
                                                   EDBID a_edbidWidth, EDBID a_edbidHeight, EDBID a_edbidSkew,
                                                   bool a_blNested) {
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  if (!a_blNested) StartReply("success");
  CDbDatum* first = database->Find(a_edbidX);
  if (!first) {
    OSLOGDBG(OS_LOG_INFO, "Find failed...%d", (int)a_edbidX);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  const EDBID fields[] = {a_edbidX, a_edbidY, a_edbidWidth, a_edbidHeight, a_edbidSkew};
  // With a skew id all five fields are written; with zero the loop stops after index 3 and the
  // last array entry is not used.
  const int count = a_edbidSkew ? 5 : 4;
  for (bool isDefault : {false, true}) {
    const char* name = isDefault ? "reportregiondefault" : "reportregion";
    task->StartCommand(name, 1);
    if (AddLexiconInfo(first, isDefault, a_szName) != OS_STS_SUCCESS) {
      ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
    task->StartCommand("region", 2);
    // CreateRegionRange has already answered the host when it fails, so the failure is only passed
    // on and no second status is sent.
    for (int i = 0; i < count; ++i)
      if (CreateRegionRange(fields[i], isDefault, kRegionElements[i]) != OS_STS_SUCCESS) return OS_STS_FAIL;
    task->FinalizeCommand("region");
    task->FinalizeCommand(name);
  }
  if (!a_blNested) FinishReply();
  return OS_STS_SUCCESS;
}

// Writes one field of a region as an element with its value, followed by the range that applies to
// it. All checks come before the first write, so a failure here adds nothing to the task.
EOSSTS CDrvProcessCommands::CreateRegionRange(EDBID a_edbid, bool a_blDefault, const char* a_szName) {
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  CDbDatum* datum = database->Find(a_edbid);
  if (!datum) {
    OSLOG(OS_LOG_PROGRAM, "hdbdatum is NULL for EDBID %d", (int)a_edbid);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  const int type = database->GetContainerType(datum);
  // A field of another kind has no minimum, maximum or step to report, so it is refused as a bad
  // value.
  if (type != DB_CONTAINERTYPE_RANGE) {
    OSLOG(OS_LOG_PROGRAM, "Wrong container type %d", type);
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  const DbLookup2* record = database->LookupGet(datum);
  if (!record) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL");
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  char element[63];
  // The caller's name wins, which gives both regions the same element names although their
  // settings differ. Without one, the setting's dictionary name is used.
  COsString::SStrPrintf(element, sizeof element, "%s", a_szName ? a_szName : record->szLexicon);
  // A width of 2550 gives "imagewidth" with 2550 and then a range with its three limits. The range
  // follows the value as a separate element, one level deeper than in a single setting's report
  // because of the enclosing region.
  task->AddArgument(element, a_blDefault ? database->GetDefaultLong(datum) : database->GetCurrentLong(datum));
  task->StartCommand("range", 3);
  task->AddArgument("rangemin", a_blDefault ? database->RangeGetDefaultMin(datum) : database->RangeGetCurrentMin(datum));
  task->AddArgument("rangemax", a_blDefault ? database->RangeGetDefaultMax(datum) : database->RangeGetCurrentMax(datum));
  task->AddArgument("rangestep",
                    a_blDefault ? database->RangeGetDefaultStep(datum) : database->RangeGetCurrentStep(datum));
  task->FinalizeCommand("range");
  return OS_STS_SUCCESS;
}
