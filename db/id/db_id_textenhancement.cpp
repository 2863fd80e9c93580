#include "db/id/db_id_textenhancement.h"

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

EOSSTS CTEXTENHANCEMENT::FixDefault() {
  if (!Config("textenhancement")) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
