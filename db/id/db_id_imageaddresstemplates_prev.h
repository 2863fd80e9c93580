// The template chosen before: only the image-address engine moves it.
#ifndef DB_ID_IMAGEADDRESSTEMPLATES_PREV_H
#define DB_ID_IMAGEADDRESSTEMPLATES_PREV_H

#include "db/db_cdbenum.h"

class CIMAGEADDRESSTEMPLATES_PREV : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEADDRESSTEMPLATES_PREV() override {}
  EOSSTS FixCurrent() override;
};

#endif
