// Locks and events: spin-lock words for short critical sections, and
// events and mutexes, unnamed (this process only) or named and shared with
// every process of the machine through a small mapped file.
#ifndef OS_COSSYNC_H
#define OS_COSSYNC_H

#include <cstdint>

#include "os/os_types.h"

enum EOSSYNCTYPE : int {
  OS_SYNCTYPE_UNDEFINED = 0,
  OS_SYNCTYPE_EVENT = 1,
  OS_SYNCTYPE_MUTEX = 2,
  OS_SYNCTYPE_LAST = 3,
};

enum EOSSYNCMODE : int {
  OS_SYNCMODE_UNDEFINED = 0,
  OS_SYNCMODE_CREATE = 1,
  OS_SYNCMODE_OPEN = 2,
  OS_SYNCMODE_LAST = 3,
};

enum EOSSYNCSTRUCT : int {
  OS_SYNCSTRUCT_UNDEFINED = 0,
  OS_SYNCSTRUCT_UNNAMED = 1,
  OS_SYNCSTRUCT_NAMED = 2,
  OS_SYNCSTRUCT_GROUP = 3,
  OS_SYNCSTRUCT_LAST = 4,
};

enum EOSSYNCLOCKMANAGER : int {
  OS_SYNCLOCKMANAGER_LOCK = 1,
  OS_SYNCLOCKMANAGER_UNLOCK = 2,
};

// The shared record: the whole content of one sync file (and, for an unnamed
// event, of a private block).  Processes of one machine map it, so its
// layout is fixed: 64-bit fields in the machine's byte order.
enum : unsigned {
  OS_SYNC_OBJECTS = 16,
  OS_SYNC_FLAGS = 8,
  OS_SYNC_NAME_SIZE = 512,
  OS_SYNC_PATH_SIZE = 512,
};

struct OsSyncObject {
  uint64_t u64OsSyncMode;  // 0 marks a free slot
  uint64_t u64Pid;
  uint64_t u64Tid;
  uint64_t u64Object;  // non-zero token of the user's object in its own process
  uint64_t u64FlagIndex;
};

struct OsSyncFlag {
  uint64_t u64OsSyncType;  // 0 marks a free flag
  char szName[OS_SYNC_NAME_SIZE];
  uint64_t u64ReferenceCount;
  int64_t vi64Condition;  // 1: the event is set or the mutex was just released
  int64_t vi64ManualReset;
  uint64_t vu64Mutex;  // owner's slot + 1, 0 when free
};

struct OsSyncPublic {
  uint64_t u64Size;
  uint64_t u64OsSyncStruct;
  OsSyncObject aossyncobject[OS_SYNC_OBJECTS];
  OsSyncFlag aossyncflag[OS_SYNC_FLAGS];
};

struct OsSyncPrivate {
  unsigned char pthreadmutext[128];  // the record's mutex, at the start of the area
  unsigned char pthreadcondt[128];   // the record's condition variable
};

struct OsSyncGroup {
  OsSyncPublic ossyncpublic;
  OsSyncPrivate ossyncprivate;
};

static_assert(sizeof(OsSyncObject) == 40, "shared layout");
static_assert(sizeof(OsSyncFlag) == 552, "shared layout");
static_assert(sizeof(OsSyncPublic) == 5072, "shared layout");
static_assert(sizeof(OsSyncGroup) == 5328, "shared layout");

class COsSyncImpl;

class COsSync {
 public:
  COsSync();
  ~COsSync();
  COsSync(const COsSync&) = delete;
  COsSync& operator=(const COsSync&) = delete;

  // Spin-lock words: 0 free, 1 taken; zero is their only initialisation.
  // Holders keep the section short and never wait for anything else.
  static EOSSTS SpinLock(void volatile** a_ppvSpinLock);
  static EOSSTS SpinLockNoWait(void volatile** a_ppvSpinLock);  // 0 taken, 4 busy
  static void SpinUnlock(void volatile** a_ppvSpinLock);

  EOSSTS EventCreate(const char* a_szName, const char* a_szGroup, bool a_blRemove);
  EOSSTS EventOpen(const char* a_szName);
  EOSSTS EventWait(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName);
  EOSSTS EventSet();
  void EventReset();
  void EventClose();
  EOSSTS EventIncludeProcessId(unsigned long long a_u64Pid, long a_lTid);
  void* EventGetNativeHandle();

  EOSSTS MutexCreate(const char* a_szName, const char* a_szGroup);
  EOSSTS MutexOpen(const char* a_szName);
  EOSSTS MutexClaim(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName);
  void MutexRelease(const char* a_szName);
  void MutexClose();
  EOSSTS MutexIncludeProcessId(unsigned long long a_u64Pid, long a_lTid);

  EOSSTS SimpleEventOpen(const char* a_szName, bool a_blCreate);
  void SimpleEventSet();
  void SimpleEventReset();
  EOSSTS SimpleEventWait(unsigned int a_u32Milliseconds);
  void SimpleEventClose();

  EOSSYNCTYPE GetType();
  EOSSTS GetName(char* a_szName, unsigned long a_sizetName);
  EOSSTS GetGroup(char* a_szGroup, unsigned long a_sizetGroup);

  static void Dump();
  void DumpShare(const char* a_szLabel);

 private:
  COsSyncImpl* m_possyncimpl;
};

// Wait time-out that stands for "no limit" (a year).
enum : unsigned int { OS_SYNC_INFINITE = 0xFFFFFFFFu };

#endif
