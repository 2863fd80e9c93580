// Turning the image by quarter turns; a preview is never turned.
#ifndef DB_ID_ORTHOGONALROTATE_H
#define DB_ID_ORTHOGONALROTATE_H

#include "db/db_cdbenum.h"

class CORTHOGONALROTATE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CORTHOGONALROTATE() override {}
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
};

#endif
