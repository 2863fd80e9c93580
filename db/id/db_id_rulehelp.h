// Small reads the setting rules share: a setting's current value in a bin,
// its access, and which setting started the running change pass.  A setting
// that the model does not offer in that bin reads as 0, so a rule that looks
// for a non-zero value treats it as not having that value.
#ifndef DB_ID_RULEHELP_H
#define DB_ID_RULEHELP_H

#include <cstdlib>
#include <initializer_list>

#include "db/db_cdatabase.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/id/db_id_rules.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace dbrule {

using dbrules::Db;

// The datum of (id, bin) in a window (window 0 when the window has none of
// its own), when the model offers it.
inline CDbDatum* Offered(EDBID a_edbid, int a_iBin, int a_iWindow = 0) {
  CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  return (datum && datum->GetAccess() != DB_ACCESS_UNDEFINED) ? datum : nullptr;
}

// The current value, asking the device first outside a change pass.
inline int Read(EDBID a_edbid, int a_iBin, int a_iWindow = 0) {
  CDbDatum* datum = Offered(a_edbid, a_iBin, a_iWindow);
  return datum ? datum->GetCurrentLong() : 0;
}

inline int Access(EDBID a_edbid, int a_iBin, int a_iWindow = 0) {
  CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  return datum ? (int)datum->GetAccess() : DB_ACCESS_UNDEFINED;
}

// Offered, read-write and holding the value.
inline bool IsReadWrite(EDBID a_edbid, int a_iBin) { return Access(a_edbid, a_iBin) == DB_ACCESS_READWRITE; }

// The setting whose change started the running pass, when it is this one.
inline CDbDatum* Changed(EDBID a_edbid) { return dbrules::ModifiedOf(a_edbid); }

inline CDbDatum* ChangedInBin(EDBID a_edbid, int a_iBin) {
  CDbDatum* modified = Changed(a_edbid);
  return (modified && modified->GetBin() == a_iBin) ? modified : nullptr;
}

inline bool ChangedAny(std::initializer_list<EDBID> a_ids) {
  for (EDBID id : a_ids)
    if (Changed(id)) return true;
  return false;
}

inline bool ChangedInBinAny(std::initializer_list<EDBID> a_ids, int a_iBin) {
  for (EDBID id : a_ids)
    if (ChangedInBin(id, a_iBin)) return true;
  return false;
}

inline bool IsCameraBin(int a_iBin) { return a_iBin >= DB_BIN_BITONAL_FRONT && a_iBin <= DB_BIN_COLOR_REAR; }
inline bool IsColorBin(int a_iBin) { return a_iBin == DB_BIN_COLOR_FRONT || a_iBin == DB_BIN_COLOR_REAR; }
inline bool IsFrontBin(int a_iBin) { return a_iBin == DB_BIN_BITONAL_FRONT || a_iBin == DB_BIN_COLOR_FRONT; }
inline bool IsRearBin(int a_iBin) { return a_iBin == DB_BIN_BITONAL_REAR || a_iBin == DB_BIN_COLOR_REAR; }

// A model-configuration presence test on the whole scanner.
inline bool Config(const char* a_szKey) { return dbrules::ConfigExists(a_szKey); }

// The fallback an enum takes when a rule switches it back: `preferred`
// when its list offers it, else the setting's default.
inline int PreferredOrDefault(CDbEnum* a_pdbenum, int a_iPreferred) {
  return a_pdbenum->HasCurrentItem(a_iPreferred) ? a_iPreferred : a_pdbenum->GetDefaultLong();
}

// The key of a setting's model-configuration list: its TWAIN lexicon, or
// its lexicon word when that is empty.
inline const char* ListKey(CDbDatum* a_pdbdatum) {
  const DbLookup2* record = a_pdbdatum->GetLookup2();
  if (!record) return nullptr;
  return (record->szDriverLexicon && record->szDriverLexicon[0]) ? record->szDriverLexicon : record->szLexicon;
}

