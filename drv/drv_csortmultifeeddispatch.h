// The dispatcher of the multifeed sorting document: its element handlers are
// the exported twins of CDbSortMultifeed, registered as "dbsortmultifeed".
#ifndef DRV_CSORTMULTIFEEDDISPATCH_H
#define DRV_CSORTMULTIFEEDDISPATCH_H

#include "drv/drv_csortdispatch.h"

class CDbSortMultifeed;

struct SortDispatchMultifeedTraits {
  typedef CDbSortMultifeed Feature;
  static const char kClass[];
  static const char kFeatureObject[];
  static const char kFeatureClass[];
  static const char kTemplate[];
};

class CSortMultifeedDispatch final : public CSortDispatch<SortDispatchMultifeedTraits> {
 public:
  using CSortDispatch<SortDispatchMultifeedTraits>::CSortDispatch;
};

#endif
