// The format of the printed date: the formats the model offers, or else the
// formats of the list it holds that show the year in full or not at all.
// Accepted only when the print strings still fit with it.
#ifndef DB_ID_PRINTERDATEFORMAT_H
#define DB_ID_PRINTERDATEFORMAT_H

#include "db/db_cdbenum.h"

class CPRINTERDATEFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERDATEFORMAT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  EOSSTS Validate(int a_iWindow, int a_iValue) override;
};

// Cuts the default list to the formats with a four-digit year or no year;
// 0, or 1 when it cannot (nothing changed).
int BuildLegacyList(CPRINTERDATEFORMAT* a_pPrinterDateFormats);

#endif
