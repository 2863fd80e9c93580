#include "db/id/db_id_filterbackground.h"

#include "db/id/db_id_rulehelp.h"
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
  int bin = GetBin();
  if (!IsCameraBin(bin))
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
  else if (!IsColorBin(bin) || Read(DB_ID_IMAGEFORMAT, GetBin()) == DB_ID_IMAGEFORMAT_ENUM_GRAY_8)
    SetAccess(DB_ACCESS_READWRITE);
  else
    SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}
