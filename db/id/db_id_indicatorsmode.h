// Which kinds of messages the driver shows: information, warnings, errors
// and the lamp warm-up.
#ifndef DB_ID_INDICATORSMODE_H
#define DB_ID_INDICATORSMODE_H

#include <initializer_list>

#include "db/db_cdbenum.h"

class CINDICATORSMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINDICATORSMODE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  void Ensure(std::initializer_list<int> a_values);
};

#endif
