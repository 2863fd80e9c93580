// The learning scans: complete scans begun and ended inside the call whose
// images the driver consumes itself, to learn the colour amount and
// threshold that tell colour documents from others, or to let the device
// side learn a custom document type.  Driver events other than the
// device's own are held back meanwhile.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

// The buffers handed to GetOutput are allocated with this size, and the same constant is passed as
// their capacity, so the two must change together.
const int kReportSize = 65536;
const int kPollMs = 500;
const int kDataSourceLearning = 5;
const int kMinimumSheets = 5;

enum : int {
  LEARN_STORED = 0,
  LEARN_FAILED = 1,
  LEARN_PAPERJAM = 12,
  LEARN_MULTIFEED = 40,
  LEARN_NOCOLOR = 46,
  LEARN_TOOFEWSHEETS = 47,
  // Used only between the fetch loop and AutoColorLearn: the job ran to its end and the result is
  // still to be judged. AutoColorLearn then turns it into LEARN_TOOFEWSHEETS, LEARN_NOCOLOR or
  // LEARN_STORED, so callers don't get it.
  LEARN_GOING = -1,
};

// The decimal content of an element of the report, when it has one.
bool ReportNumber(const char* a_szReport, const char* a_szOpen, const char* a_szClose, long long* a_pi64Value) {
  char text[64];
  // On a false return the caller's value is left untouched, so an image whose report lacks the
  // element has no effect on the running minimum.
  if (!COsXml::GetContent(a_szReport, a_szOpen, a_szClose, text, sizeof text, false) || !text[0]) return false;
  char* end = nullptr;
  const long long value = strtoll(text, &end, 10);
  // Only text that starts with no number is refused; trailing characters are ignored, so "12abc"
  // gives 12.
  if (end == text) return false;
  *a_pi64Value = value;
  return true;
}

// Whether the job goes on without an image for now: the device is busy or
// has none ready (after a pause), or passed on a sheet's end.  A learning
// whose thread is being stopped (the GUI that asked for it goes away)
// asks no more.
bool AskAgain(EDEVSTS a_edevsts) {
  // Checked before the status, so a halted thread gets false even for a busy device. The busy
  // status then falls to the default case of the caller's switch, which ends the loop as a failure
  // and still lets the caller reach ScanEnd.
  if (COsThread::CallerHaltRequested()) return false;
  if (a_edevsts == DEV_STS_BUSY || a_edevsts == DEV_STS_NOIMAGEAVAILABLE) {
    COsTime::Sleep(kPollMs, __FILE__, __LINE__);
    return true;
  }
  return a_edevsts == DEV_STS_ENDOFSHEET;
}

}  // namespace

// Keeps the lowest amount and threshold over all images. The caller must pass both in already set
// to an upper bound, and a report buffer of kReportSize bytes. With a starting amount of 100 and
// images reporting 40, 12 and 25, the amount ends at 12. The two minima are independent and may
// come from different images. The scan is not ended here on any return; that is left to
// AutoColorLearn.
int CDriver::AutoColorLearnFetch(char* a_szReport, int* a_piSheets, long long* a_pi64Amount,
                                 long long* a_pi64Threshold) {
  DriverState* st = m_pdriverstate;
  for (;;) {
    int images = 0, sheets = 0, sheetImages = 0;
    const EDEVSTS sts = GetOutput(a_szReport, kReportSize, &images, &sheets, &sheetImages);
    if (AskAgain(sts)) continue;
    switch (sts) {
      case DEV_STS_SUCCESS: {
        *a_piSheets = sheets;
        long long value = 0;
        if (ReportNumber(a_szReport, "<autocoloramount>", "</autocoloramount>", &value) && value < *a_pi64Amount)
          *a_pi64Amount = value;
        if (ReportNumber(a_szReport, "<autocolorthreshold>", "</autocolorthreshold>", &value) &&
            value < *a_pi64Threshold)
          *a_pi64Threshold = value;
        // The driver is the consumer of these images, so the loop itself must end each one, after
        // the numbers have been read from its report.
        st->pdev->ImageEnd(a_szReport);
        break;
      }
      case DEV_STS_DOUBLEDOCUMENT:
        st->pdev->SetLastErrorText(st->pdatabase->LabelGet("messagemultifeed", "???", 0));
        return LEARN_MULTIFEED;
      case DEV_STS_PAPERJAM:
        st->pdev->SetLastErrorText(st->pdatabase->LabelGet("messagepaperjam", "???", 0));
        return LEARN_PAPERJAM;
      case DEV_STS_ENDOFJOB:
        return LEARN_GOING;
      default:
        st->pdev->SetLastErrorText(st->pdatabase->LabelGet("messageerror", "???", 0));
        return LEARN_FAILED;
    }
  }
}

