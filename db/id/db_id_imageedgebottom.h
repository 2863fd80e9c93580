// The width of the bottom band; as the left one, and capped by the physical
// sheet height.
#ifndef DB_ID_IMAGEEDGEBOTTOM_H
#define DB_ID_IMAGEEDGEBOTTOM_H

#include "db/db_cdbrange.h"

class CIMAGEEDGEBOTTOM : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CIMAGEEDGEBOTTOM() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
