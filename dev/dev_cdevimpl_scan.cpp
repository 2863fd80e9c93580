// The scan begin: the scan state, numbering and statistics of one scan,
// the half that scans, the image-cache size, and the start of the scan
// thread.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "dev/dev_outputwait.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosimage.h"
#include "os/os_cossync.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

// Prepares one scan and hands it to a new scan thread. ScanBegin resets the shared scan state,
// picks the half, has helpers copy blank rules and labels into that state, sizes the image cache,
// empties the queues and starts the thread last. The order matters: ScanImageCacheSize reads the
// scan source and blAutoScan, and ScanPrepareAppCopies reads blAppCopy, so these are set first.
// The thread pointer is shared under pvThreadLock, which ScanIsScanning and ScanThreadEnded take
// as well.
const EDBBIN s_aedbbinCamera[] = {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR};
const char s_szDriverSection[] = "dsIdentity";
// These are index values of the resolution datum, compared with its current value, not dots per
// inch.
const int s_iResolution200 = 4;
const int s_iResolution300 = 8;
const int s_iResolution600 = 10;

// A number of the configuration with base-0 parsing; 0 when absent.
long Number(const char* a_szText) { return a_szText && a_szText[0] ? strtol(a_szText, nullptr, 0) : 0; }

// Returns 0 alike for no configuration, a failed read, an empty value or a literal 0, so a tag set
// to 0 counts as not set. Base 0 makes "0x10" 16 and "010" 8.
long DriverTag(const char* a_szKey) {
  char value[64] = "";
  if (!g_poscfg || g_poscfg->ConstIniGet(s_szDriverSection, a_szKey, value, sizeof value) != OS_STS_SUCCESS) return 0;
  return Number(value);
}

// A value of the datum in the bin, 0 when the bin has none.
int BinValue(CDatabase* a_pdatabase, EDBBIN a_edbbin, EDBID a_edbid) {
  CDbDatum* datum = a_pdatabase->FindInBin(a_edbbin, a_edbid);
  return datum ? datum->GetCurrentLong() : 0;
}

// With a_blEqual true this asks whether the value equals a_iValue, with false whether it differs.
// A datum that is absent, unsupported or not read-write answers false in both cases.
bool IsReadWriteWith(CDatabase* a_pdatabase, EDBID a_edbid, int a_iValue, bool a_blEqual) {
  CDbDatum* datum = a_pdatabase->Find(a_edbid);
  if (!datum || !a_pdatabase->IsIdSupported(a_edbid) || a_pdatabase->GetAccess(datum) != DB_ACCESS_READWRITE)
    return false;
  return (datum->GetCurrentLong() == a_iValue) == a_blEqual;
}

// The highest resolution index over the enabled cameras whose resolution
// is accessible.
int HighestResolution(CDatabase* a_pdatabase) {
  // With no camera enabled the result stays 0, which passes both the 200 and the 300 test in
  // ScanImageCacheSize.
  int highest = 0;
  for (EDBBIN edbbin : s_aedbbinCamera) {
    CDbDatum* resolution = a_pdatabase->FindInBin(edbbin, DB_ID_XRESOLUTION);
    if (!resolution || a_pdatabase->GetAccess(resolution) == DB_ACCESS_DISABLED) continue;
    if (BinValue(a_pdatabase, edbbin, DB_ID_CAMERAENABLE) != 2) continue;
    if (resolution->GetCurrentLong() > highest) highest = resolution->GetCurrentLong();
  }
  return highest;
}

}  // namespace

