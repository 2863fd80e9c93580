// The list building the feeder settings share.
#ifndef DB_RULE_FEEDER_H
#define DB_RULE_FEEDER_H

#include "db/db_cdbenum.h"

namespace dbrule::feeder {

// Builds the list from the values first..last whose words the model's list
// under the key holds; without that list, or with nothing left, the setting
// is not supported.  Returns whether the setting stays supported.
bool BuildFromModel(CDbEnum* a_pdbenum, int a_iFirst, int a_iLast, const char* a_szKey);

}  // namespace dbrule::feeder

#endif
