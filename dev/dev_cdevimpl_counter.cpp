// Scan counters, the printer index and the statistics of delivered images.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_report.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

// Keeps the session's counts in the shared state: one set of counters for the device, one for the
// zibro side, the printer index and the statistics of delivered images. The expected image count
// is worked out from database settings and stored when statistics start or are reset. Each report
// then updates totals and display texts under the statistics mutex, and the getters read them
// under the same mutex.
const EDBBIN s_aedbbinCamera[] = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};

}  // namespace

int CDevImpl::DeviceGetImageCount() { return m_pstate->devicecounters.iImage; }
void CDevImpl::DeviceSetImageCount(int a_iValue) { m_pstate->devicecounters.iImage = a_iValue; }
int CDevImpl::DeviceGetPageCount() { return m_pstate->devicecounters.iPage; }
void CDevImpl::DeviceSetPageCount(int a_iValue) { m_pstate->devicecounters.iPage = a_iValue; }
int CDevImpl::DeviceGetPageImageCount() { return m_pstate->devicecounters.iPageImage; }
void CDevImpl::DeviceSetPageImageCount(int a_iValue) { m_pstate->devicecounters.iPageImage = a_iValue; }
int CDevImpl::DeviceGetPageSideCount() { return m_pstate->devicecounters.iPageSide; }
void CDevImpl::DeviceSetPageSideCount(int a_iValue) { m_pstate->devicecounters.iPageSide = a_iValue; }
// A set separate from the device counters above: setting one leaves the other as it was.
int CDevImpl::ZibroGetImageCount() { return m_pstate->zibrocounters.iImage; }
void CDevImpl::ZibroSetImageCount(int a_iValue) { m_pstate->zibrocounters.iImage = a_iValue; }
int CDevImpl::ZibroGetPageCount() { return m_pstate->zibrocounters.iPage; }
void CDevImpl::ZibroSetPageCount(int a_iValue) { m_pstate->zibrocounters.iPage = a_iValue; }
int CDevImpl::ZibroGetPageImageCount() { return m_pstate->zibrocounters.iPageImage; }
void CDevImpl::ZibroSetPageImageCount(int a_iValue) { m_pstate->zibrocounters.iPageImage = a_iValue; }
int CDevImpl::ZibroGetPageSideCount() { return m_pstate->zibrocounters.iPageSide; }
void CDevImpl::ZibroSetPageSideCount(int a_iValue) { m_pstate->zibrocounters.iPageSide = a_iValue; }

int CDevImpl::GetPrinterIndex() { return m_pstate->iPrinterIndex; }
// Changes the kept index alone. The overload without an argument carries it into the database
// setting, so it has to be called afterwards for the setting to follow.
void CDevImpl::SetPrinterIndex(int a_iValue) { m_pstate->iPrinterIndex = a_iValue; }

// Writes the printer index into its setting; an index the setting cannot
// hold (too many digits, above its range) restarts it at 0.
void CDevImpl::SetPrinterIndex() {
  CDatabase* database = m_pstate->pdatabase;
  CDbDatum* datum = database->Find(DB_ID_PRINTERINDEX);
  if (!datum) return;
  char text[32];
  COsString::SStrPrintf(text, sizeof text, "%d", m_pstate->iPrinterIndex);
  // With a limit of 3 digits, index 1000 prints as four characters and the setting becomes 0. Just
  // the setting restarts; iPrinterIndex keeps its value.
  if (database->IsIdSupported(DB_ID_PRINTERINDEXDIGITS) &&
      (int)strlen(text) > database->GetCurrentLongFromId(DB_ID_PRINTERINDEXDIGITS)) {
    database->ForceCurrentLong(datum, 0);
    return;
  }
  const int index = m_pstate->iPrinterIndex;
  // The maximum itself is still allowed: with a maximum of 500, index 500 is written as it is and
  // 501 becomes 0.
  database->ForceCurrentLong(datum, index <= database->RangeGetCurrentMax(datum) ? index : 0);
}