EDEVSTS CDevImpl::ScanBegin() {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDatabase* database = state->pdatabase;
  if (RefuseWhileThreadInside("ScanBegin")) return DEV_STS_FAIL;

  // A host's poll that arrived before this host scan began is answered
  // the word the scan before it ended on; a continuation of the same host
  // scan keeps its polls.
  const unsigned long long hostScan = DevOutputHostScan();
  if (hostScan != scan.u64HostScan) {
    scan.edevstsBefore = ScanEndedWord();
    scan.u64HostScan = hostScan;
  }
  scan.i64StopQuietUntilMs = 0;
  scan.blStopGivenUp = false;
  database->ConfigSetNumber("lampwarmuptime", 0, DB_CONFIG_TARGET_SCANNER);
  {
    std::lock_guard<std::mutex> guard(state->mtxStatistics);
    state->statistics.u32ImagesThisScan = 0;
  }
  scan.blBlankDiscarded = false;
  scan.blParkedSheet = false;
  scan.blStopRequest = false;
  scan.iUseEndOfSheet = (int)database->ConfigGetNumber("useendofsheet", DB_CONFIG_TARGET_SCANNER);
  // The word the thread queues when it is halted. ScanThreadEnd may have left it at disconnected,
  // which would make this scan's final word disconnected too.
  scan.edevstsStop = DEV_STS_CANCEL;
  scan.blSheetImage = false;

  // A sheet the previous scan left open is closed.
  if (state->devicecounters.iPageImage > 1) state->devicecounters.iPage++;
  // The counter holds the number of the next image on the page, so above 1 means images came with
  // no end of sheet after them. With iPageImage 3 on page 5, the new scan starts on page 6. The
  // test must come before the loop below sets the counter back to 1.
  if (state->zibrocounters.iPageImage > 1) state->zibrocounters.iPage++;
  scan.blAutoScan = database->GetCurrentLongFromId(DB_ID_AUTOSCAN) == 1;
  // When true, the scan thread waits for a wake-up before it asks the device for output.
  // ScanThreadEndOfSheet sets it from blAutoScan again after a sheet once images have been output.
  scan.blPaperOnDemand = scan.blAutoScan;
  for (DevScanCounters* counters : {&state->devicecounters, &state->zibrocounters}) {
    counters->iPageImage = 1;
    counters->iPageSide = 1;
  }
  // Image and page numbers restart at 1 only in these cases; otherwise they run on from the
  // previous scan.
  if (database->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2 || database->TestDbState(DB_STATE_ECDOLEARN) ||
      database->TestDbState(DB_STATE_SCAN)) {
    for (DevScanCounters* counters : {&state->devicecounters, &state->zibrocounters}) {
      counters->iImage = 1;
      counters->iPage = 1;
    }
  }
  scan.iImagesRemaining = ImageCountCalculate();
  OSLOGDBG(OS_LOG_INFO, "m_lImagesRemaining=%d", (int)scan.iImagesRemaining);

  CDbDatum* toggle = database->Find(DB_ID_TOGGLEPATCH);
  const int toggleValue = toggle ? toggle->GetCurrentLong() : 0;
  // A missing datum and the values 0, 1 and 5 leave toggling off; any other value turns it on.
  scan.blToggle = toggle && toggleValue != 0 && toggleValue != 1 && toggleValue != 5;

  if (database->NeedScanFromFlatbed(true)) {
    // A flatbed scan runs on the ADF half unless the configuration has a flatbed model directory;
    // the scan source is set to the flatbed value either way.
    scan.edbidfirmwareScan = database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)
                                 ? DB_FIRMWARE_FLATBED
                                 : DB_FIRMWARE_ADF;
    database->SetScanSource((EDBSCANSOURCE)4);
    scan.u32PaperSource = 3;
  } else {
    scan.edbidfirmwareScan = DB_FIRMWARE_ADF;
    database->SetScanSource((EDBSCANSOURCE)3);
    // Without "inquiryflatbed" this is 2, the value the scan thread requires at end of job before
    // it sets blAdfToFlatbed.
    scan.u32PaperSource = database->ConfigExists("inquiryflatbed", DB_CONFIG_TARGET_SCANNER)
                              ? (unsigned int)database->GetCurrentLongFromId(DB_ID_PAPERSOURCE)
                              : 2;
  }
  if (state->pdevzibro) state->pdevzibro->CheckForZibroSetupScan(scan.edbidfirmwareScan, false);

  ScanReadBlankRules();
  ScanReadLabels();
  const DbDebug* debug = database->GetDebug();
  scan.blAppCopy = debug && strcmp(debug->szImagesToApp, "on") == 0;
  state->iImageCacheDepth = ScanImageCacheSize();
  // Emptied before the thread starts, so no entry of the previous scan is taken for one of this
  // scan.
  for (CImgQueue* queue : {state->pimgqueueOutput, state->pimgqueueImageEnd, state->pimgqueueImageEndScanThread,
                           state->pimgqueueDeviceManagerScanThread})
    if (queue) queue->ResetAll();
  StatisticsStart();
  for (const char* key : {"multifeedcount", "patchcountfront", "patchcountrear"})
    database->ConfigSetNumber(key, 0, DB_CONFIG_TARGET_SCANNER);
  // Each begin installs the first-image callback as the image-available one, replacing whatever
  // was registered there before; a caller that wants another must register it after the begin.
  ScanRegisterImageAvailableCallback(scan.pfnFirstImage, scan.pvFirstImage);
  if (g_poslog && g_poslog->GetDebugLevel() && g_posmem) g_posmem->DumpSystem("VsqMemStartScan.txt");
  ScanPrepareAppCopies();

  COsThread* thread = OsMemNew(COsThread);
  if (!thread) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return DEV_STS_FAIL;
  }
  // Reset before the start: done later, this could wipe out marks the new thread had already made.
  scan.blThreadStarted = false;
  scan.blThreadEnded = false;
  scan.edevstsFinal = DEV_STS_ENDOFJOB;
  // The pointer is published before the start because the thread itself calls ScanIsScanning,
  // which must already see it.
  COsSync::SpinLock(&scan.pvThreadLock);
  state->posthreadScan = thread;
  COsSync::SpinUnlock(&scan.pvThreadLock);
  // A scan whose thread did not start would leave the host polling for
  // images for ever: the begin fails instead.
  if (thread->Start("ScanThread", OsThreadProcScanThread, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ScanThread failed to start...");
    // Withdrawn under the lock before the delete, so ScanThreadEnded cannot ask a deleted object
    // for its status.
    COsSync::SpinLock(&scan.pvThreadLock);
    state->posthreadScan = nullptr;
    COsSync::SpinUnlock(&scan.pvThreadLock);
    OsMemDelete(thread);
    return DEV_STS_FAIL;
  }
  return DEV_STS_SUCCESS;
}

