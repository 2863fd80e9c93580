/*
 * Lets the model's "iacheckdigit" key alone decide whether the setting is supported.
 */
#include "db/id/db_id_checkdigit.h"

#include "db/id/rule/db_rule.h"

EOSSTS CCHECKDIGIT::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("iacheckdigit"));
}
