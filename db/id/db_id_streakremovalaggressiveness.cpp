/*
 * Makes the aggressiveness editable only while streak removal is enabled in the same bin.
 */
#include "db/id/db_id_streakremovalaggressiveness.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CSTREAKREMOVALAGGRESSIVENESS::FixAccess() {
  // Any value other than TRUE disables the setting.
  SetAccess(Read(DB_ID_STREAKREMOVALENABLED, GetBin()) == DB_ID_STREAKREMOVALENABLED_ENUM_TRUE ? DB_ACCESS_READWRITE
                                                                                               : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CSTREAKREMOVALAGGRESSIVENESS::FixCurrent() {
  // The test uses this datum's own bin, as the read in FixAccess does.
  if (ChangedInBin(DB_ID_STREAKREMOVALENABLED, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
