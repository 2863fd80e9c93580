// The GUI changes one setting ("setvalue", "set"): the value is checked and
// written through the database, the reports of what changed go back, and
// a change that spoils the preview on the GUI asks for a new one.  The GUI
// may hold reports and previews back over several changes
// ("updatesuspend", "updateresume").
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguiindicators.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguireply.h"
#include "drv/drv_cstamp.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"

namespace {

// The shared change report buffer takes 0xA0000 = 655360 bytes, allocated once by SetValueWrite
// and then kept in the state.
const unsigned long kChangeReportSize = 0xA0000;
// On/off settings hold 2 for on and 1 for off, so off is not zero and a plain truth test on such a
// value would be wrong.
const int kOn = 2;
const int kOff = 1;
// The mode that SetValueWrite switches to when a frame setting is changed under a mode without a
// cropping box.
const int kCroppingFixed = 2;
// Upper bound for the items one "enum" sub command may carry.
const int kMaxSubValues = 2048;

// A change here makes the preview stale. The user is asked only while automatic preview update is
// off.
const EDBID kGroupA[] = {DB_ID_AUTOMATICDESKEW, DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, DB_ID_BACKGROUNDADJUSTAPPLYTO,
                         DB_ID_BACKGROUNDADJUSTMODE, DB_ID_BRIGHTNESS, DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS,
                         DB_ID_COLORBALANCEBLUE, DB_ID_COLORBALANCEGREEN, DB_ID_COLORBALANCEMODE, DB_ID_COLORBALANCERED,
                         DB_ID_COLORBRIGHTNESSMODE, DB_ID_COLORSHARPEN, DB_ID_CONTRAST, DB_ID_ECDOAGGRESSIVENESS,
                         DB_ID_FOREGROUNDBOLDNESSAGGRESSIVENESS, DB_ID_FOREGROUNDBOLDNESSMODE, DB_ID_HALFTONES,
                         DB_ID_HOLEFILLENABLED, DB_ID_IMAGEEDGEBOTTOM, DB_ID_IMAGEEDGEFILL, DB_ID_IMAGEEDGEFILLALLSIDES,
                         DB_ID_IMAGEEDGELEFT, DB_ID_IMAGEEDGERIGHT, DB_ID_IMAGEEDGETOP, DB_ID_IMAGEFILTER,
                         DB_ID_NOISEFILTER, DB_ID_PIXELFLAVOR, DB_ID_STAMPBORDERCOLORHEX, DB_ID_STAMPBORDERTHICKNESS,
                         DB_ID_STAMPOPACITY, DB_ID_STAMPORIENTATION, DB_ID_STAMPPOSITIONX, DB_ID_STAMPPOSITIONY,
                         DB_ID_STREAKREMOVALAGGRESSIVENESS, DB_ID_STREAKREMOVALENABLED, DB_ID_TEXTENHANCEMENT,
                         DB_ID_THINTHICKENAMOUNT, DB_ID_THRESHOLD};
// A change here marks the preview stale and asks the user, whatever the preview preferences say.
const EDBID kGroupB[] = {DB_ID_BACKGROUND, DB_ID_DOCUMENTTYPE, DB_ID_INPUTDOCUMENT, DB_ID_MEDIATYPE,
                         DB_ID_PREVIEWQUALITY, DB_ID_PREVIEWUPDATE, DB_ID_STAMPBORDER, DB_ID_STAMPGRAPHIC,
                         DB_ID_STAMPGRAPHICALIGNMENT, DB_ID_STAMPGRAPHICFILENAME, DB_ID_STAMPSIDE, DB_ID_STAMPTEXT,
                         DB_ID_STAMPTEXTCOLORHEX, DB_ID_STAMPTEXTSIZE};
// Settings answered with the full report of TaskGet instead of a report of changes.
const EDBID kFullReport[] = {DB_ID_AUTOCOLORCONTENT, DB_ID_FIRMWARE,      DB_ID_IMAGEFORMAT, DB_ID_IMAGEMERGE,
                             DB_ID_INPUTDOCUMENT,    DB_ID_SLEEVEDOCUMENT};
// Settings that are written even when the new value equals the current one, so DispatcherSetValue
// must not take its shortcut for them.
const EDBID kWrittenUnchanged[] = {DB_ID_LOG,           DB_ID_SERIALNUMBER,    DB_ID_METERFIRSTSCAN,
                                   DB_ID_METERLAMPFRONT, DB_ID_METERLAMPREAR,   DB_ID_METERPOWER,
                                   DB_ID_METERREAREXIT,  DB_ID_METERTRANSPORT, DB_ID_METERTRAY};
// The order matters: SetValueWrite fills v[0] to v[4] from this array and passes them to
// IsValidFrame by position.
const EDBID kFrame[] = {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT,
                        DB_ID_IMAGESKEWANGLE};

template <size_t N>
bool In(const EDBID (&a_aedbid)[N], int a_iId) {
  for (EDBID id : a_aedbid)
    if ((int)id == a_iId) return true;
  return false;
}

// A whole base-10 number with nothing after it; an empty text is 0.
bool WholeNumber(const char* a_szText, int* a_piValue) {
  // strtol would leave end at the start of an empty text and the test below would refuse it, so
  // this case is taken first.
  if (!a_szText[0]) {
    *a_piValue = 0;
    return true;
  }
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so a value left by an earlier call would
  // make a good number look bad.
  errno = 0;
  const long value = strtol(a_szText, &end, 10);
  // "12" passes and "12a" fails because end stops at the 'a'. "2147483648" fails by the INT_MAX
  // test where long has 64 bits and by errno where it has 32. A refused text leaves the output as
  // it was.
  if (end == a_szText || *end != 0 || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
  *a_piValue = (int)value;
  return true;
}

// A preview preference: from the new value when the change is that
// setting, else from its current value.
bool Preference(CDatabase* a_pdatabase, EDBID a_edbid, int a_iChangedId, int a_iNewValue) {
  // The rules run before the write, so the database still holds the old value of the setting being
  // changed.
  if (a_iChangedId == (int)a_edbid) return a_iNewValue == kOn;
  // A setting that is not supported counts as off.
  return a_pdatabase->IsIdSupported(a_edbid) && a_pdatabase->GetCurrentLongFromId(a_edbid) == kOn;
}

}  // namespace

// Decides what a change does to the preview through two flags: blPreviewRescan says that a new
// preview is due, blPreviewRescanAsk that the user must confirm it first. It must run before the
// value is written, since it compares the new value with the one in the database. The flags are
// only added to, apart from the last line, so that changes made while updates are suspended build
// up.
void CDrvGuiImpl::ApplyPreviewRules(CDbDatum* a_pdbdatum, int a_iNewValue) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  const int id = db->GetId(a_pdbdatum);
  const bool high = Preference(db, DB_ID_PREVIEWQUALITY, id, a_iNewValue);
  const bool automatic = Preference(db, DB_ID_PREVIEWUPDATE, id, a_iNewValue);
  bool rescan = false, ask = false;
  if (In(kGroupA, id)) {
    rescan = true;
    ask = !automatic;
  } else if (In(kGroupB, id)) {
    rescan = ask = true;
  } else if (id == DB_ID_BLANKPAGEMODE) {
    // Only the value 3 matters, and it never asks by itself. With automatic update off, the last
    // line of this method drops the rescan again unless a question is already pending.
    rescan = a_iNewValue == 3;
  } else if (id == DB_ID_CAMERAENABLE || id == DB_ID_XRESOLUTION) {
    rescan = ask = high;
  } else if (id == DB_ID_CROPPINGMODE) {
    // Two modes can give the same cropping in the preview. Then the picture stays valid and
    // neither flag is touched.
    if (db->GetCroppingForPreview(a_iNewValue) != db->GetCroppingForPreview(db->GetCurrentLong(a_pdbdatum))) {
      rescan = true;
      ask = !automatic;
    }
  } else if (id == DB_ID_ECDO) {
    rescan = true;
    ask = high;
  } else if (id == DB_ID_FORCEPREVIEWRESCAN) {
    // The value 2 forces the rescan in any case, while 3 does so only if the stamp reports changed
    // values.
    if (a_iNewValue == 2) rescan = ask = true;
    if (a_iNewValue == 3 && st->pstamp && st->pstamp->CheckIfValuesChanged()) rescan = ask = true;
  } else if (id == DB_ID_IMAGEFORMAT) {
    rescan = true;
    // Goes without a question only when automatic update is on and the preview quality setting is
    // not on.
    ask = !automatic || high;
  } else if (id == DB_ID_WINDOWBIN) {
    rescan = true;
    ask = !automatic;
    const EDBBIN bin = CDatabase::GetBinFromWindowBin((EDBID_WINDOWBIN)a_iNewValue);
    // Here !ask means that automatic update is on. Even so, a move to a rear camera with scan
    // source 4 asks, unless the quality preference is on or a question is already pending.
    if (!high && !ask && !st->blPreviewRescanAsk && (bin == DB_BIN_BITONAL_REAR || bin == DB_BIN_COLOR_REAR) &&
        (int)db->GetScanSource() == 4)
      ask = true;
  }
  if (rescan) st->blPreviewRescan = true;
  if (ask) st->blPreviewRescanAsk = true;
  // Without automatic update a rescan needs the user's consent. Example: blank page mode set to 3
  // raises blPreviewRescan above, no question is pending, and the flag falls back to false here.
  if (!automatic && !st->blPreviewRescanAsk) st->blPreviewRescan = false;
}

