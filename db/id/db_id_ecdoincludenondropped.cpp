/*
 * Ties the switch to the dropout chosen in its bin: a change of that choice recomputes the access,
 * and the access in turn decides whether MakeXml sends anything.
 */
#include "db/id/db_id_ecdoincludenondropped.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS SetFixAccess(CDatabase* a_pdatabase, CECDOINCLUDENONDROPPED* a_pdatum, EDBBIN a_edbbin) {
  EDBACCESS access = DB_ACCESS_DISABLED;
  // Both ids must be supported, or the switch stays disabled. A dropout of none gives the hidden
  // access, which MakeXml does not send.
  if (a_pdatabase->IsIdSupported(DB_ID_ECDO) && a_pdatabase->IsIdSupported(DB_ID_ECDOINCLUDENONDROPPED))
    access = Read(DB_ID_ECDO, a_edbbin) == DB_ID_ECDO_ENUM_NONE ? DB_ACCESS_READWRITEHIDDEN : DB_ACCESS_READWRITE;
  return SetAccessMarked(a_pdatum, access);
}

EOSSTS CECDOINCLUDENONDROPPED::FixAccess() {
  if (DropoutAccessDecided(this)) return OS_STS_SUCCESS;
  return SetFixAccess(Db(), this, GetBin());
}

EOSSTS CECDOINCLUDENONDROPPED::FixCurrent() {
  if (DropoutChoiceChanged(GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CECDOINCLUDENONDROPPED::FixDefault() {
  if (!Db()->ConfigExists("ecdoincludenondropped", DB_CONFIG_TARGET_ADF)) SetAccess(DB_ACCESS_UNDEFINED);
  return CDbEnum::FixDefault();
}

void CECDOINCLUDENONDROPPED::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (GetAccess() != DB_ACCESS_READWRITE) return;
  // While the preview mode reads 2 the device is told false, whatever the stored value; the datum
  // itself is not changed.
  bool preview = Read(DB_ID_PREVIEWMODE, DB_BIN_MACHINE) == 2;
  CDbEnum::MakeXml(preview ? (long)DB_ID_ECDOINCLUDENONDROPPED_ENUM_FALSE : a_lValue, a_edbdevicedata);
}
