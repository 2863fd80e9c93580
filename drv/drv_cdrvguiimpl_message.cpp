// The message manager: whatever part of the driver wants the user to see
// something names a dialog, a message and buttons; the rules of the
// indicator settings decide whether it is shown, and one task text is
// built and sent to the GUI, after which the caller may wait for the
// button the user pressed.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguiindicators.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_chars.h"

namespace {

// The uidestroy text in MessageManager spells these same characters out by hand, so a change to
// the envelope has to be made there too.
const char kEnvelope[] = "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n";
// WaitForGui counts this down in steps of 100 ms, so it gives up after 600 waits; MessageManager
// then turns its busy status into OS_STS_FAIL.
const long kGuiWaitMs = 60000;

// The one OK box that may be open at a time.
std::mutex s_mutexOkBox;
// Only tested for null, under the mutex; the text is never read through it, so the caller's string
// need not outlive the call.
const char* s_szOkBox = nullptr;

// Takes the mutex itself, and std::mutex is not recursive, so it must not be called with
// s_mutexOkBox held.
void ForgetOkBox() {
  std::lock_guard<std::mutex> lock(s_mutexOkBox);
  s_szOkBox = nullptr;
}

// The pointer may be null, as when MessageManagerAndWaitForOk waits for an answer nobody reads.
void StoreAnswer(EDBINFOBUTTON* a_pedbinfobutton, EDBINFOBUTTON a_eAnswer) {
  if (a_pedbinfobutton) *a_pedbinfobutton = a_eAnswer;
}

// A task text of bounded size; a piece that does not fit spoils it.
struct TaskText {
  // Borrowed from the caller. It must hold a NUL-terminated string before the first Add, since the
  // end is found with strlen each time.
  char* sz;
  unsigned long u32Size;
  // Once false it stays false and later pieces are dropped, even short ones, so a text with a hole
  // in its middle is never taken for a whole one. BuildMessageTask tests it at the end.
  bool blFits = true;
  void Add(const char* a_szPiece) {
    // The strict comparison keeps a byte for the NUL: with a size of 10 and 6 characters used, a
    // piece of 3 fits (9) and a piece of 4 (10) does not.
    if (blFits && strlen(sz) + strlen(a_szPiece) < u32Size)
      COsString::SStrCat(sz, u32Size, a_szPiece);
    else
      blFits = false;
  }
  // Text from anywhere goes into CDATA, its "]]>" split and each character
  // XML does not take replaced.
  void AddCdata(const char* a_szText) {
    // The text arrives in parts, each with its length, so a part is copied by that length and the
    // NUL is written behind it, ready for the next strlen.
    OsXmlCdataCharsPieces(a_szText, [this](const char* a_szPart, size_t a_u64Length) {
      const size_t used = strlen(sz);
      if (!blFits || used + a_u64Length >= u32Size) {
        blFits = false;
        return;
      }
      memcpy(sz + used, a_szPart, a_u64Length);
      sz[used + a_u64Length] = 0;
    });
  }
};

// The enum value is the index, so the order of the words must follow the numbering of EDEVDLG. The
// table covers 0 to 8; its two empty slots and larger values give null, which MessageManager
// refuses.
const char* DialogWord(EDEVDLG a_edevdlg) {
  static const char* const s_aszWord[] = {nullptr,   "calibrate", "diagnostic", "firmwaredownload", "message",
                                          "powerup", "scanning",  nullptr,      "deviceselection"};
  return a_edevdlg < sizeof s_aszWord / sizeof s_aszWord[0] ? s_aszWord[a_edevdlg] : nullptr;
}

// The shown mark of a dialog; -1 for the dialogs that have none.
int DialogFlag(EDEVDLG a_edevdlg) {
  switch (a_edevdlg) {
    case DEV_DLG_CALIBRATE:
      return DRV_GUIDIALOG_CALIBRATE;
    case DEV_DLG_DIAGNOSTIC:
      return DRV_GUIDIALOG_DIAGNOSTIC;
    case DEV_DLG_FIRMWAREDOWNLOAD:
      return DRV_GUIDIALOG_FIRMWAREDOWNLOAD;
    case DEV_DLG_POWERUP:
      return DRV_GUIDIALOG_POWERUP;
    case DEV_DLG_SCANNING:
      return DRV_GUIDIALOG_SCANNING;
    case DEV_DLG_DEVICESELECTION:
      return DRV_GUIDIALOG_DEVICESELECTION;
    // The message box ends up here: with no mark to test, MessageManager sends no DEV_MSG_SHOW
    // ahead of it, and its box messages open it with their own "dialogshow".
    default:
      return -1;
  }
}

const char* ButtonsWord(EDEVBUTTONS a_edevbuttons) {
  switch (a_edevbuttons) {
    case DEV_BUTTONS_OK:
      return "ok";
    case DEV_BUTTONS_OKCANCEL:
      return "okcancel";
    case DEV_BUTTONS_YESNO:
      return "yesno";
    case DEV_BUTTONS_YESNOCANCEL:
      return "yesnocancel";
    // DEV_BUTTONS_NONE becomes "cancel" too. BuildMessageTask uses this word for the three box
    // messages only; the others name their buttons themselves.
    default:
      return "cancel";
  }
}

// Null doubles as the test for "not a UI mode". DEV_MSG_GUIDESTROY has no word here, so
// MessageManager has to check for it first.
const char* UiModeWord(EDEVMSG a_edevmsg) {
  switch (a_edevmsg) {
    case DEV_MSG_GUIABOUT:
      return "about";
    case DEV_MSG_GUISCAN:
      return "scan";
    case DEV_MSG_GUISCANADVANCED:
      return "scanadvanced";
    case DEV_MSG_GUISCANPREVIEW:
      return "scanpreview";
    case DEV_MSG_GUISETUP:
      return "setup";
    case DEV_MSG_GUISETUPADVANCED:
      return "setupadvanced";
    case DEV_MSG_GUISETUPEOL:
      return "setupeol";
    case DEV_MSG_GUISETUPIAPRINTER:
      return "setupiaprinter";
    case DEV_MSG_GUISETUPNOIAPRINTER:
      return "setupnoiaprinter";
    case DEV_MSG_GUISETUPNOIAPRINTEROCP:
      return "setupnoiaprinterocp";
    case DEV_MSG_GUISETUPSERVICE:
      return "setupservice";
    case DEV_MSG_GUISETUPSORTBARCODE:
      return "setupsortbarcode";
    default:
      return nullptr;
  }
}

// Both a missing database and a null label fall back to the default, so the result is non-null as
// long as the default is.
const char* Label(CDatabase* a_pdatabase, const char* a_szId, const char* a_szDefault) {
  const char* text = a_pdatabase ? a_pdatabase->LabelGet(a_szId, a_szDefault, -1) : nullptr;
  return text ? text : a_szDefault;
}

// A task of the dialog family: the update (or a box's "dialogshow"), its
// text in CDATA, time-out and buttons as given.  A box first names the main
// window's title.
void AddReportLabels(TaskText* a_ptask, CDatabase* a_pdatabase);
void AddUpdate(TaskText* a_ptask, const char* a_szDialog, const char* a_szType, const char* a_szText,
               const char* a_szTimeout, const char* a_szButtons, const char* a_szElement = "dialogupdate",
               CDatabase* a_pdatabaseLabels = nullptr) {
  // snprintf would cut a long line without clearing blFits, so only short fixed words may go in
  // here. The first line has 70 fixed characters; with "dialogupdate" (12), "firmwaredownload"
  // (16) and "deviceoffline" (13) it reaches 111. Free text goes through AddCdata instead.
  char line[160];
  a_ptask->Add(kEnvelope);
  if (a_pdatabaseLabels) AddReportLabels(a_ptask, a_pdatabaseLabels);
  snprintf(line, sizeof line, "\t<%s>\n\t\t<dialogtype>%s</dialogtype>\n\t\t<messagetype>%s</messagetype>\n\t\t<text>",
           a_szElement, a_szDialog, a_szType);
  a_ptask->Add(line);
  // The text may be null, for instance a failure in the message box for which the caller gave
  // none; the text element is then left empty.
  if (a_szText && a_szText[0]) a_ptask->AddCdata(a_szText);
  snprintf(line, sizeof line, "</text>\n\t\t<messagetimeout>%s</messagetimeout>\n\t\t<buttons>%s</buttons>\n\t</%s>\n</task>",
           a_szTimeout, a_szButtons, a_szElement);
  a_ptask->Add(line);
}

// The main window's title, written before a box or an opened dialog.
void AddReportLabels(TaskText* a_ptask, CDatabase* a_pdatabase) {
  // Without a database or a configured title the label is still written, with an empty text.
  const char* title = a_pdatabase ? a_pdatabase->ConfigGetString("modelnamedialog", DB_CONFIG_TARGET_SCANNER) : nullptr;
  a_ptask->Add("\t<reportlabels>\n\t\t<label>mainform</label>\n\t\t<text>");
  a_ptask->AddCdata(title ? title : "");
  a_ptask->Add("</text>\n\t</reportlabels>\n");
}

// The success text of a magnification test: the label's first "{0}" takes
// the front result and the first "{1}" after it the rear result.
bool MagnificationText(CDatabase* a_pdatabase, char* a_szText, unsigned long a_u32Size) {
  char front[16] = "", rear[16] = "";
  // The database is used without a null check here, unlike in Label, so the caller must have one.
  // Each result is cut to 15 characters below.
  const char* configFront = a_pdatabase->ConfigGetString("magnificationtestresultfront", DB_CONFIG_TARGET_SCANNER);
  const char* configRear = a_pdatabase->ConfigGetString("magnificationtestresultrear", DB_CONFIG_TARGET_SCANNER);
  snprintf(front, sizeof front, "%.15s", configFront ? configFront : "");
  snprintf(rear, sizeof rear, "%.15s", configRear ? configRear : "");
  // An empty rear result selects the label that needs "{0}" alone; otherwise both tokens are
  // required and a missing one fails the message.
  const bool frontOnly = !rear[0];
  const char* label = Label(a_pdatabase,
                            frontOnly ? "messagetestingmagnificationsuccessfrontonly" : "messagetestingmagnificationsuccess",
                            "???");
  const char* zero = strstr(label, "{0}");
  // The search starts behind "{0}", so a label that has "{1}" only in front of it counts as
  // lacking the token.
  const char* one = zero ? strstr(zero + 3, "{1}") : nullptr;
  if (!zero || (!frontOnly && !one)) {
    OSLOG(OS_LOG_ERROR, "Couldn't find {} substitution tokens...");
    return false;
  }
  if (frontOnly) {
    snprintf(a_szText, a_u32Size, "%.*s%s%s", (int)(zero - label), label, front, zero + 3);
  } else {
    char middle[64];
    // The text between the tokens, cut at 63 characters. For "Front {0}, rear {1}." with 1.01 and
    // 0.99, the head is 6 characters, the middle ", rear " is 7, and the result reads "Front 1.01,
    // rear 0.99."
    snprintf(middle, sizeof middle, "%.*s", (int)(one - zero - 3), zero + 3);
    snprintf(a_szText, a_u32Size, "%.*s%s%s%s%s", (int)(zero - label), label, front, middle, rear, one + 3);
  }
  return true;
}

}  // namespace

