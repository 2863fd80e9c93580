// The stamp text template: kept in the form the device takes whenever the user
// changes it.
#ifndef DB_ID_STAMPTEXTTEMPLATE_H
#define DB_ID_STAMPTEXTTEMPLATE_H

#include "db/db_cdbstring.h"

class CSTAMPTEXTTEMPLATE : public CDbString {
 public:
  using CDbString::CDbString;
  ~CSTAMPTEXTTEMPLATE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
