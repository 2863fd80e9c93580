// The settings reports to the GUI: values, value lists and ranges,
// accesses, unknown names, windows, the values of every camera, the
// magnification values, the log; and the full report that answers most
// commands.  The GUI names every setting by its lexicon word.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

// Size of a label key with its closing zero, which leaves 63 characters of text.
const int kRangeKeySize = 64;

const char* Lexicon(const DbLookup2* a_pdblookup2) {
  return a_pdblookup2 && a_pdblookup2->szLexicon ? a_pdblookup2->szLexicon : "";
}

const char* EntryLexicon(const DbLookupEnum* a_pentry) {
  return a_pentry && a_pentry->szLexicon ? a_pentry->szLexicon : "???";
}

// The label key of a range value: the dictionary name, "_RANGE_" and the
// number, cut to the size of a label key.
void RangeLabelKey(const char* a_szName, const char* a_szNumber, size_t a_u64Number, char (&a_szKey)[kRangeKeySize]) {
  size_t length = 0;
  auto append = [&](const char* a_szText, size_t a_u64Length) {
    // Takes what still fits before the closing zero. After a name of 60 characters only 3 are
    // left: "_RANGE_" shrinks to "_RA" and the number adds nothing.
    const size_t n = std::min(a_u64Length, sizeof a_szKey - 1 - length);
    memcpy(a_szKey + length, a_szText, n);
    length += n;
  };
  append(a_szName ? a_szName : "", a_szName ? strlen(a_szName) : 0);
  append("_RANGE_", 7);
  append(a_szNumber, a_u64Number);
  a_szKey[length] = 0;
}

const char* EntryLabel(const DbLookupEnum* a_pentry) { return a_pentry && a_pentry->szLabel ? a_pentry->szLabel : "???"; }

// The lines of one allowed value of a value list.
struct EnumItems {
  CDatabase* pdatabase;
  DbLookup2* pdblookup2;
  DrvGuiReply* preply;
  // Called by EnumVisitItems for an item, with the EnumItems set up in AddContainer as a_pv. An
  // item without a lookup entry still writes both lines, so values and texts stay in pairs.
  static bool Add(void* a_pv, int a_iItem) {
    EnumItems* items = static_cast<EnumItems*>(a_pv);
    const DbLookupEnum* entry = items->pdatabase->LookupDbEnum(items->pdblookup2, a_iItem);
    items->preply->Leaf(2, "value", EntryLexicon(entry));
    items->preply->LeafCdata(2, "text", EntryLabel(entry));
    return true;
  }
};

// The database state bit of a values report, set for the report's run.
class ReportState {
 public:
  // Tied to the object's life so that every early return of a report clears the bit too. The
  // database must not be null.
  explicit ReportState(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) { m_pdatabase->SetDbState(DB_STATE_GUIREPORT); }
  ~ReportState() { m_pdatabase->ClearDbState(DB_STATE_GUIREPORT); }

 private:
  CDatabase* m_pdatabase;
};

}  // namespace

// The camera is derived from the current window bin at each call. The database must not be null,
// so callers test it first.
EDBBIN DrvGuiCurrentCameraBin(CDatabase* a_pdatabase) {
  return CDatabase::GetBinFromWindowBin(a_pdatabase->GetWindowBin());
}

// Checks both indexes, so callers can pass any bin or id; null means out of range or not
// registered. Callers hold mutexRegistration, as DispatcherRegister rewrites the table.
CDbDatum* CDrvGuiImpl::RegisteredIn(int a_iRow, int a_iId) {
  if (a_iRow < 0 || a_iRow >= DB_BIN_LAST || a_iId <= 0 || a_iId >= (int)DRV_GUI_REGISTER_IDS) return nullptr;
  return m_pstate->registration.apdbdatum[a_iRow][a_iId];
}

// In view are the machine settings and those of the current camera.
bool CDrvGuiImpl::InCurrentView(CDbDatum* a_pdbdatum, EDBBIN a_edbbinCurrent) {
  const int bin = m_pstate->pdatabase->GetBin(a_pdbdatum);
  return bin == DB_BIN_MACHINE || bin == (int)a_edbbinCurrent;
}

