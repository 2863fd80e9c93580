// The GUI's profile commands, the sort manager and its report, the
// information queries, simulation and debug settings, with the report
// elements they share with the other commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "db/db_cdbversion.h"
#include "db/db_dbrecords.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"

namespace {

// Passed to FormatOnce for the "about_copyright" label, so the year appears only where that
// label's text holds a single %d.
const int kCopyrightYear = 2019;
// Told to the GUI as "profilemax" in the answer of DispatcherQuerySupport.
const long kProfileMax = 65536;
// Size of a label id with its terminating zero, so an id keeps at most 63 characters. The key
// buffer in DispatcherGetLabels is sized from it as well.
const int kLabelIdSize = 64;

// Turns the report type number into the word the GUI receives. TaskSorter passes 1 and so
// announces "completelist", while DispatcherSortmgrSend passes the sorter's own type. A number
// outside 1 to 4, such as 0 or 5, gives "undefined" rather than a null pointer.
const char* SorterTypeWord(int a_iReportType) {
  switch (a_iReportType) {
    case 1:
      return "completelist";
    case 2:
      return "completeitem";
    case 3:
      return "changes";
    case 4:
      return "empty";
    default:
      return "undefined";
  }
}

// Replaces a null by an empty string, so that missing database or configuration texts can go to
// string functions and into the reply without a test at each place.
const char* Text(const char* a_sz) { return a_sz ? a_sz : ""; }

// A configured text used as a format: filled in only when it holds exactly
// one conversion, of the kind expected ('s' or 'd'); any other text is
// sent as it stands.
void FormatOnce(char* a_szOut, size_t a_u64Size, const char* a_szFormat, char a_cKind, const char* a_szArg, long a_lArg) {
  // Counting comes before formatting because the text is not known at build time. A second
  // conversion would make snprintf read an argument that was never passed.
  int conversions = 0;
  char kind = 0;
  for (const char* p = a_szFormat; *p; ++p) {
    if (*p != '%') continue;
    // A doubled percent sign is a literal and no conversion, so its second half is skipped too.
    // "100%% %s" therefore counts one conversion of kind 's' and is filled in.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++conversions;
    // Only the character right after the percent sign is kept. "%5s" yields the kind '5', matches
    // neither 's' nor 'd', and is sent unformatted. A percent sign at the very end yields the kind
    // 0, with the same result.
    kind = p[1];
  }
  if (conversions == 1 && kind == a_cKind) {
    if (a_cKind == 's')
      snprintf(a_szOut, a_u64Size, a_szFormat, a_szArg);
    else
      snprintf(a_szOut, a_u64Size, a_szFormat, a_lArg);
    return;
  }
  // The text goes out as an argument of "%s", so its percent signs are not interpreted. A doubled
  // percent sign stays doubled on this path.
  snprintf(a_szOut, a_u64Size, "%s", a_szFormat);
}

// The first child's name and content of the current element.
bool ChildAt(COsXml* a_posxml, char* a_szName, int a_iNameSize, char* a_szValue, int a_iValueSize) {
  // Both buffers are emptied first, so the caller finds valid strings even when false is returned.
  // Each buffer needs room for at least one character.
  a_szName[0] = a_szValue[0] = 0;
  if (a_posxml->NodeGetName(a_szName, a_iNameSize) != OS_STS_SUCCESS) return false;
  // An element whose content cannot be read counts as present with an empty value. Only a missing
  // name makes the caller skip the element.
  if (a_posxml->NodeGetContent(a_szValue, a_iValueSize) != OS_STS_SUCCESS) a_szValue[0] = 0;
  return true;
}

}  // namespace

// Adds the profile directories and then either the whole profile list or a single profile item,
// depending on the flag blReportProfileList. Commands that change the list set this flag before
// the report is made. Without a database nothing is added and the reply keeps what it already
// holds.
void CDrvGuiImpl::CmdReportProfile(DrvGuiReply* a_preply) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!db) return;
  char directory[512];
  COsFile::PathSet(directory, sizeof directory, Text(db->ProfileGetUserProfileDirectory()));
  COsFile::PathAppend(directory, sizeof directory, "ui");
  a_preply->Open(1, "reportprofilesdirectory");
  a_preply->LeafCdata(2, "directory", directory);
  a_preply->LeafCdata(2, "directoryinstalledgraphics", Text(db->ProfileGetInstalledProfileGraphicsDirectory()));
  a_preply->LeafCdata(2, "directoryusergraphics", Text(db->ProfileGetUserProfileGraphicsDirectory()));
  a_preply->Close(1, "reportprofilesdirectory");
  // A report lies in the profile list's one builder: the database stays
  // locked until it is copied and released, so that another thread's
  // report cannot replace it meanwhile.
  DbLock lock(db);
  // The flag is read and cleared in one step, so one request yields one full list and later
  // reports fall back to the single item. Two threads reporting at once cannot both take the same
  // request.
  if (st->blReportProfileList.exchange(false)) {
    // A list the profile list could not make whole leaves the reply short
    // of it: the GUI hears fail rather than success without its profiles.
    const char* list = db->ProfileReportProfileList();
    if (list)
      a_preply->Add(list);
    else
      a_preply->Refuse();
  } else {
    a_preply->Add(db->ProfileReportProfileItem(1));
  }
  // Releases the report that was just added to the reply. The lock is held until the function
  // returns, so this release is still covered by it.
  db->ProfileFree();
}

