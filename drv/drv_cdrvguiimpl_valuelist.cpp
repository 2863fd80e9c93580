// Changes in bulk and the scan windows and stamp: "setvaluelist" writes
// many settings at chosen windows and cameras as one transaction;
// "windowadd" and "windowdelete"; the stamp text cache and graphics.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdblookup.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "drv/drv_cstamp.h"
#include "os/os_coslog.h"
#include "os/os_cosxml.h"

namespace {

const int kOn = 2;
// For the two "different" settings 1 means that sides or images share their values, which is what
// triggers the copies in SetValueLexicon.
const int kSidesSame = 1;
const int kImagesSame = 1;
const int kCroppingFixed = 2;
// Starting width and height of a new window's frame, before the conversion in DispatcherWindowAdd
// replaces them.
const int kFrameStart = 1200;

// If one of these is in a value list, the whole list is answered by TaskGet. DB_ID_WINDOWBIN
// counts unconditionally here, whereas "setvalue" also looks at whether the preview is shown.
bool FullReportSetting(int a_iId) {
  switch (a_iId) {
    case DB_ID_AUTOCOLORCONTENT:
    case DB_ID_FIRMWARE:
    case DB_ID_IMAGEFORMAT:
    case DB_ID_IMAGEMERGE:
    case DB_ID_INPUTDOCUMENT:
    case DB_ID_SLEEVEDOCUMENT:
    case DB_ID_WINDOWBIN:
      return true;
    default:
      return false;
  }
}

bool IsRear(int a_iBin) { return a_iBin == DB_BIN_BITONAL_REAR || a_iBin == DB_BIN_COLOR_REAR; }

// The leading decimal number of a text; characters after it are ignored,
// an empty text gives 0.
int LeadingNumber(const char* a_szText) {
  // "12mm" gives 12 and "abc" gives 0, where "setvalue" would refuse both. Values outside the int
  // range are clamped, so "2147483648" becomes 2147483647. The lower limit is written as
  // -0x7FFFFFFFL - 1 because its positive counterpart does not fit a 32-bit long.
  const long value = strtol(a_szText, nullptr, 10);
  return value > 0x7FFFFFFFL ? 0x7FFFFFFF : value < -0x7FFFFFFFL - 1 ? (int)(-0x7FFFFFFFL - 1) : (int)value;
}

}  // namespace

// Writes one value of a list and carries it to the linked side and image as far as the settings
// for sides and images call for it. It does not undo anything itself: on failure
// DispatcherSetValueList restores the whole database.
EOSSTS CDrvGuiImpl::SetValueLexicon(CDbDatum* a_pdbdatum, const char* a_szValue) {
  CDatabase* db = m_pstate->pdatabase;
  const bool sidesSame = db->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == kSidesSame;
  CDbDatum* linked = db->GetLinkedSide(a_pdbdatum);
  CDbDatum* target = a_pdbdatum;
  CDbDatum* copyTarget = linked;
  // With equal sides the front datum is written and the rear one copied from it. If the sides may
  // differ, a rear value is written where the GUI asked for it.
  if (sidesSame && linked && IsRear(db->GetBin(a_pdbdatum))) {
    target = linked;
    copyTarget = a_pdbdatum;
  }
  EDBSTS sts = DB_STS_FAIL;
  switch (db->GetContainerType(target)) {
    case DB_CONTAINERTYPE_ENUM: {
      DbLookup2* record = db->LookupGet(target);
      const DbLookupEnum* entry = record ? db->LookupLexiconEnum(record, a_szValue) : nullptr;
      if (!record) OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL <%d>", db->GetId(target));
      if (record && !entry) OSLOG(OS_LOG_ERROR, "Unrecognized lexicon enum %s...", a_szValue);
      // Both causes, no lookup record and an unknown word, were logged above and end the same way.
      if (!entry) return OS_STS_FAIL;
      sts = db->SetCurrentLong(target, (int)entry->u32Value, false);
      break;
    }
    case DB_CONTAINERTYPE_RANGE:
      sts = db->SetCurrentLong(target, LeadingNumber(a_szValue), false);
      break;
    case DB_CONTAINERTYPE_STRING:
      sts = db->SetCurrentString(target, a_szValue);
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container...<%s>", db->GetName(target));
      return OS_STS_FAIL;
  }
  if (sts != DB_STS_SUCCESS) return OS_STS_FAIL;
  // Returns before the copies below, because sidesSame was read before this write and may no
  // longer hold.
  if (db->GetId(target) == DB_ID_SIDESDIFFERENT) {
    db->CopySidesDifferent();
    return OS_STS_SUCCESS;
  }
  // Must come before the image copies, which read copyTarget as a source.
  if (sidesSame && copyTarget) db->CopySideToSide(copyTarget, target);
  // Each side fills its own linked image. With equal sides and front bitonal written, rear bitonal
  // has just been copied, then front colour follows front bitonal and rear colour follows rear
  // bitonal.
  if (db->GetCurrentLongFromId(DB_ID_IMAGESDIFFERENT) == kImagesSame) {
    if (CDbDatum* image = db->GetLinkedImage(target)) db->CopyImageToImage(image, target);
    if (copyTarget)
      if (CDbDatum* image = db->GetLinkedImage(copyTarget)) db->CopyImageToImage(image, copyTarget);
  }
  return OS_STS_SUCCESS;
}

