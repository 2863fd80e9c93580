/*
 * The base default runs even when the preview is missing.
 */
#include "db/id/db_id_previewupdate.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CPREVIEWUPDATE::FixDefault() {
  if (!HasKey("preview")) SetAccess(DB_ACCESS_UNDEFINED);
  return CDbEnum::FixDefault();
}
