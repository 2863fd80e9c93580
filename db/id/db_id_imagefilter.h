// The image filter of bitonal conversion; for the adaptive modes only.
#ifndef DB_ID_IMAGEFILTER_H
#define DB_ID_IMAGEFILTER_H

#include "db/db_cdbenum.h"

class CIMAGEFILTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEFILTER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  // The image and noise filters work only with the adaptive modes.
  static EOSSTS FixAccessFromHalftone(CDbDatum* a_pdbdatum);
};

#endif