// Whether a changed setting goes into a CHANGES report: registered for the
// current camera (machine settings) or its own camera bin, and in view.
bool CDrvGuiImpl::ReportedChange(CDbDatum* a_pdbdatum, EDBBIN a_edbbinCurrent, bool a_blCurrentBinOnly) {
  CDatabase* db = m_pstate->pdatabase;
  const int bin = db->GetBin(a_pdbdatum);
  const int id = db->GetId(a_pdbdatum);
  // DispatcherRegister fills only the camera rows, so a machine setting is looked up in the row of
  // the current camera.
  const int row = bin == DB_BIN_MACHINE ? (int)a_edbbinCurrent : bin;
  if (!RegisteredIn(row, id)) {
    OSLOGDBG(OS_LOG_INFO, "Not reporting %s in bin %d change because its not registered", db->GetName(a_pdbdatum), bin);
    return false;
  }
  // A setting of another camera is refused with or without this flag; the flag only drops the log
  // line.
  if (a_blCurrentBinOnly && bin != DB_BIN_MACHINE && bin != (int)a_edbbinCurrent) return false;
  if (bin != DB_BIN_MACHINE && bin != (int)a_edbbinCurrent) {
    OSLOGDBG(OS_LOG_INFO, "Not reporting %s in bin %d change because its not in the current camera or machine bin",
             db->GetName(a_pdbdatum), bin);
    return false;
  }
  return true;
}

// Writes one of two forms: a selection list gives its id and an "enum" block with all current
// values, any other enum gives id, value and text. On failure the reply is left as it was.
EOSSTS CDrvGuiImpl::CreateReportValuesEnum(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2) {
  CDatabase* db = m_pstate->pdatabase;
  if (db->EnumIsSelectionList(a_pdbdatum)) {
    // Lines are written before all items are known to have an entry, so this position lets a late
    // failure take them back.
    const size_t start = a_preply->Length();
    a_preply->Leaf(2, "id", Lexicon(a_pdblookup2));
    a_preply->Open(2, "enum");
    const int count = db->EnumGetCurrentItemCount(a_pdbdatum);
    for (int i = 0; i < count; ++i) {
      const DbLookupEnum* entry = db->LookupDbEnum(a_pdblookup2, db->EnumGetCurrentItem(a_pdbdatum, i));
      if (!entry) {
        OSLOG(OS_LOG_ERROR, "LookupDbEnum failed for %s", Lexicon(a_pdblookup2));
        a_preply->Truncate(start);
        return OS_STS_FAIL;
      }
      a_preply->Leaf(3, "value", EntryLexicon(entry));
    }
    a_preply->Close(2, "enum");
    return OS_STS_SUCCESS;
  }
  // Looked up before anything is written, so this failure has nothing to undo.
  const DbLookupEnum* entry = db->LookupDbEnum(a_pdblookup2, db->GetCurrentLong(a_pdbdatum));
  if (!entry) {
    OSLOG(OS_LOG_ERROR, "LookupDbEnum failed for %s", Lexicon(a_pdblookup2));
    return OS_STS_FAIL;
  }
  a_preply->Leaf(2, "id", Lexicon(a_pdblookup2));
  a_preply->Leaf(2, "value", EntryLexicon(entry));
  a_preply->LeafCdata(2, "text", EntryLabel(entry));
  return OS_STS_SUCCESS;
}

