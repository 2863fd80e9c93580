// The width of the right band; as the left one.
#ifndef DB_ID_IMAGEEDGERIGHT_H
#define DB_ID_IMAGEEDGERIGHT_H

#include "db/db_cdbrange.h"

class CIMAGEEDGERIGHT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CIMAGEEDGERIGHT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