// Reads a flat run of "id", "windowtag" and "value" nodes, where each value uses up the id and
// window given before it. The first failure ends the loop and restores the database, so the GUI
// sees either the whole list applied or none of it.
EOSSTS CDrvGuiImpl::DispatcherSetValueList(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!db) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  // The counterpart of RestoreAll below, so it must come before the first write.
  db->RememberAll();
  // The change reports at the end are taken from the notifications, which must therefore hold this
  // list's changes only.
  db->NotifyResetAll();
  EDBID reportList[DRV_GUI_ALLCAMERA_IDS] = {};
  int reported = 0;
  // An id of 0 and a window of -1 mean "not given yet".
  int id = 0, windowBin = -1;
  bool failed = false, fullReport = false;
  DbLookup2* windowRecord = db->LookupEdbid(DB_ID_WINDOWBIN);
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && !failed; more = a_posxml->NodeSibling()) {
    char name[64] = "", content[1024] = "";
    // A continue still moves on to the next sibling. After a failure the !failed test then ends
    // the loop.
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS) continue;
    a_posxml->NodeGetContent(content, sizeof content);
    if (!strcmp(name, "id")) {
      DbLookup2* record = db->LookupLexicon(content);
      if (!record) {
        OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL <%s>", content);
        failed = true;
        continue;
      }
      id = (int)record->u32Id;
      // The registered ids end at the first zero or at the array's capacity.
      for (int i = 0; i < (int)DRV_GUI_ALLCAMERA_IDS && st->registration.aedbidAllCamera[i]; ++i) {
        if ((int)st->registration.aedbidAllCamera[i] != id) continue;
        // One id may come several times, for instance once for each window, and duplicates are
        // kept. The count can thus reach the capacity, and further ids are logged and left out of
        // the report.
        if (reported < (int)DRV_GUI_ALLCAMERA_IDS)
          reportList[reported++] = (EDBID)id;
        else
          OSLOG(OS_LOG_ERROR, "The report list holds %d ids, leaving out %d...", (int)DRV_GUI_ALLCAMERA_IDS, id);
      }
    } else if (!strcmp(name, "windowtag")) {
      const DbLookupEnum* entry = windowRecord ? db->LookupLexiconEnum(windowRecord, content) : nullptr;
      if (!windowRecord) OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL <windowtag>");
      if (windowRecord && !entry) OSLOG(OS_LOG_ERROR, "Unrecognized lexicon enum %s...", content);
      if (!entry) {
        failed = true;
        continue;
      }
      windowBin = (int)entry->u32Value;
    } else if (!strcmp(name, "value")) {
      // The order within a group matters only in that both nodes must precede the value.
      if (!id || windowBin < 0) {
        OSLOG(OS_LOG_ERROR, "The <id> and <windowtag> are required for every set value");
        failed = true;
        continue;
      }
      CDbDatum* datum = db->FindInWindowBin((EDBID_WINDOWBIN)windowBin, (EDBID)id);
      // A setting that does not exist at this window and camera is skipped, and the rest of the
      // list still counts.
      if (!datum) {
        OSLOG(OS_LOG_INFO, "hdbdatum is NULL <%d>", id);
      } else {
        fullReport = fullReport || FullReportSetting(id);
        failed = SetValueLexicon(datum, content) != OS_STS_SUCCESS;
      }
      // Forces the next value to name its own id and window, so it cannot land on the previous
      // target by mistake.
      id = 0;
      windowBin = -1;
    }
  }
  a_posxml->NodePop();
  if (failed) {
    // The database is back at its earlier values, so the failure status goes out without a report.
    db->RestoreAll();
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  // A full report covers the changes, so the separate reports below are not needed.
  if (fullReport) return TaskGet(a_i64TaskId, nullptr, 0);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  // Constraints, values and accesses are each reported only when a notification of that kind
  // exists.
  if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_CONSTRAINT)) CmdReportContainers(&reply, DRV_REPORT_CHANGES, first);
  if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_VALUE)) CmdReportValues(&reply, DRV_REPORT_CHANGES, first, false);
  if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_ACCESS)) CmdReportAccesses(&reply, first, false);
  // Settings registered for all cameras are reported with their value at every window, in addition
  // to the plain changes.
  for (int i = 0; i < reported; ++i) CmdReportAllCameraWindowValues(&reply, reportList[i]);
  CmdReportProfileItem(&reply);
  reply.End();
  return SendReply(reply);
}

