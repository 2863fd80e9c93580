// The diagnostic log package: the user's text and the ROZU debug file
// collected, the scanner's logs read, and the driver's tree with the
// scanner logs and a few shared folders packed into one package file, on
// the caller's thread or on the thread "SaveLogProgress", whose progress
// the caller polls and which a cancel request stops.
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {

// Runs one log-package job at a time, with all its state in m_pstate->logpackage. SaveLogBegin
// resets that state, chooses the model and its collecting folder, and runs SaveLogProcess either
// directly or on a thread. SaveLogProcess goes through collecting, scanner logs and generating,
// and each step runs only if the one before it succeeded. The worker and the polling caller share
// counters, cancel flag and result under pvLogPackageLock. A result of DEV_STS_NOTCOMPLETE marks a
// running job, so each way out of a job has to replace it.
const char* const s_LogPkgProgStepLexicon[] = {"undefined", "pcinfo", "scannerlogs", "generate", ""};
// The values index the lexicon above, so both must keep the same order. STEP_FINISHED is 4 and
// selects the empty word.
enum : unsigned int { STEP_UNDEFINED, STEP_PCINFO, STEP_SCANNERLOGS, STEP_GENERATE, STEP_FINISHED };
const int kPauseMs = 1000;
const int kPauseSliceMs = 20;
const int kLogDataSize = 65536;
const char* const kSharedFolders[] = {"common",     "vsscannerservice", "vsq_sornlegal", "vsq_sorna3",
                                      "vsq_tuvoa4", "vsq_ulmea4",       "vsq_sistrafb"};

const char* CfgText(unsigned int a_u32Tag) { return OsCfgText(OS_CFGSECTION_MAIN, a_u32Tag); }

// A path that cannot be read counts as no folder, so callers simply skip it.
bool IsFolder(const char* a_szPath) {
  struct stat sb;
  return stat(a_szPath, &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The buffer must hold DEV_TEXT_SIZE bytes: its size is not passed, and both calls assume that
// one.
void Join(char* a_szPath, const char* a_szFolder, const char* a_szName) {
  COsFile::PathSet(a_szPath, DEV_TEXT_SIZE, a_szFolder);
  COsFile::PathAppend(a_szPath, DEV_TEXT_SIZE, a_szName);
}

// The package names a model folder; one from outside must be a plain
// folder name of a model installed here, since the job deletes, fills and
// packs folders of that name.
bool IsInstalledModel(const char* a_szName) {
  // Checked before the name becomes part of a path, so a rejected name never reaches the file
  // system.
  if (!OsFileIsSafeComponent(a_szName)) return false;
  char folder[DEV_TEXT_SIZE];
  Join(folder, CfgText(OS_CFGTAG_SYSTEMDIRECTORY), a_szName);
  return IsFolder(folder);
}

}  // namespace

// ---------------------------------------------------------------------------
// Starting a job.

bool CDevImpl::SaveLogNameAndCollect(bool a_blDriverAsks, const char* a_szModelDirectory) {
  // Fills in szName, szCollect and, for this driver's own model only, pdatabase. SaveLogBegin must
  // have cleared the job before, because a pdatabase left null is what later makes the scanner
  // logs be skipped.
  DevLogPackage& job = m_pstate->logpackage;
  const char* model = CfgText(OS_CFGTAG_MODELDIRECTORY);
  const bool named = a_szModelDirectory && a_szModelDirectory[0];
  // The driver's own model is meant when no name is given or when the name matches it without
  // regard to case.
  if (a_blDriverAsks && (!named || !strcasecmp(a_szModelDirectory, model))) {
    COsString::SStrCpy(job.szName, sizeof job.szName, model);
    COsFile::PathSet(job.szCollect, sizeof job.szCollect, CfgText(OS_CFGTAG_LOGDIRECTORY));
    job.pdatabase = m_pstate->pdatabase;
  } else {
    if (named) {
      if (!IsInstalledModel(a_szModelDirectory)) {
        OSLOG(OS_LOG_ERROR, "SaveLog: not an installed model folder...<%s>", a_szModelDirectory);
        return false;
      }
      COsString::SStrCpy(job.szName, sizeof job.szName, a_szModelDirectory);
    } else {
      char home[DEV_TEXT_SIZE];
      COsFile::PathSet(home, sizeof home, CfgText(OS_CFGTAG_HOMEDIRECTORY));
      char* last = strrchr(home, '/');
      // The model is the folder that holds "lib". A home of /opt/abc/lib is cut to /opt/abc and
      // gives the name abc. A home of /lib is refused, because nothing would be left in front of
      // it.
      if (!last || strcmp(last + 1, "lib") != 0 || last == home) {
        OSLOG(OS_LOG_ERROR, "SaveLog: we don't know where we are...<%s>", home);
        return false;
      }
      *last = 0;
      const char* parent = strrchr(home, '/');
      // When the shortened path has no slash, as with abc/lib, the whole remainder is the name.
      COsString::SStrCpy(job.szName, sizeof job.szName, parent ? parent + 1 : home);
    }
    // This places the collecting folder inside the model's tree, which SaveLogProcessGenerate
    // later adds to the package.
    Join(job.szCollect, CfgText(OS_CFGTAG_ROOTPATH), job.szName);
  }
  COsFile::PathAppend(job.szCollect, sizeof job.szCollect, "rulog_data");
  // Starts from a new folder, so files collected by an earlier job do not end up in this package.
  if (COsFile::Exists(job.szCollect)) COsFile::Delete(job.szCollect, OS_FILETYPE_DIRECTORY, true, false);
  COsFile::Create(job.szCollect);
  return true;
}

EDEVSTS CDevImpl::SaveLogBegin(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                               const char* a_szModelDirectory, bool a_blSkipCreation, bool a_blThreaded) {
  DevLogPackage& job = m_pstate->logpackage;
  // This check comes before the state is touched, since the memset further down would wipe a
  // running job's counters and cancel flag.
  if (job.edevstsResult == DEV_STS_NOTCOMPLETE) {
    OSLOG(OS_LOG_ERROR, "Already creating a package");
    return DEV_STS_BUSY;
  }
  // The previous job's thread has ended, and its resources are reclaimed;
  // one its stop leaves inside the device is set aside, and no job begins
  // beside it (nor beside any other thread left inside).
  if (m_pstate->posthreadSaveLog) m_pstate->posthreadSaveLog->Stop(false, 70000);
  SetAsideIfLeftBehind(&m_pstate->posthreadSaveLog, "log package");
  if (RefuseWhileThreadInside("SaveLog")) return DEV_STS_FAIL;
  // The thread object is reused from job to job and created only when there is none. The direct
  // path needs it too, although it never starts it.
  if (!m_pstate->posthreadSaveLog) m_pstate->posthreadSaveLog = OsMemNew(COsThread);
  if (!m_pstate->posthreadSaveLog) {
    OSLOG(OS_LOG_ERROR, "No memory for thread");
    return DEV_STS_FAIL;
  }
  // Clears the cancel flag, counters and pointers of the previous job. This is possible only now
  // that its thread has been dealt with, and it must precede SaveLogNameAndCollect, which writes
  // into the same structure.
  memset(&job, 0, sizeof job);
  // From here on a second begin is answered with DEV_STS_BUSY, and each failure below has to store
  // another result.
  job.edevstsResult = DEV_STS_NOTCOMPLETE;
  job.blMakePackage = !a_blSkipCreation;
  if (!SaveLogNameAndCollect(a_blDriverAsks, a_szModelDirectory)) {
    job.edevstsResult = DEV_STS_FAIL;
    return DEV_STS_FAIL;
  }
  // The texts are copied into the job because the thread may still need them after the caller has
  // returned.
  COsString::SStrCpy(job.szFile, sizeof job.szFile, a_szFile ? a_szFile : "");
  COsString::SStrCpy(job.szText, sizeof job.szText, a_szText ? a_szText : "");
  job.blSaveImages = a_blSaveImages;
  job.pdevdata = m_pstate->pdevdata;
  if (!a_blThreaded) {
    // SaveLogProcess takes the package lock itself, so this path must be entered without it. The
    // threaded path is different: SaveLogProgress calls it with the lock held, and nothing on it
    // takes the lock here.
    const EDEVSTS result = SaveLogProcess();
    COsSync::SpinLock(&m_pstate->pvLogPackageLock);
    job.edevstsResult = result;
    COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
    return result;
  }
  if (a_blDriverAsks) {
    // The scanner is locked before the thread starts, so a refusal reaches the caller as the
    // result of the begin. The thread releases it when the job ends.
    const EDEVSTS locked = ResourceLock();
    if (locked != DEV_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Unable to lock scanner %d", (int)locked);
      job.edevstsResult = DEV_STS_FAIL;
      return DEV_STS_FAIL;
    }
    // Set before the start, because the thread reads the flag to learn whether it has a lock to
    // release.
    job.blScannerLocked = true;
  }
  const EOSSTS started = m_pstate->posthreadSaveLog->Start("SaveLogProgress", SaveLogThreadProc, this);
  if (started != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Unable to start thread %d", (int)started);
    // No thread will run to release the scanner, so it is released here.
    if (job.blScannerLocked) ResourceUnlock();
    job.blScannerLocked = false;
    // Without this the job would count as running for good, and each later begin would be refused
    // as busy.
    job.edevstsResult = DEV_STS_FAIL;
    return DEV_STS_FAIL;
  }
  return DEV_STS_SUCCESS;
}

// Runs the job and then ends it in a fixed order: the scanner is released first, and the result is
// published afterwards.
void* CDevImpl::SaveLogThreadProc(void* a_pvThread) {
  COsThread* thread = nullptr;
  CDevImpl* body = BodyOfThread(a_pvThread, &thread);
  if (!body) return nullptr;
  const EDEVSTS result = body->SaveLogProcess();
  DevImplState* state = body->m_pstate;
  COsSync::SpinLock(&state->pvLogPackageLock);
  // The flag is read and cleared in one locked step, while ResourceUnlock itself runs outside the
  // spin lock, which is held only for short updates here.
  const bool locked = state->logpackage.blScannerLocked;
  state->logpackage.blScannerLocked = false;
  COsSync::SpinUnlock(&state->pvLogPackageLock);
  if (locked) body->ResourceUnlock();
  // The result goes last: a caller that sees the job ended may start the
  // next one at once.
  COsSync::SpinLock(&state->pvLogPackageLock);
  state->logpackage.edevstsResult = result;
  COsSync::SpinUnlock(&state->pvLogPackageLock);
  return nullptr;
}

// ---------------------------------------------------------------------------
// The job.

void CDevImpl::SaveLogStartStep(unsigned int a_u32Step) {
  DevLogPackage& job = m_pstate->logpackage;
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  // The count starts at -1 in SaveLogProcess, so the first step reports 0 steps done, the second 1
  // and the third 2.
  job.iStepsSoFar++;
  job.szItem[0] = 0;
  job.u32Step = a_u32Step;
  // Generating starts with totals of 0, which tells PackageLogCallback to fill them in from its
  // first report. The other steps start with 1 as a placeholder until they know their own count.
  const bool counted = a_u32Step != STEP_GENERATE;
  job.u32ItemsTotal = counted ? 1 : 0;
  job.u32ItemsSoFar = 0;
  job.u64SizeTotal = counted ? 1 : 0;
  job.u64SizeSoFar = 0;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
}

bool CDevImpl::SaveLogCancelled() {
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  const bool cancel = m_pstate->logpackage.blCancel;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
  return cancel;
}

// Waits kPauseMs in slices so that a cancel is noticed within one slice: 1000 / 20 gives 50
// sleeps, with a check before each and one after the last.
EOSSTS CDevImpl::SaveLogPause() {
  for (int waited = 0; waited < kPauseMs; waited += kPauseSliceMs) {
    if (SaveLogCancelled()) return OS_STS_CANCELLED;
    COsTime::Sleep(kPauseSliceMs, __FILE__, __LINE__);
  }
  return SaveLogCancelled() ? OS_STS_CANCELLED : OS_STS_SUCCESS;
}

// Adds to the counters and reports a cancel in the same locked step. The amounts are increments,
// unlike those in PackageLogCallback, which replaces the counters with running totals.
EOSSTS CDevImpl::SaveLogUpdateItemCompleted(unsigned int a_u32Items, unsigned long a_u64Size) {
  DevLogPackage& job = m_pstate->logpackage;
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  job.u32ItemsSoFar += a_u32Items;
  job.u64SizeSoFar += a_u64Size;
  const bool cancel = job.blCancel;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
  return cancel ? OS_STS_CANCELLED : OS_STS_SUCCESS;
}

EDEVSTS CDevImpl::SaveLogProcess() {
  DevLogPackage& job = m_pstate->logpackage;
  OSLOGDBG(OS_LOG_TASK, "RULOG: start...<%s, %d>", job.szFile, (int)job.blSaveImages);
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  job.u32StepsTotal = 3;
  // One below zero, because SaveLogStartStep counts up before the first step has done anything.
  job.iStepsSoFar = -1;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
  SaveLogStartStep(STEP_PCINFO);
  // Called twice: the first pass only sets the totals, the second does the work, so a caller that
  // polls sees the right total from the first file on.
  EOSSTS sts = SaveLogProcessCollect(true);
  if (sts == OS_STS_SUCCESS) sts = SaveLogProcessCollect(false);
  if (sts != OS_STS_SUCCESS && sts != OS_STS_CANCELLED) OSLOG(OS_LOG_ERROR, "unable to collect files for log");
  if (sts == OS_STS_SUCCESS) {
    SaveLogStartStep(STEP_SCANNERLOGS);
    // Without a package to make, the step is still announced, so the progress runs through the
    // same sequence, but no logs are read.
    if (job.blMakePackage) {
      sts = SaveLogProcessScannerLogs(false);
      if (sts != OS_STS_SUCCESS && sts != OS_STS_CANCELLED) OSLOG(OS_LOG_ERROR, "unable to get scanner logs");
    }
  }
  if (sts == OS_STS_SUCCESS) {
    SaveLogStartStep(STEP_GENERATE);
    if (job.blMakePackage) {
      sts = SaveLogProcessGenerate();
      if (sts != OS_STS_SUCCESS && sts != OS_STS_CANCELLED) OSLOG(OS_LOG_ERROR, "unable to generate log");
    }
  }
  // Runs after success, failure and cancel alike, since the log buffers and files may exist in
  // each case. It must follow generating, which packs files that this call deletes. Its result
  // does not affect the job's.
  SaveLogProcessScannerLogs(true);
  if (sts == OS_STS_SUCCESS) {
    COsSync::SpinLock(&m_pstate->pvLogPackageLock);
    job.u32Step = STEP_FINISHED;
    // Brings all counters up to their totals, so a finished job reports 3 of 3 steps even when
    // generating was skipped. A cancel that arrives after the last check no longer changes the
    // outcome.
    job.iStepsSoFar = (int)job.u32StepsTotal;
    job.u32ItemsSoFar = job.u32ItemsTotal;
    job.u64SizeSoFar = job.u64SizeTotal;
    COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
    OSLOGDBG(OS_LOG_TASK, "RULOG: completed");
    return DEV_STS_SUCCESS;
  }
  if (sts == OS_STS_CANCELLED) {
    OSLOGDBG(OS_LOG_TASK, "RULOG: cancelled");
    return DEV_STS_CANCEL;
  }
  OSLOGDBG(OS_LOG_TASK, "RULOG: failed (%d)", (int)sts);
  return DEV_STS_FAIL;
}

EOSSTS CDevImpl::SaveLogProcessCollect(bool a_blCountOnly) {
  DevLogPackage& job = m_pstate->logpackage;
  if (!job.szCollect[0]) {
    OSLOGDBG(OS_LOG_INFO, "no place to put collected files");
    return OS_STS_SUCCESS;
  }
  if (a_blCountOnly) {
    COsSync::SpinLock(&m_pstate->pvLogPackageLock);
    // One for text.log and one for the debug copy. The size is counted in the same units, not in
    // bytes, so both counters end at 2.
    job.u32ItemsTotal = 2;
    job.u64SizeTotal = 2;
    COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
    return OS_STS_SUCCESS;
  }
  char file[DEV_TEXT_SIZE];
  Join(file, job.szCollect, "text.log");
  // A failed write is only logged: the package is still useful without the user's text, and the
  // item counts as done either way.
  if (COsFile::WriteFile(file, job.szText, true, false, -1, 0) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "Open failed (%s)...but we'll keep going...", file);
  if (SaveLogUpdateItemCompleted(1, 1) == OS_STS_CANCELLED) return OS_STS_CANCELLED;

  Join(file, job.szCollect, "rozu_dbg_copy.log");
  // An old copy must be gone before the new one is made. If it cannot be deleted, the copying is
  // skipped.
  const bool cleared = !COsFile::Exists(file) || COsFile::Delete(file, OS_FILETYPE_FILE, false, false) == OS_STS_SUCCESS;
  char setscan[DEV_TEXT_SIZE] = "";
  // Each condition guards the next one: the path is asked for only when there is device data, and
  // the copy is tried only for a path that is not empty and exists.
  if (cleared && job.pdevdata && job.pdevdata->GetFileSetScanIni(setscan, sizeof setscan) == OS_STS_SUCCESS &&
      setscan[0] && COsFile::Exists(setscan) && COsFile::Copy(setscan, file) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "Unable to copy setscan.ini <%s> <%s>", setscan, file);
  if (SaveLogUpdateItemCompleted(1, 1) == OS_STS_CANCELLED) return OS_STS_CANCELLED;
  return SaveLogPause();
}

// Has two modes: reading the logs into job.pdevicelog, and cleaning up, which deletes the files
// made for the package and frees the memory. SaveLogProcess calls the cleanup even if nothing was
// read.
EOSSTS CDevImpl::SaveLogProcessScannerLogs(bool a_blCleanup) {
  DevLogPackage& job = m_pstate->logpackage;
  if (a_blCleanup) {
    COsSync::SpinLock(&m_pstate->pvLogPackageLock);
    DeviceLog* logs = job.pdevicelog;
    const int count = job.iLogs;
    // The array is detached under the lock before it is freed, so a second cleanup finds null and
    // returns.
    job.pdevicelog = nullptr;
    job.iLogs = 0;
    COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
    if (!logs) return OS_STS_SUCCESS;
    OSLOGDBG(OS_LOG_TASK, "RULOG: cleanup");
    for (int i = 0; i < count; i++)
      if (logs[i].blDeleteAfterPackaging) DeleteLogFiles(&logs[i]);
    // Covers all DEV_PACKAGE_LOGS slots and not just count, because the reading mode allocates a
    // buffer for each slot, used or not.
    for (int i = 0; i < DEV_PACKAGE_LOGS; i++) OsMemFree(logs[i].pData);
    OsMemFree(logs);
    return OS_STS_SUCCESS;
  }
  CDatabase* database = job.pdatabase;
  // Null for a job on another model's folder, where SaveLogNameAndCollect leaves it unset.
  // Skipping the logs then counts as success, and the package is still made.
  if (!database) {
    OSLOGDBG(OS_LOG_INFO, "no device, so skipping scanner logs");
    return OS_STS_SUCCESS;
  }
  CDbDatum* setting = database->Find(DB_ID_LOG);
  if (!setting) {
    OSLOG(OS_LOG_ERROR, "hdbdatum is null for DB_ID_LOG");
    return OS_STS_FAIL;
  }
  int count = database->EnumGetDefaultItemCount(setting);
  // The array has a fixed number of slots, so log types beyond it are left out.
  if (count > DEV_PACKAGE_LOGS) count = DEV_PACKAGE_LOGS;
  DeviceLog* logs = (DeviceLog*)OsMemAlloc(sizeof(DeviceLog) * DEV_PACKAGE_LOGS);
  if (!logs) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  memset(logs, 0, sizeof(DeviceLog) * DEV_PACKAGE_LOGS);
  for (int i = 0; i < DEV_PACKAGE_LOGS; i++) {
    logs[i].pData = (char*)OsMemAlloc(kLogDataSize);
    // A slot whose buffer could not be allocated stays in use with a capacity of 0, and
    // DeleteLogFiles leaves its data alone.
    logs[i].iDataCapacity = logs[i].pData ? kLogDataSize : 0;
    if (logs[i].pData) memset(logs[i].pData, 0, kLogDataSize);
  }
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  // Handed to the job before the first log is read, so the cleanup finds the array even if a
  // cancel ends the loop early.
  job.pdevicelog = logs;
  job.iLogs = count;
  job.u32ItemsTotal = (unsigned int)count;
  job.u64SizeTotal = (unsigned long long)count;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
  // Set outside the loop because each log copies it from slot 0, even if the type of slot 0 itself
  // is skipped.
  logs[0].edbidfirmware = database->GetFirmware();
  for (int i = 0; i < count; i++) {
    // The first round needs no check, as the pause that ended the collecting step has just made
    // one.
    if (i && SaveLogCancelled()) return OS_STS_CANCELLED;
    const int type = database->EnumGetDefaultItem(setting, i);
    // Types outside this range are not read but still count as completed below, so the counter
    // reaches its total.
    if (type >= DB_ID_LOG_ENUM_ACTIVITY && type <= 13) {
      DeviceLog& log = logs[i];
      log.blDeleteAfterPackaging = false;
      log.edbidfirmware = logs[0].edbidfirmware;
      log.u32LogType = (unsigned int)type;
      const EDEVSTS got = GetLog(&log, true);
      // One unreadable log does not end the step; the remaining logs are still fetched.
      if (got != DEV_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Unable to get log: %ld %d", (long)i, (int)got);
      // The driver's own debug log is read where it lies and lives on:
      // only files made for the package are deleted afterwards.
      log.blDeleteAfterPackaging = type != DB_ID_LOG_ENUM_DRIVERDEBUG;
    }
    // The cancel answer is not used here, because the next round or the check after the loop asks
    // again.
    SaveLogUpdateItemCompleted(1, 1);
  }
  if (SaveLogCancelled()) return OS_STS_CANCELLED;
  return SaveLogPause();
}

// Deletes the log's main file and the files named inside its data buffer. Each entry of
// aiDataFileOffset is the position in pData where a file name starts.
void CDevImpl::DeleteLogFiles(DeviceLog* a_pdevicelog) {
  if (a_pdevicelog->szFileName[0]) COsFile::Delete(a_pdevicelog->szFileName, OS_FILETYPE_FILE, false, false);
  if (!a_pdevicelog->pData) return;
  for (int offset : a_pdevicelog->aiDataFileOffset) {
    // The first offset outside the buffer ends the list, and later entries are not looked at.
    if (offset < 0 || offset >= a_pdevicelog->iDataCapacity) break;
    const char* name = a_pdevicelog->pData + offset;
    // The name must end inside the buffer before it is used as a string. With a capacity of 65536
    // and an offset of 65530, the closing zero has to be among the last 6 bytes. An empty name is
    // skipped, and the scan goes on.
    if (name[0] && memchr(name, 0, (size_t)(a_pdevicelog->iDataCapacity - offset)))
      COsFile::Delete(name, OS_FILETYPE_FILE, false, false);
  }
}

// Gathers the folders and then creates the package file. The model's tree and the ROZU folders are
// required, while the install logs and shared folders are extras. Once PackageBegin has succeeded,
// each way out goes through PackageEnd.
EOSSTS CDevImpl::SaveLogProcessGenerate() {
  DevLogPackage& job = m_pstate->logpackage;
  OSLOGDBG(OS_LOG_TASK, "RULOG: Gather");
  COsFile package;
  OsFilePackageDetails details = {};
  details.u64Size = sizeof details;
  // Passing this lets the static callback find the job again. The callback takes the package lock,
  // so the package calls here must be made without holding it.
  EOSSTS sts = package.PackageBegin(&details, job.blSaveImages, PackageLogCallback, this);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Package failed...%d", (int)sts);
    return sts;
  }
  char path[DEV_TEXT_SIZE], destination[DEV_TEXT_SIZE];
  Join(path, CfgText(OS_CFGTAG_ROOTPATH), job.szName);
  // This takes in the collecting folder too when the job is for another model, since it then lies
  // inside this tree.
  sts = package.PackageAdd(&details, path, nullptr, true, false);
  char rozu[16] = "";
  // Without device data or a ROZU name the ROZU folders are left out, and that is not an error.
  if (sts == OS_STS_SUCCESS && job.pdevdata && job.pdevdata->GetRozuName(rozu, sizeof rozu) == OS_STS_SUCCESS &&
      rozu[0]) {
    const char* programData = getenv("PROGRAMDATA");
    char drivers[DEV_TEXT_SIZE];
    Join(drivers, programData ? programData : "", "ROZU Drivers");
    Join(path, drivers, rozu);
    // Added under "ROZU Drivers" in the package, and the presets below under "ROZU
    // Drivers/Presets", so the two folders of the same name stay apart.
    if (IsFolder(path)) sts = package.PackageAdd(&details, path, "ROZU Drivers", true, false);
    Join(path, drivers, "Presets");
    COsFile::PathAppend(path, sizeof path, rozu);
    Join(destination, "ROZU Drivers", "Presets");
    // The status is tested first, so a failure of the folder above is not overwritten by a success
    // here.
    if (sts == OS_STS_SUCCESS && IsFolder(path)) sts = package.PackageAdd(&details, path, destination, true, false);
  }
  // Only the required parts are judged here; a failure among them ends the job before a package
  // file is created.
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Package failed...%d", (int)sts);
    package.PackageEnd(&details);
    return sts;
  }
  Join(path, CfgText(OS_CFGTAG_SYSTEMDIRECTORY), job.szName);
  COsFile::PathAppend(path, sizeof path, "install");
  // From here on a folder that fails is only logged: sts is set anew by PackageCreate, so a
  // missing extra does not cost the whole package.
  if (IsFolder(path) && (sts = package.PackageAdd(&details, path, nullptr, true, false)) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "Package failed (install logs)...%d", (int)sts);
  for (const char* folder : kSharedFolders) {
    Join(path, CfgText(OS_CFGTAG_ROOTPATHSHARED), folder);
    if (IsFolder(path) && (sts = package.PackageAdd(&details, path, nullptr, true, false)) != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "Package failed...%d", (int)sts);
  }
  // A cancel seen while the extras were added may have been overwritten in sts, so the flag itself
  // is asked before the file is created.
  if (SaveLogCancelled()) {
    package.PackageEnd(&details);
    return OS_STS_CANCELLED;
  }
  OSLOGDBG(OS_LOG_TASK, "RULOG: create");
  sts = package.PackageCreate(&details, job.szFile, true);
  if (sts == OS_STS_CANCELLED)
    OSLOGDBG(OS_LOG_INFO, "Package creation cancelled");
  else if (sts != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "Package creation failed...%d", (int)sts);
  package.PackageEnd(&details);
  // The closing pause runs only after a success, and a cancel during it still turns the job into a
  // cancelled one.
  if (sts == OS_STS_SUCCESS) sts = SaveLogPause();
  return sts;
}

// Receives the package's progress, copies it into the job for polling callers, and carries a
// cancel request back as its return value.
EOSSTS CDevImpl::PackageLogCallback(OsFilePackageProgress* a_pprogress) {
  CDevImpl* body = a_pprogress ? static_cast<CDevImpl*>(a_pprogress->pvArgument) : nullptr;
  if (!body) {
    OSLOG(OS_LOG_ERROR, "NULL progress pointer");
    return OS_STS_FAIL;
  }
  DevLogPackage& job = body->m_pstate->logpackage;
  COsSync::SpinLock(&body->m_pstate->pvLogPackageLock);
  // The totals are taken over only while they are 0, as SaveLogStartStep left them for this step.
  // If the first report gives 120 items to do, the total stays 120 for the later ones.
  if (job.u32ItemsTotal == 0) {
    job.u32ItemsTotal = a_pprogress->u32ItemsToDo;
    job.u64SizeTotal = a_pprogress->u64BytesToDo;
  }
  // These are running totals from the package, so they replace the old values and are not added to
  // them.
  job.u32ItemsSoFar = a_pprogress->u32ItemsDone;
  job.u64SizeSoFar = a_pprogress->u64BytesDone;
  COsString::SStrCpy(job.szItem, sizeof job.szItem, a_pprogress->szPath);
  const bool cancel = job.blCancel;
  COsSync::SpinUnlock(&body->m_pstate->pvLogPackageLock);
  if (cancel) OSLOGDBG(OS_LOG_INFO, "RULOG: callback saw cancel");
  return cancel ? OS_STS_CANCELLED : OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The caller's side.

EDEVSTS CDevImpl::SaveLog(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                          const char* a_szModelDirectory, bool a_blSkipCreation) {
  // Runs the whole job on the caller's thread and returns its final result, so there is nothing to
  // poll afterwards.
  OSLOGDBG(OS_LOG_TASK, "RULOG: start...<%s, %d>", a_szFile ? a_szFile : "", (int)a_blSaveImages);
  const EDEVSTS result =
      SaveLogBegin(a_szFile, a_szText, a_blSaveImages, a_blDriverAsks, a_szModelDirectory, a_blSkipCreation, false);
  OSLOGDBG(OS_LOG_TASK, "RULOG: completed (%d)", (int)result);
  return result;
}

// Writes the job's state into the reply. SaveLogProgress calls it with the package lock held, so
// step, counters and file name belong to the same moment.
void CDevImpl::SaveLogReportStatus(COsXmlTask* a_posxmltask) {
  const DevLogPackage& job = m_pstate->logpackage;
  a_posxmltask->AddStatus("success");
  a_posxmltask->StartCommand("reportrulogprogress", 1);
  const EDEVSTS result = job.edevstsResult;
  a_posxmltask->AddArgument("proressstatus", GetLexiconStatus(result));
  // A step beyond the table is shown as "undefined" instead of indexing past its end. A finished
  // job gives the empty word.
  a_posxmltask->AddArgument("proressstep",
                            s_LogPkgProgStepLexicon[job.u32Step <= STEP_FINISHED ? job.u32Step : STEP_UNDEFINED]);
  a_posxmltask->AddArgument("proressstepstotal", (int)job.u32StepsTotal);
  a_posxmltask->AddArgument("progressstepssofar", job.iStepsSoFar);
  a_posxmltask->AddArgument("progressitemcounttotal", job.u32ItemsTotal);
  a_posxmltask->AddArgument("progressitemcountsofar", job.u32ItemsSoFar);
  a_posxmltask->AddArgument("progressitemsizetotal", (unsigned long)job.u64SizeTotal);
  a_posxmltask->AddArgument("progressitemsizesofar", (unsigned long)job.u64SizeSoFar);
  a_posxmltask->AddArgumentSafe("filename", job.szItem);
  a_posxmltask->FinalizeCommand("reportrulogprogress");
  // The file is announced only once the last step is over, so the host is not pointed at a package
  // still being written.
  if (job.u32Step == STEP_FINISHED && job.szFile[0]) {
    a_posxmltask->StartCommand("reportdatafile", 1);
    a_posxmltask->AddArgument("id", "rulog");
    a_posxmltask->AddArgumentSafe("filename", job.szFile);
    a_posxmltask->AddArgument("size", (unsigned long)DevDataFileSize(job.szFile));
    a_posxmltask->FinalizeCommand("reportdatafile");
  }
}

// Handles "begin", "status" and "cancel" with the package lock held throughout. The return value
// says whether no job is running: false after a successful begin, true once the job has a result.
// Without a task the action is still carried out and only the reply is dropped.
bool CDevImpl::SaveLogProgress(const char* a_szAction, COsXmlTask* a_posxmltask, const char* a_szFile,
                               const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                               const char* a_szModelDirectory, bool a_blSkipCreation) {
  // A null action becomes the empty text, which matches none of the words and is answered as a bad
  // argument.
  const char* action = a_szAction ? a_szAction : "";
  COsSync::SpinLock(&m_pstate->pvLogPackageLock);
  DevLogPackage& job = m_pstate->logpackage;
  if (!strcmp(action, "begin")) {
    // The worker of a finished job no longer takes the lock, and the new
    // one waits for it only for its first update.
    const EDEVSTS result = SaveLogBegin(a_szFile, a_szText, a_blSaveImages, a_blDriverAsks, a_szModelDirectory,
                                        a_blSkipCreation, true);
    if (a_posxmltask) a_posxmltask->AddStatus(GetLexiconStatus(result));
  } else if (!strcmp(action, "status")) {
    if (a_posxmltask) SaveLogReportStatus(a_posxmltask);
  } else if (!strcmp(action, "cancel")) {
    if (job.edevstsResult == DEV_STS_NOTCOMPLETE) {
      OSLOG(OS_LOG_INFO, "RULOG: request cancel");
      // Only sets the flag and does not wait. The job ends at its next check, so callers have to
      // go on polling until this method returns true.
      job.blCancel = true;
    } else {
      OSLOG(OS_LOG_INFO, "RULOG: cancel request ignored, not running");
    }
    if (a_posxmltask) a_posxmltask->AddStatus("success");
  } else {
    OSLOG(OS_LOG_PROGRAM, "Unsupported action for export %s...", action);
    if (a_posxmltask) a_posxmltask->AddStatus(GetLexiconStatus(DEV_STS_BADARG));
  }
  // Read after the action and still under the lock, so it reflects a job that this very call has
  // started.
  const bool idle = job.edevstsResult != DEV_STS_NOTCOMPLETE;
  COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
  return idle;
}
