// The indexing format: the image-address engine builds it, and any real
// edit of the index (its levels, batches, patches, the printer's image
// address, or a print string naming a level field) moves it to
// "imageaddress".
#ifndef DB_ID_INDEXINGFORMAT_H
#define DB_ID_INDEXINGFORMAT_H

#include "db/db_cdbenum.h"

class CINDEXINGFORMAT : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CINDEXINGFORMAT() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  // What a print string asks of the format "none"; 1 when it names an
  // indexing counter, which that format cannot print.
  EOSSTS FollowPrintString(const char* a_szTemplate);
};

#endif
