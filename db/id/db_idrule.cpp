#include "db/id/db_idrule.h"

#include <cstdlib>

#include "os/os_coscfg.h"

namespace dbidrule {

CDatabase* Db() { return CDbDatum::GetDatabase(); }

bool HasKey(const char* a_szKey) { return Db()->ConfigExists(a_szKey, DB_CONFIG_TARGET_SCANNER); }

EOSSTS SupportedWhen(CDbDatum* a_pdbdatum, bool a_blSupported) {
  if (!a_blSupported) a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

bool ChangedId(int a_edbid) {
  CDbDatum* modified = CDbDatum::GetModified();
  return modified && modified->GetId() == a_edbid;
}

int Current(EDBID a_edbid) { return Db()->GetCurrentLongFromId(a_edbid); }

long PreviewSubstitute(long a_lValue, long a_lSubstitute) {
  return Current(DB_ID_PREVIEWMODE) == DB_ID_PREVIEWMODE_ENUM_TRUE ? a_lSubstitute : a_lValue;
}

long CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag) {
  if (!g_poscfg) return 0;
  return strtol(g_poscfg->Get(a_u32Section, a_u32Tag), COsCfg::GetThrowAwayPointer(), 0);
}

namespace {

void RangeFrom(CDbRange* a_pdbrange, const char* a_szKey, bool a_blKeepDefault, EDBCONFIGTARGET a_etarget) {
  int min = (int)Db()->ConfigRangeGetMin(a_szKey, a_etarget);
  int max = (int)Db()->ConfigRangeGetMax(a_szKey, a_etarget);
  int value = min;
  if (a_blKeepDefault) {
    value = a_pdbrange->GetDefaultLong();
    if (value < min) value = min;
    if (value > max) value = max;
  }
  a_pdbrange->SetDefault(value, min, max, a_pdbrange->GetDefaultStep());
  a_pdbrange->FixDefaultReset();
}

}  // namespace

void RangeFromModel(CDbRange* a_pdbrange, const char* a_szKey) { RangeFrom(a_pdbrange, a_szKey, false, DB_CONFIG_TARGET_SCANNER); }

void RangeFromModelClamped(CDbRange* a_pdbrange, const char* a_szKey, EDBCONFIGTARGET a_etarget) {
  RangeFrom(a_pdbrange, a_szKey, true, a_etarget);
}

}  // namespace dbidrule