// The short form of CmdReportProfile: one item, no directories, and blReportProfileList is left
// untouched, so a pending full list still waits for the next CmdReportProfile. The report is
// built, added and released under one lock.
void CDrvGuiImpl::CmdReportProfileItem(DrvGuiReply* a_preply) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return;
  DbLock lock(db);
  a_preply->Add(db->ProfileReportProfileItem(1));
  db->ProfileFree();
}

// Wraps XML the sorter has already built in the reply's own elements. The text goes in through Add
// as markup, not as a leaf value. The caller keeps ownership of a_szXml and frees it afterwards.
void CDrvGuiImpl::CmdReportSorter(DrvGuiReply* a_preply, int a_iReportType, const char* a_szXml) {
  a_preply->Open(1, "sortmgrreply");
  a_preply->Open(2, "sortmgrreport");
  a_preply->Leaf(3, "sortmgrreporttype", SorterTypeWord(a_iReportType));
  a_preply->Add(a_szXml);
  a_preply->Close(2, "sortmgrreport");
  a_preply->Close(1, "sortmgrreply");
}

// Adds the debug settings as they are stored now. Without a database or a debug record the element
// is left out entirely.
void CDrvGuiImpl::CmdReportDebug(DrvGuiReply* a_preply) {
  const DbDebug* debug = m_pstate->pdatabase ? m_pstate->pdatabase->GetDebug() : nullptr;
  if (!debug) return;
  a_preply->Open(1, "reportdebug");
  a_preply->LeafCdata(2, "logging", debug->szLogging);
  a_preply->LeafLong(2, "logginglevel", debug->iLoggingLevel);
  a_preply->LeafCdata(2, "imagesfromscanner", debug->szImagesFromScanner);
  a_preply->LeafCdata(2, "imagestoapp", debug->szImagesToApp);
  a_preply->Close(1, "reportdebug");
}

// The sorter's whole configuration, as "setvalue" of a profile answers.
EOSSTS CDrvGuiImpl::TaskSorter(long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  // While the GUI is stopping, or without a database, the task is still answered with success, but
  // without any report.
  if (st->blGuiStopping || !st->pdatabase) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  const char* xml = st->pdatabase->GetDbSorter() ? st->pdatabase->SorterGetXml(DB_GROUP_SORTALL, true) : nullptr;
  if (xml) {
    CmdReportSorter(&reply, 1, xml);
    // SorterGetXml hands over the buffer, so it is freed here once CmdReportSorter has added it.
    // The cast only removes the const, which OsMemFree does not take.
    OsMemFree(const_cast<char*>(xml));
  }
  CmdReportProfileItem(&reply);
  reply.End();
  return SendReply(reply);
}

