// The services arguments that libraries this process loads and children it
// starts inherit through the environment: fetched at load time and by the
// start, published under one process-wide lock.
#include <cstring>
#include <initializer_list>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"

namespace {

const char kShared[] = "VSQ_OSSERVICESARGUMENTS";
const char kUnicode[] = "VSQ_OSSERVICESARGUMENTSUNICODE";
const char kDisabled[] = "VSQ_OSSERVICESARGUMENTSDISABLED";

// The publication lock, a spin-lock word: held by a library load or a
// child start from publication to the end of the load or start, so that
// what the child or library reads is one consistent text.  Holders never
// wait for another resource.
void volatile* s_pvPublicationLock = nullptr;

void ThisThreadName(char* a_szName, unsigned long a_u32Size) {
  COsCfg::OsCfgServicesArgumentsThreadName(a_szName, a_u32Size, COsThread::GetProcessId(), COsThread::GetThreadId());
}

bool HoldsArguments(const char* a_szText) {
  return a_szText[0] && strstr(a_szText, "<arguments>") && strstr(a_szText, "</arguments>");
}

// Reads one variable into the buffer; a value that was cut does not count.
bool ReadArguments(const char* a_szName, char* a_szBuffer, int a_iSize) {
  memset(a_szBuffer, 0, (size_t)a_iSize);
  EOSSTS status = COsCfg::GetEnv(a_szName, nullptr, (unsigned long)a_iSize, a_szBuffer);
  a_szBuffer[a_iSize - 1] = 0;
  if (status == OS_STS_SUCCESS && HoldsArguments(a_szBuffer)) return true;
  memset(a_szBuffer, 0, (size_t)a_iSize);
  return false;
}

}  // namespace

void COsCfg::OsCfgServicesArgumentsThreadName(char* a_szName, unsigned long a_u32Size,
                                              unsigned long long a_u64Process, unsigned long long a_u64Thread) {
  COsString::SStrPrintf(a_szName, a_u32Size, "%s_%llx_%llx", kShared, a_u64Process, a_u64Thread);
}

// Order: this thread's copy (left by the thread that loaded this library),
// then the inheritable copy, then its second copy.
void COsCfg::OsCfgServicesArgumentsGet(char* a_szBuffer, int a_iSize) {
  if (!a_szBuffer) {
    a_szBuffer = s_szOsServicesArguments;
    a_iSize = (int)sizeof s_szOsServicesArguments;
  }
  if (a_iSize <= 1) return;
  char thread[64];
  ThisThreadName(thread, sizeof thread);

  memset(a_szBuffer, 0, (size_t)a_iSize);
  GetEnv(kDisabled, nullptr, (unsigned long)a_iSize, a_szBuffer);
  a_szBuffer[a_iSize - 1] = 0;
  if (a_szBuffer[0] == '1') OsCfgServicesArgumentsRemoveAll();
  for (const char* name : {(const char*)thread, kShared, kUnicode})
    if (ReadArguments(name, a_szBuffer, a_iSize)) return;
}

void COsCfg::OsCfgServicesArgumentsSetAndLock(bool a_blLock) {
  if (!a_blLock) {
    COsSync::SpinUnlock(&s_pvPublicationLock);
    return;
  }
  COsSync::SpinLock(&s_pvPublicationLock);
  char thread[64];
  ThisThreadName(thread, sizeof thread);
  SetEnv(thread, s_szOsServicesArguments);
  SetEnv(kShared, s_szOsServicesArguments);
  SetEnvUtf8ToUnicode(kUnicode, s_szOsServicesArguments);
  OSLOGDBG(OS_LOG_INFO, "VSQ_OSSERVICESARGUMENTS set...<%s>", s_szOsServicesArguments);
}

void COsCfg::OsCfgServicesArgumentsRemoveAll() {
  char thread[64];
  ThisThreadName(thread, sizeof thread);
  for (const char* name : {kDisabled, (const char*)thread, kShared, kUnicode}) SetEnv(name, nullptr);
}

void COsCfg::OsCfgServicesArgumentsClear() {
  char thread[64];
  ThisThreadName(thread, sizeof thread);
  SetEnv(thread, nullptr);
  if (s_blTopMostInvocation) {
    SetEnv(kShared, nullptr);
    SetEnv(kUnicode, nullptr);
  }
}

// A library built on this layer takes the arguments its loader published
// before anything else runs in it.
__attribute__((constructor)) static void OsCfgSharedLibraryMain() { COsCfg::OsCfgServicesArgumentsGet(nullptr, 0); }
