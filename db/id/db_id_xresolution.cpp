/*
 * Replaces the resolution sent to the device with a low one while a normal-quality preview runs,
 * then lets CDbEnum write it; only the local copy of the value is replaced.
 */
#include "db/id/db_id_xresolution.h"

#include "db/id/rule/db_rule.h"

namespace {

// The preview quality that asks for the fixed preview resolution.
const int kPreviewQualityNormal = 1;

}  // namespace

void CXRESOLUTION::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (database && dbrule::Preview()) {
    CDbDatum* quality = database->Find(DB_ID_PREVIEWQUALITY);
    // A missing quality setting counts as normal; other qualities keep the caller's value.
    if (!quality || dbrule::Read(quality) == kPreviewQualityNormal)
      a_lValue = CDbDatum::TestDbState(DB_STATE_ECDOLEARN) ? DB_ID_XRESOLUTION_ENUM_200_DPI
                                                            : DB_ID_XRESOLUTION_ENUM_150_DPI;
  }
  CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
