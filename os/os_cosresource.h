// Named runs of bytes appended behind any file, with a fixed directory of
// 64 records of 56 bytes at its very end: the library carries its
// dictionary, labels, default profiles, model configurations and version
// texts this way.  Reading maps only the one resource asked for.
#ifndef OS_COSRESOURCE_H
#define OS_COSRESOURCE_H

#include "os/os_types.h"

// Where a resource comes from; a file on disk is the only kind written.
enum EOSRESOURCETYPE : int {
  OS_RESOURCETYPE_FILE = 1,
};

class COsResourceImpl;

class COsResource {
 public:
  COsResource();
  ~COsResource();
  COsResource(const COsResource&) = delete;
  COsResource& operator=(const COsResource&) = delete;

  // The file "OsResourceGetLocal" stands for this library's own file.
  EOSSTS Open(const char* a_szFile, const char* a_szName, int a_iType);
  const void* GetPointer();
  unsigned long GetSize();
  void Close();
  // With a null size pointer: adds, replaces (data and size given) or
  // deletes (no data or size 0) the named resource.  With a size pointer:
  // copies the resource into the data buffer of the given size and leaves
  // the file alone (2 and the needed size when it does not fit).
  EOSSTS Update(const char* a_szFile, const char* a_szName, int a_iType, unsigned long a_u64Size,
                void* a_pvData, int a_iFlag, unsigned long* a_pu64Size);
  EOSSTS Dump(const char* a_szFile, const char* a_szName, const char* a_szOutput, int a_iFlag);
  EOSSTS FindFirst(const char* a_szFile, char* a_szName, unsigned long a_u32Size);
  EOSSTS FindNext(char* a_szName, unsigned long a_u32Size);
  void FindClose();

  static EOSSTS GetVersion(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, const char* a_szName,
                           bool a_blNoFallback);
  static EOSSTS GetVersionInfo(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, int a_iFlag);

 private:
  COsResourceImpl* m_posresourceimpl;
};

#endif
