// What becomes of each image report the device side delivers: baffle
// backgrounds, toggle-patch sheets and blank images are dropped (their
// device image ended at once); every other image is delivered as it is or,
// when the image-processing component takes part, as the outputs the
// component makes of it.  Also the eject of a blank sheet the device
// parked in the transport.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_report.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const char s_szDriverSection[] = "dsIdentity";

// The setting is read anew on each call. No configuration object or a failed read counts as off,
// and strtol with base 0 takes "1" or "0x1" as on, while text that does not start with a number
// gives 0 and so off.
bool EndBlankOutputsAtOnce() {
  char value[64] = "";
  if (!g_poscfg || g_poscfg->ConstIniGet(s_szDriverSection, "ForceImageEndBlankZibroImages", value, sizeof value) !=
                       OS_STS_SUCCESS)
    return false;
  return strtol(value, nullptr, 0) != 0;
}

}  // namespace

// Only judges and logs; ending the image and setting the flags is left to the callers.
// ScanDropDeviceImage passes the device's report, ProcessImage the report of one component output.
// A null report or a preview scan is never judged blank.
bool CDevImpl::DiscardBlankImage(const char* a_szReport) {
  if (!a_szReport || ScanIsPreview()) return false;
  const bool bitonal = DevReportValueIs(a_szReport, "imageformat", "bw");
  const bool rear = DevReportValueIs(a_szReport, "cameratype", "rear");
  // Picks the index into the blank tables: "rear" with "bw" gives DB_BIN_BITONAL_REAR. Whatever is
  // not "bw" counts as colour and whatever is not "rear" as front, so an unexpected value still
  // lands on a valid entry.
  const EDBBIN edbbin = rear ? (bitonal ? DB_BIN_BITONAL_REAR : DB_BIN_COLOR_REAR)
                             : (bitonal ? DB_BIN_BITONAL_FRONT : DB_BIN_COLOR_FRONT);
  const DevScanState& scan = m_pstate->scan;
  switch (scan.aiBlankMode[edbbin]) {
    case 1: {
      const long long size = DevReportNumber(a_szReport, "imagesize");
      // The limit itself is still blank: with a limit of 1000, a size of 1000 is dropped and 1001
      // is kept. Mode 3 compares its content value the same way.
      if (size > scan.aiBlankSize[edbbin]) return false;
      OSLOGDBG(OS_LOG_INFO, "imgqueue: discarding image based on size...%u <= %u", (unsigned int)size,
               (unsigned int)scan.aiBlankSize[edbbin]);
      return true;
    }
    case 3: {
      const long long content = DevReportNumber(a_szReport, "blankimagecontent");
      if (content > scan.aiBlankContent[edbbin]) return false;
      OSLOGDBG(OS_LOG_INFO, "imgqueue: discarding image based on content...%u <= %u", (unsigned int)content,
               (unsigned int)scan.aiBlankContent[edbbin]);
      return true;
    }
    default:
      return false;
  }
}

// True means the image has been ended here and must not be delivered; false leaves the report
// untouched for the caller to deliver. Images with a user action skip the blank test but not the
// baffle and toggle tests.
bool CDevImpl::ScanDropDeviceImage(const char* a_szReport) {
  DevScanState& scan = m_pstate->scan;
  if (DevReportValueIs(a_szReport, "imagetype", "bafflebackground")) {
    OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (baffle)...");
  } else if (scan.blToggle && DevReportValueIs(a_szReport, "patchdetected", "true") &&
             DevReportValueIs(a_szReport, "patchtype", "patchtype4")) {
    OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (toggle)...");
  } else if (!DevReportHas(a_szReport, "<useraction>") && DiscardBlankImage(a_szReport)) {
    OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (blank)...");
    scan.blBlankDiscarded = true;
    // A parked sheet is still in the transport after its image is dropped, so it is only noted
    // here; EjectParkedSheet is what sends the device a destination for it.
    if (DevReportValueIs(a_szReport, "paperdestination", "parked")) scan.blParkedSheet = true;
  } else {
    return false;
  }
  ImageEnd(a_szReport, true, false);
  return true;
}

