// An image-address setting whose rules are the image-address engine's.
#ifndef DB_ID_IMAGEADDRESSTEMPLATES_H
#define DB_ID_IMAGEADDRESSTEMPLATES_H

#include "db/db_cdbenum.h"

class CIMAGEADDRESSTEMPLATES : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEADDRESSTEMPLATES() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
