// Whether front and rear are merged into one image, and how.  Merging needs
// one image per side of the same kind, one window and a plain two-sided
// document; otherwise the setting stays visible but disabled.
#ifndef DB_ID_IMAGEMERGE_H
#define DB_ID_IMAGEMERGE_H

#include "db/db_cdbenum.h"

class CIMAGEMERGE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEMERGE() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
