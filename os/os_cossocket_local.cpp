// Names of the objects behind the two local transports (shared-memory rings
// and message queues): the paths a server makes up, the address texts it
// hands its peer, and the paths and type a client reads back from them.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosfile.h"
#include "os/os_cossocketimpl.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

bool IsGiven(const char* a_sz) { return a_sz && a_sz[0] && strcmp(a_sz, "0") != 0; }

// The first slot of a transport: its read object; the write object follows.
int ReadSlot(EOSSOCKETTYPE a_eType) {
  return a_eType <= OS_SOCKETTYPE_SHAREDMEMORY ? OS_SOCKETTYPE_SHAREDMEMORY_READONLY
                                                : OS_SOCKETTYPE_MESSAGEQUEUE_READONLY;
}

bool IsTwoWay(EOSSOCKETTYPE a_eType) {
  return a_eType == OS_SOCKETTYPE_SHAREDMEMORY || a_eType == OS_SOCKETTYPE_MESSAGEQUEUE;
}

const char* FilePart(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

// Splits "first;second" into two paths; false when the text has no ';'
// or either part does not fit.
bool SplitPair(const char* a_szText, char* a_szFirst, char* a_szSecond, unsigned long a_u32Size) {
  const char* semicolon = a_szText ? strchr(a_szText, ';') : nullptr;
  if (!semicolon || (unsigned long)(semicolon - a_szText) >= a_u32Size || strlen(semicolon + 1) >= a_u32Size)
    return false;
  memcpy(a_szFirst, a_szText, (size_t)(semicolon - a_szText));
  a_szFirst[semicolon - a_szText] = 0;
  COsString::SStrCpy(a_szSecond, a_u32Size, semicolon + 1);
  return true;
}

}  // namespace

// The server's object paths: in the folder the address names, or in the
// log directory's "socket" or "messagequeue" folder, under generated names
// that carry the letter of the side that reads or writes, the time, the
// channel's name and our process id.
EOSSTS COsSocketImpl::MakePaths(const char* a_szAddress, const char* a_szPort, const char* a_szName) {
  int read = ReadSlot(m_eType);
  bool shm = IsShm();
  bool twoWay = IsTwoWay(m_eType);
  if (twoWay && IsGiven(a_szAddress)) {
    if (!SplitPair(a_szPort, m_aszPath[read], m_aszPath[read + 1], sizeof m_aszPath[read])) {
      OSLOG(OS_LOG_PROGRAM, "badly constructed name...<%s>", a_szPort ? a_szPort : "");
      m_aszPath[read][0] = m_aszPath[read + 1][0] = 0;
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  char folder[OS_PATH_SIZE] = "";
  if (IsGiven(a_szAddress)) {
    COsString::SStrCpy(folder, sizeof folder, a_szAddress);
  } else {
    const char* logs = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "";
    if (!OsFilePathJoin(folder, sizeof folder, logs, shm ? "socket" : "messagequeue")) return OS_STS_FAIL;
  }
  if (!folder[0]) return OS_STS_FAIL;
  if (shm) {
    // Every endpoint of a log folder shares its socket folder: one that is
    // already there serves as well as a new one.
    EOSSTS made = COsFile::Create(folder);
    if (made != OS_STS_SUCCESS && made != OS_STS_ALREADY_EXISTS) return OS_STS_FAIL;
  }

  OsTimeRecord now;
  char time[32] = "";
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, time, sizeof time);
  for (int slot = read; slot <= read + 1; ++slot) {
    bool wanted = twoWay || (slot == read) == (m_eType == (EOSSOCKETTYPE)read);
    if (!wanted) continue;
    char file[OS_PATH_SIZE];
    int n;
    if (!twoWay && IsGiven(a_szPort))
      n = COsString::SStrPrintf(file, sizeof file, "%s", a_szPort);
    else
      n = COsString::SStrPrintf(file, sizeof file, "%c%s%s_pid%llu%s", slot == read ? 'r' : 'w', time,
                                a_szName ? a_szName : "", COsThread::GetProcessId(),
                                shm ? ".socket" : ".messagequeue");
    if (n < 0 || !OsFilePathJoin(m_aszPath[slot], sizeof m_aszPath[slot], folder, file)) return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// A client's type and paths from the server's port text: two paths joined
// by ';' make a two-way channel whose first path the client writes; a
// single path names the one object, whose letter tells the server's side.
EOSSTS COsSocketImpl::TypeFromPort(const char* a_szMarker, const char* a_szPort, EOSSOCKETTYPE a_eOneWayRead,
                                   EOSSOCKETTYPE a_eTwoWay) {
  int read = a_eOneWayRead;
  if (a_szPort && strchr(a_szPort, ';')) {
    m_eType = a_eTwoWay;
    if (!SplitPair(a_szPort, m_aszPath[read + 1], m_aszPath[read], sizeof m_aszPath[read])) {
      OSLOG(OS_LOG_ERROR, "bad port...<%s>", a_szPort);
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  const char* file = a_szPort ? FilePart(a_szPort) : "";
  int slot;
  if (file[0] == 'r') {
    m_eType = (EOSSOCKETTYPE)(read + 1);
    slot = read + 1;
  } else if (file[0] == 'w') {
    m_eType = a_eOneWayRead;
    slot = read;
  } else {
    OSLOG(OS_LOG_ERROR, "bad port...<%s>", a_szPort ? a_szPort : "");
    return OS_STS_FAIL;
  }
  // A path with a folder is taken as it is; a bare name hangs below the
  // marker, which only its file part (the queue's name) matters for.
  bool ok = strchr(a_szPort, '/') ? COsString::SStrPrintf(m_aszPath[slot], sizeof m_aszPath[slot], "%s", a_szPort) >= 0
                                  : OsFilePathJoin(m_aszPath[slot], sizeof m_aszPath[slot], a_szMarker, a_szPort);
  if (!ok) {
    OSLOG(OS_LOG_ERROR, "bad port...<%s>", a_szPort);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsSocketImpl::LocalAddress(char* a_szAddress, unsigned long a_u32AddressSize, char* a_szPort,
                                   unsigned long a_u32PortSize) {
  int read = ReadSlot(m_eType);
  if (a_szAddress) COsString::SStrCpy(a_szAddress, a_u32AddressSize, IsShm() ? "@SHAREDMEMORY" : "@MESSAGEQUEUE");
  if (!a_szPort) return OS_STS_SUCCESS;
  int n;
  if (IsTwoWay(m_eType))
    n = COsString::SStrPrintf(a_szPort, a_u32PortSize, "%s;%s", m_aszPath[read], m_aszPath[read + 1]);
  else
    n = COsString::SStrPrintf(a_szPort, a_u32PortSize, "%s", m_aszPath[m_eType == (EOSSOCKETTYPE)read ? read : read + 1]);
  return n < 0 ? OS_STS_BUFFER_TOO_SMALL : OS_STS_SUCCESS;
}
