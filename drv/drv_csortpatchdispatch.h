// The dispatcher of the patch sorting document: its element handlers are
// the exported twins of CDbSortPatch, registered as "dbsortpatch".
#ifndef DRV_CSORTPATCHDISPATCH_H
#define DRV_CSORTPATCHDISPATCH_H

#include "drv/drv_csortdispatch.h"

class CDbSortPatch;

struct SortDispatchPatchTraits {
  typedef CDbSortPatch Feature;
  static const char kClass[];
  static const char kFeatureObject[];
  static const char kFeatureClass[];
  static const char kTemplate[];
};

class CSortPatchDispatch final : public CSortDispatch<SortDispatchPatchTraits> {
 public:
  using CSortDispatch<SortDispatchPatchTraits>::CSortDispatch;
};

#endif
