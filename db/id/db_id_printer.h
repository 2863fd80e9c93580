// Where the imprinter prints: only on models with an imprinter.
#ifndef DB_ID_PRINTER_H
#define DB_ID_PRINTER_H

#include "db/db_cdbenum.h"

class CPRINTER : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTER() override {}
  EOSSTS FixDefault() override;
};

#endif