// Decides only whether a dialog not yet on display must be opened before the message; whether the
// message itself is sent is decided again in BuildMessageTask. The two switches have to agree on
// the known messages, because one that is unknown here makes MessageManager fail even if a task
// was built.
bool CDrvGuiImpl::ShowsDialog(EDEVMSG a_edevmsg, bool a_blAll, bool a_blWarning, bool a_blError, bool a_blWarmup,
                              bool* a_pblKnown) {
  *a_pblKnown = true;
  switch (a_edevmsg) {
    case DEV_MSG_CANCELING:
    case DEV_MSG_CALIBRATING:
    case DEV_MSG_DOWNLOADINGFIRMWARE:
    case DEV_MSG_FAILURE:
    case DEV_MSG_INFORMATION:
    case DEV_MSG_SUCCESS:
    case DEV_MSG_EXCLAMATIONBOX:
    case DEV_MSG_ERRORBOX:
    case DEV_MSG_TESTING:
      return true;
    case DEV_MSG_CLEAR:
    case DEV_MSG_CLEAR2:
    case DEV_MSG_CLEAR3:
    // False for DEV_MSG_SHOW is what ends the recursion: MessageManager opens a dialog by calling
    // itself with this message, and that inner call must not try to open it again.
    case DEV_MSG_SHOW:
      return false;
    case DEV_MSG_DEVICEOFFLINE:
      return m_pstate->blUiVisible;
    case DEV_MSG_INITIALIZING:
    case DEV_MSG_SCANFROMFEEDERORFLATBED:
      return a_blAll;
    case DEV_MSG_MULTIFEED:
    case DEV_MSG_NOPAPER:
    case DEV_MSG_PAPERJAM:
      return a_blAll || a_blError;
    case DEV_MSG_WAITINGFORPAPER:
    // DEV_MSG_NOTHING builds no task of its own, so the one thing it can send is the opening of
    // its dialog.
    case DEV_MSG_NOTHING:
      return a_blWarning;
    case DEV_MSG_LAMPSWARMINGUP:
      return a_blWarmup;
    default:
      OSLOG(OS_LOG_ERROR, "Unexpected a_edevmsg...%d", (int)a_edevmsg);
      *a_pblKnown = false;
      return false;
  }
}