// Returns 1 only when the user agreed to a new preview. A result of 0 can also mean that there was
// nothing to ask, so callers look at blPreviewRescan as well to learn whether a preview is still
// due.
int CDrvGuiImpl::ShowPreviewRescanMessage() {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!st->blPreviewRescanAsk || !db) return 0;
  EDBINFOBUTTON answer = DB_INFOBUTTON_NONE;
  MessageManager(DEV_DLG_MESSAGE, DEV_MSG_EXCLAMATIONBOX, db->LabelGet("messagepreviewupdate", "messagepreviewupdate...", -1),
                 0, DEV_BUTTONS_YESNO, &answer);
  // The accepting button of this yes/no box is matched as DB_INFOBUTTON_OK. Both flags stay set,
  // because requesting the preview is left to the caller.
  if (answer == DB_INFOBUTTON_OK) {
    db->SetDbState(DB_STATE_PREVIEWRESCAN);
    db->SetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE, kOn, false);
    return 1;
  }
  if (answer == DB_INFOBUTTON_NO) {
    // A refusal clears both flags, which keeps the callers from requesting a preview, then turns
    // the preview mode off and sends a blank image in place of the outdated one.
    st->blPreviewRescan = false;
    st->blPreviewRescanAsk = false;
    db->SetCurrentLongFromId(DB_ID_PREVIEWMODE, kOff, false);
    db->SetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE, kOff, false);
    SendBlankImageReport();
    return 0;
  }
  OSLOG(OS_LOG_ERROR, "Unexpected button pressed.");
  return 0;
}

