// The DataEntry task handler: construction, the task envelope, the data
// directories and their lock, the accumulators, the database and device
// facade it may make for itself, and the ROZU driver name.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_grammar.h"
#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"
#include "os/os_decimal.h"

namespace {

// The commands of the protocol hang below the task element.
// clang-format off
const char kTemplate[] =
  "<task enter='this.EnterTask' exit='this.ExitTask'>"
    "<export enter='this.EnterTaskExport' exit='this.ExitTaskExport'>"
      "<id enter='this.EnterTaskExportId'/>"
      "<action enter='this.EnterTaskExportAction'/>"
      "<filename enter='this.EnterTaskExportFilename'/>"
      "<text enter='this.EnterTaskExportText'/>"
      "<saveimages enter='this.EnterTaskExportSaveimages'/>"
      "<modeldir enter='this.EnterTaskExportModeldir'/>"
      "<skipcreation enter='this.EnterTaskExportSkipcreation'/>"
      "<source enter='this.EnterTaskExportSource'/>"
      "<destination enter='this.EnterTaskExportDestination'/>"
    "</export>"
    "<import enter='this.EnterTaskImport' exit='this.ExitTaskImport'>"
      "<id enter='this.EnterTaskImportId'/>"
      "<filename enter='this.EnterTaskImportFilename'/>"
    "</import>"
    "<interfaceclose enter='this.EnterTaskInterfaceclose'/>"
    "<interfaceopen enter='this.EnterTaskInterfaceopen' exit='this.ExitTaskInterfaceopen'>"
      "<callername enter='this.EnterTaskInterfaceopenCallername'/>"
      "<username enter='this.EnterTaskInterfaceopenUsername'/>"
      "<debug enter='this.EnterTaskInterfaceopenDebug'>"
        "<logging enter='this.EnterTaskInterfaceopenDebugLogging'/>"
        "<logginglevel enter='this.EnterTaskDebugLogginglevel'/>"
        "<imagesfromscanner enter='this.EnterTaskDebugImagesfromscanner'/>"
        "<imagestoapp enter='this.EnterTaskDebugImagestoapp'/>"
        "<force exit='this.ExitTaskInterfaceopenDebugForce'>"
          "<dll enter='this.EnterTaskForceDll'/>"
          "<section enter='this.EnterTaskForceSection'/>"
          "<tag enter='this.EnterTaskForceTag'/>"
          "<text enter='this.EnterTaskForceText'/>"
        "</force>"
      "</debug>"
    "</interfaceopen>"
    "<set>"
      "<username exit='this.ExitTaskSetUsername'/>"
    "</set>"
    "<setaccumulators enter='this.EnterTaskSetaccumulators' exit='this.ExitTaskSetaccumulators'>"
      "<serialnumber enter='this.EnterTaskSetaccumulatorsSerialnumber'/>"
      "<accumulators>"
        "<multifeedcount enter='this.EnterTaskSetaccumulatorsAccumulatorsMultifeedcount'/>"
        "<paperjamcount enter='this.EnterTaskSetaccumulatorsAccumulatorsPaperjamcount'/>"
        "<othererrorcount enter='this.EnterTaskSetaccumulatorsAccumulatorsOthererrorcount'/>"
      "</accumulators>"
    "</setaccumulators>"
    "<manageget enter='this.EnterTaskManageget' exit='this.ExitTaskManageget'>"
      "<id enter='this.EnterTaskManageId'/>"
      "<serialnumber enter='this.EnterTaskManageSerialnumber'/>"
      "<timedate enter='this.EnterTaskManageTimedate'/>"
      "<filename enter='this.EnterTaskManageFilename'/>"
    "</manageget>"
    "<manageclear enter='this.EnterTaskManageclear' exit='this.ExitTaskManageclear'>"
      "<id enter='this.EnterTaskManageId'/>"
      "<serialnumber enter='this.EnterTaskManageSerialnumber'/>"
    "</manageclear>"
    "<debuginquiry enter='this.EnterTaskDebuginquiry' exit='this.ExitTaskDebuginquiry'/>"
    "<debugget enter='this.EnterTaskDebugget' exit='this.ExitTaskDebugget'/>"
    "<debugset enter='this.EnterTaskDebugset' exit='this.ExitTaskDebugset'>"
      "<debugtypes enter='this.EnterTaskDebugsetDebugtypes'>"
        "<value enter='this.EnterTaskDebugsetDebugtypesValue'/>"
      "</debugtypes>"
      "<logginglevel enter='this.EnterTaskDebugLogginglevel'/>"
      "<imagesfromscanner enter='this.EnterTaskDebugImagesfromscanner'/>"
      "<imagestoapp enter='this.EnterTaskDebugImagestoapp'/>"
    "</debugset>"
    "<forceset enter='this.EnterTaskForceset' exit='this.ExitTaskForceset'>"
      "<dll enter='this.EnterTaskForceDll'/>"
      "<section enter='this.EnterTaskForceSection'/>"
      "<tag enter='this.EnterTaskForceTag'/>"
      "<text enter='this.EnterTaskForceText'/>"
    "</forceset>"
  "</task>";
// clang-format on
const unsigned int kReplySize = 65536;
// How far into a task its command is looked for by name.
const int kCommandSearch = 256;
const int kLockAttempts = 100;
const int kLockPauseMs = 100;
// 100 attempts of 100 ms make 10000 ms. A thread waits this long for another thread, and DataLock
// then spends up to about as long on the lock file, so one call can block for nearly 20 seconds.
const auto kThreadWait = std::chrono::milliseconds(kLockAttempts * kLockPauseMs);

// On refusal the path is left as it was, without the name, so a caller must stop there and not go
// on with the parent folder.
bool JoinFolder(char* a_szPath, unsigned long a_u32Size, const char* a_szName) {
  if (!OsFileIsSafeComponent(a_szName)) {
    OSLOG(OS_LOG_ERROR, "not a folder name...<%s>", a_szName ? a_szName : "");
    return false;
  }
  COsFile::PathAppend(a_szPath, a_u32Size, a_szName);
  return true;
}

// lstat does not follow links, so a symbolic link to a folder gives false, as does a missing path.
bool IsRealFolder(const char* a_szPath) {
  struct stat sb;
  return lstat(a_szPath, &sb) == 0 && S_ISDIR(sb.st_mode);
}

}  // namespace

