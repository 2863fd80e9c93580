// The directory format: finding a file, reading and checking its directory,
// and looking a name up in it.
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosresourceimpl.h"
#include "os/os_cosstring.h"

namespace {

// Turns a file name into a path, loads the last 3584 bytes of the file as records and finds one of
// them by name. OsResourceReadDirectory must have succeeded, or found no directory and cleared the
// records, before OsResourceFind walks them, because the walk relies on names that RecordSound has
// checked. Both walks go down from record 62 and stop at the first nameless one, so anything below
// that gap is ignored.
bool RecordUsed(const OsResourceRecord& a_record) { return a_record.szName[0] != 0; }

// A used record must name itself within its 32 bytes and point inside the
// data area; the checks are written so that no sum can wrap.
bool RecordSound(const OsResourceRecord& a_record, uint64_t a_u64DataEnd) {
  if (memchr(a_record.szName, 0, sizeof a_record.szName) == nullptr) return false;
  if (a_record.u64Offset > a_u64DataEnd) return false;
  // The offset is tested first so that this subtraction cannot go below zero. With a data end of
  // 100 and an offset of 90, a size of 10 passes and 11 fails.
  return a_record.u64Size <= a_u64DataEnd - a_record.u64Offset;
}

}  // namespace

bool OsResourceResolvePath(const char* a_szFile, char* a_szPath, unsigned long a_u32Size) {
  a_szPath[0] = 0;
  // A null file name also selects this library's own file.
  if (a_szFile && strcmp(a_szFile, OS_RESOURCE_LOCAL) != 0) return COsFile::PathAbsolute(a_szPath, a_u32Size, a_szFile) == OS_STS_SUCCESS && a_szPath[0];
  const char* configured = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH) : nullptr;
  if (configured && configured[0])
    COsString::SStrCpy(a_szPath, a_u32Size, configured);
  else
    COsCfg::GetModuleName(reinterpret_cast<const void*>(g_oscfglocatorfunction), a_szPath, a_u32Size, false);
  return a_szPath[0] != 0;
}

EOSSTS OsResourceReadDirectory(int a_iFd, uint64_t a_u64FileSize, OsResourceRecord* a_aRecords) {
  memset(a_aRecords, 0, OS_RESOURCE_DIRECTORY_SIZE);
  if (a_u64FileSize < OS_RESOURCE_DIRECTORY_SIZE) return OS_STS_NOT_FOUND;
  const off_t where = (off_t)(a_u64FileSize - OS_RESOURCE_DIRECTORY_SIZE);
  if (pread(a_iFd, a_aRecords, OS_RESOURCE_DIRECTORY_SIZE, where) != (ssize_t)OS_RESOURCE_DIRECTORY_SIZE)
    return OS_STS_FAIL;
  if (memcmp(a_aRecords[OS_RESOURCE_FOOTER].szName, OS_RESOURCE_MAGIC, strlen(OS_RESOURCE_MAGIC)) != 0) {
    // These bytes are the file's own content, so they are cleared: a caller that goes on to search
    // the records then gets -1.
    memset(a_aRecords, 0, OS_RESOURCE_DIRECTORY_SIZE);
    return OS_STS_NOT_FOUND;
  }
  const uint64_t dataEnd = a_u64FileSize - OS_RESOURCE_DIRECTORY_SIZE;
  if (RecordUsed(a_aRecords[0])) return OS_STS_FAIL;
  for (unsigned long i = OS_RESOURCE_FIRST; i >= 1 && RecordUsed(a_aRecords[i]); --i)
    if (!RecordSound(a_aRecords[i], dataEnd)) return OS_STS_FAIL;
  return OS_STS_SUCCESS;
}

int OsResourceFind(const OsResourceRecord* a_aRecords, const char* a_szName) {
  for (int i = OS_RESOURCE_FIRST; i >= 1 && RecordUsed(a_aRecords[i]); --i) {
    OSLOGDBG(OS_LOG_INFO, "searching...%02d <%s> <%s>", i, a_aRecords[i].szName, a_szName);
    if (strcasecmp(a_aRecords[i].szName, a_szName) == 0) return i;
  }
  return -1;
}