// Sends the current paper destination to the device as an appinput message. A destination that is
// missing from the database or disabled means there is nothing to send, which counts as success.
EDEVSTS CDevImpl::EjectParkedSheet() {
  CDatabase* database = m_pstate->pdatabase;
  CDbDatum* datum = database->Find(DB_ID_PAPERDESTINATION);
  if (!datum || database->GetAccess(datum) == DB_ACCESS_DISABLED) return DEV_STS_SUCCESS;
  DbLookup2* lookup = database->LookupEdbid(DB_ID_PAPERDESTINATION);
  if (!lookup) {
    OSLOG(OS_LOG_PROGRAM, "pdblookup2 is NULL (%d)", (int)DB_ID_PAPERDESTINATION);
    return DEV_STS_FAIL;
  }
  DbLookupEnum* value = database->LookupDbEnum(lookup, datum->GetCurrentLong());
  if (!value || !value->szLexicon) {
    OSLOG(OS_LOG_PROGRAM, "pdblookupenumPaperDestination is NULL");
    return DEV_STS_FAIL;
  }
  char text[256];
  COsString::SStrPrintf(text, sizeof text,
                        "<appinput>\n\t<sortapppaperdestination>%s</sortapppaperdestination>\n</appinput>\n",
                        value->szLexicon);
  COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, (unsigned int)DEV_REPORT_SIZE);
  if (!task) {
    OSLOGDBG(OS_LOG_INFO, "OsMemNew failed...");
    return DEV_STS_FAIL;
  }
  task->StartTask(0, 0, nullptr);
  task->StartCommand("passthroughdevicemanager", 1);
  task->AddPassThrough(text, 0, 2);
  task->FinalizeCommand("passthroughdevicemanager");
  task->FinalizeTask();
  OSLOGDBG(OS_LOG_INFO, "ScanThread: message to device manager <\n%s>...", task->GetTaskBuffer());
  const char* reply = m_pstate->pdevdevice->ScannerEntry(DB_FIRMWARE_ADF, task, 0);
  // The reply is searched before the task it answers is deleted, and only the bool outlives the
  // delete. A null reply counts as failure.
  const bool done = reply && strstr(reply, "<status>success</status>");
  OsMemDelete(task);
  if (done) return DEV_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "<appinput> command failed...");
  return DEV_STS_FAIL;
}

EDEVSTS CDevImpl::ProcessImageInit() {
  DevImplState* state = m_pstate;
  if (!state->pdevzibro || !state->pdevzibro->IsUsedToScan()) return DEV_STS_SUCCESS;
  const EDEVSTS edevsts = (EDEVSTS)state->pdevzibro->ScanBegin(state->scan.edbidfirmwareScan, state->iImageCacheDepth);
  if (edevsts != DEV_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "ZibroScanBegin failed...%d", (int)edevsts);
  return edevsts;
}

// Queues a failure of the pass for the caller and gives it back.
EDEVSTS CDevImpl::ProcessImageError(EDEVSTS a_edevsts, const char* a_szMessage) {
  OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (error)...");
  // The message is itself the format string, so each caller's text must hold exactly one %d for
  // the status.
  OSLOG(OS_LOG_ERROR, a_szMessage, (int)a_edevsts);
  // The failure is queued before the callback runs, so a caller that reacts to the callback finds
  // it.
  ScanPush(a_edevsts);
  m_pstate->scan.blFailurePushed = true;
  ScanCallImageAvailable();
  return a_edevsts;
}

