/*
 * Withdraws the setting, by making its access undefined, when the "textenhancement" key is absent.
 */
#include "db/id/db_id_textenhancement.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CTEXTENHANCEMENT::FixDefault() {
  if (!HasKey("textenhancement")) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
