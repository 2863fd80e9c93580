// Custom colour dropout: the entries taught to the scanner by a learning
// scan, listed by label.  A custom choice and a standard one exclude each
// other.
#ifndef DB_ID_ECDOCUSTOM_H
#define DB_ID_ECDOCUSTOM_H

#include <atomic>

#include "db/db_cdbenum.h"

class CECDOCUSTOM : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CECDOCUSTOM() override {}
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  // Set once the custom table is sorted and numbered, cleared for the next
  // rebuild.
  static std::atomic<bool> s_blNumbered;
};

// Sorts and numbers the custom table once per rebuild of the list.
EOSSTS LoadEcdoCustom(CECDOCUSTOM* a_pecdocustom);

#endif