// A message passes through fixed stages: claim the single OK box, work out the display rules, wait
// for the GUI if needed, open the dialog if it is not shown, build and send the task, then wait
// for the button. A message the rules suppress still returns success. DRV_GUI_STS_BUSY means that
// another OK box was open and nothing was sent.
EOSSTS CDrvGuiImpl::MessageManager(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, int a_iTimeout,
                                   EDEVBUTTONS a_edevbuttons, EDBINFOBUTTON* a_pedbinfobutton, bool a_blDropAnswer) {
  DrvGuiState* st = m_pstate;
  OSLOGDBG(OS_LOG_INFO, ">>> MessageManager(%d,%d,%s,%d,%d)", (int)a_edevdlg, (int)a_edevmsg,
           a_szText ? a_szText : "(null)", a_iTimeout, (int)a_edevbuttons);
  // a_blDropAnswer asks for the wait without the result, so a null answer pointer alone does not
  // mean that nobody waits.
  const bool awaitsAnswer = a_pedbinfobutton || a_blDropAnswer;
  if (a_edevdlg == DEV_DLG_MESSAGE && a_edevbuttons == DEV_BUTTONS_OK && a_szText) {
    std::lock_guard<std::mutex> lock(s_mutexOkBox);
    // Test and claim happen under one lock, so two threads cannot both open a box. The second is
    // refused at once, not queued.
    if (s_szOkBox) {
      StoreAnswer(a_pedbinfobutton, DB_INFOBUTTON_NONE);
      return DRV_GUI_STS_BUSY;
    }
    s_szOkBox = a_szText;
  }
  const DrvGuiIndicators ind = {st->pdatabase};
  const bool indicatorsOn = ind.Is(DB_ID_INDICATORS, 2);
  // This feeds the three rules below, so whenever it holds they hold as well. The calibration
  // dialog gets it whatever the settings are.
  const bool all = st->blShowUi ||
                   (st->pdatabase && st->pdatabase->TestDbState(DB_STATE_GUIDISPATCHER) && ind.Is(DB_ID_PREVIEWMODE, 2) &&
                    (ind.Is(DB_ID_PREVIEWIMAGEACQUIRE, 2) || awaitsAnswer)) ||
                   (indicatorsOn && ind.ModeHas(2)) || a_edevdlg == DEV_DLG_CALIBRATE;
  const bool warmupOn = ind.Is(DB_ID_INDICATORSWARMUP, 2);
  const bool warning = all || ((st->blUiVisible || indicatorsOn || warmupOn) && ind.ModeHas(3));
  // The warm-up indicator counts for warnings and warm-up but not for errors. With the UI hidden,
  // indicators off, warm-up on and modes 3, 4 and 5 set, warning and warmup are true while error
  // stays false, unless all applies.
  const bool error = all || ((st->blUiVisible || indicatorsOn) && ind.ModeHas(4));
  const bool warmup = all || ((st->blUiVisible || indicatorsOn || warmupOn) && ind.ModeHas(5));

  // Clearing is exempt, so taking a dialog down does not hold the caller for up to a minute. While
  // the GUI is not ready, WaitForGui gives back one level of the interface lock if this thread
  // owns it, so the lock may be gone afterwards.
  if (a_edevdlg == DEV_DLG_DEVICESELECTION ||
      (!all && a_edevmsg != DEV_MSG_CLEAR && a_edevmsg != DEV_MSG_SCANFROMFEEDERORFLATBED)) {
    if (WaitForGui(kGuiWaitMs) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Error waiting on the GUI. It probably failed to load...");
      ForgetOkBox();
      StoreAnswer(a_pedbinfobutton, DB_INFOBUTTON_NONE);
      return OS_STS_FAIL;
    }
  }
  // Creating and destroying the UI bypasses the dialog rules and the task builder, and returns
  // without waiting for a button even when an answer was asked for.
  if (a_edevdlg == DEV_DLG_GUI) {
    // Enough for the longest mode word: envelope, tags, "setupnoiaprinterocp" and "false" stay
    // below 200 characters.
    char task[256];
    EOSSTS sts = OS_STS_SUCCESS;
    if (a_edevmsg == DEV_MSG_GUIDESTROY) {
      SendToGui("<task id='@1111111111111111111' reply='00000000000000000000' "
                "bytes='@2222222222222222222'>\n\t<uidestroy>\n\t</uidestroy>\n</task>",
                __FILE__, __LINE__);
    } else if (UiModeWord(a_edevmsg)) {
      COsString::SStrPrintf(task, sizeof task, "%s\t<uicreate>\n\t\t<uimode>%s</uimode>\n\t\t<modal>%s</modal>\n\t</uicreate>\n</task>",
                            kEnvelope, UiModeWord(a_edevmsg), st->blModalUi ? "true" : "false");
      SendToGui(task, __FILE__, __LINE__);
    } else {
      OSLOG(OS_LOG_PROGRAM, "unrecognized a_edevmsg...%d", (int)a_edevmsg);
      sts = OS_STS_FAIL;
    }
    ForgetOkBox();
    StoreAnswer(a_pedbinfobutton, DB_INFOBUTTON_NONE);
    return sts;
  }
  bool known = true;
  const bool shows = ShowsDialog(a_edevmsg, all, warning, error, warmup, &known);
  // BuildHealthCheck sets this flag around its request for the diagnostic input. An offline
  // message raised meanwhile is swallowed here, and the health check looks at the online state
  // itself afterwards.
  if (a_edevmsg == DEV_MSG_DEVICEOFFLINE && st->blDiagnosticInputPending) return OS_STS_SUCCESS;
  if (!DialogWord(a_edevdlg)) {
    OSLOG(OS_LOG_ERROR, "Unexpected a_edevdlg...%d", (int)a_edevdlg);
    StoreAnswer(a_pedbinfobutton, DB_INFOBUTTON_NONE);
    return OS_STS_FAIL;
  }
  const int flag = DialogFlag(a_edevdlg);
  // The inner call has no buttons, so it neither claims the OK box nor waits. The answer arguments
  // are passed on all the same, because their presence lets the scanning dialog open during a
  // preview without image.
  if (flag >= 0 && !st->ablDialogShown[flag] && shows)
    MessageManager(a_edevdlg, DEV_MSG_SHOW, nullptr, 0, DEV_BUTTONS_NONE, a_pedbinfobutton, a_blDropAnswer);

  char task[DRV_GUI_MESSAGE_SIZE] = "";
  bool send = false;
  const EOSSTS built = BuildMessageTask(a_edevdlg, a_edevmsg, a_szText, a_iTimeout, a_edevbuttons, all, warning,
                                        error, warmup, awaitsAnswer ? this : nullptr, task, sizeof task, &send);
  // An unknown message fails even when a task was built, and nothing is sent.
  if (built != OS_STS_SUCCESS || !known) {
    StoreAnswer(a_pedbinfobutton, DB_INFOBUTTON_NONE);
    return OS_STS_FAIL;
  }
  if (send) SendToGui(task, __FILE__, __LINE__);
  if (!awaitsAnswer || a_edevbuttons == DEV_BUTTONS_NONE) return OS_STS_SUCCESS;
  // Waits without a time limit; a lost channel or a stopping GUI ends it as a cancel. A "yes"
  // comes back as DB_INFOBUTTON_OK, and TestInfoBox clears the pressed marks once it has found an
  // answer.
  const EDBINFOBUTTON answer = TestInfoBox(-1);
  // Given up only after the wait, so that other OK boxes are refused for as long as this one is
  // open.
  ForgetOkBox();
  StoreAnswer(a_pedbinfobutton, answer);
  return OS_STS_SUCCESS;
}