// A database or device facade passed in is borrowed: both ownership flags start false and are set
// only where DatabaseCreate or DevCreate makes the object. The handler starts with the data lock
// free.
CDevDataXml::CDevDataXml(CDevData* a_pdevdata, CDatabase* a_pdatabase, CDev* a_pdev)
    : m_pdevdata(a_pdevdata),
      m_posxml(nullptr),
      m_posxmltask(nullptr),
      m_u32TaskCounter(0),
      m_u32AnsweredId(0),
      m_blCommandSeen(false),
      m_blEnvelopeRefused(false),
      m_einterfacecommand(INTERFACE_COMMAND_NONE),
      m_szRootPath(),
      m_szModelPath(),
      m_blRozuNameLookedUp(false),
      m_szRozuName(),
      m_pdatabase(a_pdatabase),
      m_blDatabaseOwned(false),
      m_pdev(a_pdev),
      m_blDevOwned(false),
      m_posfileDataLock(nullptr),
      m_szCallerName(),
      m_szUserName(),
      m_pdebug(nullptr),
      m_pforce(nullptr),
      m_command(),
      m_u64DataLockOwner(0),
      m_iDataLockDepth(0),
      m_iDataLockWaiters(0) {
  m_posxml = OsMemNew(COsXml);
  m_posxmltask = OsMemNew(COsXmlTask, "CDevDataXml", kReplySize);
  // Without its grammar the XML reader is of no use and is given up at once;
  // DocumentLoadAndDispatch asks IsConstructed before it touches either object.
  if (m_posxml && !DevGrammarLoad(m_posxml, "CDevDataXml", this, kTemplate, OS_LOG_PROGRAM)) OsMemDelete(m_posxml);
  COsFile::PathSet(m_szRootPath, sizeof m_szRootPath, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTPATH));
  // The model path is the root path with the configured model directory behind it, so the root has
  // to be set first.
  COsFile::PathSet(m_szModelPath, sizeof m_szModelPath, m_szRootPath);
  COsFile::PathAppend(m_szModelPath, sizeof m_szModelPath, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
}

