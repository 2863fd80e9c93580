/*
 * Keeps the threshold editable only while its bin uses an adaptive halftone mode.
 */
#include "db/id/db_id_filterthreshold.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CFILTERTHRESHOLD::FixAccess() {
  SetAccess(IsAdaptiveHalftone(Read(DB_ID_HALFTONES, GetBin())) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}