// One setting's entry of a values report; 1 when its value has no word.
EOSSTS CDrvGuiImpl::AddValueEntry(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2) {
  CDatabase* db = m_pstate->pdatabase;
  switch (db->GetContainerType(a_pdbdatum)) {
    case DB_CONTAINERTYPE_ENUM:
      return CreateReportValuesEnum(a_preply, a_pdbdatum, a_pdblookup2);
    case DB_CONTAINERTYPE_RANGE: {
      char key[kRangeKeySize], number[16];
      // to_chars writes no closing zero, so one of the 16 bytes is held back for it. The longest
      // 32-bit value, -2147483648, takes 11.
      const std::to_chars_result result = std::to_chars(number, number + sizeof number - 1, db->GetCurrentLong(a_pdbdatum));
      *result.ptr = 0;
      // A setting named "BRIGHTNESS" at 50 gives the key "BRIGHTNESS_RANGE_50", so a single number
      // of a range can have a label of its own.
      RangeLabelKey(a_pdblookup2->szName, number, (size_t)(result.ptr - number), key);
      a_preply->Leaf(2, "id", Lexicon(a_pdblookup2));
      a_preply->Leaf(2, "value", number);
      a_preply->LeafCdata(2, "text", db->LabelGet(key, number, -1));
      return OS_STS_SUCCESS;
    }
    case DB_CONTAINERTYPE_STRING: {
      const char* text = db->GetCurrentString(a_pdbdatum);
      a_preply->Leaf(2, "id", Lexicon(a_pdblookup2));
      // A string has no separate label, so the same text serves as value and as text, in CDATA
      // because it may hold markup characters.
      a_preply->LeafCdata(2, "value", text);
      a_preply->LeafCdata(2, "text", text);
      return OS_STS_SUCCESS;
    }
    // Nothing is written and success is returned, so one odd setting does not spoil the report
    // around it.
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container...%d", db->GetContainerType(a_pdbdatum));
      return OS_STS_SUCCESS;
  }
}

// DRV_REPORT_ALL puts the registered settings in view into one "reportvalues" block. SINGLE and
// CHANGES start from a_pdbdatum and give each setting a block of its own.
EOSSTS CDrvGuiImpl::CmdReportValues(DrvGuiReply* a_preply, EDRVREPORT a_edrvreport, CDbDatum* a_pdbdatum,
                                    bool a_blCurrentBinOnly) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return OS_STS_FAIL;
  // The registration lock is taken before the database's, as in CmdReportContainers and
  // CmdReportAccesses. Taking them in the other order elsewhere could deadlock against these
  // reports.
  std::lock_guard<std::recursive_mutex> lock(m_pstate->mutexRegistration);
  ReportState state(db);
  // A report reads hundreds of settings: it holds the database's lock for
  // its whole walk, so that it shows one state of the settings and each
  // read inside re-enters the lock instead of taking it anew.
  const DbLock dblock(db);
  const EDBBIN current = DrvGuiCurrentCameraBin(db);
  if (a_edrvreport == DRV_REPORT_ALL) {
    // Only a camera bin has registered settings, so each one is found as
    // Find would, with the window read once for the walk.
    const EDBID_WINDOW window = db->GetWindow();
    a_preply->Open(1, "reportvalues");
    // Ids start at 1 because RegisteredIn refuses 0, and DB_ID_LAST itself is not included.
    for (int id = 1; id <= DB_ID_LAST - 1; ++id) {
      CDbDatum* registered = RegisteredIn(current, id);
      if (!registered) continue;
      // With this flag the machine settings are dropped as well, as their bin is not the camera's.
      if (a_blCurrentBinOnly && db->GetBin(registered) != (int)current) continue;
      if (!InCurrentView(registered, current)) continue;
      // The registered datum only decides whether the setting is reported; the value comes from
      // the one found for the current window.
      CDbDatum* datum = db->FindMachineOrBin(window, current, (EDBID)id);
      DbLookup2* record = datum ? db->LookupGet(datum) : nullptr;
      if (!record) continue;
      const size_t start = a_preply->Length();
      // A failed entry is cut out and the walk goes on, so the GUI still gets the other settings.
      if (AddValueEntry(a_preply, datum, record) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "Likely mismatch between lookup and label files...%s", Lexicon(record));
        a_preply->Truncate(start);
      }
    }
    a_preply->Close(1, "reportvalues");
    return OS_STS_SUCCESS;
  }
  if (a_edrvreport != DRV_REPORT_SINGLE && a_edrvreport != DRV_REPORT_CHANGES) {
    OSLOG(OS_LOG_ERROR, "Unrecognized a_edrvreport...%d", (int)a_edrvreport);
    return OS_STS_SUCCESS;
  }
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_INFO, "No items in the notify list...");
    return OS_STS_SUCCESS;
  }
  // Resetting the notifications does not disturb the loop below: SINGLE leaves it in its first
  // round, by break or return, before NotifyGetNext is asked.
  if (a_edrvreport == DRV_REPORT_SINGLE) db->NotifyResetAll();
  for (CDbDatum* changed = a_pdbdatum; changed; changed = db->NotifyGetNext(DB_NOTIFY_VALUE, changed)) {
    if (!ReportedChange(changed, current, a_blCurrentBinOnly)) {
      if (a_edrvreport == DRV_REPORT_SINGLE) break;
      continue;
    }
    // Looked up again in the setting's own bin; if that finds nothing, the datum from the list is
    // used itself.
    CDbDatum* datum = db->FindInBin((EDBBIN)db->GetBin(changed), (EDBID)db->GetId(changed));
    if (!datum) datum = changed;
    DbLookup2* record = db->LookupGet(datum);
    if (!record) {
      OSLOG(OS_LOG_ERROR, "LookupGet failed for %d", db->GetId(datum));
      return OS_STS_FAIL;
    }
    // Taken before the block is opened, so a failure removes the opening tag too. Blocks already
    // finished for earlier settings stay in the reply.
    const size_t start = a_preply->Length();
    a_preply->Open(1, "reportvalues");
    const EOSSTS sts = AddValueEntry(a_preply, datum, record);
    if (sts != OS_STS_SUCCESS) {
      a_preply->Truncate(start);
      return OS_STS_FAIL;
    }
    a_preply->Close(1, "reportvalues");
    if (a_edrvreport == DRV_REPORT_SINGLE) break;
  }
  return OS_STS_SUCCESS;
}

