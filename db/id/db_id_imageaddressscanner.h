// An image-address setting whose rules are the image-address engine's.
#ifndef DB_ID_IMAGEADDRESSSCANNER_H
#define DB_ID_IMAGEADDRESSSCANNER_H

#include "db/db_cdbstring.h"

class CIMAGEADDRESSSCANNER : public CDbString {
 public:
  using CDbString::CDbString;
  ~CIMAGEADDRESSSCANNER() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
