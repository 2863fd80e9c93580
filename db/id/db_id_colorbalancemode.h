// How the colour balance is set; meaningless for gray output.
#ifndef DB_ID_COLORBALANCEMODE_H
#define DB_ID_COLORBALANCEMODE_H

#include "db/db_cdbenum.h"

class CCOLORBALANCEMODE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CCOLORBALANCEMODE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
