// What is being scanned; it follows the chosen colour table and is kept
// equal on all cameras, or per side when the model says so.
#ifndef DB_ID_DOCUMENTTYPE_H
#define DB_ID_DOCUMENTTYPE_H

#include "db/db_cdbenum.h"

class CDOCUMENTTYPE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CDOCUMENTTYPE() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  // Document type and media type follow the colour table and each other's
  // bins alike.
  static EOSSTS FollowColorTableAndSides(CDbEnum* a_pdbenum, const int (&a_aiByColorTable)[3]);
};

#endif
