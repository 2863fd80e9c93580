// Where the paper comes from.  A model with a flatbed part offers the
// flatbed beside its feeder and elevators, and twins of each elevator with
// the flatbed; the device hears the unit that actually scans.
#ifndef DB_ID_PAPERSOURCE_H
#define DB_ID_PAPERSOURCE_H

#include "db/db_cdbenum.h"

class CPAPERSOURCE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPAPERSOURCE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

class CDatabase;
// The paper source the model names as its default, or -1.
int GetDefaultOverrideFromDbConfig(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum);

#endif