// Reads the children of a profile command into the one request record kept in the GUI state. The
// record is overwritten by each call, so its values hold only until the next profile command.
// Unknown elements are ignored, and when an element is repeated the last one counts. The result is
// success even if no child was found, so callers must check szId themselves.
EOSSTS CDrvGuiImpl::DispatchProfile(COsXml* a_posxml) {
  GuiProfileRequest& request = m_pstate->profilerequest;
  // Clears what the previous command left, so that an element missing from this one reads as empty
  // or false.
  memset(&request, 0, sizeof request);
  // The walk moves the cursor of the shared XML object. The matching NodePop puts it back on the
  // command element for whoever reads it next.
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64], value[1024];
    if (!ChildAt(a_posxml, name, sizeof name, value, sizeof value)) continue;
    if (!strcmp(name, "id")) {
      COsString::SStrNcpy(request.szId, sizeof request.szId, value, sizeof request.szId - 1);
    } else if (!strcmp(name, "filename")) {
      COsString::SStrNcpy(request.szFilename, sizeof request.szFilename, value, sizeof request.szFilename - 1);
    } else if (!strcmp(name, "text")) {
      COsString::SStrNcpy(request.szText, sizeof request.szText, value, sizeof request.szText - 1);
    } else if (!strcmp(name, "saveimages") || !strcmp(name, "sharedsettings")) {
      // Both elements fill the same option, and its meaning depends on the command:
      // DispatcherExport hands it to SaveLog, DispatcherReset to ProfileRestoreInstalledProfiles.
      // Only the exact text "true" sets it.
      request.blOption = !strcmp(value, "true");
    } else if (!strcmp(name, "profileitem")) {
      // A profile item carries its name and graphic one level deeper. They land in szText and
      // szFilename, the same fields the flat elements fill, so create and rename need not know
      // which form was sent.
      char text[1024] = "", graphic[512] = "";
      DrvGuiChildContent(a_posxml, "text", text, sizeof text, false);
      DrvGuiChildContent(a_posxml, "graphicfilename", graphic, sizeof graphic, false);
      COsString::SStrNcpy(request.szText, sizeof request.szText, text, sizeof request.szText - 1);
      COsString::SStrNcpy(request.szFilename, sizeof request.szFilename, graphic, sizeof request.szFilename - 1);
    }
  }
  a_posxml->NodePop();
  return OS_STS_SUCCESS;
}

// create and rename: the whole list on success, "badvalue" for a name or
// graphic that cannot be used.
static EOSSTS ProfileChanged(CDrvGuiImpl* a_pgui, long long a_i64TaskId, EDBSTS a_edbsts, const char* a_szFail) {
  DrvGuiState* st = a_pgui->State();
  if (a_edbsts == DB_STS_SUCCESS) {
    // Must be set before CmdReportProfile runs, since that call takes the flag and would otherwise
    // report a single item instead of the list.
    st->blReportProfileList = true;
    DrvGuiReply reply = a_pgui->Reply();
    reply.Begin(a_i64TaskId);
    reply.Status(DRV_STS_SUCCESS);
    a_pgui->CmdReportProfile(&reply);
    reply.End();
    return a_pgui->SendReply(reply);
  }
  // The name in use is something the user can correct, so it is answered with "badvalue". The
  // other database errors are answered with "fail".
  if ((int)a_edbsts == 4) {
    OSLOG(OS_LOG_ERROR, "The name is already used %d <%s>...", (int)a_edbsts, st->profilerequest.szText);
    return a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_BADVALUE);
  }
  // a_szFail is used as the format here, so a caller's text must hold %d for the status first and
  // %s for the profile name second.
  OSLOG(OS_LOG_ERROR, a_szFail, (int)a_edbsts, st->profilerequest.szText);
  return a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
}

// Reads a profile command's request; false, with "fail" answered, when
// its id is not the one the command takes.
static bool ProfileRequestFor(CDrvGuiImpl* a_pgui, COsXml* a_posxml, long long a_i64TaskId, const char* a_szId,
                              const char* a_szCommand) {
  // Fills the request before the id is compared. A caller that gets true can use the fields of
  // m_pstate->profilerequest directly and can rely on the database pointer being set.
  a_pgui->DispatchProfile(a_posxml);
  DrvGuiState* st = a_pgui->State();
  if (!strcmp(st->profilerequest.szId, a_szId) && st->pdatabase) return true;
  OSLOG(OS_LOG_ERROR, "Unsupported Id for %s command (%s)...", a_szCommand, st->profilerequest.szId);
  // The task is answered here, so a caller that gets false must return without sending a reply of
  // its own. A missing database takes this path as well, even when the id fits.
  a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  return false;
}

// The request's text is the new profile's name and its filename the graphic. ProfileChanged sends
// the one answer for success and failure alike.
EOSSTS CDrvGuiImpl::DispatcherCreate(COsXml* a_posxml, long long a_i64TaskId) {
  if (!ProfileRequestFor(this, a_posxml, a_i64TaskId, "profile", "create")) return OS_STS_FAIL;
  GuiProfileRequest& request = m_pstate->profilerequest;
  const EDBSTS sts = m_pstate->pdatabase->ProfileCreate(request.szText, request.szFilename);
  return ProfileChanged(this, a_i64TaskId, sts, "Fail to create profile %d <%s>...");
}

EOSSTS CDrvGuiImpl::DispatcherRename(COsXml* a_posxml, long long a_i64TaskId) {
  if (!ProfileRequestFor(this, a_posxml, a_i64TaskId, "profile", "rename")) return OS_STS_FAIL;
  GuiProfileRequest& request = m_pstate->profilerequest;
  const EDBSTS sts = m_pstate->pdatabase->ProfileRename(request.szText, request.szFilename);
  return ProfileChanged(this, a_i64TaskId, sts, "Fail to rename profile %d <%s>...");
}

