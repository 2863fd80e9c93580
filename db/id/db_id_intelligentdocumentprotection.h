// Protection of documents against damage in the feeder: hidden on the
// flatbed, which does not feed.
#ifndef DB_ID_INTELLIGENTDOCUMENTPROTECTION_H
#define DB_ID_INTELLIGENTDOCUMENTPROTECTION_H

#include "db/db_cdbenum.h"

class CINTELLIGENTDOCUMENTPROTECTION : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINTELLIGENTDOCUMENTPROTECTION() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
