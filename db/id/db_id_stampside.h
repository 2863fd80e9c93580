// The side stamped: kept to the one side scanned when only one is.
#ifndef DB_ID_STAMPSIDE_H
#define DB_ID_STAMPSIDE_H

#include "db/db_cdbenum.h"

class CSTAMPSIDE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPSIDE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  // The one side scanned, or the default when the list lacks it.
  void FollowSide(int a_iSide, const char* a_szWhy);
};

#endif
