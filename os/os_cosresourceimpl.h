// The body of COsResource and the directory format shared by its reader,
// its writer and its name list.
#ifndef OS_COSRESOURCEIMPL_H
#define OS_COSRESOURCEIMPL_H

#include <cstdint>

#include "os/os_types.h"

enum : unsigned long {
  OS_RESOURCE_RECORDS = 64,
  OS_RESOURCE_NAME_SIZE = 32,
  OS_RESOURCE_FOOTER = 63,          // the record holding the magic
  OS_RESOURCE_FIRST = 62,           // the first used record; the list runs downward
  OS_RESOURCE_NAMELIST_SIZE = 4096,
};

#define OS_RESOURCE_MAGIC "@!@vsq@!@"
#define OS_RESOURCE_LOCAL "OsResourceGetLocal"

// One directory record, little-endian as this platform is.
struct OsResourceRecord {
  char szName[OS_RESOURCE_NAME_SIZE];
  uint64_t u64Offset;
  uint64_t u64Size;
  uint64_t u64Reserved;
};
static_assert(sizeof(OsResourceRecord) == 56, "directory records are 56 bytes");

enum : unsigned long { OS_RESOURCE_DIRECTORY_SIZE = OS_RESOURCE_RECORDS * sizeof(OsResourceRecord) };

class COsResourceImpl {
 public:
  const unsigned char* m_pu8Resource = nullptr;
  uint64_t m_u64Size = 0;
  char* m_szNames = nullptr;        // the name list of FindFirst
  char* m_szCursor = nullptr;
  unsigned long m_u64MapLength = 0;
  void* m_pvMap = nullptr;
  int m_iFd = 0;
  OsResourceRecord m_aRecords[OS_RESOURCE_RECORDS] = {};

  void ReleaseNames();
  void Reset();
};

// The real path of a file the resource operations name; "OsResourceGetLocal"
// is this library's own file (the configured driver path, else the module
// that holds this code).  False when it cannot be resolved.
bool OsResourceResolvePath(const char* a_szFile, char* a_szPath, unsigned long a_u32Size);

// Reads the directory at the end of an open file into 64 records.  0 when it
// is there and sound; 14 when the file carries none; 1 when it cannot be
// read or is malformed: a name without its terminator, record 0 in use, or a
// record whose bytes lie outside the data area before the directory.  A
// malformed directory is never used, so no read strays past the file.
EOSSTS OsResourceReadDirectory(int a_iFd, uint64_t a_u64FileSize, OsResourceRecord* a_aRecords);

// The record holding the name (case-insensitive, whole length), searched
// from 62 downward until the first nameless record; -1 when none.
int OsResourceFind(const OsResourceRecord* a_aRecords, const char* a_szName);

#endif
