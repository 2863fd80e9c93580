/*
 * Implements the shared rule helpers that are not inline: parsing configuration numbers, testing
 * range keys, deciding support and taking default ranges from the model.
 */
#include "db/id/rule/db_rule.h"

#include <cstdlib>
#include <string>

#include "os/os_coscfg.h"

namespace dbrule {

namespace {

long ParseCfgNumber(const char* a_szText) {
  // Base 0 lets the prefix choose the base: "0x1F" gives 31, "010" gives 8 and "10" gives 10. Null
  // text gives 0.
  return a_szText ? strtol(a_szText, COsCfg::GetThrowAwayPointer(), 0) : 0;
}

void RangeFrom(CDbRange* a_pdbrange, const char* a_szKey, bool a_blKeepDefault, EDBCONFIGTARGET a_etarget) {
  int min = (int)Db()->ConfigRangeGetMin(a_szKey, a_etarget);
  int max = (int)Db()->ConfigRangeGetMax(a_szKey, a_etarget);
  // The old default must be read before SetDefault replaces it; 50 in a model range of 100 to 400
  // becomes 100.
  int value = a_blKeepDefault ? Clamp(a_pdbrange->GetDefaultLong(), min, max) : min;
  a_pdbrange->SetDefault(value, min, max, a_pdbrange->GetDefaultStep());
  a_pdbrange->FixDefaultReset();
}

}  // namespace

bool HasRangeKeys(const char* a_szKey) {
  std::string key(a_szKey);
  return HasKey((key + "_rangemin").c_str()) && HasKey((key + "_rangemax").c_str());
}

bool CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag, long* a_plValue) {
  // False means only that there is no store; a null entry still returns true with the value 0.
  if (!g_poscfg) return false;
  *a_plValue = ParseCfgNumber(g_poscfg->Get(a_u32Section, a_u32Tag));
  return true;
}

long CfgNumber(const char* a_szTag) { return g_poscfg ? ParseCfgNumber(g_poscfg->Get("dsIdentity", a_szTag)) : 0; }

long PreviewSubstitute(long a_lValue, long a_lSubstitute) { return Preview() ? a_lSubstitute : a_lValue; }

EOSSTS SupportedWhen(CDbDatum* a_pdbdatum, bool a_blSupported) {
  if (!a_blSupported) a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

void RangeFromModel(CDbRange* a_pdbrange, const char* a_szKey) {
  RangeFrom(a_pdbrange, a_szKey, false, DB_CONFIG_TARGET_SCANNER);
}

void RangeFromModelClamped(CDbRange* a_pdbrange, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  RangeFrom(a_pdbrange, a_szKey, true, a_etarget);
}

}  // namespace dbrule