// The learned values into the bin by the ordinary road, and straight into
// the objects of the bins that must agree with it.
void CDriver::AutoColorLearnStore(EDBBIN a_edbbin, int a_iAmount, int a_iThreshold) {
  CDatabase* database = m_pdriverstate->pdatabase;
  database->SetCurrentLongFromIdBin(DB_ID_AUTOCOLORAMOUNT, a_edbbin, a_iAmount);
  database->SetCurrentLongFromIdBin(DB_ID_AUTOCOLORTHRESHOLD, a_edbbin, a_iThreshold);
  // The same-side bin is updated every time, the other side's two bins only when the setting reads
  // 1. A bin that lacks one of the settings is skipped for that setting alone.
  std::vector<EDBBIN> others = {CDatabase::GetBinSameSide(a_edbbin)};
  if (database->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == 1) {
    others.push_back(CDatabase::GetBinOtherSide(a_edbbin));
    others.push_back(CDatabase::GetBinOppositeImageSide(a_edbbin));
  }
  for (EDBBIN bin : others) {
    CDbDatum* amount = database->FindInBin(bin, DB_ID_AUTOCOLORAMOUNT);
    CDbDatum* threshold = database->FindInBin(bin, DB_ID_AUTOCOLORTHRESHOLD);
    if (amount) amount->SetCurrentLong(a_iAmount);
    if (threshold) threshold->SetCurrentLong(a_iThreshold);
  }
}

int CDriver::AutoColorLearn() {
  DriverState* st = m_pdriverstate;
  if (!st) return LEARN_FAILED;
  OSLOGDBG(OS_LOG_TRACE, ">>> AutoColorLearn...");
  CDatabase* database = st->pdatabase;
  // Both early returns come before any state is changed, so they need none of the restoring done
  // at the end.
  if (!database->IsIdSupported(DB_ID_ACDLEARNMODE)) return LEARN_FAILED;
  database->SetDbState(DB_STATE_SCAN);
  // Saved because the log's state is switched to the learning value during the scan and has to be
  // put back on the way out.
  const int dsState = g_poslog ? g_poslog->GetDsState() : 0;
  const EDBBIN bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  database->SetCurrentLongFromId(DB_ID_ACDLEARNMODE, 2, false);
  CDbDatum* amountSetting = database->FindInBin(bin, DB_ID_AUTOCOLORAMOUNT);
  CDbDatum* thresholdSetting = database->FindInBin(bin, DB_ID_AUTOCOLORTHRESHOLD);
  // Starting from the top of the range lets any lower reported value replace it. Without an amount
  // setting the start is 0, which no positive report can lower, so a job with enough sheets ends
  // as LEARN_NOCOLOR.
  long long amount = amountSetting ? database->RangeGetCurrentMax(amountSetting) : 0;
  long long threshold = thresholdSetting ? database->RangeGetCurrentMax(thresholdSetting) : 0;
  database->ConfigSetNumber("useendofsheet", 0, DB_CONFIG_TARGET_SCANNER);
  st->pdev->SkipSendingEvent(true);

  int result = LEARN_GOING;
  const EOSSTS begun = ScanBegin(DRV_SCANTYPE_LEARN, false);
  if (begun != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "StartScan failed...");
    // The begin status itself becomes the result, so a caller can see values outside the LEARN_
    // codes, such as 21 for DRV_SCANBEGIN_BUSY.
    result = (int)begun;
  } else {
    if (g_poslog) g_poslog->SetDsState(kDataSourceLearning);
    std::vector<char> report(kReportSize);
    int sheets = 0;
    result = AutoColorLearnFetch(report.data(), &sheets, &amount, &threshold);
    // The sheet count is judged before the amount: 4 sheets with an amount of 0 give
    // LEARN_TOOFEWSHEETS, 5 such sheets LEARN_NOCOLOR. A job that delivered no image leaves the
    // count at 0 and lands here too.
    if (result == LEARN_GOING && sheets < kMinimumSheets) {
      st->pdev->SetLastErrorText(database->LabelGet("autocolorlearn_messagelessdoc", "???", 0));
      result = LEARN_TOOFEWSHEETS;
    } else if (result == LEARN_GOING && amount == 0) {
      st->pdev->SetLastErrorText(database->LabelGet("autocolorlearn_messagezeroamount", "???", 0));
      result = LEARN_NOCOLOR;
    } else if (result == LEARN_GOING) {
      char text[512];
      snprintf(text, sizeof text,
               database->LabelGet("autocolorlearn_messagesuccess",
                                  "Please use a Color Amount value of %d and a Color Threshold value of %d to have "
                                  "the scanner automatically detect and save similar documents as color or "
                                  "grayscale images.",
                                  0),
               (int)amount, (int)threshold);
      // The last-error text carries the success message as well, so it is set even though nothing
      // failed.
      st->pdev->SetLastErrorText(text);
      AutoColorLearnStore(bin, (int)amount, (int)threshold);
      result = LEARN_STORED;
    }
  }
  // Every path from the scan begin onwards comes through here, a failed begin included. Events are
  // let through again only as the last step, so those raised while the scan ends are still held
  // back.
  ScanEnd(true, false);
  database->SetCurrentLongFromId(DB_ID_ACDLEARNMODE, 1, false);
  database->ClearDbState(DB_STATE_SCAN);
  if (g_poslog) g_poslog->SetDsState(dsState);
  st->pdev->SkipSendingEvent(false);
  return result;
}

