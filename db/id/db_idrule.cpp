/*
 * Gives the setting classes short helpers, most of which forward to dbrules or dbrule, and builds
 * default ranges from the model's minimum and maximum.
 */
#include "db/id/db_idrule.h"

#include <string>

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_rules.h"

namespace dbidrule {

CDatabase* Db() { return dbrules::Db(); }

bool HasKey(const char* a_szKey) { return dbrules::ConfigExists(a_szKey); }

bool HasRangeKeys(const char* a_szKey) {
  std::string key(a_szKey);
  // For "sheetheight" this tests "sheetheight_rangemin" and "sheetheight_rangemax"; one end alone
  // is not enough.
  return HasKey((key + "_rangemin").c_str()) && HasKey((key + "_rangemax").c_str());
}

EOSSTS SupportedWhen(CDbDatum* a_pdbdatum, bool a_blSupported) {
  // Only the false case writes, so passing true does not restore an access removed earlier.
  if (!a_blSupported) a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

bool ChangedId(int a_edbid) { return dbrules::ModifiedOf((EDBID)a_edbid) != nullptr; }

int Current(EDBID a_edbid) { return dbrules::ReadId(a_edbid); }

long PreviewSubstitute(long a_lValue, long a_lSubstitute) { return dbrules::Preview() ? a_lSubstitute : a_lValue; }

long CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag) {
  // Stays 0 when dbrule::CfgNumber finds no configuration store and leaves the value alone.
  long value = 0;
  dbrule::CfgNumber(a_u32Section, a_u32Tag, &value);
  return value;
}

namespace {

void RangeFrom(CDbRange* a_pdbrange, const char* a_szKey, bool a_blKeepDefault, EDBCONFIGTARGET a_etarget) {
  int min = (int)Db()->ConfigRangeGetMin(a_szKey, a_etarget);
  int max = (int)Db()->ConfigRangeGetMax(a_szKey, a_etarget);
  // With a model range of 100 to 200 and an old default of 300, keeping the default gives 200,
  // otherwise 100.
  int value = a_blKeepDefault ? dbrule::Clamp(a_pdbrange->GetDefaultLong(), min, max) : min;
  a_pdbrange->SetDefault(value, min, max, a_pdbrange->GetDefaultStep());
  a_pdbrange->FixDefaultReset();
}

}  // namespace

void RangeFromModel(CDbRange* a_pdbrange, const char* a_szKey) { RangeFrom(a_pdbrange, a_szKey, false, DB_CONFIG_TARGET_SCANNER); }

void RangeFromModelClamped(CDbRange* a_pdbrange, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  RangeFrom(a_pdbrange, a_szKey, true, a_etarget);
}

}  // namespace dbidrule
