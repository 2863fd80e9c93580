// Access to the resource directory appended to a file.  Until the
// directory reader lands, every resource reads as not found.
#ifndef OS_COSRESOURCE_H
#define OS_COSRESOURCE_H

#include "os/os_types.h"

class COsResourceImpl;

class COsResource {
 public:
  COsResource();
  ~COsResource();
  EOSSTS Open(const char* a_szFile, const char* a_szName, int a_iType);
  const void* GetPointer();
  unsigned long GetSize();
  void Close();
  static EOSSTS GetVersion(const char* a_szFile, char* a_szBuffer, unsigned long a_u32Size, const char* a_szName,
                           bool a_blNoFallback);

 private:
  COsResourceImpl* m_posresourceimpl;
};

#endif