EOSSTS CDrvGuiImpl::DispatcherDestroy(COsXml* a_posxml, long long a_i64TaskId) {
  if (!ProfileRequestFor(this, a_posxml, a_i64TaskId, "profile", "destroy")) return OS_STS_FAIL;
  GuiProfileRequest& request = m_pstate->profilerequest;
  const EDBSTS sts = m_pstate->pdatabase->ProfileDelete(request.szText);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to delete profile %d <%s>...", (int)sts, request.szText);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  // Set only after the deletion succeeded, so that the next profile report carries the whole list
  // without the deleted profile. TaskGet then answers the task.
  m_pstate->blReportProfileList = true;
  return TaskGet(a_i64TaskId, nullptr, 0);
}

EOSSTS CDrvGuiImpl::DispatcherReset(COsXml* a_posxml, long long a_i64TaskId) {
  if (!ProfileRequestFor(this, a_posxml, a_i64TaskId, "profilelist", "reset")) return OS_STS_FAIL;
  GuiProfileRequest& request = m_pstate->profilerequest;
  // blOption comes from the "saveimages" or "sharedsettings" element and is false when the command
  // has neither.
  const EDBSTS sts = m_pstate->pdatabase->ProfileRestoreInstalledProfiles(request.blOption);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to reset profilelist %d...", (int)sts);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  m_pstate->blReportProfileList = true;
  return TaskGet(a_i64TaskId, nullptr, 0);
}

// Takes the path from the request's filename; the text element plays no part in this command.
EOSSTS CDrvGuiImpl::DispatcherImport(COsXml* a_posxml, long long a_i64TaskId) {
  if (!ProfileRequestFor(this, a_posxml, a_i64TaskId, "profilelist", "import")) return OS_STS_FAIL;
  GuiProfileRequest& request = m_pstate->profilerequest;
  const EDBSTS sts = m_pstate->pdatabase->ProfileImport(request.szFilename, false, nullptr);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to import profilelist %d <%s>...", (int)sts, request.szFilename);
    CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  m_pstate->blReportProfileList = true;
  return TaskGet(a_i64TaskId, nullptr, 0);
}