// An owned database or device facade normally goes with the
// interfaceclose task; one that a session ended without it (a failed open,
// a host that never closed) goes with the handler.
CDevDataXml::~CDevDataXml() {
  while (m_u64DataLockOwner.load() == COsThread::GetThreadId()) DataUnlock();
  ReleaseExportHolds(true);
  // The facade was made with a pointer to the database, so it goes before the database does.
  DevDelete();
  DatabaseDelete();
  OsMemDelete(m_posxmltask);
  OsMemDelete(m_posxml);
}

// ---------------------------------------------------------------------------
// Tasks.

EOSSTS CDevDataXml::DocumentLoadAndDispatch(const char* a_szTask) {
  // Both fields describe the current task and are cleared first, so an early return does not leave
  // the command of the previous task behind.
  m_einterfacecommand = INTERFACE_COMMAND_NONE;
  m_blEnvelopeRefused = false;
  if (!IsConstructed()) return OS_STS_FAIL;
  EOSSTS sts = m_posxml->DocumentLoadAndDispatch(a_szTask, this);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DispatchLoadAndDispatch failed...");
  // A refused envelope ran no command: an opening task so refused fails as
  // an open does, by the command its text names.
  if (m_blEnvelopeRefused && COsXml::CheckForCommand(a_szTask, "<interfaceopen", kCommandSearch))
    m_einterfacecommand = INTERFACE_COMMAND_OPEN;
  // A text that does not parse has no node to read the id from, so the id is searched in the raw
  // text and a complete failure reply is built here. The counter moves on as it does for a task
  // that was entered.
  if (sts == OS_STS_PARSE) {
    m_u32TaskCounter++;
    m_u32AnsweredId = (unsigned int)m_posxmltask->GetTaskId(a_szTask);
    m_posxmltask->StartTask((int)m_u32TaskCounter, (int)m_u32AnsweredId, "fail");
    m_posxmltask->FinalizeTask();
  }
  return sts;
}

// The task's id is answered in the reply's reply field, which holds what
// the reply builder writes (0 to 2147483647): an id that is no such number
// refuses the task before any command runs.  A task without an id is
// answered as task 0.
EOSSTS CDevDataXml::EnterTask(OsXmlCallback* a_posxmlcallback) {
  // The reply of the previous task is dropped before anything is written for this one, and the id
  // and command state are reset with it.
  m_posxmltask->Clear();
  m_u32TaskCounter++;
  m_u32AnsweredId = 0;
  m_blCommandSeen = false;
  char id[32] = "";
  const EOSSTS got = a_posxmlcallback->posxml->NodeGetProperty("id", id, sizeof id);
  // This status means that the task has no id, which is allowed; the answered id then stays 0.
  if (got == OS_STS_FAIL) return OS_STS_SUCCESS;
  unsigned long long value = 0;
  // Other failures to read the property refuse the task too, so an id that could not be fetched
  // whole is not answered in part. The id 2147483647 passes and 2147483648 is refused.
  if (got != OS_STS_SUCCESS || !OsDecimalReadUnsignedExact(id, INT_MAX, &value)) {
    OSLOG(OS_LOG_ERROR, "Task Id out of range...<%s>", id);
    // The flag tells DocumentLoadAndDispatch that the failure came from the envelope, so that it
    // can still report an opening task as a failed open. The answered id is still 0 at this point.
    m_blEnvelopeRefused = true;
    Answer("fail");
    return OS_STS_FAIL;
  }
  m_u32AnsweredId = (unsigned int)value;
  return OS_STS_SUCCESS;
}

EOSSTS CDevDataXml::ExitTask(OsXmlCallback*) { return OS_STS_SUCCESS; }

