// The end of a sort object: the host and a scan's history can both reach
// the sorter's objects, so each class ends its objects under a lock of its
// own and clears an object only once.
#ifndef DB_SORTDESTROY_H
#define DB_SORTDESTROY_H

#include "os/os_cossync.h"

template <class F>
inline void SortDestroyOnce(void volatile** a_ppvLock, bool* a_pbldestroyed, F a_clear) {
  COsSync::SpinLock(a_ppvLock);
  if (!*a_pbldestroyed) {
    *a_pbldestroyed = true;
    a_clear();
  }
  COsSync::SpinUnlock(a_ppvLock);
}

#endif