// One setting's value list, range or string length.
bool CDrvGuiImpl::AddContainer(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, EDRVREPORT a_edrvreport) {
  CDatabase* db = m_pstate->pdatabase;
  DbLookup2* record = db->LookupGet(a_pdbdatum);
  // Returns before anything is opened, so the reply stays balanced.
  if (!record) return false;
  switch (db->GetContainerType(a_pdbdatum)) {
    case DB_CONTAINERTYPE_ENUM: {
      a_preply->Open(1, "reportenum");
      a_preply->Leaf(2, "id", Lexicon(record));
      // The list walked under one lock: a selection list shows its default
      // items, the others their current ones.
      EnumItems items = {db, record, a_preply};
      db->EnumVisitItems(a_pdbdatum, db->EnumIsSelectionList(a_pdbdatum), EnumItems::Add, &items);
      a_preply->Close(1, "reportenum");
      return true;
    }
    case DB_CONTAINERTYPE_RANGE: {
      int maximum = db->RangeGetCurrentMax(a_pdbdatum);
      // In every report but CHANGES the upper limit of the frame height is the current value of
      // DB_ID_PHYSICALHEIGHTADJUST. With a range maximum of 14000 and an adjustment of 11000, a
      // full report says 11000 and a CHANGES report 14000.
      if (a_edrvreport != DRV_REPORT_CHANGES && db->GetId(a_pdbdatum) == DB_ID_FRAMEHEIGHT)
        maximum = db->GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST);
      a_preply->Open(1, "reportrange");
      a_preply->Leaf(2, "id", Lexicon(record));
      a_preply->LeafLong(2, "rangemin", db->RangeGetCurrentMin(a_pdbdatum));
      a_preply->LeafLong(2, "rangemax", maximum);
      a_preply->LeafLong(2, "rangestep", db->RangeGetCurrentStep(a_pdbdatum));
      a_preply->Close(1, "reportrange");
      return true;
    }
    case DB_CONTAINERTYPE_STRING:
      a_preply->Open(1, "reportstring");
      a_preply->Leaf(2, "id", Lexicon(record));
      a_preply->LeafLong(2, "stringmaxlength", (long long)db->StringGetMaxLength(a_pdbdatum));
      a_preply->Close(1, "reportstring");
      return true;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container...%d", db->GetContainerType(a_pdbdatum));
      return false;
  }
}

