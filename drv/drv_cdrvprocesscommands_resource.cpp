// The handlers of rename, reset and the resource brackets: the current
// profile renamed, one setting, a region, the profile or everything put
// back to its default and answered with what changed, and the device
// resource begun and ended around the host's own work.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_cdrvsetform.h"
#include "os/os_coslog.h"

namespace {

// Gathers a rename or reset over several XML callbacks and carries it out at the closing element.
// The Enter handlers first clear the fields in the shared body and then copy element texts into
// them, and the Exit handler acts on what they left. ExitReset picks a branch by the id: the
// database resets whole profiles, ResetRegion a group of settings, and ResetOneSetting a single
// one together with the settings tied to it. The resource handlers need no gathered fields and
// turn the device's answer straight into a reply.
const EDBID kFrame[] = {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT,
                        DB_ID_IMAGESKEWANGLE};
const EDBID kBarcodeRegion[] = {DB_ID_BARCODESEARCHREGIONOFFSETX, DB_ID_BARCODESEARCHREGIONOFFSETY,
                                DB_ID_BARCODESEARCHREGIONWIDTH, DB_ID_BARCODESEARCHREGIONHEIGHT};

// A switch and the value it switches on: resetting one resets both.
struct SwitchedValue {
  EDBID edbidSwitch;
  EDBID edbidValue;
};
const SwitchedValue kSwitchedValues[] = {
    {DB_ID_ADFTIMEOUTENABLED, DB_ID_TRANSPORTTIMEOUT},
    {DB_ID_BATCHCOUNTENABLED, DB_ID_BATCHCOUNT},
    {DB_ID_MULTIFEEDLENGTHENABLED, DB_ID_PAGESIZELIMIT},
    {DB_ID_MULTIFEEDSOUNDENABLED, DB_ID_MULTIFEEDSOUND},
};

// The word of a rename whose element text does not fit its field.
const char kRenameRefusal[] = "badvalue";

}  // namespace

// The fields outlive a command, so they are emptied here. Otherwise a rename lacking an element
// would take the id, text or graphic of the one before.
EOSSTS CDrvProcessCommands::EnterRename(OsXmlCallback*) {
  m_pbody->szRenameId[0] = 0;
  m_pbody->szRenameText[0] = 0;
  ForgetGraphic();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterRenameId(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szRenameId, sizeof m_pbody->szRenameId, a_posxmlcallback, kRenameRefusal);
}

EOSSTS CDrvProcessCommands::EnterRenameProfileitemText(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szRenameText, sizeof m_pbody->szRenameText, a_posxmlcallback, kRenameRefusal);
}