// Fills the arrays by bin number; a bin without the datum gets 0.
void CDevImpl::ScanReadBlankRules() {
  DevScanState& scan = m_pstate->scan;
  CDatabase* database = m_pstate->pdatabase;
  for (EDBBIN edbbin : s_aedbbinCamera) {
    scan.aiBlankMode[edbbin] = BinValue(database, edbbin, DB_ID_BLANKPAGEMODE);
    scan.aiBlankSize[edbbin] = BinValue(database, edbbin, DB_ID_BLANKPAGESIZE);
    scan.aiBlankContent[edbbin] = BinValue(database, edbbin, DB_ID_BLANKPAGECONTENT);
  }
}

void CDevImpl::ScanReadLabels() {
  // The position here is the index into aszLabel, so the order must match the label indexes used
  // elsewhere.
  static const char* const s_aszLabelId[DEV_LABEL_COUNT] = {"sheet", "page", "images_front", "images_back"};
  DevScanState& scan = m_pstate->scan;
  for (int i = 0; i < DEV_LABEL_COUNT; i++) {
    const char* label = m_pstate->pdatabase->LabelGet(s_aszLabelId[i], "???", -1);
    COsString::SStrNcpy(scan.aszLabel[i], sizeof scan.aszLabel[i], label ? label : "???", sizeof scan.aszLabel[i] - 1);
    // Ends the text even when a label fills the whole buffer.
    scan.aszLabel[i][sizeof scan.aszLabel[i] - 1] = 0;
  }
}

