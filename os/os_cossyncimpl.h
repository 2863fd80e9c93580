// The body of a sync object.  Internal to the os_cossync sources.
#ifndef OS_COSSYNCIMPL_H
#define OS_COSSYNCIMPL_H

#include <pthread.h>
#include <time.h>

#include "os/os_cossync.h"

class COsSyncImpl {
 public:
  COsSyncImpl();
  ~COsSyncImpl();

  EOSSTS Create(EOSSYNCTYPE a_eType, const char* a_szName, const char* a_szGroup, bool a_blRemove);
  EOSSTS Open(EOSSYNCTYPE a_eType, const char* a_szName);
  EOSSTS Wait(unsigned int a_u32Milliseconds, char* a_szName, unsigned long a_sizetName);
  EOSSTS Set();
  EOSSTS Reset();
  EOSSTS StoreCondition(int64_t a_i64Condition);
  void Release(const char* a_szName);
  EOSSTS IncludeProcessId(unsigned long long a_u64Pid, long a_lTid);
  void Close();
  void DumpShare(const char* a_szLabel);

  // The record's mutex; recovers it when its holder died while holding it.
  EOSSTS Lock();
  void Unlock();

  // Whether a process (and, when given, one of its threads) still runs;
  // reaps it when it is an ended child of ours.
  static bool IsPidThreadRunning(unsigned long long a_u64Pid, unsigned long long a_u64Tid);

  EOSSYNCMODE m_eossyncmode;
  EOSSYNCSTRUCT m_eossyncstruct;
  char m_szName[OS_SYNC_NAME_SIZE];
  char m_szGroup[OS_SYNC_NAME_SIZE];
  unsigned long long m_u64WatchPid;
  unsigned long long m_u64WatchTid;
  EOSSYNCTYPE m_eossynctype;
  bool m_blCreator;
  char m_szPath[OS_SYNC_PATH_SIZE];
  char m_szLinkPath[OS_SYNC_PATH_SIZE];
  int m_iFd;  // the record's file, -1 when none
  OsSyncGroup* m_possyncgroup;
  int m_iObject;  // our slot in the record, -1 when none
  int m_iFlag;    // the flag our object uses, -1 when none
  pthread_mutexattr_t m_mutexattr;
  pthread_condattr_t m_condattr;
  pthread_mutex_t* m_pmutex;
  unsigned char m_au8Owner[OS_SYNC_FLAGS];
  // Names this object put in the directory itself, so that a failed create
  // removes only those and never a name another creator owns.
  bool m_blMadeFile;
  bool m_blMadeLink;

 private:
  void InitAttributes(bool a_blShared);
  void ClearBody();
  EOSSTS CreateGnu();  // private block of an unnamed event
  EOSSTS CreateGnu(EOSSYNCSTRUCT a_eStruct, const char* a_szName, bool a_blRemove);
  EOSSTS CreateGnuLink();
  EOSSTS OpenGnu(bool a_blExisting);
  EOSSTS MapRecord();
  EOSSTS InitRecordLocks();
  EOSSTS RegisterObject(EOSSYNCMODE a_eMode, EOSSYNCTYPE a_eType, const char* a_szName);
  void UnregisterObject();
  bool RemoveStaleObjectsAndFlags(bool a_blTestOnly);
  EOSSTS LockManager(EOSSYNCLOCKMANAGER a_eRequest, int a_iObject, int a_iFlagIndex);
  EOSSTS WaitGnu(const struct timespec& a_deadline, bool a_blPolling, char* a_szName, unsigned long a_sizetName);
  int TimedWait(const struct timespec& a_until);
  int OwnFlag() const;
  bool CopyFlagName(int a_iFlag, char* a_szName, unsigned long a_sizetName);
  void RemoveOurNames(bool a_blAll);
};

// Paths of the sync files (os_cossync_record.cpp).
EOSSTS OsSyncMakePath(char* a_szPath, unsigned long a_u32Size, const char* a_szPrefix, const char* a_szName);

// Names that the dumps and log lines print.
const char* OsSyncTypeName(uint64_t a_u64Type);
const char* OsSyncModeName(uint64_t a_u64Mode);
const char* OsSyncStructName(uint64_t a_u64Struct);

#endif
