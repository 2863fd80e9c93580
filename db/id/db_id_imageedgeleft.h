// The width of the left band; it follows the top width while the
// all-sides switch is on.
#ifndef DB_ID_IMAGEEDGELEFT_H
#define DB_ID_IMAGEEDGELEFT_H

#include "db/db_cdbrange.h"

class CIMAGEEDGELEFT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CIMAGEEDGELEFT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // Bottom, left and right share their access and reactions.
  static EOSSTS SideAccess(CDbRange* a_pdbrange);
  static EOSSTS SideCurrent(CDbRange* a_pdbrange, bool a_blHeight);
};

#endif
