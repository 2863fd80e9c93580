// The handlers of <get>: the id names a setting by its host name, or one of
// the fixed reports (logs, profiles, regions, lists, counters, sorting
// configurations, supported features).  The answer is always a reply of its
// own; the task goes on whatever the report's outcome.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"

namespace {

enum GetForm {
  kLog,
  kLogUnchecked,
  kCustomOverride,
  kProfileData,
  kProfileList,
  kCroppingRegion,
  kBarcodeRegion,
  kColorTableList,
  kEcdoList,
  kIdList,
  kWindowList,
  kOutputImageCount,
  kPrinter,
  kSorting,
  kSupported,
};

struct GetEntry {
  const char* szId;
  GetForm eform;
  int iArgument;  // the log type or the sort feature
};

const GetEntry kGetForms[] = {
    {"logactivity", kLog, DB_ID_LOG_ENUM_ACTIVITY},
    {"logcustom1", kLog, DB_ID_LOG_ENUM_ACTIVITY},
    {"logeol", kLog, DB_ID_LOG_ENUM_EOL},
    {"loggeneral", kLog, DB_ID_LOG_ENUM_INFO},
    {"loggeneralxml", kLogUnchecked, DB_ID_LOG_ENUM_GENERAL_XML},
    {"logoperator", kLog, DB_ID_LOG_ENUM_OPERATOR},
    {"logservice", kLog, DB_ID_LOG_ENUM_SERVICE},
    {"logversion", kLog, DB_ID_LOG_ENUM_VERSION},
    {"logmeter", kLog, DB_ID_LOG_ENUM_METER},
    {"customoverride", kCustomOverride, 0},
    {"profileall", kProfileData, 0},
    {"profileiaprinter", kProfileData, 0},
    {"profilenoiaprinter", kProfileData, 0},
    {"profileblob", kProfileData, 0},
    {"profilesortbarcode", kProfileData, 0},
    {"profilelist", kProfileList, 0},
    {"profile", kProfileList, 0},
    {"imagecroppingregion", kCroppingRegion, 0},
    {"barcodesearchregion", kBarcodeRegion, 0},
    {"colortablelist", kColorTableList, 0},
    {"ecdolist", kEcdoList, 0},
    {"idlist", kIdList, 0},
    {"windowlist", kWindowList, 0},
    {"outputimagecount", kOutputImageCount, 0},
    {"printer", kPrinter, 0},
    {"sortmultifeedconfig", kSorting, DB_SORTER_FEATURE_MULTIFEED},
    {"sortpatchconfig", kSorting, DB_SORTER_FEATURE_PATCH},
    {"sortsizeconfig", kSorting, DB_SORTER_FEATURE_SIZE},
    {"supported", kSupported, 0},
};

const GetEntry* FindGetForm(const char* a_szId) {
  // Most ids name a setting: the first character turns most forms away.
  for (const GetEntry& entry : kGetForms)
    if (entry.szId[0] == a_szId[0] && strcmp(entry.szId, a_szId) == 0) return &entry;
  return nullptr;
}

}  // namespace

EOSSTS CDrvProcessCommands::EnterGet(OsXmlCallback*) {
  ClearSetFields();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterGetId(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->commandarea.szId, sizeof m_pbody->commandarea.szId, a_posxmlcallback, "fail");
}

EOSSTS CDrvProcessCommands::ExitGet(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  database->SetDbState(DB_STATE_HOSTCOMMAND);
  AnswerGet(m_pbody->commandarea.szId);
  database->ClearDbState(DB_STATE_HOSTCOMMAND);
  return OS_STS_SUCCESS;
}

void CDrvProcessCommands::AnswerGet(const char* a_szId) {
  const GetEntry* entry = FindGetForm(a_szId);
  if (!entry) {
    CreateTaskReportGetSet(a_szId, false, false);
    return;
  }
  switch (entry->eform) {
    case kLog:
    case kLogUnchecked:
      CreateTaskReportLog((unsigned int)entry->iArgument, entry->eform == kLog);
      return;
    case kCustomOverride:
      OSLOG(OS_LOG_ERROR, "We don't support <get> on <customoverride>...");
      ReplyStatus("fail");
      return;
    case kProfileData:
      CreateTaskReportDataFile(a_szId);
      return;
    case kProfileList:
      CreateTaskReportProfileList();
      return;
    case kCroppingRegion:
      ReportCroppingRegion(false);
      return;
    case kBarcodeRegion:
      ReportBarcodeRegion(false);
      return;
    case kColorTableList:
      // No colour-table report is offered: the host gets an answer of its
      // own rather than the previous task's reply.
      ReplyStatus("fail");
      return;
    case kEcdoList:
      CreateTaskReportEcdoList();
      return;
    case kIdList:
      CreateTaskReportIdList();
      return;
    case kWindowList:
      if (!m_pbody->pdriver || m_pbody->pdriver->CmdReportWindowList(true, nullptr) != OS_STS_SUCCESS)
        ReplyStatus("fail");
      return;
    case kOutputImageCount:
      CreateTaskReportOutputImageCount();
      return;
    case kPrinter:
      CreateTaskReportCartridgeDetected();
      return;
    case kSorting:
      CreateTaskReportSorting((EDB_SORTER_FEATURE)entry->iArgument);
      return;
    case kSupported:
      CreateTaskSupported();
      return;
  }
}
