/*
 * Opens the size threshold in the size mode of its bin and window; otherwise it is
 * READWRITEDISABLED, not DISABLED like the content threshold.
 */
#include "db/id/db_id_blankpagesize.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CBLANKPAGESIZE::FixAccess() {
  SetAccess(Read(DB_ID_BLANKPAGEMODE, GetBin(), GetWindow()) == DB_ID_BLANKPAGEMODE_ENUM_SIZE
                ? DB_ACCESS_READWRITE
                : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CBLANKPAGESIZE::FixCurrent() {
  if (ChangedInBin(DB_ID_BLANKPAGEMODE, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
