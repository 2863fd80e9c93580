// What the document-splitting settings share: whether the model splits
// documents at all, and whether splitting is switched off.
#ifndef DB_RULE_SPLIT_H
#define DB_RULE_SPLIT_H

#include "db/id/rule/db_rule.h"

namespace dbrule::split {

// Document splitting exists at all only when the model lists split counts.
inline bool HasSplitting() {
  return dbrule::Db()->ConfigEnumGetFirst("splitdocumentcount", DB_CONFIG_TARGET_SCANNER) != nullptr;
}

inline bool IsSplitOff() {
  return dbrule::Read(DB_ID_SPLITDOCUMENTCOUNT, DB_BIN_MACHINE) == DB_ID_SPLITDOCUMENTCOUNT_ENUM_NONE;
}

}  // namespace dbrule::split

#endif