// Switching the profile goes round the per-setting rules and the change report. With the preview
// shown and automatic update on, both flags are forced, and the answer is built by TaskGet and
// TaskSorter.
EOSSTS CDrvGuiImpl::SetValueProfile(const char* a_szName, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  db->ProfileSetCurrent(a_szName);
  const DrvGuiIndicators settings{db};
  if (settings.Is(DB_ID_PREVIEWMODE, kOn) && settings.Is(DB_ID_PREVIEWUPDATE, kOn)) {
    st->blPreviewRescan = true;
    st->blPreviewRescanAsk = true;
    ShowPreviewRescanMessage();
    // A No in the message has cleared blPreviewRescan, so this test also respects the user's
    // refusal.
    if (st->blPreviewRescan) DispatcherRequestPreview(nullptr, 0);
  }
  TaskGet(a_i64TaskId, nullptr, 0);
  return TaskSorter(a_i64TaskId);
}

// The error answer: the status and the setting's value, unchanged.
EOSSTS CDrvGuiImpl::SetValueError(CDbDatum* a_pdbdatum, long long a_i64TaskId, EDRVSTS a_edrvsts, int a_iCroppingMode) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  // SetValueWrite may have switched the cropping mode to fixed before the frame check failed. The
  // mode from before the command is put back, which is needed only for frame settings and only if
  // it was not fixed already.
  if (a_iCroppingMode != kCroppingFixed && In(kFrame, db->GetId(a_pdbdatum)))
    db->SetCurrentLongFromId(DB_ID_CROPPINGMODE, a_iCroppingMode, false);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(a_edrvsts);
  // The current value goes along with the error, so the GUI can put its control back.
  CmdReportValues(&reply, DRV_REPORT_SINGLE, a_pdbdatum, false);
  reply.End();
  // Every way out after DispatcherSetValue has set this state must clear it. On the error paths it
  // happens here.
  db->ClearDbState(DB_STATE_GUISETVALUE);
  SendReply(reply);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherSet(COsXml* a_posxml, long long a_i64TaskId) { return DispatcherSetValue(a_posxml, a_i64TaskId); }

