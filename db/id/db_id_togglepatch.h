// The toggle-patch mode: the modes the model lists.  Document handling that
// cannot follow a toggle patch turns it off, and a preview never uses it.
#ifndef DB_ID_TOGGLEPATCH_H
#define DB_ID_TOGGLEPATCH_H

#include "db/db_cdbenum.h"

class CTOGGLEPATCH : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CTOGGLEPATCH() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;

 private:
  bool ExcludedByChange();
};

#endif
