// The current scan window.  Its list is the set of windows the model
// scans, so its default rule fixes the database's window count before any
// other setting's default rule loops over the windows.
#ifndef DB_ID_WINDOW_H
#define DB_ID_WINDOW_H

#include "db/db_cdbenum.h"

class CWINDOW : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CWINDOW() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

#endif