// Expects up to three child nodes: the setting's name, its value and an optional sub command. The
// sub command is applied first, then the name is looked up and the text checked against the
// container type. An unchanged value is answered at once, and the rest goes to SetValueWrite.
EOSSTS CDrvGuiImpl::DispatcherSetValue(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!db) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  // Taken before anything is changed, so that SetValueError can restore it.
  const int cropping = db->GetCurrentLongFromId(DB_ID_CROPPINGMODE);
  char name[64] = "", value[1024] = "";
  bool subCommand = false;
  // The XML cursor is saved here, and both the profile path and the normal path pop it before they
  // go on.
  a_posxml->NodePush();
  if (a_posxml->NodeChild() == OS_STS_SUCCESS) {
    a_posxml->NodeGetContent(name, sizeof name);
    if (a_posxml->NodeSibling() == OS_STS_SUCCESS) {
      a_posxml->NodeGetContent(value, sizeof value);
      subCommand = a_posxml->NodeSibling() == OS_STS_SUCCESS;
    }
  }
  // "profile" is handled before the lexicon lookup, as it selects a whole profile and not a single
  // setting.
  if (!strcmp(name, "profile")) {
    a_posxml->NodePop();
    return SetValueProfile(value, a_i64TaskId);
  }
  // Must run before NodePop, while the cursor still stands on the third child. It also comes
  // before the value check and the write, so the value is set against the new item list.
  const EOSSTS sub = subCommand ? DispatchSetValueSubCommand(name, a_posxml) : OS_STS_SUCCESS;
  a_posxml->NodePop();
  if (sub != OS_STS_SUCCESS) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  DbLookup2* record = db->LookupLexicon(name);
  CDbDatum* datum = record ? db->Find((EDBID)record->u32Id) : nullptr;
  // Covers a name missing from the lexicon as well as one without a datum in the database. The
  // status is success, and "reportundefines" tells the GUI which name was not found.
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "Unrecognized item...<%s>", name);
    DrvGuiReply reply = Reply();
    reply.Begin(a_i64TaskId);
    reply.Status(DRV_STS_SUCCESS);
    reply.Open(1, "reportundefines");
    reply.LeafCdata(2, "id", name);
    reply.Close(1, "reportundefines");
    reply.End();
    return SendReply(reply);
  }
  // From here on each return path has to clear this state again, as SetValueError, the unchanged
  // case and SetValueWrite do.
  db->SetDbState(DB_STATE_GUISETVALUE);
  int number = 0;
  const int type = db->GetContainerType(datum);
  if (type == DB_CONTAINERTYPE_ENUM) {
    const DbLookupEnum* entry = db->LookupLexiconEnum(record, value);
    if (!entry) {
      OSLOGDBG(OS_LOG_INFO, "Unrecognized value...%s %s", name, value);
      return SetValueError(datum, a_i64TaskId, DRV_STS_BADVALUE, cropping);
    }
    number = (int)entry->u32Value;
  } else if (type == DB_CONTAINERTYPE_RANGE) {
    // An empty range text is accepted as 0, while trailing characters or an overflow give
    // DRV_STS_BADVALUE.
    if (!WholeNumber(value, &number)) return SetValueError(datum, a_i64TaskId, DRV_STS_BADVALUE, cropping);
  } else if (type != DB_CONTAINERTYPE_STRING) {
    OSLOG(OS_LOG_ERROR, "Unrecognized container...<%s>", name);
    return SetValueError(datum, a_i64TaskId, DRV_STS_FAIL, cropping);
  }
  const int id = db->GetId(datum);
  const bool writtenAnyway =
      In(kWrittenUnchanged, id) || (type == DB_CONTAINERTYPE_ENUM && db->EnumIsSelectionList(datum));
  const bool unchanged = type == DB_CONTAINERTYPE_STRING ? strcmp(db->GetCurrentString(datum), value) == 0
                                                         : db->GetCurrentLong(datum) == number;
  // An equal value is still written when the linked side holds a different one, because the write
  // is what copies it across.
  if (unchanged && !writtenAnyway && (!db->GetLinkedSide(datum) || db->IsCurrentOtherSideMatch(datum))) {
    DrvGuiReply reply = Reply();
    reply.Begin(a_i64TaskId);
    reply.Status(DRV_STS_SUCCESS);
    // While updates are suspended only the status goes back. The values follow with the full
    // report of updateresume.
    if (!st->blUpdateSuspended) CmdReportValues(&reply, DRV_REPORT_SINGLE, datum, false);
    reply.End();
    db->ClearDbState(DB_STATE_GUISETVALUE);
    return SendReply(reply);
  }
  return SetValueWrite(datum, a_i64TaskId, value, subCommand, cropping);
}

