// The document length above which a page counts as a multifeed.  Its
// minimum follows the tallest scan frame, so that no frame is cut short.
#ifndef DB_ID_PAGESIZELIMIT_H
#define DB_ID_PAGESIZELIMIT_H

#include "db/db_cdbrange.h"

class CPAGESIZELIMIT : public CDbRange {
 public:
  using CDbRange::CDbRange;
  ~CPAGESIZELIMIT() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;

 private:
  void FollowFrames(int a_iEdge);
};

#endif
