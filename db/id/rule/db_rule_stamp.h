// The rules the electronic-stamp settings share: the stamp exists only on a
// model that says so, and each dependent setting is editable only while its
// master switch (border, graphic or text) is on.
#ifndef DB_RULE_STAMP_H
#define DB_RULE_STAMP_H

#include <string>

#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"

namespace dbrule {

// Unsupported unless the model has the stamp.
EOSSTS StampDefault(CDbDatum* a_pdbdatum);

// Read-write while the master switch of the datum's own bin is on,
// disabled otherwise (also when the switch is not there).
EOSSTS StampSwitchAccess(CDbDatum* a_pdbdatum, EDBID a_edbidSwitch);

// A stamp colour is one to six hexadecimal digits; 0 accepts, 1 refuses
// (logged), 14 when the setting may not be changed now.
EOSSTS StampColourValidate(CDbDatum* a_pdbdatum, const char* a_szValue);

// The colour goes to the device as it stands, under the setting's device
// word.
void StampColourXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata);

// The stamp template as the device takes it: at most 63 bytes, cut between
// characters, upper case, no more than two "N" (each one dropped is made up
// by a "Z" at the end, so the length stays).
std::string StampTemplateNormal(const char* a_szTemplate);

// The position range from the model; unsupported without it.
EOSSTS StampPositionDefault(CDbRange* a_pdbrange, const char* a_szKey);

}  // namespace dbrule

#endif
