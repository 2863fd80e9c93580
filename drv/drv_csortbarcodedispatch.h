// The dispatcher of the barcode sorting document: its element handlers are
// the exported twins of CDbSortBarcode, registered as "dbsortbarcode".
#ifndef DRV_CSORTBARCODEDISPATCH_H
#define DRV_CSORTBARCODEDISPATCH_H

#include "drv/drv_csortdispatch.h"

class CDbSortBarcode;

struct SortDispatchBarcodeTraits {
  typedef CDbSortBarcode Feature;
  static const char kClass[];
  static const char kFeatureObject[];
  static const char kFeatureClass[];
  static const char kTemplate[];
};

class CSortBarcodeDispatch final : public CSortDispatch<SortDispatchBarcodeTraits> {
 public:
  using CSortDispatch<SortDispatchBarcodeTraits>::CSortDispatch;
};

#endif