// The access of a colour-only strength or choice that a mode setting of the
// same bin governs: read-write when the mode is among `values` (or, with
// `enable` false, when it is not), else disabled.  Bitonal bins and a
// setting the model does not offer keep their access.
inline EOSSTS ColorModeAccess(CDbDatum* a_pdbdatum, EDBID a_edbidMode, std::initializer_list<int> a_values,
                              bool a_blEnable) {
  int bin = a_pdbdatum->GetBin();
  if (!IsColorBin(bin) || a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  int mode = Read(a_edbidMode, bin);
  bool listed = false;
  for (int value : a_values) listed = listed || value == mode;
  a_pdbdatum->SetAccess(listed == a_blEnable ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

// The halftone modes that threshold a gray image adaptively, and those of
// them that use a contrast.
inline bool IsAdaptiveHalftone(int a_iMode) {
  return a_iMode == DB_ID_HALFTONES_ENUM_ATP || a_iMode == DB_ID_HALFTONES_ENUM_FIXED ||
         a_iMode == DB_ID_HALFTONES_ENUM_LUMACUT || a_iMode == DB_ID_HALFTONES_ENUM_LUMACUTWITHQUALITYCHECK;
}
inline bool IsContrastHalftone(int a_iMode) {
  return a_iMode != DB_ID_HALFTONES_ENUM_FIXED && IsAdaptiveHalftone(a_iMode);
}

// A value raised to `min`, then lowered to `max`.
inline int Clamp(int a_iValue, int a_iMin, int a_iMax) {
  if (a_iValue < a_iMin) a_iValue = a_iMin;
  return a_iValue > a_iMax ? a_iMax : a_iValue;
}

// A colour camera whose output is gray, where the dropout settings apply.
inline bool IsGrayOutput(int a_iBin) { return Read(DB_ID_IMAGEFORMAT, a_iBin) == DB_ID_IMAGEFORMAT_ENUM_GRAY_8; }

// Read-write in a bitonal bin and in a colour bin with gray output,
// disabled in another colour bin; logged for a bin that is no camera.
inline EOSSTS GrayOutputAccess(CDbDatum* a_pdbdatum) {
  int bin = a_pdbdatum->GetBin();
  if (!IsCameraBin(bin))
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
  else
    a_pdbdatum->SetAccess(!IsColorBin(bin) || IsGrayOutput(bin) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

// The dropout settings exist only once the scanner has reported its
// dropout entries.
inline bool DropoutValuesLoaded() { return Db()->ConfigGetNumber("gotecdovalues", DB_CONFIG_TARGET_SCANNER) == 1; }

// The first step of a dropout strength's access: true, with the access
// decided, for a bin that is no camera (logged) and for a colour bin whose
// output is not gray (hidden).
inline bool DropoutAccessDecided(CDbDatum* a_pdbdatum) {
  int bin = a_pdbdatum->GetBin();
  if (!IsCameraBin(bin)) {
    OSLOG(OS_LOG_ERROR, "Unrecognized edbbin...%d", bin);
    return true;
  }
  if (IsColorBin(bin) && !IsGrayOutput(bin)) {
    a_pdbdatum->SetAccess(DB_ACCESS_READWRITEHIDDEN);
    return true;
  }
  return false;
}

// Whether the running pass changed a dropout choice or the image format of
// the bin, or made the bin the window's.
inline bool DropoutChoiceChanged(int a_iBin) {
  CDbDatum* windowbin = Changed(DB_ID_WINDOWBIN);
  return ChangedInBinAny({DB_ID_ECDO, DB_ID_ECDOCUSTOM, DB_ID_IMAGEFORMAT}, a_iBin) ||
         (windowbin && CDatabase::GetBinFromWindowBin(windowbin->GetCurrentLong()) == a_iBin);
}

// Stores an access that a rule decides and, when it changes, marks the
// setting's value list as changed so that the host and the GUI read it
// again.
inline EOSSTS SetAccessMarked(CDbDatum* a_pdbdatum, EDBACCESS a_edbaccess) {
  if (a_pdbdatum->GetAccess() != a_edbaccess) {
    a_pdbdatum->SetAccess(a_edbaccess);
    Db()->NotifySet(DB_NOTIFY_CONSTRAINT, a_pdbdatum);
  }
  return OS_STS_SUCCESS;
}

// A configuration number (section and tag), read base 0; false, leaving the
// value alone, when there is no configuration store.
inline bool CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag, long* a_plValue) {
  if (!g_poscfg) return false;
  const char* text = g_poscfg->Get(a_u32Section, a_u32Tag);
  *a_plValue = strtol(text ? text : "", COsCfg::GetThrowAwayPointer(), 0);
  return true;
}

// A setting that is on (not its first value 1) and that the host may change.
inline bool IsOnAndEditable(EDBID a_edbid, int a_iBin = DB_BIN_MACHINE) {
  return Read(a_edbid, a_iBin) != 1 && IsReadWrite(a_edbid, a_iBin);
}

// A mode that cannot work with the present choices is switched off (its
// first value 1) and disabled.
inline EOSSTS SwitchOff(CDbEnum* a_pdbenum) {
  a_pdbenum->SetCurrentLong(1);
  a_pdbenum->SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

}  // namespace dbrule

#endif
