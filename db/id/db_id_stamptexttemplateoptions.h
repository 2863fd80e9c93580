// The template items a user interface offers for the stamp text: reset to the
// whole list at each session.
#ifndef DB_ID_STAMPTEXTTEMPLATEOPTIONS_H
#define DB_ID_STAMPTEXTTEMPLATEOPTIONS_H

#include "db/db_cdbenum.h"

class CSTAMPTEXTTEMPLATEOPTIONS : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CSTAMPTEXTTEMPLATEOPTIONS() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
