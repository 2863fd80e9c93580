// The items a user interface may offer for the print string: without the
// image address, none of the image-address items.
#ifndef DB_ID_PRINTERWRITESEQUENCE_H
#define DB_ID_PRINTERWRITESEQUENCE_H

#include "db/db_cdbenum.h"

class CPRINTERWRITESEQUENCE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPRINTERWRITESEQUENCE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
