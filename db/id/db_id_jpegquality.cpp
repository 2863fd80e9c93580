/*
 * Opens the quality for editing while the compression of the same bin is JPEG and not forbidden,
 * and disables it otherwise. A compression change in another bin, or while a profile loads, is
 * ignored.
 */
#include "db/id/db_id_jpegquality.h"

#include "db/id/db_id_compression.h"
#include "db/id/rule/db_rule.h"

EOSSTS CJPEGQUALITY::FixAccess() {
  CDatabase* database = dbrule::Db();
  CDbDatum* compression = database ? database->FindInBin(GetBin(), DB_ID_COMPRESSION) : nullptr;
  bool jpeg = !CCOMPRESSION::IsForbidden() && dbrule::Read(compression) == DB_ID_COMPRESSION_ENUM_JPEG;
  SetAccess(jpeg ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CJPEGQUALITY::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  CDbDatum* compression = dbrule::Changed(DB_ID_COMPRESSION);
  if (compression && compression->GetBin() == GetBin()) FixAccess();
  return OS_STS_SUCCESS;
}
