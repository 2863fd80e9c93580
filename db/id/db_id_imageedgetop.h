// The width of the top band; with the all-sides switch on, the other edges
// take it.
#ifndef DB_ID_IMAGEEDGETOP_H
#define DB_ID_IMAGEEDGETOP_H

#include "db/db_cdbrange.h"

class CIMAGEEDGETOP : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CIMAGEEDGETOP() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // Whether the bin fills its edges with a colour (white or black).
  static bool IsFilled(int a_iBin);
  // The four widths build their ranges and write their values alike.
  static EOSSTS EdgeDefault(CDbRange* a_pdbrange, const char* a_szSheetKey, bool a_blHeight);
  static void EdgeMakeXml(CDbRange* a_pdbrange, long a_lValue, unsigned int a_edbdevicedata, const char* a_szSheetKey);
};

#endif
