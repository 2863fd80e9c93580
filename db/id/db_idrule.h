// What the setting classes share: the database they run in, the model keys
// they test, the setting that started the running change pass and the range
// defaults they take from the model.  Every setting class is a plain
// CDbEnum, CDbRange or CDbString, so a rule that several classes follow
// lives here once and each class calls it in one line.
#ifndef DB_IDRULE_H
#define DB_IDRULE_H

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"

namespace dbidrule {

// The database every datum belongs to.
CDatabase* Db();

// Whether the model holds the key as given (the scanner as a whole).
bool HasKey(const char* a_szKey);

// Whether the model gives both ends of the key's range.
bool HasRangeKeys(const char* a_szKey);

// The setting stays as the default profile made it when supported, and is
// made unsupported otherwise.
EOSSTS SupportedWhen(CDbDatum* a_pdbdatum, bool a_blSupported);

// Whether the setting whose change started the running pass has this id.
bool ChangedId(int a_edbid);

// The current value of a setting where the rules look for it (0 when the
// setting is not supported).
int Current(EDBID a_edbid);

// A number from the driver's own configuration, read as the rules read it
// (any base); 0 when there is no configuration.
long CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag);

// The default range becomes the model's range of the key with the minimum
// as its value (the setting's own default step kept), and the current range
// and value follow it.
void RangeFromModel(CDbRange* a_pdbrange, const char* a_szKey);

// As above, but the default value is the old default kept inside the
// model's range (of the scanner, or of the copy of one unit).
void RangeFromModelClamped(CDbRange* a_pdbrange, const char* a_szKey,
                           EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER);

// While a preview runs the device gets the substitute instead of the value.
long PreviewSubstitute(long a_lValue, long a_lSubstitute);

}  // namespace dbidrule

#endif