// Nothing is read from the reports here; the loop only drains the job's images. The result starts
// as failed and becomes 0 solely on end of job, so a failed begin, a jam, a double feed or a
// halted thread all return 1.
int CDriver::EcdoCustomLearn() {
  DriverState* st = m_pdriverstate;
  if (!st) return LEARN_FAILED;
  OSLOGDBG(OS_LOG_TRACE, ">>> EcdoCustomLearn...");
  CDatabase* database = st->pdatabase;
  const int dsState = g_poslog ? g_poslog->GetDsState() : 0;
  // Remembered in a local so that the preview state is cleared below exactly when it was set here.
  // The scan itself is begun as an ordinary one in both cases.
  const bool flatbed = database->GetFirmware() == DB_FIRMWARE_FLATBED;
  if (flatbed) database->SetDbState(DB_STATE_PREVIEW);
  database->ConfigSetNumber("useendofsheet", 0, DB_CONFIG_TARGET_SCANNER);
  st->pdev->SkipSendingEvent(true);
  int result = LEARN_FAILED;
  if (ScanBegin(DRV_SCANTYPE_SCAN, false) == OS_STS_SUCCESS) {
    if (g_poslog) g_poslog->SetDsState(kDataSourceLearning);
    std::vector<char> report(kReportSize);
    for (bool going = true; going;) {
      int images = 0, sheets = 0, sheetImages = 0;
      const EDEVSTS sts = GetOutput(report.data(), kReportSize, &images, &sheets, &sheetImages);
      // Going round again leaves the loop flag true; only the end of the job or an unexpected
      // status clears it.
      if (AskAgain(sts)) continue;
      switch (sts) {
        case DEV_STS_SUCCESS:
          st->pdev->ImageEnd(report.data());
          break;
        case DEV_STS_ENDOFJOB:
          result = LEARN_STORED;
          going = false;
          break;
        default:
          going = false;
          break;
      }
    }
  }
  if (flatbed) database->ClearDbState(DB_STATE_PREVIEW);
  ScanEnd(true, false);
  if (g_poslog) g_poslog->SetDsState(dsState);
  st->pdev->SkipSendingEvent(false);
  return result;
}