// The two ALL kinds walk the registered settings and ignore a_pdbdatum. The others follow the
// constraint notifications from a_pdbdatum, and a null one writes nothing.
void CDrvGuiImpl::CmdReportContainers(DrvGuiReply* a_preply, EDRVREPORT a_edrvreport, CDbDatum* a_pdbdatum) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  std::lock_guard<std::recursive_mutex> lock(m_pstate->mutexRegistration);
  const DbLock dblock(db);
  const EDBBIN current = DrvGuiCurrentCameraBin(db);
  if (a_edrvreport == DRV_REPORT_ALL || a_edrvreport == DRV_REPORT_ALLDIFFERENT) {
    for (int id = 1; id <= DB_ID_LAST - 1; ++id) {
      CDbDatum* datum = RegisteredIn(current, id);
      if (!datum || !InCurrentView(datum, current)) continue;
      // Leaves out enums and ranges that match across the bins. A string setting has no such test
      // and is always included.
      if (a_edrvreport == DRV_REPORT_ALLDIFFERENT) {
        const int type = db->GetContainerType(datum);
        if (type == DB_CONTAINERTYPE_ENUM && db->EnumMatchAcrossBins(datum)) continue;
        if (type == DB_CONTAINERTYPE_RANGE && db->RangeMatchAcrossBins(datum)) continue;
      }
      AddContainer(a_preply, datum, a_edrvreport);
    }
    return;
  }
  for (CDbDatum* changed = a_pdbdatum; changed; changed = db->NotifyGetNext(DB_NOTIFY_CONSTRAINT, changed)) {
    // A setting that fails the test is passed over even for SINGLE, which therefore reports the
    // first suitable one; CmdReportValues gives up at the first refusal instead.
    if (!RegisteredIn(current, db->GetId(changed)) || !InCurrentView(changed, current)) continue;
    AddContainer(a_preply, changed, a_edrvreport);
    if (a_edrvreport == DRV_REPORT_SINGLE) break;
  }
}

// A null a_pdbdatum asks for all registered settings in one block; otherwise each changed setting
// in the access notifications gets its own block.
void CDrvGuiImpl::CmdReportAccesses(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, bool a_blCurrentBinOnly) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  std::lock_guard<std::recursive_mutex> lock(m_pstate->mutexRegistration);
  const DbLock dblock(db);
  const EDBBIN current = DrvGuiCurrentCameraBin(db);
  // Writes one id and access pair. Both callers first make sure that LookupGet finds a record, as
  // the id would otherwise be empty.
  auto entry = [&](CDbDatum* a_pdatum) {
    a_preply->Leaf(2, "id", Lexicon(db->LookupGet(a_pdatum)));
    a_preply->Leaf(2, "access", CDatabase::GetAccessTag(db->GetAccess(a_pdatum)));
  };
  if (!a_pdbdatum) {
    a_preply->Open(1, "reportaccesses");
    for (int id = 1; id <= DB_ID_LAST - 1; ++id) {
      CDbDatum* datum = RegisteredIn(current, id);
      if (!datum || !InCurrentView(datum, current)) continue;
      if (a_blCurrentBinOnly && db->GetBin(datum) != (int)current) continue;
      if (db->LookupGet(datum)) entry(datum);
    }
    a_preply->Close(1, "reportaccesses");
    return;
  }
  for (CDbDatum* changed = a_pdbdatum; changed; changed = db->NotifyGetNext(DB_NOTIFY_ACCESS, changed)) {
    if (!ReportedChange(changed, current, a_blCurrentBinOnly) || !db->LookupGet(changed)) continue;
    a_preply->Open(1, "reportaccesses");
    entry(changed);
    a_preply->Close(1, "reportaccesses");
  }
}

void CDrvGuiImpl::CmdReportUndefines(DrvGuiReply* a_preply) {
  CDatabase* db = m_pstate->pdatabase;
  std::lock_guard<std::recursive_mutex> lock(m_pstate->mutexRegistration);
  const DrvGuiRegistration& reg = m_pstate->registration;
  int row = 0;
  // The names from the latest "get" in row 0 come first. Only when there are none are the names
  // used that the registration left in the current camera's row.
  if (!reg.au32Undefined[0]) row = db ? DrvGuiCurrentCameraBin(db) : 0;
  // With no unknown names the block is left out altogether.
  if (!reg.au32Undefined[row]) return;
  a_preply->Open(1, "reportundefines");
  // The names came from the GUI: they go back as text, never as markup.
  for (unsigned i = 0; i < reg.au32Undefined[row]; ++i) a_preply->LeafCdata(2, "id", reg.aszUndefined[row][i]);
  a_preply->Close(1, "reportundefines");
}

