/*
 * Resets a fill that depends on cropping and deskew once either no longer suits it, and settles
 * the access before the default.
 */
#include "db/id/db_id_imageedgefill.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CIMAGEEDGEFILL::FixCurrent() {
  int bin = GetBin();
  if (!ChangedInBinAny({DB_ID_AUTOMATICDESKEW, DB_ID_CROPPINGMODE}, bin)) return OS_STS_SUCCESS;
  int fill = GetCurrentLong();
  if (fill != DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATIC && fill != DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATICWITHTEAR)
    return OS_STS_SUCCESS;
  // Both settings are required: automatic cropping with deskew off still resets the fill to none.
  // Fills other than the two automatic ones have already returned.
  if (Read(DB_ID_CROPPINGMODE, bin) != DB_ID_CROPPINGMODE_ENUM_AUTOMATIC ||
      Read(DB_ID_AUTOMATICDESKEW, bin) != DB_ID_AUTOMATICDESKEW_ENUM_TRUE)
    SetCurrentLong(DB_ID_IMAGEEDGEFILL_ENUM_NONE);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEEDGEFILL::FixDefault() {
  if (Db()->FixAccessEdgeFill(this) == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}
