// Edge fill: paints a band along the image edges, white, black or from the
// document's own edges.  Filling from the edges needs automatic cropping with
// deskew.
#ifndef DB_ID_IMAGEEDGEFILL_H
#define DB_ID_IMAGEEDGEFILL_H

#include "db/db_cdbenum.h"

class CIMAGEEDGEFILL : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CIMAGEEDGEFILL() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