// Lists the windows of the current camera with their position, size and skew. Nothing is written
// unless the GUI registered DB_ID_WINDOWBIN.
void CDrvGuiImpl::CmdReportWindows(DrvGuiReply* a_preply) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  std::lock_guard<std::recursive_mutex> lock(m_pstate->mutexRegistration);
  bool registered = false;
  // Registration under any one camera is enough.
  for (int row = DB_BIN_BITONAL_FRONT; row <= DB_BIN_COLOR_REAR; ++row) registered = registered || RegisteredIn(row, DB_ID_WINDOWBIN);
  if (!registered) {
    OSLOGDBG(OS_LOG_INFO, "You didn't register for windows...");
    return;
  }
  const EDBBIN current = DrvGuiCurrentCameraBin(db);
  a_preply->Open(1, "reportwindows");
  DbLookup2* record = db->LookupEdbid(DB_ID_WINDOWBIN);
  const DbLookupEnum* tag = record ? db->LookupDbEnum(record, db->GetWindowBin()) : nullptr;
  if (!record) OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL");
  if (record && !tag) OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL");
  // Without a tag for the window bin the loop does not run, and the block goes out empty.
  for (int window = 0; tag && window < db->GetWindowMax(); ++window) {
    CDbDatum* camera = db->FindInWindowBin((EDBID_WINDOW)window, current, DB_ID_CAMERAENABLE);
    // The first window without a usable camera setting ends the list; those after it are not
    // looked at.
    if (!camera || db->GetAccess(camera) == DB_ACCESS_UNDEFINED) break;
    char buffer[16] = "";
    // A camera value of 2 lists the window at once; with any other value GetNeedSendWindowAdd
    // decides. The buffer is only there for the call, its text is not used.
    if (db->GetCurrentLong(camera) != 2 &&
        !db->GetNeedSendWindowAdd(current, (EDBID_WINDOW)window, 8, buffer, sizeof buffer))
      continue;
    // A setting the window does not have is reported as 0, so every window has the same lines.
    auto value = [&](EDBID a_edbid) {
      CDbDatum* datum = db->FindInWindowBin((EDBID_WINDOW)window, current, a_edbid);
      return datum ? (long long)db->GetCurrentLong(datum) : 0LL;
    };
    a_preply->Leaf(2, "windowid", EntryLexicon(tag));
    a_preply->LeafLong(2, "imageoffsetx", value(DB_ID_FRAMEXOFFSET));
    a_preply->LeafLong(2, "imageoffsety", value(DB_ID_FRAMEYOFFSET));
    a_preply->LeafLong(2, "imagewidth", value(DB_ID_FRAMEWIDTH));
    a_preply->LeafLong(2, "imageheight", value(DB_ID_FRAMEHEIGHT));
    a_preply->LeafLong(2, "imageskewangle", value(DB_ID_IMAGESKEWANGLE));
  }
  a_preply->Close(1, "reportwindows");
  // Marks the window bin as a changed value, the kind of notification CmdReportValues steps
  // through. The early returns above skip this.
  CDbDatum* windowbin = db->Find(DB_ID_WINDOWBIN);
  if (windowbin) db->NotifySet(DB_NOTIFY_VALUE, windowbin);
}

