/*
 * Forwards the passes of the image-address settings to the engine held by the database and
 * supplies the answer when there is none. The engine is fetched anew on each use, so no pointer to
 * it is kept here.
 */
#include "db/id/rule/db_rule_ia.h"

#include "db/db_cdbia.h"
#include "db/id/rule/db_rule.h"

namespace dbrule {

namespace {
// The database must exist before any of these rules run; only the engine itself may be null.
CDbIa* Ia() { return Db()->GetDbIa(); }
}  // namespace

EOSSTS IaFixDefault(CDbDatum* a_pdbdatum) {
  if (!Ia()) return SupportedWhen(a_pdbdatum, false);
  return Ia()->FixDefault(a_pdbdatum);
}

EOSSTS IaFixAccess(CDbDatum* a_pdbdatum) { return Ia() ? Ia()->FixAccess(a_pdbdatum) : OS_STS_SUCCESS; }

EOSSTS IaFixCurrent(CDbDatum* a_pdbdatum) { return Ia() ? Ia()->FixCurrent(a_pdbdatum) : OS_STS_SUCCESS; }

EOSSTS IaValidate(CDbDatum* a_pdbdatum, int a_iWindow, int a_iValue) {
  return Ia() ? Ia()->Validate(a_pdbdatum, a_iWindow, a_iValue) : OS_STS_SUCCESS;
}

EOSSTS IaValidate(CDbDatum* a_pdbdatum, int a_iWindow, const char* a_szValue) {
  return Ia() ? Ia()->Validate(a_pdbdatum, a_iWindow, a_szValue) : OS_STS_SUCCESS;
}

void IaMakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata) {
  if (Ia()) Ia()->MakeXml(a_pdbdatum, a_lValue, a_edbdevicedata);
}

EOSSTS BaseDefaultWithIa(CDbEnum* a_pdbenum) {
  if (!Ia()) return SupportedWhen(a_pdbenum, false);
  // The engine only decides support here; the list and default come from the enum's base rule.
  return a_pdbenum->CDbEnum::FixDefault();
}

}  // namespace dbrule