// The write of a checked value and its answer.
EOSSTS CDrvGuiImpl::SetValueWrite(CDbDatum* a_pdbdatum, long long a_i64TaskId, const char* a_szValue,
                                  bool a_blSubCommand, int a_iCroppingMode) {
  // The order is fixed: reset the notifications, apply the preview rules against the old value,
  // check the frame, write, copy to the linked side and image, ask about the preview, then answer.
  // The answer is a bare status while suspended, a full report for some settings and otherwise a
  // report of changes.
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  const int id = db->GetId(a_pdbdatum);
  const int type = db->GetContainerType(a_pdbdatum);
  int number = 0;
  if (type == DB_CONTAINERTYPE_ENUM) {
    // Only the text is passed in, so it is converted once more. DispatcherSetValue has already
    // refused unknown words.
    const DbLookupEnum* entry = db->LookupLexiconEnum(db->LookupGet(a_pdbdatum), a_szValue);
    number = entry ? (int)entry->u32Value : db->GetCurrentLong(a_pdbdatum);
  } else if (type == DB_CONTAINERTYPE_RANGE) {
    WholeNumber(a_szValue, &number);
  }
  const bool suspended = st->blUpdateSuspended != 0;
  const bool previewShown = DrvGuiIndicators{db}.Is(DB_ID_PREVIEWMODE, kOn);
  // The report of changes is built from the notifications, so older ones must go before the first
  // write, including the cropping write below.
  db->NotifyResetAll();
  // While suspended the flags must survive from one change to the next, since updateresume acts on
  // their sum.
  if (!suspended) st->blPreviewRescan = st->blPreviewRescanAsk = false;
  if (previewShown) ApplyPreviewRules(a_pdbdatum, number);
  const bool frame = In(kFrame, id);
  // The mode is switched before the frame is checked. If the check fails, SetValueError switches
  // it back.
  if (frame && !CDatabase::IsCroppingBoxAllow(a_iCroppingMode))
    db->SetCurrentLongFromId(DB_ID_CROPPINGMODE, kCroppingFixed, false);
  if (frame) {
    int v[5];
    // Builds the frame as it would be after the change. For a new width of 2000, v holds the
    // current offsets, 2000, the current height and the current angle.
    for (int i = 0; i < 5; ++i) v[i] = kFrame[i] == (EDBID)id ? number : db->GetCurrentLongFromId(kFrame[i]);
    CDbDatum* width = db->Find(DB_ID_FRAMEWIDTH);
    CDbDatum* height = db->Find(DB_ID_FRAMEHEIGHT);
    if (!db->IsValidFrame(v[0], v[1], v[2], v[3], v[4], width ? db->RangeGetCurrentMin(width) : 0,
                          height ? db->RangeGetCurrentMin(height) : 0, db->GetCurrentLongFromId(DB_ID_PHYSICALWIDTH),
                          db->GetCurrentLongFromId(DB_ID_PHYSICALHEIGHTADJUST)))
      return SetValueError(a_pdbdatum, a_i64TaskId, DRV_STS_BADVALUE, a_iCroppingMode);
  }
  CDbDatum* target = a_pdbdatum;
  CDbDatum* copyTarget = db->GetLinkedSide(a_pdbdatum);
  const int bin = db->GetBin(a_pdbdatum);
  // With linked sides a rear change is written to the front datum first and then copied to the
  // rear, so the front is the source whichever side the GUI changed.
  if (copyTarget && (bin == DB_BIN_BITONAL_REAR || bin == DB_BIN_COLOR_REAR)) {
    target = copyTarget;
    copyTarget = a_pdbdatum;
  }
  CDbDatum* linkedImage = db->GetLinkedImage(target);
  EDBSTS written = DB_STS_SUCCESS;
  if (db->GetDataType(target) == DB_DATATYPE_LONG) {
    written = db->SetCurrentLong(target, number, false);
    // The sub command may have replaced the items of a selection list, so the profile notification
    // is raised here explicitly.
    if (written == DB_STS_SUCCESS && a_blSubCommand && db->EnumIsSelectionList(target)) db->NotifySet(DB_NOTIFY_PROFILES, target);
  } else if (db->GetDataType(target) == DB_DATATYPE_STRING) {
    written = db->SetCurrentString(target, a_szValue);
    if (written == DB_STS_SUCCESS && id == DB_ID_SERIALNUMBER && st->pdev && st->pdev->GetDeviceStatusCallback() != 0)
      written = DB_STS_FAIL;
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognized data type...<%d>", db->GetDataType(target));
    return SetValueError(a_pdbdatum, a_i64TaskId, DRV_STS_FAIL, a_iCroppingMode);
  }
  if (written != DB_STS_SUCCESS) return SetValueError(a_pdbdatum, a_i64TaskId, DRV_STS_BADVALUE, a_iCroppingMode);
  // The destination comes first in both copy calls.
  if (copyTarget) {
    db->CopySideToSide(copyTarget, target);
    if (db->NotifyGetSidesCount())
      OSLOG(OS_LOG_INFO, "There is different value between the front and rear %d...", (int)db->NotifyGetSidesCount());
  }
  // The linked image is filled before its own other side is copied from it. A change to front
  // bitonal is thus passed to rear bitonal, then to front colour, and from there to rear colour.
  if (linkedImage) {
    db->CopyImageToImage(linkedImage, target);
    if (CDbDatum* imageSide = db->GetLinkedSide(linkedImage)) db->CopySideToSide(imageSide, linkedImage);
    if (db->NotifyGetImagesCount())
      OSLOG(OS_LOG_INFO, "There is different value between the bitonal to color or color to bitonal %d...",
            (int)db->NotifyGetImagesCount());
  }
  if (id == DB_ID_SIDESDIFFERENT)
    db->CopySidesDifferent();
  else
    db->CopyImagesDifferent(false);
  // The flag is cleared right after the request, so RequestPreviewRescan further down does not
  // send a second one.
  if (previewShown && !suspended && ShowPreviewRescanMessage() == 1 && st->blPreviewRescan) {
    DispatcherRequestPreview(nullptr, 0);
    st->blPreviewRescan = false;
  }
  db->ClearDbState(DB_STATE_GUISETVALUE);
  if (suspended) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  // A window change with the preview shown is left out here, because its full report is built
  // below together with the preview request.
  if (In(kFullReport, id) || (id == DB_ID_WINDOWBIN && !previewShown)) return TaskGet(a_i64TaskId, nullptr, 0);
  // The buffer is shared through the state. The lock is held over allocation, building and
  // sending, so a second change cannot overwrite a report that is still going out.
  std::lock_guard<std::mutex> guard(st->mutexChangeReport);
  if (!st->szChangeReport) st->szChangeReport = static_cast<char*>(OsMemAlloc(kChangeReportSize));
  char* buffer = st->szChangeReport;
  if (!buffer) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  if (id == DB_ID_WINDOWBIN) {
    // The full report carries every profile and grows with them, as the
    // GUI's other replies do.
    DrvGuiReply reply(buffer, kChangeReportSize, DRV_GUIFRAME_MAX);
    // The report is complete before the preview request runs, and is sent after it.
    BuildTaskGet(&reply, a_i64TaskId);
    RequestPreviewRescan();
    SendReply(reply);
    return OS_STS_SUCCESS;
  }
  // Reports on target, the datum that was written, which for a rear change is the linked front
  // one.
  SendDispatcherSetValueReportsToGui(a_i64TaskId, DRV_REPORT_CHANGES, target, buffer, kChangeReportSize);
  RequestPreviewRescan();
  SendToGui(buffer, __FILE__, __LINE__);
  return OS_STS_SUCCESS;
}

