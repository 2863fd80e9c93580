/*
 * Writes the element with 0 degrees during a preview, whatever value is set.
 */
#include "db/id/db_id_orthogonalrotate.h"

#include "db/id/rule/db_rule.h"

void CORTHOGONALROTATE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDbEnum::MakeXml(dbrule::Preview() ? (long)DB_ID_ORTHOGONALROTATE_ENUM_0_DEGREES : a_lValue, a_edbdevicedata);
}