// How many images may wait for the caller: from the kind of scan, then
// the configuration's overrides by resolution, and 4 for a preview.
int CDevImpl::ScanImageCacheSize() {
  CDatabase* database = m_pstate->pdatabase;
  const bool flatbed = database->GetScanSource() == (EDBSCANSOURCE)4;
  const bool autoScan = m_pstate->scan.blAutoScan;
  // Both streams must come from the same side: bitonal front with colour rear is not dual stream.
  const bool dualStream = (database->GetCameraEnable(DB_BIN_BITONAL_FRONT) && database->GetCameraEnable(DB_BIN_COLOR_FRONT)) ||
                          (database->GetCameraEnable(DB_BIN_BITONAL_REAR) && database->GetCameraEnable(DB_BIN_COLOR_REAR));
  int size;
  bool duplex = false;
  if (database->GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == 1) {
    const char* model = database->ConfigGetString("model", DB_CONFIG_TARGET_ADF);
    const bool wistro = model && (!strcmp(model, "wistroa") || !strcmp(model, "wistrob"));
    // Used only to double an override below; the sizes chosen here are not multiplied.
    duplex = !flatbed;
    if (flatbed) {
      size = 1;
    } else if (autoScan) {
      size = 2;
    } else if (wistro && database->GetCurrentLongFromId(DB_ID_IMAGEFORMAT) == 3 &&
               BinValue(database, DB_BIN_COLOR_FRONT, DB_ID_XRESOLUTION) > s_iResolution600) {
      size = 2;
      OSLOGDBG(OS_LOG_INFO, "### lCacheSize Wistro for color >= 600dpi...%d", size);
    } else {
      size = 6;
    }
  } else if (flatbed) {
    size = 1;
    // Either condition alone raises the flatbed's size from 1 to 2; both together still give 2.
    if (IsReadWriteWith(database, DB_ID_FLATBEDMULTIDOCLOCATE, 2, true)) size = 2;
    if (IsReadWriteWith(database, DB_ID_SPLITDOCUMENTCOUNT, 1, false)) size = 2;
  } else {
    size = autoScan ? 1 : 3;
  }
  OSLOGDBG(OS_LOG_INFO, "### lCacheSize calculated...%d", size);

  const int highest = HighestResolution(database);
  long override = 0;
  const char* tag = nullptr;
  // The first nonzero tag wins, from the narrowest limit to the general one. Index 4 tries all
  // three tags, index 6 skips the 200 tag, and index 9 tries only the general one.
  if (highest <= s_iResolution200 && (override = DriverTag("ForceImageCacheSize200")) != 0) {
    tag = "ForceImageCacheSize200";
  } else if (highest <= s_iResolution300 && (override = DriverTag("ForceImageCacheSize300")) != 0) {
    tag = "ForceImageCacheSize300";
  } else if ((override = g_poscfg ? Number(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_IMAGECACHESIZE)) : 0) != 0) {
    tag = "ForceImageCacheSize";
  }
  if (tag) {
    // The override replaces the calculated size and is taken per side and per stream: 3 with
    // duplex and dual stream gives 3 * 2 * 2 = 12.
    size = (int)override * (duplex ? 2 : 1) * (dualStream ? 2 : 1);
    OSLOGDBG(OS_LOG_INFO, "### lCacheSize overridden by const.ini %s...%d (%s)", tag, size,
             duplex ? "duplex" : "simplex");
  }
  // Comes last, so a preview gets 4 whatever the overrides say.
  if (database->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2) {
    size = 4;
    OSLOGDBG(OS_LOG_INFO, "### lCacheSize forced to 4 for preview mode...");
  }
  OSLOGDBG(OS_LOG_INFO, "### lCacheSize final...%d", size);
  return size;
}

// Copies of delivered images for diagnosis go to the log folder's
// "images" folder, each named "app" and its image id.
void CDevImpl::ScanPrepareAppCopies() {
  DevScanState& scan = m_pstate->scan;
  if (!scan.blAppCopy || !g_poscfg) return;
  char folder[DEV_TEXT_SIZE];
  COsFile::PathSet(folder, sizeof folder, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  COsFile::PathAppend(folder, sizeof folder, "images");
  COsFile::Create(folder);
  COsString::SStrPrintf(scan.szAppCopyPrefix, sizeof scan.szAppCopyPrefix, "%s/app", folder);
  // Created once and kept for later scans.
  if (!m_pstate->posimage) m_pstate->posimage = OsMemNew(COsImage);
}

// Takes effect at the next ScanBegin, which copies it into the image-available callback.
EDEVSTS CDevImpl::ScanRegisterFirstImageCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext) {
  m_pstate->scan.pfnFirstImage = a_pfnCallback;
  m_pstate->scan.pvFirstImage = a_pvContext;
  return DEV_STS_SUCCESS;
}

EDEVSTS CDevImpl::ScanRegisterImageAvailableCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext) {
  m_pstate->scan.pfnImageAvailable = a_pfnCallback;
  m_pstate->scan.pvImageAvailable = a_pvContext;
  return DEV_STS_SUCCESS;
}

int CDevImpl::ScanGetCacheSize() { return m_pstate->iImageCacheDepth; }

// True as long as the thread object is held, even if the thread has already finished;
// ScanThreadEnded tells that apart.
bool CDevImpl::ScanIsScanning() {
  COsSync::SpinLock(&m_pstate->scan.pvThreadLock);
  const bool scanning = m_pstate->posthreadScan != nullptr;
  COsSync::SpinUnlock(&m_pstate->scan.pvThreadLock);
  return scanning;
}

// The thread's own end mark, or its object's state for a thread that died
// before it could mark.
bool CDevImpl::ScanThreadEnded() {
  DevImplState* state = m_pstate;
  COsSync::SpinLock(&state->scan.pvThreadLock);
  COsThread* thread = state->posthreadScan;
  // No thread counts as ended. The status is read under the lock so that the pointer cannot be
  // withdrawn between the test and the call.
  const bool ended = !thread || state->scan.blThreadEnded || thread->GetStatus() == OS_THREADSTATUS_GONE;
  COsSync::SpinUnlock(&state->scan.pvThreadLock);
  return ended;
}
