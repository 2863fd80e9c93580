// The image address's check digit: offered when the model has one, whatever
// the image-address engine.
#ifndef DB_ID_CHECKDIGIT_H
#define DB_ID_CHECKDIGIT_H

#include "db/db_cdbenum.h"

class CCHECKDIGIT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCHECKDIGIT() override {}
  EOSSTS FixDefault() override;
};

#endif