// Gives one setting's value for each camera bin that has its own copy. Serves both the full report
// and "getallcamerawindowvalues".
void CDrvGuiImpl::CmdReportAllCameraWindowValues(DrvGuiReply* a_preply, EDBID a_edbid) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  ReportState state(db);
  // The block is opened before it is known whether any camera has the setting; this position lets
  // it be removed again.
  const size_t start = a_preply->Length();
  bool any = false;
  DbLookup2* record = db->LookupEdbid(a_edbid);
  a_preply->Open(1, "reportallcamerawindowvalues");
  a_preply->Leaf(2, "id", Lexicon(record));
  for (int bin = DB_BIN_BITONAL_FRONT; record && bin <= DB_BIN_COLOR_REAR; ++bin) {
    CDbDatum* datum = db->FindInBin((EDBBIN)bin, a_edbid);
    // Accepts only a datum that belongs to this very bin, so that a setting kept elsewhere is not
    // repeated as if each camera had its own.
    if (!datum || db->GetBin(datum) != bin) continue;
    const int type = db->GetContainerType(datum);
    // Checked before the camera lines are written, so the break leaves no half entry; cameras
    // already written are kept.
    if (type != DB_CONTAINERTYPE_ENUM && type != DB_CONTAINERTYPE_RANGE && type != DB_CONTAINERTYPE_STRING) {
      OSLOG(OS_LOG_ERROR, "Unrecognized container...<%d>", type);
      break;
    }
    any = true;
    a_preply->Leaf(2, "cameratype", bin == DB_BIN_BITONAL_FRONT || bin == DB_BIN_COLOR_FRONT ? "front" : "rear");
    // Relies on the order of the bins: both bitonal bins come before the color ones.
    a_preply->Leaf(2, "windowtype", bin <= DB_BIN_BITONAL_REAR ? "bitonal" : "color");
    if (type == DB_CONTAINERTYPE_ENUM) {
      const DbLookupEnum* entry = db->LookupDbEnum(record, db->GetCurrentLong(datum));
      a_preply->Leaf(2, "value", EntryLexicon(entry));
      a_preply->LeafCdata(2, "text", EntryLabel(entry));
    } else if (type == DB_CONTAINERTYPE_RANGE) {
      a_preply->LeafLong(2, "value", db->GetCurrentLong(datum));
      // The plain number serves as text here; no range label is looked up as in AddValueEntry.
      a_preply->LeafLong(2, "text", db->GetCurrentLong(datum));
    } else {
      a_preply->LeafCdata(2, "value", db->GetCurrentString(datum));
      a_preply->LeafCdata(2, "text", db->GetCurrentString(datum));
    }
  }
  if (!any) {
    a_preply->Truncate(start);
    return;
  }
  a_preply->Close(1, "reportallcamerawindowvalues");
}

// Reports the four magnification settings whether or not they are registered.
void CDrvGuiImpl::CmdReportValuesMag(DrvGuiReply* a_preply) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  a_preply->Open(1, "reportvalues");
  for (EDBID id : {DB_ID_MAGNIFICATIONFRONTX, DB_ID_MAGNIFICATIONFRONTY, DB_ID_MAGNIFICATIONREARX,
                   DB_ID_MAGNIFICATIONREARY}) {
    CDbDatum* datum = db->Find(id);
    DbLookup2* record = datum ? db->LookupGet(datum) : nullptr;
    // The result needs no check: an entry that fails leaves nothing in the reply, and the other
    // settings still go out.
    if (record) AddValueEntry(a_preply, datum, record);
  }
  a_preply->Close(1, "reportvalues");
}

// Describes the log by type, size and file name; the data itself is not sent. The device log must
// have been filled by DrvGuiFetchLog, as BuildTaskGet does.
void CDrvGuiImpl::CmdReportLog(DrvGuiReply* a_preply) {
  DeviceLog* log = m_pstate->pdriver ? m_pstate->pdriver->GetDeviceLog() : nullptr;
  if (!log) return;
  a_preply->Open(1, "reportlog");
  a_preply->Leaf(2, "logtype", log->szName);
  a_preply->LeafLong(2, "totalbytes", log->iDataSize);
  a_preply->Leaf(2, "logfilename", log->szFileName);
  a_preply->Close(1, "reportlog");
}

