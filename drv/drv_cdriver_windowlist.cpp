// The window-list report: one windowitem per scan window and camera of the
// window-bin list, with its image format and the formats it may take.
#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "os/os_coslog.h"
#include "os/os_cosxmltask.h"

namespace {

// The lexicon of a value of a setting; null, logged, when the dictionary
// does not know it.
const char* ValueLexicon(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, int a_iValue) {
  // A null setting skips the lookup and ends in the same logged null as an unknown value, so
  // WindowItem can pass a format it did not find.
  DbLookupEnum* entry = a_pdbdatum ? a_pdatabase->LookupDbEnum(a_pdatabase->LookupGet(a_pdbdatum), a_iValue) : nullptr;
  if (!entry) OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL");
  return entry ? entry->szLexicon : nullptr;
}

// The bitonal and the colour bin of one side give the same word; a null for other bins makes
// WindowItem refuse the item.
const char* CameraType(EDBBIN a_edbbin) {
  switch (a_edbbin) {
    case DB_BIN_BITONAL_FRONT:
    case DB_BIN_COLOR_FRONT:
      return "front";
    case DB_BIN_BITONAL_REAR:
    case DB_BIN_COLOR_REAR:
      return "rear";
    default:
      return nullptr;
  }
}

// One windowitem; false when the item cannot be reported.
bool WindowItem(CDatabase* a_pdatabase, COsXmlTask* a_ptask, CDbDatum* a_pdbdatumWindowBin, int a_iWindowBin) {
  EDBID_WINDOW window = 0;
  EDBBIN bin = DB_BIN_SEARCH;
  // One window-bin value holds both a scan window and a camera bin; the two parts together select
  // the settings read below.
  CDatabase::DecomposeWindowBin(a_iWindowBin, &window, &bin);
  const char* camera = CameraType(bin);
  if (!camera) {
    OSLOG(OS_LOG_PROGRAM, "unrecognized edbbin...%d", (int)bin);
    return false;
  }
  CDbDatum* format = a_pdatabase->FindInWindowBin(window, bin, DB_ID_IMAGEFORMAT);
  CDbDatum* enable = a_pdatabase->FindInWindowBin(window, bin, DB_ID_CAMERAENABLE);
  DbLookup2* formatLookup = format ? a_pdatabase->LookupGet(format) : nullptr;
  // The tag names the combined window-bin value, while the current format is looked up among the
  // image format's own values.
  const char* tag = ValueLexicon(a_pdatabase, a_pdbdatumWindowBin, a_iWindowBin);
  const char* current = ValueLexicon(a_pdatabase, format, format ? a_pdatabase->GetCurrentLong(format) : 0);
  // Checked before the first StartCommand, so an item refused here adds nothing to the task. The
  // loop below relies on format and its lookup being set; a missing enable setting does not refuse
  // the item.
  if (!tag || !current || !formatLookup) return false;
  // Only a current value of 2 reports "true": a value of 1, a missing setting or undefined access
  // all report "false".
  const bool enabled = enable && a_pdatabase->GetAccess(enable) != DB_ACCESS_UNDEFINED &&
                       a_pdatabase->GetCurrentLong(enable) == 2;
  // The number is the nesting depth: reportwindowlist is 1, windowitem 2 and the enum inside it 3.
  a_ptask->StartCommand("windowitem", 2);
  a_ptask->AddArgument("windowtag", tag);
  a_ptask->AddArgument("cameratype", camera);
  a_ptask->AddArgument("imageformat", current);
  a_ptask->AddArgument("windowenabled", enabled ? "true" : "false");
  a_ptask->AddArgument("link", "");
  a_ptask->AddArgument("override", "");
  a_ptask->StartCommand("enum", 3);
  a_ptask->AddArgument("id", formatLookup->szLexicon);
  // Walks the items the format setting currently offers, not just its selected value, and adds a
  // value and text pair for each.
  for (int i = 0; i < a_pdatabase->EnumGetCurrentItemCount(format); ++i) {
    DbLookupEnum* item = a_pdatabase->LookupDbEnum(formatLookup, a_pdatabase->EnumGetCurrentItem(format, i));
    if (!item) {
      OSLOG(OS_LOG_PROGRAM, "pdblookupenum is NULL");
      return false;
    }
    a_ptask->AddArgument("value", item->szLexicon);
    a_ptask->AddArgumentSafe("text", item->szLabel ? item->szLabel : "");
  }
  a_ptask->FinalizeCommand("enum");
  a_ptask->FinalizeCommand("windowitem");
  return true;
}

}  // namespace

// A whole report is a complete task with its own status; otherwise only the reportwindowlist
// element is written. Without a task from the caller, the database's own is used.
EOSSTS CDriver::CmdReportWindowList(bool a_blWhole, COsXmlTask* a_posxmltask) {
  CDatabase* database = m_pdriverstate ? m_pdriverstate->pdatabase : nullptr;
  if (!database) return OS_STS_FAIL;
  COsXmlTask* task = a_posxmltask ? a_posxmltask : database->GetXmlTask();
  if (a_blWhole) {
    task->StartTask(database->GetTaskId(), database->GetReplyId(), "success");
    task->StartCommand("reportwindowlist", 1);
  } else {
    task->StartNonTask("reportwindowlist", 1);
  }
  CDbDatum* windowbin = database->FindDirect(DB_BIN_MACHINE, DB_ID_WINDOWBIN);
  // Without a window-bin setting the count is 0, and the report is an empty list that still
  // succeeds.
  const int count = windowbin ? database->EnumGetCurrentItemCount(windowbin) : 0;
  for (int i = 0; i < count; ++i) {
    if (!WindowItem(database, task, windowbin, database->EnumGetCurrentItem(windowbin, i))) {
      // One refused item fails the entire report. A whole report is answered with a "fail" status
      // through the same task; otherwise the caller learns of it from the return value alone.
      if (a_blWhole) database->CreateTaskReportStatus("fail", task, true);
      return OS_STS_FAIL;
    }
  }
  if (!a_blWhole) {
    task->FinalizeNonTask("reportwindowlist");
    return OS_STS_SUCCESS;
  }
  task->FinalizeCommand("reportwindowlist");
  task->FinalizeTask();
  return OS_STS_SUCCESS;
}