// Returns the number of images to expect, or -1 when no number can be given in advance.
int CDevImpl::ImageCountCalculate() {
  CDatabase* database = m_pstate->pdatabase;
  // This mode is tested before the preview and scan states, which would otherwise answer -1. The
  // result is the number of enabled cameras, from 0 to 4.
  if (database->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2) {
    int cameras = 0;
    for (EDBBIN edbbin : s_aedbbinCamera) cameras += database->GetCameraEnable(edbbin) ? 1 : 0;
    return cameras;
  }
  if (database->TestDbState(DB_STATE_PREVIEW) || database->TestDbState(DB_STATE_SCAN)) return -1;
  const int transfers = database->GetCurrentLongFromId(DB_ID_XFERCOUNT);
  const int pages = database->GetCurrentLongFromId(DB_ID_PAGECOUNT);
  if (transfers == 0 && pages == 0) return -1;
  // A positive transfer count wins over the page count: 5 transfers and 3 pages give 5. With -1
  // transfers and 3 pages, the database converts the 3 pages into images; with -1 and 0 the answer
  // is -1.
  if (transfers > 0) return transfers;
  if (pages > 0) return database->GetOutputImageCountGivenPageCount(pages);
  return -1;
}

void CDevImpl::StatisticsStart() {
  // Computed before the lock is taken, so the mutex is not held during the database calls.
  const int expected = ImageCountCalculate();
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  DevStatistics& statistics = m_pstate->statistics;
  // A start time already set is kept, so a repeated start refreshes the expected count without
  // restarting the clock.
  if (statistics.i64StartTime == 0) statistics.i64StartTime = (long long)COsTime::GetTimeStamp();
  statistics.iImagesExpected = expected;
}

void CDevImpl::ScanStatisticsReset() {
  const int expected = ImageCountCalculate();
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  // The whole record is replaced, texts and totals included, so the expected count has to be
  // stored after this line.
  m_pstate->statistics = DevStatistics{};
  m_pstate->statistics.iImagesExpected = expected;
}

void CDevImpl::StatisticsUpdate(const char* a_szReport, int a_iImage, int a_iSheet) {
  // A missing or empty report changes neither the totals nor the texts.
  if (!a_szReport || !a_szReport[0]) return;
  const long long size = DevReportNumber(a_szReport, "imagesize");
  char camera[32] = "";
  COsXml::GetContent(a_szReport, "<cameratype>", "</cameratype>", camera, sizeof camera, false);
  const char(&labels)[DEV_LABEL_COUNT][DEV_LABEL_SIZE] = m_pstate->scan.aszLabel;
  // Totals and both texts change under one lock, so a getter cannot copy a half-written text.
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  DevStatistics& statistics = m_pstate->statistics;
  DevStatisticsAdd(&statistics, size, a_iImage, m_pstate->scan.iImagesRemaining, (long long)COsTime::GetTimeStamp());
  COsString::SStrPrintf(statistics.szPageText, sizeof statistics.szPageText, "%s %d", labels[DEV_LABEL_PAGE], a_iImage);
  // Just the exact word "rear" picks the back label; any other camera text gives the front one.
  // Sheet 4 from the rear reads as the sheet label, then 4, a colon and the back label.
  COsString::SStrPrintf(statistics.szSheetText, sizeof statistics.szSheetText, "%s %d : %s", labels[DEV_LABEL_SHEET],
                        a_iSheet, labels[strcmp(camera, "rear") == 0 ? DEV_LABEL_BACK : DEV_LABEL_FRONT]);
}

int CDevImpl::ScanStatisticsGetImageCountFromZero() {
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  return (int)m_pstate->statistics.u32ImagesThisScan;
}

// The scan thread rewrites the texts while another thread shows them, so a
// caller reads a copy of its own, kept per thread until its next call.
const char* CDevImpl::ScanStatisticsGetSheetCount() {
  static thread_local char s_szSheet[DEV_STATISTICS_TEXT_SIZE];
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  // The length comes from the thread's buffer, so szSheetText must hold at least
  // DEV_STATISTICS_TEXT_SIZE bytes.
  memcpy(s_szSheet, m_pstate->statistics.szSheetText, sizeof s_szSheet);
  return s_szSheet;
}

const char* CDevImpl::ScanStatisticsGetPageCount() {
  // A buffer apart from the sheet text's, so one thread can hold both pointers at once.
  static thread_local char s_szPage[DEV_STATISTICS_TEXT_SIZE];
  std::lock_guard<std::mutex> guard(m_pstate->mtxStatistics);
  memcpy(s_szPage, m_pstate->statistics.szPageText, sizeof s_szPage);
  return s_szPage;
}