// The grammar calls a plain function, so the handler travels as pvObject and is cast back here.
// The object given to the parser must therefore be a CDevDataXml.
EOSSTS CDevDataXml::CDevDataXml_EnterTask(OsXmlCallback* a_posxmlcallback) {
  return ((CDevDataXml*)a_posxmlcallback->pvObject)->EnterTask(a_posxmlcallback);
}

EOSSTS CDevDataXml::CDevDataXml_ExitTask(OsXmlCallback* a_posxmlcallback) {
  return ((CDevDataXml*)a_posxmlcallback->pvObject)->ExitTask(a_posxmlcallback);
}

// ---------------------------------------------------------------------------
// Data directories and their lock.

bool CDevDataXml::DataDirectorySetAndLock(char* a_szPath, unsigned long a_u32Size, char* a_szShared,
                                          unsigned long a_u32SharedSize, const char* a_szSerialNumber,
                                          EDBID_FIRMWARE a_edbidfirmware, CDatabase* a_pdatabase,
                                          const char* a_szUserName, bool a_blMakeDevice, bool* a_pblNoDevice) {
  // On true the lock is held, the path names the data folder, or the device's folder below it, and
  // the caller owes a DataUnlock. On false the lock is as it was before the call and the path is
  // not to be used.
  a_szPath[0] = 0;
  if (a_pblNoDevice) *a_pblNoDevice = false;
  const char* model = CDevDataLog::GetModelDir(a_edbidfirmware, a_pdatabase, false);
  bool serial = a_szSerialNumber && a_szSerialNumber[0];
  // The serial number names a folder: checked before anything is made.
  if (serial && !OsFileIsSerialName(a_szSerialNumber)) {
    OSLOG(OS_LOG_ERROR, "not a serial number, its %zu bytes name no device folder...", strlen(a_szSerialNumber));
    return false;
  }
  if (!ModelDataDirectory(a_szPath, a_u32Size, model, a_szUserName)) return false;
  // The shared folder lies below the legacy root and does not depend on the user name. It is
  // optional: a caller passing null gets the locked path alone.
  if (a_szShared) {
    COsFile::PathSet(a_szShared, a_u32SharedSize, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LEGACYROOTPATH));
    COsFile::PathAppend(a_szShared, a_u32SharedSize, model);
    COsFile::PathAppend(a_szShared, a_u32SharedSize, "data");
    if (serial && !JoinFolder(a_szShared, a_u32SharedSize, a_szSerialNumber)) return false;
    COsFile::Create(a_szShared);
  }
  // The folder must exist before the lock file can be opened in it.
  COsFile::Create(a_szPath);
  // The lock file sits in the model's data folder, above the device folders, so one lock covers
  // every serial number there. The length remembered here cuts the file name off again:
  // "/r/m/data" has 9 bytes, so "/r/m/data/data.lock" is ended at index 9.
  size_t folder = strlen(a_szPath);
  COsFile::PathAppend(a_szPath, a_u32Size, "data.lock");
  if (!DataLock(a_szPath)) return false;
  a_szPath[folder] = 0;
  if (serial) {
    if (!JoinFolder(a_szPath, a_u32Size, a_szSerialNumber)) {
      DataUnlock();
      return false;
    }
    // The test is made with the lock held, so another holder cannot be creating the folder at the
    // same time. The extra flag lets the caller tell an absent device from a lock or path failure.
    if (!a_blMakeDevice && !IsRealFolder(a_szPath)) {
      DataUnlock();
      if (a_pblNoDevice) *a_pblNoDevice = true;
      return false;
    }
    COsFile::Create(a_szPath);
  }
  return true;
}

