// What the document-splitting settings share: whether the model splits
// documents at all, and whether splitting is switched off.
#ifndef DB_ID_SPLIT_H
#define DB_ID_SPLIT_H

#include "db/id/db_id_rulehelp.h"

namespace dbsplit {

// Document splitting exists at all only when the model lists split counts.
inline bool HasSplitting() {
  return dbrule::Db()->ConfigEnumGetFirst("splitdocumentcount", DB_CONFIG_TARGET_SCANNER) != nullptr;
}

inline bool IsSplitOff() {
  return dbrule::Read(DB_ID_SPLITDOCUMENTCOUNT, DB_BIN_MACHINE) == DB_ID_SPLITDOCUMENTCOUNT_ENUM_NONE;
}

}  // namespace dbsplit

#endif
