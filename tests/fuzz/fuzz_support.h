// What the fuzz targets need of the services: tracked memory and a private
// folder, made once per process.  No debug log: a line written for every
// refused input would slow each run to a crawl.
#ifndef TEST_FUZZ_SUPPORT_H
#define TEST_FUZZ_SUPPORT_H

#include "os/os_cosmem.h"
#include "tests/support/support.h"

struct FuzzServices {
  COsMem mem{OS_MEM_METHOD_MALLOC, 1};
  testsupport::TempDir dir;

  static FuzzServices& Get() {
    static FuzzServices* s_pservices = new FuzzServices();
    return *s_pservices;
  }
};

#endif