// Fetches the log the log setting selects; true when the device gave it.
bool DrvGuiFetchLog(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver) {
  DeviceLog* log = a_pdriver ? a_pdriver->GetDeviceLog() : nullptr;
  if (!log || !a_pdev) return false;
  // The log type and firmware are set before GetLog, which receives them in the same structure.
  log->u32LogType = (unsigned int)a_pdatabase->GetCurrentLongFromId(DB_ID_LOG);
  log->edbidfirmware = a_pdatabase->GetFirmware();
  if (a_pdev->GetLog(log, true) != DEV_STS_SUCCESS) return false;
  return true;
}

// Builds the full report. Without a database it still holds the task id and a success status, so
// the task is answered.
void CDrvGuiImpl::BuildTaskGet(DrvGuiReply* a_preply, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  // Held over all sections so that a new registration cannot come between them; the reports lock
  // it again, which the recursive mutex allows.
  std::lock_guard<std::recursive_mutex> lock(st->mutexRegistration);
  a_preply->Begin(a_i64TaskId);
  a_preply->Status(DRV_STS_SUCCESS);
  if (db) {
    CmdReportWindows(a_preply);
    CmdReportUndefines(a_preply);
    CmdReportContainers(a_preply, DRV_REPORT_ALL, nullptr);
    CmdReportProfile(a_preply);
    CmdReportValues(a_preply, DRV_REPORT_ALL, nullptr, false);
    CmdReportAccesses(a_preply, nullptr, false);
    // The order matters: the device is asked for its log only when the GUI registered the log
    // setting.
    if (RegisteredIn(DB_BIN_BITONAL_FRONT, DB_ID_LOG) && DrvGuiFetchLog(db, st->pdev, st->pdriver)) {
      CmdReportLog(a_preply);
      // The device and the driver are known to exist here, as DrvGuiFetchLog returns true only
      // with both.
      st->pdev->GetVersionInfo(st->pdriver->GetDeviceLog(), false);
    }
    CmdReportDebug(a_preply);
    // Ends at the first zero id or at the end of the table. DispatcherRegister fills two entries,
    // which gives two reports.
    for (int i = 0; i < (int)DRV_GUI_ALLCAMERA_IDS && st->registration.aedbidAllCamera[i]; ++i)
      CmdReportAllCameraWindowValues(a_preply, st->registration.aedbidAllCamera[i]);
    if (st->pdriver && st->posxmltaskReply) {
      // The same task object serves every full report, so the window list of the previous one is
      // cleared first.
      st->posxmltaskReply->Clear();
      st->pdriver->CmdReportWindowList(false, st->posxmltaskReply);
      a_preply->Add(st->posxmltaskReply->GetTaskBuffer());
    }
  }
  a_preply->End();
}

EOSSTS CDrvGuiImpl::TaskGet(long long a_i64TaskId, char* a_szOut, unsigned long a_u32Size) {
  // Reply() starts in the one buffer of the shared state, so one reply has to be finished and sent
  // before the next is begun.
  DrvGuiReply reply = Reply();
  BuildTaskGet(&reply, a_i64TaskId);
  // The copy is optional and cut to the caller's buffer. With a_szOut given, a_u32Size must be at
  // least 1, since 0 minus 1 wraps to a huge unsigned length.
  if (a_szOut) COsString::SStrNcpy(a_szOut, a_u32Size, reply.Text(), a_u32Size - 1);
  // The outcome of the send is not passed on: TaskGet returns success in any case, unlike
  // TaskGetValues.
  SendReply(reply);
  return OS_STS_SUCCESS;
}

// The short form for values alone: the registered settings in view, without windows, lists or
// accesses.
EOSSTS CDrvGuiImpl::TaskGetValues(long long a_i64TaskId) {
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  CmdReportValues(&reply, DRV_REPORT_ALL, nullptr, false);
  reply.End();
  return SendReply(reply);
}

// The reply grows with the counts the design lets grow (every profile with
// the full report), up to the largest message the GUI takes.
DrvGuiReply CDrvGuiImpl::Reply() { return DrvGuiReply(m_pstate->szReply, sizeof m_pstate->szReply, DRV_GUIFRAME_MAX); }

// The file and line given are those of this line, whichever command built the reply.
EOSSTS CDrvGuiImpl::SendReply(const DrvGuiReply& a_reply) { return SendToGui(a_reply.Text(), __FILE__, __LINE__); }