// The task of one message, or nothing when the rules send none; 1 when the
// message is unknown or its text cannot be made.
EOSSTS CDrvGuiImpl::BuildMessageTask(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, int a_iTimeout,
                                     EDEVBUTTONS a_edevbuttons, bool a_blAll, bool a_blWarning, bool a_blError,
                                     bool a_blWarmup, const void* a_pvInfo, char* a_szTask, unsigned long a_u32Size, bool* a_pblDone) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  const DrvGuiIndicators ind = {db};
  // Must not be null, since the clear task measures it with strlen; MessageManager has already
  // refused dialogs without a word.
  const char* dialog = DialogWord(a_edevdlg);
  const int flag = DialogFlag(a_edevdlg);
  TaskText task = {a_szTask, a_u32Size};
  // TaskText appends at the first NUL, so the buffer has to be an empty string before any piece is
  // added.
  a_szTask[0] = 0;
  char timeout[16];
  snprintf(timeout, sizeof timeout, "%d", a_iTimeout);
  const char* buttons = ButtonsWord(a_edevbuttons);
  // A preview without image holds back the initializing and feeder-or-flatbed messages even when
  // everything else is shown.
  const bool scanMessage = a_blAll && !ind.PreviewWithoutImage();
  auto clear = [&]() {
    task.Add(kEnvelope);
    task.Add("\t<dialogclear>\n\t\t<dialogtype>");
    task.Add(dialog);
    task.Add("</dialogtype>\n\t</dialogclear>\n</task>");
  };
  switch (a_edevmsg) {
    case DEV_MSG_CANCELING:
      AddUpdate(&task, dialog, "canceling", Label(db, "messagecanceling", "???"), "", "");
      break;
    case DEV_MSG_CALIBRATING:
      if (!a_blAll) return OS_STS_SUCCESS;
      // Here a_szText is the id of a label, not the text to show.
      AddUpdate(&task, dialog, "calibrating", Label(db, a_szText ? a_szText : "messagecalibrating", "???"), "",
                a_edevbuttons == DEV_BUTTONS_OKCANCEL ? "okcancel" : "");
      break;
    case DEV_MSG_CLEAR:
      if (!a_blWarmup && !a_blWarning) return OS_STS_SUCCESS;
      // With the mark dropped, the next message for this dialog opens it again first.
      if (flag >= 0) st->ablDialogShown[flag] = false;
      clear();
      break;
    case DEV_MSG_CLEAR2:
      // Unlike DEV_MSG_CLEAR, this leaves the dialog alone when everything is shown.
      if (a_blAll || (!a_blWarmup && !a_blWarning)) return OS_STS_SUCCESS;
      if (a_edevdlg == DEV_DLG_CALIBRATE || a_edevdlg == DEV_DLG_SCANNING) st->ablDialogShown[flag] = false;
      clear();
      break;
    case DEV_MSG_CLEAR3:
      if (!st->blUiVisible) return OS_STS_SUCCESS;
      // Goes by UI visibility alone and drops the scanning mark whichever dialog the call names.
      st->ablDialogShown[DRV_GUIDIALOG_SCANNING] = false;
      clear();
      break;
    case DEV_MSG_DEVICEOFFLINE:
      if (!st->blUiVisible) return OS_STS_SUCCESS;
      AddUpdate(&task, dialog, "deviceoffline", Label(db, "messagedevicedisconnected", "???"), "", "cancel");
      break;
    case DEV_MSG_DOWNLOADINGFIRMWARE:
      AddUpdate(&task, dialog, "downloading", Label(db, "messagedownloadingfw", "???"), "", "");
      break;
    case DEV_MSG_FAILURE: {
      const char* text = a_edevdlg == DEV_DLG_FIRMWAREDOWNLOAD ? Label(db, "messsagefwdownloadfailed", "fail")
                         : a_edevdlg == DEV_DLG_CALIBRATE        ? Label(db, "messsagecalibrationfailed", "fail")
                         : a_edevdlg == DEV_DLG_MESSAGE || a_edevdlg == DEV_DLG_SCANNING ? a_szText
                                                                                        : Label(db, "messsageerror", "fail");
      AddUpdate(&task, dialog, "error", text, "", "ok");
      break;
    }
    case DEV_MSG_INFORMATION:
    case DEV_MSG_EXCLAMATIONBOX:
    case DEV_MSG_ERRORBOX: {
      const char* text = a_szText;
      if (a_edevdlg != DEV_DLG_MESSAGE) {
        OSLOG(OS_LOG_ERROR, "No fail message for a_edevdlg...%d", (int)a_edevdlg);
        text = "???";
      }
      const char* type = a_edevmsg == DEV_MSG_INFORMATION ? "info" : a_edevmsg == DEV_MSG_ERRORBOX ? "error" : "exclamation";
      // "dialogshow" is used because a box is opened and filled by one task. Only the information
      // box carries the main window's title.
      AddUpdate(&task, dialog, type, text, "", buttons, "dialogshow", a_edevmsg == DEV_MSG_INFORMATION ? db : nullptr);
      break;
    }
    case DEV_MSG_INITIALIZING: {
      if (!scanMessage) return OS_STS_SUCCESS;
      const char* text = a_edevdlg == DEV_DLG_DIAGNOSTIC ? Label(db, "messageinitializediagnostics", "???")
                         : a_edevdlg == DEV_DLG_SCANNING ? Label(db, "messageinitialize", "???")
                                                         : "???";
      if (a_edevdlg != DEV_DLG_DIAGNOSTIC && a_edevdlg != DEV_DLG_SCANNING)
        OSLOG(OS_LOG_ERROR, "No initialize message for a_edevdlg...%d", (int)a_edevdlg);
      AddUpdate(&task, dialog, "initializing", text, "", "");
      break;
    }
    case DEV_MSG_MULTIFEED:
    case DEV_MSG_NOPAPER:
    case DEV_MSG_PAPERJAM: {
      if (!a_blAll && !a_blError) return OS_STS_SUCCESS;
      const char* type = a_edevmsg == DEV_MSG_MULTIFEED ? "multifeed" : a_edevmsg == DEV_MSG_NOPAPER ? "nopaper" : "jam";
      const char* label = a_edevmsg == DEV_MSG_MULTIFEED ? "messagemultifeed"
                          : a_edevmsg == DEV_MSG_NOPAPER ? "messagenopaper"
                                                         : "messagepaperjam";
      AddUpdate(&task, dialog, type, Label(db, label, "???"), "", "ok");
      break;
    }
    case DEV_MSG_SCANFROMFEEDERORFLATBED: {
      if (!scanMessage) return OS_STS_SUCCESS;
      // The same value the health check calls kScanSourceFlatbed.
      if (db && db->GetScanSource() == 4) {
        AddUpdate(&task, dialog, "scanflatbed", Label(db, "messageflatbed", "???"), "", "cancel");
      } else {
        const bool viaAdf = db && db->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER) &&
                            ind.Is(DB_ID_PAPERSOURCE, 1);
        AddUpdate(&task, dialog, "scanadf", Label(db, viaAdf ? "messageflatbedviaadf" : "messageadf", "???"), "",
                  "cancel");
      }
      break;
    }
    case DEV_MSG_SHOW:
      // a_pvInfo is never read through; non-null just says that the caller awaits an answer.
      if (a_edevdlg == DEV_DLG_SCANNING && ind.PreviewWithoutImage() && !a_pvInfo) return OS_STS_SUCCESS;
      if (flag >= 0) st->ablDialogShown[flag] = true;
      task.Add(kEnvelope);
      AddReportLabels(&task, db);
      task.Add("\t<dialogshow>\n\t\t<dialogtype>");
      task.Add(dialog);
      task.Add("</dialogtype>\n\t\t<messagetype>none</messagetype>\n\t\t<text></text>\n\t\t<messagetimeout></"
               "messagetimeout>\n\t\t<buttons></buttons>\n\t</dialogshow>\n</task>");
      break;
    case DEV_MSG_SUCCESS: {
      // Declared outside the branch because text may point into it until AddUpdate has copied it.
      char magnification[512] = "";
      const char* text = a_szText;
      if (a_edevdlg == DEV_DLG_CALIBRATE && ind.Is(DB_ID_CALIBRATIONTYPE, 5)) {
        if (!MagnificationText(db, magnification, sizeof magnification)) return OS_STS_FAIL;
        text = magnification;
      } else if (a_edevdlg == DEV_DLG_CALIBRATE) {
        text = Label(db, "messagecalibrationsuccess", "success {0}");
      } else if (a_edevdlg == DEV_DLG_FIRMWAREDOWNLOAD) {
        text = Label(db, "messagefwdownloadsuccess", "success {0}");
      } else if (!text) {
        OSLOG(OS_LOG_ERROR, "No success message for a_edevdlg...%d", (int)a_edevdlg);
        text = "???";
      }
      AddUpdate(&task, dialog, "success", text, "", "ok");
      break;
    }
    case DEV_MSG_WAITINGFORPAPER:
      if (!a_blWarning) return OS_STS_SUCCESS;
      // A "{0}" in the label is sent as it stands; the number travels apart, so a_iTimeout 30
      // yields a messagetimeout of 30.
      AddUpdate(&task, dialog, "waitpaper", Label(db, "messagewaitpaper", "wait paper {0}"), timeout, "cancel");
      break;
    case DEV_MSG_LAMPSWARMINGUP:
      if (!a_blWarmup) return OS_STS_SUCCESS;
      AddUpdate(&task, dialog, "warmup", Label(db, "messagewarmuplamps", "lamps warmup{0}"), timeout,
                a_edevdlg == DEV_DLG_POWERUP ? "" : "cancel");
      break;
    // Success with *a_pblDone left false, like the early returns above, tells MessageManager that
    // there is nothing to send.
    case DEV_MSG_NOTHING:
      return OS_STS_SUCCESS;
    case DEV_MSG_TESTING:
      if (!a_blAll) return OS_STS_SUCCESS;
      AddUpdate(&task, dialog, "calibrating", Label(db, "messagetesting", "???"), "", "");
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized a_edevmsg...%d", (int)a_edevmsg);
      return OS_STS_FAIL;
  }
  // One check covers all messages: a text that overflowed at any piece is reported as a failure
  // and not sent cut short.
  if (!task.blFits) {
    OSLOG(OS_LOG_ERROR, "The message does not fit its task...%d %d", (int)a_edevdlg, (int)a_edevmsg);
    return OS_STS_FAIL;
  }
  *a_pblDone = true;
  return OS_STS_SUCCESS;
}

