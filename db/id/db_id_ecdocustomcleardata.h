// Whether a custom dropout learning clears the entries learnt before.
#ifndef DB_ID_ECDOCUSTOMCLEARDATA_H
#define DB_ID_ECDOCUSTOMCLEARDATA_H

#include "db/db_cdbenum.h"

class CECDOCUSTOMCLEARDATA : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CECDOCUSTOMCLEARDATA() override {}
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // The default test the learning and treat-as-colour settings share;
  // false when nothing more is to be done.
  static bool IsDropoutOffered(CDbDatum* a_pdbdatum);
};

#endif