// The answer of the window commands: the windows, every value and access.
static EOSSTS WindowsAnswer(CDrvGuiImpl* a_pgui, long long a_i64TaskId) {
  DrvGuiReply reply = a_pgui->Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  a_pgui->CmdReportWindows(&reply);
  a_pgui->CmdReportValues(&reply, DRV_REPORT_ALL, nullptr, false);
  a_pgui->CmdReportAccesses(&reply, nullptr, false);
  reply.End();
  return a_pgui->SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherWindowAdd(COsXml*, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  // The search below starts at window 1, so a maximum below 2 leaves nothing to add.
  if (!db || db->GetWindowMax() < 2) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  int window = 0;
  // Takes the lowest free window. With a maximum of 4 the candidates are 1, 2 and 3, and window 0
  // is left out.
  for (int w = 1; w < db->GetWindowMax() && !window; ++w) {
    bool used = false;
    // A window is in use as soon as one of its cameras is on. A camera without a datum counts as
    // off.
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; ++bin) {
      CDbDatum* camera = db->FindInWindowBin((EDBID_WINDOW)w, (EDBBIN)bin, DB_ID_CAMERAENABLE);
      used = used || (camera && db->GetCurrentLong(camera) == kOn);
    }
    if (!used) window = w;
  }
  // Nothing has been written up to here, so a full set of windows fails without side effects.
  if (!window) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  if (db->GetCurrentLongFromId(DB_ID_CROPPINGMODE) != kCroppingFixed)
    db->SetCurrentLongFromId(DB_ID_CROPPINGMODE, kCroppingFixed, false);
  // Read after the switch to fixed cropping, so the alignment belongs to the mode that the new
  // window will use.
  const bool centred = db->IsCroppingBoxAlignmentCenter(db->GetCurrentLongFromId(DB_ID_CROPPINGMODE)) != 0;
  // Selects the new window first, so that the settings by id that follow go to it.
  db->SetWindow((EDBID_WINDOW)window);
  db->SetCurrentLongFromId(DB_ID_CAMERAENABLE, kOn, false);
  const int width = db->GetCurrentLongFromId(DB_ID_PHYSICALWIDTH);
  const int height = db->GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST);
  // The new frame starts upright at offset 0,0 with 1200 by 1200.
  db->SetCurrentLongFromId(DB_ID_IMAGESKEWANGLE, 0, false);
  db->SetCurrentLongFromId(DB_ID_FRAMEXOFFSET, 0, false);
  db->SetCurrentLongFromId(DB_ID_FRAMEYOFFSET, 0, false);
  db->SetCurrentLongFromId(DB_ID_FRAMEWIDTH, kFrameStart, false);
  db->SetCurrentLongFromId(DB_ID_FRAMEHEIGHT, kFrameStart, false);
  // Each of the four values is then replaced by one derived from the supported sizes, the
  // alignment and the physical size. The skew angle stays 0.
  for (EDBID frame : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT}) {
    const int value = db->Convert1200FromSupportedSizes(db->GetCurrentLongFromId(DB_ID_SUPPORTEDSIZES), centred, width,
                                                        height, frame);
    db->SetCurrentLongFromId(frame, value, false);
  }
  return WindowsAnswer(this, a_i64TaskId);
}

