#include "db/id/db_id_filterbackground.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

EOSSTS CFILTERBACKGROUND::FixAccess() {
  SetAccess(IsAdaptiveHalftone(Read(DB_ID_HALFTONES, GetBin())) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CFILTERBACKGROUND::FixCurrent() {
  if (WasModified()) return OS_STS_SUCCESS;
  CDbDatum* own = Changed(DB_ID_FILTERBACKGROUND);
  if (!ChangedInBinAny({DB_ID_HALFTONES, DB_ID_IMAGEFORMAT}, GetBin()) && !(own && IsCameraBin(own->GetBin())))
    return OS_STS_SUCCESS;
  // This reaction follows the image format, not the halftone rule of the
  // access pass.
  return GrayOutputAccess(this);
}