EOSSTS CDrvProcessCommands::EnterRenameProfileitemGraphicfilename(OsXmlCallback* a_posxmlcallback) {
  return TakeGraphic(a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::ExitRename(OsXmlCallback*) {
  // Only the profile can be renamed. A rename without an id arrives here with the empty string set
  // by EnterRename and is refused the same way.
  if (strcmp(m_pbody->szRenameId, "profile") != 0) {
    OSLOG(OS_LOG_ERROR, "Unsupported id for rename %s...", m_pbody->szRenameId);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  // Without a graphic of its own the profile keeps the one it has; an
  // empty one named takes it away.
  const EDBSTS sts = m_pbody->pdatabase->ProfileRename(m_pbody->szRenameText, NamedGraphic());
  // The database's result reaches the host as the reply's word. The handler itself returns success
  // even when the rename was refused.
  ReplyStatus(GetLexiconStatusFromEdbsts(sts));
  return OS_STS_SUCCESS;
}

// ExitReset takes an empty id to mean everything, so an id left by an earlier command would pick
// the wrong branch. The flag starts false for a reset that has no sharedsettings element.
EOSSTS CDrvProcessCommands::EnterReset(OsXmlCallback*) {
  ClearSetFields();
  m_pbody->blSetupFlag = false;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterResetId(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->commandarea.szId, sizeof m_pbody->commandarea.szId, a_posxmlcallback, "fail");
}

EOSSTS CDrvProcessCommands::EnterResetSharedsettings(OsXmlCallback* a_posxmlcallback) {
  // Only the exact text "true" sets the flag, so "TRUE" or "1" leaves it false. ExitReset passes
  // it on for the id "profilelist" alone.
  m_pbody->blSetupFlag = strcmp(a_posxmlcallback->szContent, "true") == 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitReset(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  const char* id = m_pbody->commandarea.szId;
  // This state stays set through whichever branch runs and is cleared at the single exit below.
  // Branches therefore store a result instead of returning, as an early return would leave the
  // state set.
  database->SetDbState(DB_STATE_HOSTCOMMAND);
  database->NotifyResetAll();
  EOSSTS result = OS_STS_SUCCESS;
  if (!id[0]) {
    // The device update state surrounds only the reset of everything. The "profile" branch calls
    // ProfileReset with false and without this state.
    database->SetDbState(DB_STATE_DEVICEUPDATE);
    const EDBSTS sts = database->ProfileReset(true);
    database->ClearDbState(DB_STATE_DEVICEUPDATE);
    if (sts == DB_STS_SUCCESS) {
      CreateTaskReportGetSet(nullptr, false, false);
    } else {
      OSLOG(OS_LOG_ERROR, "Failed to resetall");
      ReplyStatus("fail");
    }
  } else if (strcmp(id, "profile") == 0) {
    if (database->ProfileReset(false) == DB_STS_SUCCESS) {
      CreateTaskReportGetSet(nullptr, false, false);
    } else {
      OSLOG(OS_LOG_ERROR, "Failed to reset profile");
      ReplyStatus("fail");
    }
  } else if (strcmp(id, "imagecroppingregion") == 0) {
    // The count is passed by hand and must equal the length of kFrame: four frame values and the
    // skew angle make 5. The barcode region has no angle, hence 4 below.
    ResetRegion(kFrame, 5);
    ReportCroppingRegion(false);
  } else if (strcmp(id, "barcodesearchregion") == 0) {
    ResetRegion(kBarcodeRegion, 4);
    ReportBarcodeRegion(false);
  } else if (strcmp(id, "customoverride") == 0) {
    // The override record is cleared in place, in the database's own memory. A bare status is the
    // whole answer.
    memset(database->GetOverride(), 0, sizeof(DbOverride));
    ReplyStatus("success");
  } else if (strcmp(id, "profilelist") == 0) {
    ReplyStatus(GetLexiconStatusFromEdbsts(database->ProfileRestoreInstalledProfiles(m_pbody->blSetupFlag)));
  } else if (strcmp(id, "outputimagecount") == 0) {
    // The output image count is reported to the host as read-only, so a reset of it is refused
    // before the name is looked up.
    ReplyStatus("fail");
  } else if (!database->LookupDriverLexicon(id)) {
    // A name no setting has stops the task.
    OSLOG(OS_LOG_ERROR, "Unrecognized lexicon ID %s...", id);
    ReplyStatus("fail");
    ClearSetFields();
    // This is the only branch that returns a failure. The others return success and tell the host
    // of a failed reset in the reply.
    result = OS_STS_FAIL;
  } else {
    ResetOneSetting(id);
  }
  database->ClearDbState(DB_STATE_HOSTCOMMAND);
  return result;
}

int CDrvProcessCommands::ResetRegion(const EDBID* a_aedbid, int a_iCount) {
  CDatabase* database = m_pbody->pdatabase;
  int result = DB_STS_SUCCESS;
  for (int i = 0; i < a_iCount; ++i) {
    CDbDatum* datum = database->Find(a_aedbid[i]);
    // A setting that is not found is skipped without counting as a failure, and a failed reset
    // does not stop the loop. If the third of five fails, the other four are still reset and the
    // result is DB_STS_FAIL.
    if (datum && database->ResetCurrent(datum) != DB_STS_SUCCESS) result = DB_STS_FAIL;
  }
  return result;
}

int CDrvProcessCommands::ResetOneSetting(const char* a_szName) {
  CDatabase* database = m_pbody->pdatabase;
  const DbLookup2* record = database->LookupDriverLexicon(a_szName);
  // The record is used without a null test because ExitReset calls this method only after the same
  // lookup has succeeded. A new caller must check the name first.
  const EDBID edbid = (EDBID)record->u32Id;
  const EDBACCESS access = database->GetAccessFromId(edbid, DB_BIN_LAST);
  switch (access) {
    case DB_ACCESS_UNDEFINED:
      ReplyStatus("fail");
      return DB_STS_FAIL;
    case DB_ACCESS_DISABLED:
      ReplyStatus("notavailable");
      return DB_STS_NOTAVAILABLE;
    case DB_ACCESS_HIDDEN:
    case DB_ACCESS_READONLY:
    case DB_ACCESS_READONLYHIDDEN:
      ReplyStatus("readonly");
      return DRV_SETRESULT_READONLY;
    // Read-write settings may be reset even while disabled or hidden. Only plain
    // DB_ACCESS_DISABLED is answered "notavailable", and the read-only kinds are refused above.
    case DB_ACCESS_READWRITE:
    case DB_ACCESS_READWRITEDISABLED:
    case DB_ACCESS_READWRITEHIDDEN:
    case DB_ACCESS_ENABLED:
      break;
    default:
      OSLOG(OS_LOG_ERROR, "unrecognized access...%d %d", (int)edbid, (int)access);
      ReplyStatus("fail");
      return DB_STS_FAIL;
  }
  EDBSTS sts = database->ResetCurrentFromId(edbid);
  // The pairing works from the switch to its value only. Resetting DB_ID_BATCHCOUNTENABLED also
  // resets DB_ID_BATCHCOUNT, but resetting DB_ID_BATCHCOUNT leaves the switch as it is.
  for (const SwitchedValue& pair : kSwitchedValues)
    if (sts == DB_STS_SUCCESS && pair.edbidSwitch == edbid) sts = database->ResetCurrentFromId(pair.edbidValue);
  CDbDatum* datum = database->Find(edbid);
  // While the sides are not set to differ, the setting linked to this one is reset too, so that
  // the two do not drift apart. Settings in the machine bin are left out. A failure in any step so
  // far skips this one and is reported below.
  if (sts == DB_STS_SUCCESS && datum && database->GetBin(datum) != DB_BIN_MACHINE &&
      database->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == DB_ID_SIDESDIFFERENT_ENUM_FALSE) {
    if (CDbDatum* partner = database->GetLinkedSide(datum)) sts = database->ResetCurrent(partner);
  }
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to reset %d", (int)edbid);
    ReplyStatus("fail");
    return sts;
  }
  CreateTaskReportGetSet(nullptr, false, false);
  return DB_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitResourcebegin(OsXmlCallback*) {
  const EDEVSTS sts = m_pbody->pdev->ResourceBegin(false);
  // Busy and not owner have words of their own, so the host can tell them from other failures. The
  // handler returns success in each case, and a refusal shows only in the reply.
  switch (sts) {
    case DEV_STS_SUCCESS:
      ReplyStatus("success");
      break;
    case DEV_STS_BUSY:
      ReplyStatus("busy");
      break;
    case DEV_STS_NOTOWNER:
      ReplyStatus("notowner");
      break;
    default:
      ReplyStatus("fail");
      break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitResourceend(OsXmlCallback*) {
  m_pbody->pdev->ResourceEnd();
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}
