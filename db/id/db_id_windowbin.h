// The current window-and-camera pair (window x 4 + camera, camera 0 to 3
// for the bins 2 to 5).  It stays on the side that the input document and
// the sleeve scan, follows the current window, and keeps a profile
// container of its list: a changed value alone does not make the profile
// differ, a changed list does.
#ifndef DB_ID_WINDOWBIN_H
#define DB_ID_WINDOWBIN_H

#include "db/db_cdatabase.h"
#include "db/db_cdbenum.h"

class CWINDOWBIN : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CWINDOWBIN() override {}
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
};

// Even values 0 to 42 are the front cameras.
bool IsFront(EDBID_WINDOWBIN a_edbidwindowbin);
// The same window and image kind on the other side; -1 outside 0 to 43.
EDBID_WINDOWBIN GetOppositeSide(EDBID_WINDOWBIN a_edbidwindowbin);
// Rebuilds the current list in scan order, the current image kind first in
// each window.
void OrderWindowCamera(CWINDOWBIN* a_pcwindowbin);

#endif