bool CDevDataXml::ModelDataDirectory(char* a_szPath, unsigned long a_u32Size, const char* a_szModel,
                                     const char* a_szUserName) {
  // Only composes the path, as base folder, model and "data"; nothing is created. The base is the
  // user's folder when a name is given and the root path otherwise. A user whose folder cannot be
  // had gives false and does not fall back to the root.
  a_szPath[0] = 0;
  if (a_szUserName && a_szUserName[0]) {
    if (!g_poscfg || !g_poscfg->GetUsersFolder(a_szUserName, a_szPath, a_u32Size)) return false;
  } else {
    COsFile::PathSet(a_szPath, a_u32Size, m_szRootPath);
  }
  if (!JoinFolder(a_szPath, a_u32Size, a_szModel)) return false;
  COsFile::PathAppend(a_szPath, a_u32Size, "data");
  return true;
}

bool CDevDataXml::DeviceDirectory(char* a_szPath, unsigned long a_u32Size, const char* a_szSerialNumber,
                                  const char* a_szUserName) {
  // Neither creates nor locks anything, in contrast to DataDirectorySetAndLock; a refused model or
  // serial number gives false.
  return ModelDataDirectory(a_szPath, a_u32Size, CDevDataLog::GetModelDir(DB_FIRMWARE_NONE, nullptr, false),
                            a_szUserName) &&
         JoinFolder(a_szPath, a_u32Size, a_szSerialNumber);
}

// The lock file stays in the folder: were it removed at the release, a
// process that had opened it just before could lock a file nobody else
// sees any more while a third locks the new one.
bool CDevDataXml::DataLock(const char* a_szLockFile) {
  // The lock has two stages: the owner id keeps out the other threads of this process, and the
  // exclusively opened file keeps out other processes. It may be taken again by the thread that
  // holds it, and each success needs its own DataUnlock.
  unsigned long long self = COsThread::GetThreadId();
  // The owner can be read without the mutex here, since a thread's own id is stored and cleared by
  // that thread alone: a match cannot change under it.
  if (m_u64DataLockOwner.load() == self) {
    m_iDataLockDepth++;
    return true;
  }
  {
    std::unique_lock<std::mutex> state(m_mutexDataLock);
    m_iDataLockWaiters++;
    // The condition is tested again after each wake-up, because another waiter may have become the
    // owner first.
    const bool released =
        m_cvDataLockReleased.wait_for(state, kThreadWait, [this] { return m_u64DataLockOwner.load() == 0; });
    m_iDataLockWaiters--;
    if (!released) return false;
    // The owner is stored before the file is tried, so other threads queue on the condition
    // variable and do not compete for the file. The mutex is released at the end of this block and
    // is not held through the pauses below.
    m_u64DataLockOwner.store(self);
  }
  m_posfileDataLock = OsMemNew(COsFile);
  for (int attempt = 0; m_posfileDataLock && attempt < kLockAttempts; attempt++) {
    // There is no pause before the first attempt, so a free lock is taken at once; 99 pauses of
    // 100 ms make 9.9 seconds at most.
    if (attempt) COsTime::Sleep(kLockPauseMs, __FILE__, __LINE__);
    // The open file is the lock: it is kept in the member until the outermost DataUnlock.
    if (m_posfileDataLock->Open(a_szLockFile, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_WRITE, OS_FILESHARE_EXCLUSIVE) ==
        OS_STS_SUCCESS) {
      m_iDataLockDepth = 1;
      return true;
    }
  }
  // The thread stage was already won, so it has to be given back here, or later callers in other
  // threads would wait in vain.
  OsMemDelete(m_posfileDataLock);
  ReleaseToOtherThreads();
  return false;
}

void CDevDataXml::DataUnlock() {
  // A call from a thread that does not hold the lock does nothing, so it cannot release another
  // thread's lock.
  if (m_u64DataLockOwner.load() != COsThread::GetThreadId()) return;
  // Nested holds just count down: from 2 to 1 the file stays open, from 1 to 0 it is given up.
  if (--m_iDataLockDepth > 0) return;
  // The file object goes before the owner is cleared, because the next owner stores its own file
  // in the same member.
  OsMemDelete(m_posfileDataLock);
  ReleaseToOtherThreads();
}

// Counts the threads of this process that wait for the owner, not those trying for the file or
// other processes.
int CDevDataXml::DataLockWaiters() {
  std::lock_guard<std::mutex> state(m_mutexDataLock);
  return m_iDataLockWaiters;
}

