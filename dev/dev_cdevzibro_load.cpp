// Loading and unloading a half's component: into this process, or into
// the helper program started here, which connects back; three attempts a
// second apart before the load fails.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cdevzibro_helper.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// A helper load that never connects runs three attempts with two pauses between them, so the
// pauses alone add 2000 ms; there is none after the last attempt. kStopWaitMs bounds both the wait
// for a helper to end by itself and the forced stop.
const int kAttempts = 3;
const int kRetryPauseMs = 1000;
const int kStopWaitMs = 1000;
// The spawn flags the helper is started with.
const int kQuorinSpawnFlags = 0xB9;

// Overwrites the link with a default one and frees nothing, so whatever the link owns must be
// released before this is called, or its pointers are lost.
void ClearLink(DevZibroLink* a_plink) { *a_plink = DevZibroLink(); }

// The call mode of the configuration: 1 in process, 2 or 3 the helper;
// 0 or nothing means 3.
int ConfiguredCall() {
  // Other values pass through unchecked. A setting of 7, for instance, comes back as 7 and is
  // refused by the last branch of Load.
  long call = OsCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_ZIBROCALL);
  return call == 0 ? DEV_ZIBROCALL_QUORIN2 : (int)call;
}

}  // namespace

// Picks the folder and library of the half, then the way to load it. The folder serves only to
// find the helper program; the library is handed on by its own path in either mode.
EOSSTS CDevZibro::Load(EDBID_FIRMWARE a_edbidfirmware) {
  const char* folder = nullptr;
  const char* library = nullptr;
  if (a_edbidfirmware == DB_FIRMWARE_ADF) {
    // A half the device lacks counts as loaded, so a caller may ask for it without checking first.
    if (!m_blHaveAdf) return OS_STS_SUCCESS;
    folder = OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
    library = m_szLibraryAdf;
  } else if (a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    if (!m_blHaveFlatbed) return OS_STS_SUCCESS;
    folder = m_pdatabase->ConfigGetString("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    if (!folder || !folder[0]) {
      OSLOGDBG(OS_LOG_INFO, "No zibro flatbed to load");
      return OS_STS_FAIL;
    }
    library = m_szLibraryFlatbed;
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognize a_edbidfirmware %d...", (int)a_edbidfirmware);
    return OS_STS_FAIL;
  }
  DevZibroLink* link = LinkOf(a_edbidfirmware);
  int call = ConfiguredCall();
  if (call == DEV_ZIBROCALL_QUORIN || call == DEV_ZIBROCALL_QUORIN2) {
    char quorin[OS_PATH_SIZE];
    // The helper is looked for in the half's own folder: system directory, then folder, then
    // lib/quorin, with the platform's program ending put on by PathAppendExe.
    COsFile::PathSet(quorin, sizeof quorin, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
    COsFile::PathAppend(quorin, sizeof quorin, folder);
    COsFile::PathAppend(quorin, sizeof quorin, "lib");
    COsFile::PathAppend(quorin, sizeof quorin, "quorin");
    COsFile::PathAppendExe(quorin, sizeof quorin);
    // The configured mode is only a preference. Without the helper program the library goes into
    // this process, and LoadInProcess records that mode in the link, so UnloadHalf later follows
    // what was really done.
    if (COsFile::Exists(quorin)) return LoadQuorin(link, call, quorin, library);
    OSLOGDBG(OS_LOG_INFO, "Quorin not found, running in-process... <%s>", quorin);
    OSLOGDBG(OS_LOG_INFO, "(depending on the zibro version and OS we may abort soon)");
    return LoadInProcess(link, library);
  }
  if (call == DEV_ZIBROCALL_INPROCESS) return LoadInProcess(link, library);
  OSLOG(OS_LOG_PROGRAM, "unrecognized edevzibrocall...%d", call);
  return OS_STS_FAIL;
}

EOSSTS CDevZibro::LoadInProcess(DevZibroLink* a_plink, const char* a_szLibrary) {
  // A repeated load keeps the library and entry point already in the link; creating a new COsFile
  // here would lose the one that holds them.
  if (a_plink->posfile && a_plink->posfile->SharedLibraryInUse()) {
    OSLOG(OS_LOG_PROGRAM, "The library is already in use...");
    return OS_STS_SUCCESS;
  }
  a_plink->posfile = OsMemNew(COsFile);
  if (!a_plink->posfile) {
    ClearLink(a_plink);
    return OS_STS_FAIL;
  }
  if (a_plink->posfile->SharedLibraryLoad(a_szLibrary, OS_FILEOPEN_CREATE, nullptr, OS_SHAREFLAG_ALTSEARCH) !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ZIBRO LoadLibrary <%s>, could not find or load DLL file...", a_szLibrary);
    OsMemDelete(a_plink->posfile);
    ClearLink(a_plink);
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_DEVICE, "Loaded ZIBRO <%s>...", a_szLibrary);
  a_plink->iCall = DEV_ZIBROCALL_INPROCESS;
  a_plink->pfnZibEntry = (ZibEntryProc)a_plink->posfile->SharedLibraryGetProc("ZibEntry", (void*)-1, OS_FILE_MANGLE_NONE);
  if (!a_plink->pfnZibEntry) {
    OSLOG(OS_LOG_ERROR, "Unabled to load the ZibEntry for the library");
    // The library is let go before the object that holds it is deleted, and the link is cleared
    // last, which also takes back the call mode set above.
    a_plink->posfile->SharedLibraryFree();
    OsMemDelete(a_plink->posfile);
    ClearLink(a_plink);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Frees what a helper attempt made, stopping the helper first when asked,
// and clears the link.
void CDevZibro::ReleaseQuorin(DevZibroLink* a_plink, bool a_blStop) {
  OsMemFree(a_plink->szReply);
  // The stop goes through the thread object, so it has to come before that object is deleted.
  if (a_blStop && a_plink->posthread) a_plink->posthread->SpawnStop(kStopWaitMs);
  OsMemDelete(a_plink->posthread);
  OsMemDelete(a_plink->possocket);
  ClearLink(a_plink);
}

// One attempt: the endpoint, the helper started with its argument vector,
// and its connection.  0 when connected; 1 after a failure that is not
// worth another attempt (the link is then clear); the accept's status
// otherwise (the link still holds the attempt).
EOSSTS CDevZibro::StartQuorin(DevZibroLink* a_plink, const char* a_szQuorin, const char* a_szLibrary) {
  char dll[OS_PATH_SIZE], pid[32], hex[32];
  COsString::SStrPrintf(dll, sizeof dll, "dll:%s", a_szLibrary);
  COsString::PtrToStr(hex, sizeof hex, (const void*)(uintptr_t)COsThread::GetProcessId());
  COsString::SStrPrintf(pid, sizeof pid, "pid:%s", hex);
  a_plink->szReply = (char*)OsMemAlloc(DEV_ZIBRO_REPLY_SIZE);
  if (!a_plink->szReply) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    // Nothing else has been made yet, so clearing is enough here; later failures go through
    // ReleaseQuorin, which also frees the reply buffer.
    ClearLink(a_plink);
    return OS_STS_FAIL;
  }
  a_plink->posthread = OsMemNew(COsThread);
  a_plink->possocket = OsMemNew(COsSocket);
  if (!a_plink->posthread || !a_plink->possocket) {
    ReleaseQuorin(a_plink, false);
    return OS_STS_FAIL;
  }
  // The platform's TCP endpoint reads "0" as a port the system chooses;
  // the local transports make up their own names for it.
  EOSSOCKETTYPE type = COsSocket::GetPreferredSocketType();
  char address[OS_PATH_SIZE] = "", port[1024] = "";
  const char* failure = nullptr;
  EOSSTS sts = a_plink->possocket->Create(nullptr, "0", type, "QuorinZibro");
  if (sts != OS_STS_SUCCESS)
    failure = "Create failed...";
  else if ((sts = a_plink->possocket->GetAddress(address, sizeof address, port, sizeof port)) != OS_STS_SUCCESS)
    failure = "GetAddress failed...";
  if (failure) {
    OSLOG(OS_LOG_PROGRAM, "%s", failure);
    ReleaseQuorin(a_plink, false);
    return OS_STS_FAIL;
  }
  // The extra 8 bytes leave room for the five characters of "addr:" or "port:", so an address or
  // port that fills its own buffer is still passed on whole.
  char addr[OS_PATH_SIZE + 8], portArg[1024 + 8], maxmemory[32];
  COsString::SStrPrintf(addr, sizeof addr, "addr:%s", address);
  COsString::SStrPrintf(portArg, sizeof portArg, "port:%s", port);
  COsString::SStrPrintf(maxmemory, sizeof maxmemory, "maxmemory:%s",
                        OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_QUORINMAXMEMORY));
  // Listening starts before the helper is spawned, so the endpoint is ready however quickly the
  // helper connects. One pending connection is enough, as one helper is expected.
  if ((sts = a_plink->possocket->Listen(1)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Listen failed...%d", (int)sts);
    ReleaseQuorin(a_plink, false);
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "spawning %s...", a_szQuorin);
  // The helper learns everything from these arguments: the library to load, the entry point's
  // name, where to connect back, our process id and its memory limit. The null pointer ends the
  // list.
  sts = a_plink->posthread->Spawn(kQuorinSpawnFlags, a_szQuorin, a_szQuorin, dll, "entry:ZibEntry", addr, portArg, pid,
                                  maxmemory, (const char*)nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Spawn failed...%d", (int)sts);
    ReleaseQuorin(a_plink, true);
    return OS_STS_FAIL;
  }
  // The link is left whole when the accept fails, because the helper may still be running and the
  // caller needs the thread object to stop it.
  return DevZibroAcceptHelper(a_plink->possocket, a_plink->posthread, type);
}

// Repeats StartQuorin until the helper connects, and alone decides whether a failure is retried.
// The call mode is stored only on success, so a link whose attempts failed is not unloaded as a
// helper.
EOSSTS CDevZibro::LoadQuorin(DevZibroLink* a_plink, int a_iCall, const char* a_szQuorin, const char* a_szLibrary) {
  for (int attempt = 1;; attempt++) {
    EOSSTS sts = StartQuorin(a_plink, a_szQuorin, a_szLibrary);
    if (sts == OS_STS_SUCCESS) {
      a_plink->iCall = a_iCall;
      a_plink->possocket->MonitorChildProcess(a_plink->posthread->SpawnProcessId());
      return OS_STS_SUCCESS;
    }
    // A missing thread object tells that StartQuorin has already cleaned up after a failure such
    // as Create or Spawn, which ends the load at once. If the thread is still there, the accept
    // failed, and that is tried again.
    if (!a_plink->posthread) return OS_STS_FAIL;
    OSLOG(OS_LOG_ERROR, "Accept failed...%d (attempt %d of %d)", (int)sts, attempt, kAttempts);
    // Each attempt starts from nothing: the old helper is stopped and its socket deleted, so the
    // next one gets a new endpoint and a new process.
    ReleaseQuorin(a_plink, true);
    if (attempt == kAttempts) return OS_STS_FAIL;
    COsTime::Sleep(kRetryPauseMs, __FILE__, __LINE__);
  }
}

// ---------------------------------------------------------------------------

void CDevZibro::UnloadHalf(EDBID_FIRMWARE a_edbidfirmware) {
  DevZibroLink* link = LinkOf(a_edbidfirmware);
  switch (link->iCall) {
    case DEV_ZIBROCALL_INPROCESS:
      // The interface is closed while the library is still loaded, since the entry point in the
      // link is of no use once the library is freed.
      InterfaceClose(a_edbidfirmware);
      if (link->posfile) link->posfile->SharedLibraryFree();
      OsMemDelete(link->posfile);
      ClearLink(link);
      break;
    case DEV_ZIBROCALL_QUORIN:
    case DEV_ZIBROCALL_QUORIN2: {
      InterfaceClose(a_edbidfirmware);
      // After the close the helper gets up to a second to end by itself and is stopped by force
      // only if that wait fails. A link without a thread counts as success, so the branch below
      // always has a thread to stop.
      EOSSTS sts = link->posthread ? link->posthread->SpawnWait(kStopWaitMs) : OS_STS_SUCCESS;
      if (sts != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "SpawnWait failed (so we'll try to kill it)...%d", (int)sts);
        link->posthread->SpawnStop(kStopWaitMs);
      }
      // No stop is asked for, because the helper has by now either ended or been told to stop.
      ReleaseQuorin(link, false);
      break;
    }
    default:
      break;
  }
}

void CDevZibro::Unload(EDBID_FIRMWARE a_edbidfirmware) {
  bool adf = a_edbidfirmware == DB_FIRMWARE_ADF || a_edbidfirmware == DEV_FIRMWARE_BOTH;
  bool flatbed = a_edbidfirmware == DB_FIRMWARE_FLATBED || a_edbidfirmware == DEV_FIRMWARE_BOTH;
  if (!adf && !flatbed) {
    OSLOG(OS_LOG_ERROR, "Unrecognize a_edbidfirmware %d...", (int)a_edbidfirmware);
    return;
  }
  // Returns only when none of the requested halves is present. With DEV_FIRMWARE_BOTH on a device
  // that has just the feeder, the work goes on, and UnloadHalf does nothing for a flatbed link
  // that holds no call mode.
  if ((!adf || !m_blHaveAdf) && (!flatbed || !m_blHaveFlatbed)) return;
  // The session ends first, while the links to the component still stand; UnloadHalf clears them.
  SessionEnd(a_edbidfirmware);
  if (adf) UnloadHalf(DB_FIRMWARE_ADF);
  if (flatbed) UnloadHalf(DB_FIRMWARE_FLATBED);
}
