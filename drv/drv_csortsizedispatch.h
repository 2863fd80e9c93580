// The dispatcher of the size sorting document: its element handlers are
// the exported twins of CDbSortSize, registered as "dbsortsize".
#ifndef DRV_CSORTSIZEDISPATCH_H
#define DRV_CSORTSIZEDISPATCH_H

#include "drv/drv_csortdispatch.h"

class CDbSortSize;

struct SortDispatchSizeTraits {
  typedef CDbSortSize Feature;
  static const char kClass[];
  static const char kFeatureObject[];
  static const char kFeatureClass[];
  static const char kTemplate[];
};

class CSortSizeDispatch final : public CSortDispatch<SortDispatchSizeTraits> {
 public:
  using CSortDispatch<SortDispatchSizeTraits>::CSortDispatch;
};

#endif