EOSSTS CDrvGuiImpl::DispatcherWindowDelete(COsXml*, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  // A refused delete changed nothing: the GUI must not take it for done.
  if (!db || db->DeleteCurrentWindow(db->GetWindowBin()) != DB_STS_SUCCESS)
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  // Done only after the delete has succeeded, so a refused delete leaves the cropping mode alone
  // too.
  if (db->GetCurrentLongFromId(DB_ID_CROPPINGMODE) != kCroppingFixed)
    db->SetCurrentLongFromId(DB_ID_CROPPINGMODE, kCroppingFixed, false);
  return WindowsAnswer(this, a_i64TaskId);
}

EOSSTS CDrvGuiImpl::DispatcherStampTextRemember(COsXml*, long long a_i64TaskId) {
  // A missing stamp object is answered like a failed save.
  if (!m_pstate->pstamp || m_pstate->pstamp->RememberText() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error saving Digital Stamp text values...");
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
}

EOSSTS CDrvGuiImpl::DispatcherStampTextRestore(COsXml*, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  // Must precede RestoreText, so that the reports below carry just what the restore changed.
  if (db) db->NotifyResetAll();
  if (!db || !m_pstate->pstamp || m_pstate->pstamp->RestoreText() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error Restoring Digital Stamp text values...");
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_VALUE)) CmdReportValues(&reply, DRV_REPORT_CHANGES, first, false);
  if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_ACCESS)) CmdReportAccesses(&reply, first, false);
  CmdReportProfileItem(&reply);
  reply.End();
  return SendReply(reply);
}

// The stamp graphic commands hand the command's XML to the database, which
// takes the graphic's path out of it.
static EOSSTS StampGraphic(CDrvGuiImpl* a_pgui, COsXml* a_posxml, long long a_i64TaskId, bool a_blAdd) {
  CDatabase* db = a_pgui->State()->pdatabase;
  char xml[1024] = "";
  // Both limits fit the buffer; a delete reads at most 512 bytes of it, an add the full 1024.
  const int size = a_blAdd ? 1024 : 512;
  if (!db || a_posxml->NodeGetContent(xml, size) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, a_blAdd ? "NodeGetContent failed. Could not get XML string..."
                                : "NodeGetContent failed. Couldn't get XML string...");
    return a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  const EDBSTS sts = a_blAdd ? db->StampGraphicAdd(xml) : db->StampGraphicDelete(xml);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, a_blAdd ? "Error adding Stamp Graphic file...(XML=%s)" : "Error deleting Stamp Graphic file...(XML=%s)",
          xml);
    return a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  DrvGuiReply reply = a_pgui->Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  CDbDatum* graphics = db->Find(DB_ID_STAMPGRAPHICFILENAME);
  // Adding or deleting a graphic can alter both the list of choices and the selected file, so
  // containers and values are reported. Without this datum only the profile item goes out.
  if (graphics) {
    a_pgui->CmdReportContainers(&reply, DRV_REPORT_CHANGES, graphics);
    a_pgui->CmdReportValues(&reply, DRV_REPORT_CHANGES, graphics, false);
  }
  a_pgui->CmdReportProfileItem(&reply);
  reply.End();
  return a_pgui->SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherStampGraphicAdd(COsXml* a_posxml, long long a_i64TaskId) {
  return StampGraphic(this, a_posxml, a_i64TaskId, true);
}

EOSSTS CDrvGuiImpl::DispatcherStampGraphicDelete(COsXml* a_posxml, long long a_i64TaskId) {
  return StampGraphic(this, a_posxml, a_i64TaskId, false);
}