// Returns success whichever button or loss of the GUI ended the wait, so the status does not tell
// that the user agreed. a_szText must be non-null for the box to count as the one open OK box.
EOSSTS CDrvGuiImpl::MessageManagerAndWaitForOk(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText) {
  return MessageManager(a_edevdlg, a_edevmsg, a_szText, 0, DEV_BUTTONS_OK, nullptr, true);
}

EOSSTS CDrvGuiImpl::MessageManagerClear(EDEVDLG a_edevdlg) {
  return MessageManager(a_edevdlg, DEV_MSG_CLEAR, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
}

EOSSTS CDrvGuiImpl::MessageManagerUiCreate(EDEVMSG a_edevmsgMode) {
  // The range depends on the order of the enumerators: a mode added between these two counts as
  // setup. The window bin is set before the task goes out.
  const bool setup = (a_edevmsgMode >= DEV_MSG_GUISETUP && a_edevmsgMode <= DEV_MSG_GUISETUPSERVICE) ||
                     a_edevmsgMode == DEV_MSG_GUISETUPSORTBARCODE;
  if (setup && m_pstate->pdatabase) m_pstate->pdatabase->SetCurrentWindowBin();
  // Only logged; the call goes on. MessageManager then fails for an unknown mode, but
  // DEV_MSG_GUIDESTROY would take the UI down.
  if (!UiModeWord(a_edevmsgMode) || a_edevmsgMode == DEV_MSG_GUIDESTROY)
    OSLOG(OS_LOG_PROGRAM, "Invalid message for UiCreate...%d", (int)a_edevmsgMode);
  return MessageManager(DEV_DLG_GUI, a_edevmsgMode, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
}

// Subject to the same wait as other GUI messages: if the GUI does not become ready in time, it
// fails and no uidestroy is sent.
EOSSTS CDrvGuiImpl::MessageManagerUiDestroy() {
  return MessageManager(DEV_DLG_GUI, DEV_MSG_GUIDESTROY, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
}
