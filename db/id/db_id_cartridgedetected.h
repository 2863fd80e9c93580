// The imprinter cartridge the scanner reports: only on models that report it.
#ifndef DB_ID_CARTRIDGEDETECTED_H
#define DB_ID_CARTRIDGEDETECTED_H

#include "db/db_cdbenum.h"

class CCARTRIDGEDETECTED : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCARTRIDGEDETECTED() override {}
  EOSSTS FixDefault() override;
};

#endif
