// Shared memory segments: files mapped into memory and recorded in the
// memory table.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "os/os_cosmemimpl.h"

void OsMemReleaseMapping(OsMemInfo* a_pentry, unsigned long a_u64PageSize) {
  (void)a_pentry;
  (void)a_u64PageSize;
}
