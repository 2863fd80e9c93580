// The locked linked list: fixed-size items copied into pooled slots, one
// spin lock per list that a caller can hold across a whole walk.
#ifndef OS_COSLNK_H
#define OS_COSLNK_H

#include "os/os_types.h"

typedef int (*OsLnkCompare)(const void* a_pvItem, const void* a_pvKey, unsigned long a_u32Size);

// The default compare: bytes compared unsigned; -999 for a null pointer.
int OsLnkCompareCallback(const void* a_pvItem, const void* a_pvKey, unsigned long a_u32Size);

class COsLnkImpl;

class COsLnk {
 public:
  COsLnk(unsigned long a_u32ItemSize, unsigned long a_u32ItemsPerBlock, OsLnkCompare a_pfnCompare = nullptr);
  ~COsLnk();

  void* AddAndLock(const void* a_pvItem, const void* a_pvAfter, bool a_blLock, bool a_blNewHead);
  bool Add(const void* a_pvItem, const void* a_pvAfter = nullptr, bool a_blNewHead = false);
  void* GetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, bool a_blLock);
  void* FindAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine, const void* a_pvKey);
  void* GetNext(const void* a_pvItem);
  void Unlock();
  void Remove(const void* a_pvKey, bool a_blAll, bool a_blLock);
  bool IsEmpty();

 private:
  COsLnkImpl* m_poslnkimpl;
};

#endif