// Serves two ids, "rulog" through the device and "profilelist" through the database. It therefore
// reads the request itself instead of using ProfileRequestFor, which accepts one id and insists on
// a database: the log can be saved without one.
EOSSTS CDrvGuiImpl::DispatcherExport(COsXml* a_posxml, long long a_i64TaskId) {
  DispatchProfile(a_posxml);
  DrvGuiState* st = m_pstate;
  GuiProfileRequest& request = st->profilerequest;
  if (!strcmp(request.szId, "rulog")) {
    // Without a device the save counts as failed, so the command is still answered.
    const EDEVSTS sts = st->pdev ? st->pdev->SaveLog(request.szFilename, request.szText, request.blOption, true,
                                                     nullptr, false)
                                 : DEV_STS_FAIL;
    if (sts == DEV_STS_SUCCESS) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
    OSLOG(OS_LOG_ERROR, "Fail to save rulog %d <%s>...", (int)sts, request.szFilename);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  // A profile list export without a database falls through to the last answer, which logs the id
  // as unsupported and sends "fail".
  if (!strcmp(request.szId, "profilelist") && st->pdatabase) {
    const EDBSTS sts = st->pdatabase->ProfileExport(request.szFilename);
    if (sts == DB_STS_SUCCESS) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
    OSLOG(OS_LOG_ERROR, "Fail to export profilelist %d <%s>...", (int)sts, request.szFilename);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  OSLOG(OS_LOG_ERROR, "Unsupported Id for export command (%s)...", request.szId);
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
}

// Passes the sorter command on as XML text and returns the sorter's result with the current
// profile item. Two heap buffers are involved: text belongs to this method and is freed right
// after the sorter has read it, while result comes from the sorter and is freed once it is in the
// reply.
EOSSTS CDrvGuiImpl::DispatcherSortmgrSend(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDbSorter* sorter = st->pdatabase ? st->pdatabase->GetDbSorter() : nullptr;
  char* text = static_cast<char*>(OsMemAlloc(DRV_GUI_WORK_SIZE));
  if (!text) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  // The sorter reads the command element with everything inside it.
  a_posxml->NodePush();
  const bool read = a_posxml->NodeRewind() == OS_STS_SUCCESS &&
                    a_posxml->NodeGetContent(text, DRV_GUI_WORK_SIZE) == OS_STS_SUCCESS;
  // Restores the cursor whether or not the read succeeded; the outcome is kept in read and tested
  // afterwards.
  a_posxml->NodePop();
  char* result = nullptr;
  if (read && sorter) {
    // Clears the status before the command runs, so that a "badvalue" read below comes from this
    // command and not from an earlier one.
    sorter->SetDrvSts(DRV_STS_SUCCESS);
    result = sorter->ProcessSortmgrSend(text);
  }
  OsMemFree(text);
  // Reached with null when the read failed, when there is no sorter, or when the sorter gave no
  // result. Past this block sorter is certainly set, since only a sorter can have produced the
  // result.
  if (!result) {
    if (sorter) sorter->SetDrvSts(DRV_STS_SUCCESS);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  // Only "badvalue" is passed on. With a result in hand, any other sorter status is sent as
  // success.
  reply.Status(sorter->GetDrvSts() == DRV_STS_BADVALUE ? DRV_STS_BADVALUE : DRV_STS_SUCCESS);
  CmdReportProfileItem(&reply);
  CmdReportSorter(&reply, sorter->GetReportType(), result);
  reply.End();
  // Freed after CmdReportSorter has used it and before the reply is sent. The status is then
  // reset, as on the failure path, so the sorter is left with success either way.
  OsMemFree(result);
  sorter->SetDrvSts(DRV_STS_SUCCESS);
  return SendReply(reply);
}

// Collects what the scanner and its configuration support into one "reportinquiry". Some values
// are asked of the scanner target and others of the ADF target, so a key must be looked up under
// the right one. Optional elements are left out when they have no value, while others get a fixed
// word such as "none".
EOSSTS CDrvGuiImpl::DispatcherQuerySupport(COsXml*, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  if (!db) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  const EDBCONFIGTARGET scanner = DB_CONFIG_TARGET_SCANNER, adf = DB_CONFIG_TARGET_ADF;
  // Answers whether the key exists in the scanner's configuration, not what value it holds.
  auto yes = [&](const char* a_szKey) { return db->ConfigExists(a_szKey, scanner) ? "true" : "false"; };
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportinquiry");
  reply.LeafLong(2, "processid", (long long)COsThread::GetProcessId());
  reply.LeafCdata(2, "model", Text(db->ConfigGetString("model", adf)));
  reply.Leaf(2, "clearflash", db->ConfigEnumExists("diagnostictype", "diagclearflash", adf) ? "true" : "false");
  if (const char* tab = db->ConfigEnumGetFirst("componenttab", scanner)) reply.Leaf(2, "componenttab", tab);
  reply.Leaf(2, "fwdownload", yes("fwdownload"));
  reply.Leaf(2, "imagetest", yes("imagetest"));
  reply.LeafLong(2, "zoomtofitwidth", db->ConfigRangeGetMax("zoomtofitwidth", scanner));
  reply.Leaf(2, "criticalerror", "false");
  reply.Leaf(2, "frontside", Text(db->ConfigEnumGetFirst("frontside", adf)));
  reply.Leaf(2, "acddetectonly", "false");
  const char* eol = db->ConfigEnumGetFirst("eolmode", scanner);
  reply.Leaf(2, "eolmode", eol ? eol : "none");
  // A configured printer takes precedence over printing on the image. With both keys present the
  // "printer" text is sent, with only "printonimage" the word is "digital", and with neither it
  // stays "none".
  char printer[512] = "none";
  if (db->ConfigExists("printer", scanner))
    COsString::SStrNcpy(printer, sizeof printer, Text(db->ConfigGetString("printer", scanner)), sizeof printer - 1);
  else if (db->ConfigExists("printonimage", scanner))
    COsString::SStrCpy(printer, sizeof printer, "digital");
  reply.LeafCdata(2, "printer", printer);
  reply.Leaf(2, "dualstacking", yes("dualstacking"));
  reply.Leaf(2, "calibrateuddslandscape", yes("calibrateuddslandscape"));
  const char* sides = db->ConfigEnumGetFirst("backgroundsidessame", scanner);
  if (sides && sides[0]) reply.Leaf(2, "backgroundsidessame", sides);
  if (db->ConfigExists("stamp", scanner)) {
    reply.Open(2, "stamp");
    reply.Open(3, "enum");
    reply.Leaf(4, "id", "stampgraphicfileformat");
    // The enumeration keeps its place by value: each step passes the value just reported to get
    // the one after it, until null ends the list.
    for (const char* v = db->ConfigEnumGetFirst("stampgraphicfileformat", scanner); v;
         v = db->ConfigEnumGetNext("stampgraphicfileformat", v, scanner))
      reply.Leaf(4, "value", v);
    reply.Close(3, "enum");
    reply.Close(2, "stamp");
  }
  if (CDbSorter* sorter = db->GetDbSorter()) {
    // Both ends are included, so the feature DB_SORTER_FEATURE_SIZE is asked as well. Features
    // without an inquiry text add nothing.
    for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; ++feature) {
      const char* inquiry = sorter->Get((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_INQUIRY);
      if (inquiry && inquiry[0]) reply.Add(inquiry);
    }
  }
  reply.LeafLong(2, "profilemax", kProfileMax);
  reply.Close(1, "reportinquiry");
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherGetAllVersions(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (st->blGuiStopping || !db) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  DeviceLog* log = st->pdriver ? st->pdriver->GetDeviceLog() : nullptr;
  if (log) {
    // The log record serves as request and result. The firmware and log type are set before
    // GetVersionInfo receives it, and the CD name and version are read from it further down.
    log->edbidfirmware = DB_FIRMWARE_ADF;
    log->u32LogType = 12;
    if (st->pdev) st->pdev->GetVersionInfo(log, false);
  }
  CDbVersion* version = db->GetDbVersion();
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportallversions");
  reply.LeafCdata(2, "driver", Text(version->GetVersionDriver()));
  reply.LeafCdata(2, "firmwareadf", Text(version->GetVersionFirmwareAdf()));
  reply.LeafCdata(2, "firmwareflatbed", Text(version->GetVersionFirmwareFlatbed()));
  reply.LeafCdata(2, "zibroadf", Text(version->GetVersionZibroAdf()));
  reply.LeafCdata(2, "zibroflatbed", Text(version->GetVersionZibroFlatbed()));
  reply.LeafCdata(2, "cdtitle", log ? log->szCdName : "");
  reply.LeafCdata(2, "cdversion", log ? log->szCdVersion : "");
  const char* url = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_URLSUPPORTMODEL) : "";
  char support[1024] = "";
  // The configured address may hold one %s for the model name: "help/%s" with the model "m1"
  // becomes "help/m1". An address without it is sent unchanged, and an empty one leaves the
  // element out.
  FormatOnce(support, sizeof support, Text(url), 's', Text(db->ConfigGetString("model", DB_CONFIG_TARGET_ADF)), 0);
  if (support[0]) reply.LeafCdata(2, "urlsupportmodel", support);
  reply.LeafCdata(2, "allversions", DrvGuiLogText(log).c_str());
  reply.LeafCdata(2, "assistpanel", Text(version->GetVersionAssistpanel()));
  reply.LeafCdata(2, "driverquorin", Text(version->GetVersionDriverQuorin()));
  reply.Close(1, "reportallversions");
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherGetLogDirectory(COsXml*, long long a_i64TaskId) {
  char directory[512] = "";
  // The directory reported is the configured user root directory; without a configuration an empty
  // path is used.
  COsFile::PathSet(directory, sizeof directory, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_USERROOTDIRECTORY) : "");
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportlogdirectory");
  reply.LeafCdata(2, "directory", directory);
  reply.Close(1, "reportlogdirectory");
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherReportVersionUser(COsXml* a_posxml, long long a_i64TaskId) {
  char version[512] = "";
  a_posxml->NodePush();
  const bool child = a_posxml->NodeChild() == OS_STS_SUCCESS;
  // Only the first child is read, and it is copied to a local buffer before the cursor is
  // restored. A command without a child leaves the stored version as it was and is still answered
  // with success.
  if (child) a_posxml->NodeGetContent(version, sizeof version);
  a_posxml->NodePop();
  if (child && m_pstate->pdatabase) m_pstate->pdatabase->GetDbVersion()->SetVersionUi(version);
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
}

// Answers each requested id with a "label" element followed directly by its "text", in the order
// asked. Some ids are filled in with the model name, a directory or the year, and the rest come
// straight from the label table. An id starting with "range_" also expands into one pair for each
// step of that setting's range.
EOSSTS CDrvGuiImpl::DispatcherGetLabels(COsXml* a_posxml, long long a_i64TaskId) {
  CDatabase* db = m_pstate->pdatabase;
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportlabels");
  a_posxml->NodePush();
  // Testing db in the loop condition keeps the reply whole without a database: the GUI gets
  // success with an empty "reportlabels".
  for (EOSSTS more = a_posxml->NodeChild(); db && more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char id[kLabelIdSize] = "";
    a_posxml->NodeGetContent(id, sizeof id);
    char text[1024] = "";
    bool range = false;
    if (!strcmp(id, "mainform") || !strcmp(id, "tooltip_help")) {
      FormatOnce(text, sizeof text, db->LabelGet(id, "???", -1), 's',
                 Text(db->ConfigGetString("modelnamedialog", DB_CONFIG_TARGET_SCANNER)), 0);
    } else if (!strcmp(id, "model")) {
      snprintf(text, sizeof text, "%s", Text(db->ConfigGetString("model", DB_CONFIG_TARGET_ADF)));
    } else if (!strcmp(id, "modeldir")) {
      snprintf(text, sizeof text, "%s", g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY) : "");
    } else if (!strncmp(id, "range_", 6)) {
      range = true;
    } else if (!strcmp(id, "about_copyright")) {
      FormatOnce(text, sizeof text, db->LabelGet(id, "???", -1), 'd', nullptr, kCopyrightYear);
    } else {
      snprintf(text, sizeof text, "%s", db->LabelGet(id, "???", -1));
    }
    reply.LeafCdata(2, "label", id);
    reply.LeafCdata(2, "text", text);
    if (!range) continue;
    // Skips the six characters of "range_" to get the setting's name. The bitonal front bin is
    // searched first and the color one only when that finds nothing. If neither has it, just the
    // pair already added, with its empty text, is sent.
    CDbDatum* datum = db->FindFromName(DB_BIN_BITONAL_FRONT, id + 6);
    if (!datum) datum = db->FindFromName(DB_BIN_COLOR_FRONT, id + 6);
    if (!datum) continue;
    const long minimum = db->RangeGetDefaultMin(datum), maximum = db->RangeGetDefaultMax(datum);
    const long step = db->RangeGetDefaultStep(datum);
    // Both limits are included: "range_x" from 0 to 100 in steps of 50 gives the keys range_x_0,
    // range_x_50 and range_x_100. A step of zero or less gives none, which also keeps the loop
    // from running forever.
    for (long value = minimum; step > 0 && value <= maximum; value += step) {
      // The id is cut at its size; the key keeps its whole number.
      char key[kLabelIdSize + 24];
      // The longest key needs 63 characters of id, the underscore, up to 20 for a 64-bit number
      // with its sign and the closing zero. These 85 fit into the 88 of the buffer.
      snprintf(key, sizeof key, "%.*s_%ld", kLabelIdSize - 1, id, value);
      reply.LeafCdata(2, "label", key);
      reply.LeafCdata(2, "text", db->LabelGet(key, "???", -1));
    }
  }
  a_posxml->NodePop();
  reply.Close(1, "reportlabels");
  reply.End();
  return SendReply(reply);
}

// Shared by the set and query commands, so both describe the state in the same form. Each
// override's id becomes the element name.
static void SimulationReport(DrvGuiReply* a_preply, const DbSimulation* a_psimulation) {
  a_preply->Open(1, "reportsimulation");
  const char* mode = a_psimulation->szSimulation;
  // The stored mode "once" is shown to the GUI as "false"; other modes are sent as they are
  // stored.
  a_preply->LeafCdata(2, "simulation", !strcmp(mode, "once") ? "false" : mode);
  a_preply->LeafCdata(2, "simmodel", a_psimulation->szModel);
  a_preply->LeafCdata(2, "simflatbed", a_psimulation->szFlatbed);
  // The first empty id ends the list, so overrides must be stored from index 0 without gaps, as
  // DispatcherSetSimulation does.
  for (int i = 0; i < DB_SIMULATION_FLAGS && a_psimulation->aflag[i].szId[0]; ++i)
    a_preply->LeafCdata(2, a_psimulation->aflag[i].szId, a_psimulation->aflag[i].szValue);
  a_preply->Close(1, "reportsimulation");
}

EOSSTS CDrvGuiImpl::DispatcherSetSimulation(COsXml* a_posxml, long long a_i64TaskId) {
  DbSimulation* sim = m_pstate->pdatabase ? m_pstate->pdatabase->GetSimulation() : nullptr;
  if (!sim) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  // The overrides of a command replace the earlier ones completely. The mode, model and flatbed
  // are not cleared and keep their values when the command does not name them.
  memset(sim->aflag, 0, sizeof sim->aflag);
  int overrides = 0;
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[DB_SIMULATION_NAME_SIZE], value[DB_SIMULATION_NAME_SIZE];
    if (!ChildAt(a_posxml, name, sizeof name, value, sizeof value)) continue;
    if (!strcmp(name, "simulation")) {
      COsString::SStrNcpy(sim->szSimulation, sizeof sim->szSimulation, value, sizeof sim->szSimulation - 1);
    } else if (!strcmp(name, "simmodel")) {
      COsString::SStrNcpy(sim->szModel, sizeof sim->szModel, value, sizeof sim->szModel - 1);
    } else if (!strcmp(name, "simflatbed")) {
      // Any element that is not one of the three fixed names is taken as an override. Once the
      // table is full, further ones are logged and skipped, but the walk goes on, so a mode or
      // model that follows them is still stored.
      COsString::SStrNcpy(sim->szFlatbed, sizeof sim->szFlatbed, value, sizeof sim->szFlatbed - 1);
    } else if (overrides >= DB_SIMULATION_FLAGS) {
      OSLOG(OS_LOG_ERROR, "The simulation holds %d overrides, leaving out <%s>...", DB_SIMULATION_FLAGS, name);
    } else {
      DbSimulationFlag& flag = sim->aflag[overrides++];
      COsString::SStrNcpy(flag.szId, sizeof flag.szId, name, sizeof flag.szId - 1);
      COsString::SStrNcpy(flag.szValue, sizeof flag.szValue, value, sizeof flag.szValue - 1);
    }
  }
  a_posxml->NodePop();
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  SimulationReport(&reply, sim);
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherQuerySimulation(COsXml*, long long a_i64TaskId) {
  DbSimulation* sim = m_pstate->pdatabase ? m_pstate->pdatabase->GetSimulation() : nullptr;
  if (!sim) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  reply.Open(1, "reportsimulationmodels");
  // The model, override and flatbed tables end at their first empty entry or at their full size,
  // whichever comes first.
  for (int i = 0; i < DB_SIMULATION_MODELS && sim->aszModel[i][0]; ++i) reply.LeafCdata(2, "id", sim->aszModel[i]);
  reply.Close(1, "reportsimulationmodels");
  reply.Open(1, "reportsimulationinquiry");
  // Entries in this element are flat runs of id, value and text without a wrapper of their own, so
  // the three must stay together and in this order.
  reply.Leaf(2, "id", "simulation");
  reply.Leaf(2, "value", "false");
  reply.Leaf(2, "text", "simulation");
  reply.Leaf(2, "id", "simmodel");
  // The first model in the table is offered as the default; the model in use is sent by
  // SimulationReport at the end.
  reply.LeafCdata(2, "value", sim->aszModel[0]);
  reply.Leaf(2, "text", "model");
  for (int i = 0; i < DB_SIMULATION_FLAGS && sim->aflag[i].szId[0]; ++i) {
    reply.LeafCdata(2, "id", sim->aflag[i].szId);
    reply.LeafCdata(2, "value", sim->aflag[i].szValue);
    reply.LeafCdata(2, "text", sim->aflag[i].szText);
  }
  reply.Close(1, "reportsimulationinquiry");
  reply.Open(1, "reportsimulationflatbed");
  reply.Leaf(2, "id", "(none)");
  for (int i = 0; i < DB_SIMULATION_FLATBEDS && sim->aszFlatbed[i][0]; ++i) reply.LeafCdata(2, "id", sim->aszFlatbed[i]);
  reply.Close(1, "reportsimulationflatbed");
  SimulationReport(&reply, sim);
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherSetDebug(COsXml* a_posxml, long long a_i64TaskId) {
  DbDebug* debug = m_pstate->pdatabase ? m_pstate->pdatabase->GetDebug() : nullptr;
  if (!debug) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64], value[DB_DEBUG_TEXT_SIZE];
    if (!ChildAt(a_posxml, name, sizeof name, value, sizeof value)) continue;
    // Only the settings named in the command change; the others keep their stored values.
    if (!strcmp(name, "logging"))
      COsString::SStrNcpy(debug->szLogging, sizeof debug->szLogging, value, sizeof debug->szLogging - 1);
    else if (!strcmp(name, "imagesfromscanner"))
      COsString::SStrNcpy(debug->szImagesFromScanner, sizeof debug->szImagesFromScanner, value, DB_DEBUG_TEXT_SIZE - 1);
    else if (!strcmp(name, "imagestoapp"))
      COsString::SStrNcpy(debug->szImagesToApp, sizeof debug->szImagesToApp, value, DB_DEBUG_TEXT_SIZE - 1);
    else if (!strcmp(name, "logginglevel"))
      debug->iLoggingLevel = (int)strtol(value, nullptr, 10);
  }
  a_posxml->NodePop();
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  // Reads back the same record that was just written, so the GUI sees the values as stored,
  // including a level of 0 when the text sent was not a number.
  CmdReportDebug(&reply);
  reply.End();
  return SendReply(reply);
}
