#include "db/id/db_id_documenttype.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

// The first three colour tables choose a value of their own; a change of
// the setting itself is copied to every other camera bin, or only to the
// same-side twin when the model keeps the setting per side.
EOSSTS CDOCUMENTTYPE::FollowColorTableAndSides(CDbEnum* a_pdbenum, const int (&a_aiByColorTable)[3]) {
  int bin = a_pdbenum->GetBin();
  CDbDatum* table = ChangedInBin(DB_ID_COLORTABLE, bin);
  if (table) {
    int index = table->GetCurrentLong() - DB_ID_COLORTABLE_ENUM_FILE01;
    if (Db()->IsIdSupported(DB_ID_DEVICEDLL) && index >= 0 && index < 3)
      a_pdbenum->SetCurrentLong(a_aiByColorTable[index]);
    return OS_STS_SUCCESS;
  }
  CDbDatum* own = Changed(a_pdbenum->GetId());
  if (!own || own->GetBin() == bin || !IsCameraBin(bin)) return OS_STS_SUCCESS;
  if (HasKey("documentmediatypeperside") && own->GetBin() != CDbDatum::GetBinSameSide(bin)) return OS_STS_SUCCESS;
  a_pdbenum->SetCurrentLong(own->GetCurrentLong());
  return OS_STS_SUCCESS;
}

EOSSTS CDOCUMENTTYPE::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  static const int kByColorTable[] = {DB_ID_DOCUMENTTYPE_ENUM_PHOTO, DB_ID_DOCUMENTTYPE_ENUM_TEXT,
                                      DB_ID_DOCUMENTTYPE_ENUM_TEXTWITHGRAPHICS};
  return FollowColorTableAndSides(this, kByColorTable);
}

EOSSTS CDOCUMENTTYPE::FixDefault() {
  Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  return CDbEnum::FixDefault();
}

void CDOCUMENTTYPE::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  unsigned int override = Db()->GetOverride()->u32DocumentType;
  CDbEnum::MakeXml(override ? (long) override : a_lValue, a_edbdevicedata);
}
