/*
 * Builds the list of jam responses from the words in the model's configuration. FixDefault
 * rebuilds the list only when the key names a word, and FixAccess settles access from the same
 * key.
 */
#include "db/id/db_id_paperjamresponse.h"

#include "db/id/rule/db_rule.h"

EOSSTS BuildListFromDbConfig(CPAPERJAMRESPONSE* a_pcpaperjamresponse) {
  CDatabase* database = dbrule::Db();
  if (!database || !a_pcpaperjamresponse) return OS_STS_SUCCESS;
  // Read before the list is emptied and reset, so that the old value can still be looked for
  // afterwards.
  int kept = a_pcpaperjamresponse->GetCurrentLong();
  a_pcpaperjamresponse->DeleteAllDefaultItems();
  // The setting's own dictionary record names its values.
  DbLookup2* record = database->LookupGet(a_pcpaperjamresponse);
  for (const char* word = database->ConfigEnumGetFirst("paperjamresponse", DB_CONFIG_TARGET_SCANNER); word;
       word = database->ConfigEnumGetNext("paperjamresponse", word, DB_CONFIG_TARGET_SCANNER)) {
    // Without a record no word resolves and the list stays empty; a word the lexicon does not know
    // is skipped.
    DbLookupEnum* value = record ? database->LookupLexiconEnum(record, word) : nullptr;
    if (value) a_pcpaperjamresponse->AddDefaultItem((int)value->u32Value);
  }
  a_pcpaperjamresponse->Reset();
  // With 3 kept, a list of 1 and 3 leaves 3, while a list of 1 and 2 gives 1. An empty list has no
  // first item to take, so nothing is set.
  if (a_pcpaperjamresponse->GetCurrentItemCount() > 0)
    a_pcpaperjamresponse->SetCurrentLong(a_pcpaperjamresponse->HasCurrentItem(kept)
                                             ? kept
                                             : a_pcpaperjamresponse->GetCurrentItem(0));
  return OS_STS_SUCCESS;
}

EOSSTS CPAPERJAMRESPONSE::FixDefault() {
  if (!dbrule::ConfigEnumGetFirstExists("paperjamresponse")) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  BuildListFromDbConfig(this);
  return CDbEnum::FixDefault();
}

// For a model without the key this sets disabled, where FixDefault sets undefined.
EOSSTS CPAPERJAMRESPONSE::FixAccess() {
  SetAccess(dbrule::ConfigEnumGetFirstExists("paperjamresponse") ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}
