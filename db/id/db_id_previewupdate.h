// Offered only by a model with a preview.
#ifndef DB_ID_PREVIEWUPDATE_H
#define DB_ID_PREVIEWUPDATE_H

#include "db/db_cdbenum.h"

class CPREVIEWUPDATE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CPREVIEWUPDATE() override {}
  EOSSTS FixDefault() override;
};

#endif
