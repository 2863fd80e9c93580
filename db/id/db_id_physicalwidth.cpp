/*
 * Pins the range to the model's largest sheet width.
 */
#include "db/id/db_id_physicalwidth.h"

#include "db/id/rule/db_rule.h"

EOSSTS CPHYSICALWIDTH::FixDefault() {
  CDatabase* database = dbrule::Db();
  if (database) {
    int width = (int)database->ConfigRangeGetMax("sheetwidth", DB_CONFIG_TARGET_SCANNER);
    // Equal minimum, maximum and default leave one possible value.
    SetDefault(width, width, width, 0);
    FixDefaultReset();
  }
  return CDbRange::FixDefault();
}