// Feeds one device image to the component and queues each output it makes. Without a component in
// use it does nothing and reports success. The device's own image is ended once the component says
// it has no more outputs.
EDEVSTS CDevImpl::ProcessImage(COsThread* a_posthread, EDEVSTS a_edevsts, const char* a_szReport) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDevZibro* zibro = state->pdevzibro;
  if (!a_szReport) {
    OSLOG(OS_LOG_ERROR, "a_szReportImage is null...");
    return DEV_STS_SUCCESS;
  }
  if (!zibro || !zibro->IsUsedToScan()) return DEV_STS_SUCCESS;
  const EDBID_FIRMWARE half = scan.edbidfirmwareScan;
  if (DevReportValueIs(a_szReport, "imagetype", "bafflebackground")) {
    const EDEVSTS edevsts = (EDEVSTS)zibro->SetBaffle(a_szReport);
    if (edevsts != DEV_STS_SUCCESS) return ProcessImageError(edevsts, "ScanThread: ZibroSetBaffle failed...%d");
    ImageEnd(a_szReport, true, false);
    return DEV_STS_SUCCESS;
  }
  // With toggle on, a sheet with any detected patch ends here, but only patchtype4 is passed to
  // SetToggle. ScanDropDeviceImage, by contrast, drops patchtype4 alone.
  if (scan.blToggle && DevReportValueIs(a_szReport, "patchdetected", "true")) {
    if (DevReportValueIs(a_szReport, "patchtype", "patchtype4")) {
      const EDEVSTS edevsts = (EDEVSTS)zibro->SetToggle(a_szReport);
      if (edevsts != DEV_STS_SUCCESS) return ProcessImageError(edevsts, "ScanThread: ZibroSetToggle failed...%d");
    }
    ImageEnd(a_szReport, true, false);
    return DEV_STS_SUCCESS;
  }
  const bool userAction = DevReportHas(a_szReport, "<useraction>");
  // User action images and previews leave both sets of counters alone. Otherwise devicecounters
  // moves once per device image and zibrocounters once per queued output: an image giving three
  // outputs, one of them blank, adds 1 to the first and 2 to the second.
  const bool counts = !userAction && !ScanIsPreview();
  if (counts) {
    state->devicecounters.iImage++;
    state->devicecounters.iPageImage++;
  }
  EDEVSTS edevsts = (EDEVSTS)zibro->SetInput(a_szReport);
  if (edevsts != DEV_STS_SUCCESS) return ProcessImageError(edevsts, "ScanThread: ZibroSetInput failed...%d");

  char* output = scan.szZibroOutput;
  DevScanCounters& counters = state->zibrocounters;
  for (int number = 0; a_posthread->GetCommand() == OS_THREADCMD_NONE; number++) {
    // The buffer is shared by all rounds, so the previous output's text is cleared before the next
    // is fetched.
    output[0] = 0;
    edevsts = zibro->GetOutput(half, output, DEV_REPORT_SIZE);
    if (edevsts == DEV_STS_ENDOFOUTPUT) {
      ImageEnd(a_szReport, true, false);
      return DEV_STS_SUCCESS;
    }
    if (edevsts != DEV_STS_SUCCESS) return ProcessImageError(edevsts, "ScanThread: ZibroGetOutput failed...%d");
    if (!userAction && DiscardBlankImage(output)) {
      scan.blBlankDiscarded = true;
      const int none[4] = {0, 0, 0, 0};
      // A dropped blank still gets a queue entry, with a status in place of a report and zeros for
      // its numbers.
      ScanQueueEntry(DEV_STS_BLANKIMAGE, nullptr, nullptr, none);
      // Parking is read from the device's report, not the output's, and comes first: for a parked
      // sheet the at-once setting is not even looked up.
      if (DevReportValueIs(a_szReport, "paperdestination", "parked"))
        scan.blParkedSheet = true;
      else if (EndBlankOutputsAtOnce())
        ImageEnd(output, false, true);
      continue;
    }
    OSLOGDBG(OS_LOG_INFO, "imgqueue: ScanThread (Scan)...");
    // Taken before the counters move below, so an output that fails to queue uses up no number.
    const int numbers[4] = {counters.iImage, counters.iPage, counters.iPageImage, counters.iPageSide};
    if (!ScanQueueEntry(a_edevsts, output, DevReportHas(a_szReport, "<useraction>show") ? a_szReport : nullptr,
                        numbers)) {
      // Never handed out: the component is not left waiting for its end.
      ImageEnd(output, false, true);
      continue;
    }
    if (!userAction) {
      OSLOGDBG(OS_LOG_INFO, "imgqueue: ScanThread (ImageEnd)...");
      // Pushed before the callback, so the output's end entry is already waiting when the caller
      // learns of the image.
      state->pimgqueueImageEnd->Push(DEV_STS_ENDOFOUTPUT, output, a_szReport, 0, 0, 0, 0, false, true);
    }
    ScanCallImageAvailable();
    if (counts) {
      counters.iImage++;
      counters.iPageImage++;
      scan.blSheetImage = true;
    }
    scan.blImagesOutput = true;
    OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (success) #%d...", number);
  }
  // Reached only when the thread has been given a command; the stop status kept in the scan state
  // becomes the result.
  OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (cancel)...");
  OSLOGDBG(OS_LOG_INFO, "ScanThread: Aborting zibro getoutput loop...");
  return (EDEVSTS)(int)scan.edevstsStop;
}

void CDevImpl::ProcessImageCleanup() {
  if (m_pstate->pdevzibro && m_pstate->pdevzibro->IsUsedToScan()) ScanCallImageAvailable();
}
