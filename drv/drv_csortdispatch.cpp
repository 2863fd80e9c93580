#include "drv/drv_csortdispatch.h"

#include "db/db_dbxmltext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_cosxml.h"

COsXml* SortDispatchCreateXml() { return OsMemNew(COsXml); }

EOSSTS SortDispatchSetup(COsXml* a_posxml, const char* a_szClass, void* a_pvSelf, const char* a_szFeatureObject,
                         const char* a_szFeatureClass, void* a_pvFeature, const char* a_szTemplate) {
  if (!a_posxml) return OS_STS_FAIL;
  EOSSTS sts = a_posxml->DispatchAddObject("this", a_szClass, a_pvSelf);
  if (sts == OS_STS_SUCCESS) sts = a_posxml->DispatchAddObject(a_szFeatureObject, a_szFeatureClass, a_pvFeature);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...<%d>", (int)sts);
    return sts;
  }
  sts = a_posxml->DispatchLoad(a_szTemplate);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%d>", (int)sts);
  return sts;
}

// Every value read here is written back into the sorter's documents, the
// scanner's and the profiles': a character that no XML document may hold
// (a control character, broken UTF-8) cannot be written there in any
// form, so a text holding one is refused before anything is read.
EOSSTS SortDispatchProcess(COsXml* a_posxml, const char* a_szText, void* a_pvSelf) {
  if (!a_posxml) return OS_STS_FAIL;
  if (!DbXmlTextIsClean(a_szText)) {
    OSLOG(OS_LOG_ERROR, "The text holds a character no XML document may hold...");
    return OS_STS_FAIL;
  }
  EOSSTS sts = a_posxml->DocumentLoadAndDispatch(a_szText, a_pvSelf);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "DocumentLoadAndDispatch failed...<%d>", (int)sts);
  return sts;
}

void SortDispatchDestroy(void volatile** a_ppvLock, bool* a_pblDestroyed, COsXml** a_pposxml) {
  COsSync::SpinLock(a_ppvLock);
  if (!*a_pblDestroyed) {
    *a_pblDestroyed = true;
    OsMemDelete(*a_pposxml);
  }
  COsSync::SpinUnlock(a_ppvLock);
}
