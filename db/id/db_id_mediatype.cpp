/*
 * Moves the media type through the document type's shared rule, using this setting's own values.
 */
#include "db/id/db_id_mediatype.h"

#include "db/id/db_id_documenttype.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CMEDIATYPE::FixCurrent() {
  // A profile load keeps the value it brings.
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  static const int kByColorTable[] = {DB_ID_MEDIATYPE_ENUM_GLOSSYPAPER, DB_ID_MEDIATYPE_ENUM_PLAINPAPER,
                                      DB_ID_MEDIATYPE_ENUM_PLAINPAPER};
  return CDOCUMENTTYPE::FollowColorTableAndSides(this, kByColorTable);
}
