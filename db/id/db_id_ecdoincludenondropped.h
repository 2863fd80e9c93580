// Whether the image without the dropout is delivered too; only while a
// dropout is chosen.
#ifndef DB_ID_ECDOINCLUDENONDROPPED_H
#define DB_ID_ECDOINCLUDENONDROPPED_H

#include "db/db_cdatabase.h"
#include "db/db_cdbenum.h"

class CECDOINCLUDENONDROPPED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CECDOINCLUDENONDROPPED() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

// Sets the switch's access from the dropout chosen in the bin.
EOSSTS SetFixAccess(CDatabase* a_pdatabase, CECDOINCLUDENONDROPPED* a_pdatum, EDBBIN a_edbbin);

#endif