void CDevDataXml::ReleaseToOtherThreads() {
  {
    // The owner is cleared under the mutex, so a waiter cannot test the condition, miss the change
    // and then sleep through the notification. Notifying after the block lets the woken threads
    // take the mutex straight away.
    std::lock_guard<std::mutex> state(m_mutexDataLock);
    m_u64DataLockOwner.store(0);
  }
  m_cvDataLockReleased.notify_all();
}

// ---------------------------------------------------------------------------
// Accumulators.

EOSSTS CDevDataXml::SetAccumulators(DevDataSetAccumulators* a_paccumulators, bool a_blIncrement,
                                    CDatabase* a_pdatabase, EDBID_FIRMWARE a_edbidfirmware) {
  DevDataSetAccumulators* a = a_paccumulators;
  bool present = a->blMultifeedCount || a->blPaperJamCount || a->blOtherErrorCount;
  bool nonZero = (a->blMultifeedCount && a->u32MultifeedCount) || (a->blPaperJamCount && a->u32PaperJamCount) ||
                 (a->blOtherErrorCount && a->u32OtherErrorCount);
  // Without a count, or with an increment of zeros, there is nothing to write and neither folder
  // nor lock is touched. Setting a count to zero does go through, since that changes the stored
  // value.
  if (!present || (a_blIncrement && !nonZero)) return OS_STS_SUCCESS;
  char path[OS_PATH_SIZE], shared[OS_PATH_SIZE];
  if (!DataDirectorySetAndLock(path, sizeof path, shared, sizeof shared, a->szSerialNumber, a_edbidfirmware,
                               a_pdatabase, a->szUserName)) {
    OSLOG(OS_LOG_ERROR, "DataLock failed...");
    return OS_STS_FAIL;
  }
  LogInfo* log = CDevDataLog::AllocLogInfo(nullptr, nullptr);
  if (!log) {
    OSLOG(OS_LOG_ERROR, "Alloc failed...");
    DataUnlock();
    return OS_STS_FAIL;
  }
  // An increment starts from the shared file, so 5 stored there and an increment of 2 give 7. A
  // plain set skips the reading and starts from the fresh record. The lock is held from before
  // this read until after the writes, so two increments cannot start from the same count.
  if (a_blIncrement) CDevDataLog::ReadAccumulators(log, shared);
  if (a->blMultifeedCount) log->i64AccumulatorMultifeed += a->u32MultifeedCount;
  if (a->blPaperJamCount) log->i64AccumulatorPaperJam += a->u32PaperJamCount;
  if (a->blOtherErrorCount) log->i64AccumulatorOtherError += a->u32OtherErrorCount;
  char body[256];
  CDevDataLog::FormatAccumulators(log, body, sizeof body);
  CDevDataLog::FreeLogInfo(&log);
  // Each file is replaced whole, so that a shorter body leaves nothing of
  // the old one behind.  The shared copy, which an increment reads, goes
  // first: a death between the two leaves the device's own file behind,
  // for the next increment to bring up, never ahead of the count the next
  // one starts from (which would take it back).
  EOSSTS result = OS_STS_SUCCESS;
  COsFile::PathAppend(path, sizeof path, "accumulators.xml");
  COsFile::PathAppend(shared, sizeof shared, "accumulators.xml");
  for (const char* file : {(const char*)shared, (const char*)path}) {
    // The comparison of pointers finds the second round of the loop. When both folders are the
    // same, the file has been written already and is not written twice.
    if (file == path && strcmp(path, shared) == 0) break;
    // A value a task set is acknowledged to the host: its rename is synced.
    const oscfgfiles::FolderSync sync = a_blIncrement ? oscfgfiles::FolderSync::kNo : oscfgfiles::FolderSync::kYes;
    if (oscfgfiles::WriteWholeFile(file, body, 0644, sync) != oscfgfiles::kWritten) {
      OSLOG(OS_LOG_ERROR, "Open failed...<%s>", file);
      result = OS_STS_IO_ERROR;
      // Leaves the loop and not the method, so the lock is still released below. A failed shared
      // copy also keeps the device's own file from being written ahead of it.
      break;
    }
  }
  DataUnlock();
  return result;
}

