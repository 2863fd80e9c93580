// The hand-over of the image-address settings to the database's
// image-address engine.  A model without the engine has no image address:
// its settings are unsupported, their passes do nothing and they accept
// any value.
#ifndef DB_RULE_IA_H
#define DB_RULE_IA_H

#include "db/db_cdbenum.h"

namespace dbrule {

EOSSTS IaFixDefault(CDbDatum* a_pdbdatum);
EOSSTS IaFixAccess(CDbDatum* a_pdbdatum);
EOSSTS IaFixCurrent(CDbDatum* a_pdbdatum);
EOSSTS IaValidate(CDbDatum* a_pdbdatum, int a_iWindow, int a_iValue);
EOSSTS IaValidate(CDbDatum* a_pdbdatum, int a_iWindow, const char* a_szValue);
void IaMakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata);

// The enum's own default rule, but only with the engine.
EOSSTS BaseDefaultWithIa(CDbEnum* a_pdbenum);

}  // namespace dbrule

#endif
