#include "db/id/db_id_previewupdate.h"

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

EOSSTS CPREVIEWUPDATE::FixDefault() {
  if (!Config("preview")) SetAccess(DB_ACCESS_UNDEFINED);
  return CDbEnum::FixDefault();
}
