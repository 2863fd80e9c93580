// The kind of paper scanned; it follows the colour table and the other
// cameras as the document type does.
#ifndef DB_ID_MEDIATYPE_H
#define DB_ID_MEDIATYPE_H

#include "db/db_cdbenum.h"

class CMEDIATYPE : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CMEDIATYPE() override {}
  EOSSTS FixCurrent() override;
};

#endif
