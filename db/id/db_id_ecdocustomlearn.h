// The name under which a custom dropout learning stores its entry.
#ifndef DB_ID_ECDOCUSTOMLEARN_H
#define DB_ID_ECDOCUSTOMLEARN_H

#include "db/db_cdbstring.h"

class CECDOCUSTOMLEARN : public CDbString {
 public:
  using CDbString::CDbString;
  ~CECDOCUSTOMLEARN() override {}
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
