// Small reads the setting rules share: the database the datums belong to,
// the model configuration (a rule run without a database sees no model),
// a configuration tag as a number, a camera switched on in a window, and
// the copy of a value into the proxies of the other windows.
#ifndef DB_ID_RULES_H
#define DB_ID_RULES_H

#include <cstdlib>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "os/os_coscfg.h"

namespace dbrules {

inline CDatabase* Db() { return CDbDatum::GetDatabase(); }

inline bool ConfigExists(const char* a_szKey, EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER) {
  CDatabase* database = Db();
  return database && database->ConfigExists(a_szKey, a_etarget);
}

inline bool ConfigEnumExists(const char* a_szKey, const char* a_szWord,
                             EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER) {
  CDatabase* database = Db();
  return database && database->ConfigEnumExists(a_szKey, a_szWord, a_etarget);
}

// Whether the model lists any word under the key.
inline bool ConfigEnumGetFirstExists(const char* a_szKey, EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER) {
  CDatabase* database = Db();
  return database && database->ConfigEnumGetFirst(a_szKey, a_etarget) != nullptr;
}

// A configuration value by its name in the identity section (the driver's
// own tables first, then the platform's), converted with base 0; 0 when the
// store is absent or the value unset.
inline long CfgNumber(const char* a_szTag) {
  if (!g_poscfg) return 0;
  const char* text = g_poscfg->Get("dsIdentity", a_szTag);
  return text ? strtol(text, COsCfg::GetThrowAwayPointer(), 0) : 0;
}

// The current read of another datum: 0 when it does not exist.
inline int Read(CDbDatum* a_pdbdatum) { return a_pdbdatum ? a_pdbdatum->GetCurrentLong() : 0; }

// The current read of the setting the database finds in the current
// window (the machine object, else the current camera's), and of its
// object in one bin of the current window: 0 when it is not supported.
inline int ReadId(EDBID a_edbid) {
  CDatabase* database = Db();
  return database ? database->GetCurrentLongFromId(a_edbid) : 0;
}
inline int ReadIdBin(EDBID a_edbid, int a_edbbin) {
  CDatabase* database = Db();
  return database ? database->GetCurrentLongFromIdBin(a_edbid, (EDBBIN)a_edbbin) : 0;
}
inline bool SupportedInBin(EDBID a_edbid, int a_edbbin) {
  CDatabase* database = Db();
  return database && database->GetAccessFromId(a_edbid, (EDBBIN)a_edbbin) != DB_ACCESS_UNDEFINED;
}
inline bool Preview() { return ReadId(DB_ID_PREVIEWMODE) == DB_ID_PREVIEWMODE_ENUM_TRUE; }

// Whether a datum exists, takes part (access not 0) and holds the value.
inline bool Holds(CDbDatum* a_pdbdatum, int a_iValue) {
  return a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED && a_pdbdatum->GetCurrentLong() == a_iValue;
}

// A camera of one window counts as on when its datum takes part and is 2;
// a camera of a bin is on somewhere when it is on in at least one window.
inline CDbDatum* Camera(int a_iWindow, int a_edbbin) {
  return CDbDatum::DbDatumFind(a_iWindow, DB_ID_CAMERAENABLE, a_edbbin);
}
inline bool CameraOn(int a_iWindow, int a_edbbin) {
  return Holds(Camera(a_iWindow, a_edbbin), DB_ID_CAMERAENABLE_ENUM_TRUE);
}
inline bool CameraOnInAnyWindow(int a_edbbin) {
  for (int window = 0; window < CDbDatum::GetWindowCount(); window++)
    if (CameraOn(window, a_edbbin)) return true;
  return false;
}

// The changed datum of the running pass when it is of the id, else null.
inline CDbDatum* ModifiedOf(EDBID a_edbid) {
  CDbDatum* modified = CDbDatum::GetModified();
  return (modified && modified->GetId() == a_edbid) ? modified : nullptr;
}

// Copies a value into the proxies of windows 1 and up of (id, bin): no
// validation and no pass, as every window spread of the rules.
inline void SpreadToWindows(EDBID a_edbid, int a_edbbin, int a_iValue) {
  for (int window = 1; window < CDbDatum::GetWindowCount(); window++)
    CDbDatum::DbDatumFindQuick(window, a_edbid, a_edbbin)->SetCurrentLong(a_iValue);
}

// A setting's name for a log line: the dictionary name after "DB_ID_".
inline const char* NameOf(CDbDatum* a_pdbdatum) {
  const DbLookup2* record = a_pdbdatum ? a_pdbdatum->GetLookup2() : nullptr;
  if (!record || !record->szName) return "???";
  const char* name = record->szName;
  return (name[0] == 'D' && name[1] == 'B' && name[2] == '_' && name[3] == 'I' && name[4] == 'D' && name[5] == '_')
             ? name + 6
             : name;
}

}  // namespace dbrules

#endif