// ---------------------------------------------------------------------------
// A database and a device facade of the handler's own.

bool CDevDataXml::DatabaseCreate() {
  // A database that was passed in is used as it is and stays borrowed.
  if (m_pdatabase) return true;
  m_pdatabase = OsMemNew(CDatabase);
  if (!m_pdatabase) return false;
  // Ownership is noted before the load, so a database whose load fails is still freed by
  // DatabaseDelete.
  m_blDatabaseOwned = true;
  m_pdatabase->ConfigSetString("callername", m_szCallerName, DB_CONFIG_TARGET_SCANNER);
  return m_pdatabase->Load(1, DB_LOADMETHOD_RESOURCE, "OsResourceGetLocal", false) == DB_STS_SUCCESS;
}

void CDevDataXml::DatabaseDelete() {
  // A borrowed database is neither freed nor forgotten: its pointer stays for the next task. An
  // owned one is freed and the pointer cleared, so DatabaseCreate can make a new one.
  if (m_blDatabaseOwned) OsMemDelete(m_pdatabase);
  m_pdatabase = m_blDatabaseOwned ? nullptr : m_pdatabase;
  m_blDatabaseOwned = false;
}

// The facade uses this store instead of making one of its own.
bool CDevDataXml::DevCreate() {
  if (m_pdev) return true;
  // The facade gets the database pointer as it is now, so a database of the handler's own has to
  // be made before this call.
  m_pdev = OsMemNew(CDev, m_pdatabase, nullptr, nullptr, m_pdevdata, nullptr);
  if (!m_pdev) return false;
  m_blDevOwned = true;
  return true;
}

void CDevDataXml::DevDelete() {
  // Has to run before DatabaseDelete when both are owned, as the destructor does, since the facade
  // was given that database.
  if (m_blDevOwned) OsMemDelete(m_pdev);
  m_pdev = m_blDevOwned ? nullptr : m_pdev;
  m_blDevOwned = false;
}

// ---------------------------------------------------------------------------

EOSSTS CDevDataXml::GetRozuName(char* a_szName, unsigned long a_u32Size) {
  // The name is looked up once and kept in the member; later calls copy it from there. Without a
  // usable buffer the call fails before the lookup.
  if (!a_szName || !a_u32Size) return OS_STS_FAIL;
  if (!m_blRozuNameLookedUp) {
    // Set before the attempt, so a missing resource or entry is remembered as well and not
    // searched for again.
    m_blRozuNameLookedUp = true;
    COsResource resource;
    if (resource.Open("OsResourceGetLocal", "dbconfig", 1) == OS_STS_SUCCESS && resource.GetPointer()) {
      // The resource need not end with a terminator: search a copy.
      std::string text((const char*)resource.GetPointer(), resource.GetSize());
      // The value is searched from the position of the id onwards, so that the values of earlier
      // entries are passed over.
      size_t id = text.find("<id>rozudrivername</id>");
      if (id != std::string::npos &&
          COsXml::GetContent(text.c_str() + id, "<value>", "</value>", m_szRozuName, sizeof m_szRozuName, false)) {
        // The name is kept up to its first dot: "abc.dll" becomes "abc".
        char* dot = strchr(m_szRozuName, '.');
        if (dot) *dot = 0;
      } else {
        // A failed search may have left something in the buffer; an empty name is what the test
        // below takes as not found.
        m_szRozuName[0] = 0;
      }
      resource.Close();
    }
    if (!m_szRozuName[0]) OSLOGDBG(OS_LOG_INFO, "rozudrivername not found in dbconfig.edres");
  }
  if (!m_szRozuName[0]) return OS_STS_NOT_FOUND;
  COsString::SStrCpy(a_szName, a_u32Size, m_szRozuName);
  return OS_STS_SUCCESS;
}