// A rescan the preview asked for while the value was set goes once.
void CDrvGuiImpl::RequestPreviewRescan() {
  // Already false when SetValueWrite sent the request after a Yes, or when the user said No.
  if (!m_pstate->blPreviewRescan) return;
  DispatcherRequestPreview(nullptr, 0);
  m_pstate->blPreviewRescan = false;
}

// Replaces the items of an enumeration by the words below the "enum" node on which the cursor
// stands. All words are checked before the old list is touched, so a bad word leaves it intact.
EOSSTS CDrvGuiImpl::DispatchSetValueSubCommand(const char* a_szLexicon, COsXml* a_posxml) {
  CDatabase* db = m_pstate->pdatabase;
  DbLookup2* record = db->LookupLexicon(a_szLexicon);
  if (!record) {
    OSLOG(OS_LOG_ERROR, "pdblookup2 is NULL <%s>", a_szLexicon);
    return OS_STS_FAIL;
  }
  CDbDatum* datum = db->Find((EDBID)record->u32Id);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is NULL <%s>", a_szLexicon);
    return OS_STS_FAIL;
  }
  const int type = db->GetContainerType(datum);
  // Strings and ranges have no item list that could be replaced.
  if (type == DB_CONTAINERTYPE_STRING || type == DB_CONTAINERTYPE_RANGE) {
    OSLOG(OS_LOG_ERROR, "Unsupported subcommand <%s> for setvalue", type == DB_CONTAINERTYPE_STRING ? "string" : "range");
    return OS_STS_FAIL;
  }
  char element[64] = "";
  a_posxml->NodeGetName(element, sizeof element);
  if (strcmp(element, "enum") != 0) {
    OSLOG(OS_LOG_ERROR, "Wrong subcomand <%s> for the ID <%s>", element, a_szLexicon);
    return OS_STS_FAIL;
  }
  // Room for 2048 values, kept off the stack. Every return after this point has to pass the
  // OsMemFree at the end.
  int* values = static_cast<int*>(OsMemAlloc(sizeof(int) * kMaxSubValues));
  if (!values) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  int count = 0;
  EOSSTS sts = OS_STS_SUCCESS;
  a_posxml->NodePush();
  // Stops at the first bad word, since both conditions are tested before each round.
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && sts == OS_STS_SUCCESS;
       more = a_posxml->NodeSibling()) {
    char word[512] = "";
    a_posxml->NodeGetContent(word, sizeof word);
    const DbLookupEnum* entry = db->LookupLexiconEnum(record, word);
    if (!entry) {
      OSLOG(OS_LOG_ERROR, "Unrecognized lexicon enum %s...", word);
      sts = OS_STS_FAIL;
    } else if (count >= kMaxSubValues) {
      OSLOG(OS_LOG_ERROR, "Array overflow for the enumeration %d...", kMaxSubValues);
      sts = OS_STS_FAIL;
    } else if (!db->EnumHasDefaultItem(datum, (int)entry->u32Value)) {
      OSLOG(OS_LOG_ERROR, "App asked to add unsupported enum...%d", (int)entry->u32Value);
      sts = OS_STS_FAIL;
    } else {
      values[count++] = (int)entry->u32Value;
    }
  }
  a_posxml->NodePop();
  if (sts == OS_STS_SUCCESS) {
    // With no words below the node, count is 0 and the list ends up empty.
    db->EnumDeleteAllItems(datum);
    for (int i = 0; i < count && sts == OS_STS_SUCCESS; ++i) {
      if (db->EnumAddItem(datum, values[i]) != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "EnumAddItem failed...%d", values[i]);
        sts = OS_STS_FAIL;
      }
    }
  }
  OsMemFree(values);
  return sts;
}

EOSSTS CDrvGuiImpl::DispatcherUpdateSuspend(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  st->blUpdateSuspended = 1;
  // Clears what was pending, so the flags show only what is changed during the suspension.
  st->blPreviewRescan = st->blPreviewRescanAsk = false;
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
}

EOSSTS CDrvGuiImpl::DispatcherUpdateResume(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  if (st->pdatabase) st->pdatabase->ValidateSleeveDocument();
  // The result is not needed: a No clears blPreviewRescan, and a rescan that needs no question
  // leaves it set for the next line.
  ShowPreviewRescanMessage();
  if (st->blPreviewRescan) DispatcherRequestPreview(nullptr, a_i64TaskId);
  st->blPreviewRescan = st->blPreviewRescanAsk = false;
  // Changes made while suspended were answered without their values, so everything is reported
  // here. The suspension ends only after that.
  TaskGet(a_i64TaskId, nullptr, 0);
  st->blUpdateSuspended = 0;
  return OS_STS_SUCCESS;
}
