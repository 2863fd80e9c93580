// What the scanner does after a paper jam, in the order the model lists
// the responses.
#ifndef DB_ID_PAPERJAMRESPONSE_H
#define DB_ID_PAPERJAMRESPONSE_H

#include "db/db_cdbenum.h"

class CPAPERJAMRESPONSE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPAPERJAMRESPONSE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixDefault() override;
};

// Rebuilds the list in the model's order, keeping the value when listed.
EOSSTS BuildListFromDbConfig(CPAPERJAMRESPONSE* a_pcpaperjamresponse);

#endif
