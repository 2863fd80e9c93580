// The vocabulary the setting rules share: the database the datums belong
// to, the model configuration a rule tests, configuration numbers, the
// setting whose change started the running pass, current reads of other
// settings, bins and cameras, and the small decisions several classes make
// alike.  Every setting class is a plain CDbEnum, CDbRange or CDbString, so
// a rule that several classes follow lives here (or beside this file, one
// topic a file, in the same namespace) once, and each class calls it in one
// line.  A setting that the model does not offer reads as 0, so a rule that
// looks for a non-zero value treats it as not having that value.
#ifndef DB_RULE_H
#define DB_RULE_H

#include <initializer_list>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbnotify.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"

namespace dbrule {

// ---------------------------------------------------------------------------
// The database and the model.

// The database every datum belongs to.
inline CDatabase* Db() { return CDbDatum::GetDatabase(); }

// Whether the model holds the key (a rule run without a database sees no
// model).
inline bool HasKey(const char* a_szKey, EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER) {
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

// Whether the model gives both ends of the key's range.
bool HasRangeKeys(const char* a_szKey);

// A configuration number, read base 0: by section and tag (false, the value
// left alone, without a configuration store), or by its tag's name in the
// identity section (0 without a store or a value).
bool CfgNumber(unsigned int a_u32Section, unsigned int a_u32Tag, long* a_plValue);
long CfgNumber(const char* a_szTag);

// ---------------------------------------------------------------------------
// The running change pass.

// The setting whose change started the running pass, when it has the id.
inline CDbDatum* Changed(EDBID a_edbid) {
  CDbDatum* modified = CDbDatum::GetModified();
  return (modified && modified->GetId() == a_edbid) ? modified : nullptr;
}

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

// ---------------------------------------------------------------------------
// Reads of other settings, each asking the device first outside a pass.

// The current value of a datum: 0 when it does not exist.
inline int Read(CDbDatum* a_pdbdatum) { return a_pdbdatum ? a_pdbdatum->GetCurrentLong() : 0; }

// The datum of (id, bin) in a window (window 0 when the window has none of
// its own), when the model offers it.
inline CDbDatum* Offered(EDBID a_edbid, int a_iBin, int a_iWindow = 0) {
  CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  return (datum && datum->GetAccess() != DB_ACCESS_UNDEFINED) ? datum : nullptr;
}

inline int Read(EDBID a_edbid, int a_iBin, int a_iWindow = 0) { return Read(Offered(a_edbid, a_iBin, a_iWindow)); }

inline int Access(EDBID a_edbid, int a_iBin, int a_iWindow = 0) {
  CDbDatum* datum = CDbDatum::DbDatumFind(a_iWindow, a_edbid, a_iBin);
  return datum ? (int)datum->GetAccess() : DB_ACCESS_UNDEFINED;
}

// The current value of the setting the database finds in the current
// window (the machine object, else the current camera's), and of its
// object in one bin of the current window: 0 when it is not supported.
inline int Current(EDBID a_edbid) {
  CDatabase* database = Db();
  return database ? database->GetCurrentLongFromId(a_edbid) : 0;
}
inline int CurrentInBin(EDBID a_edbid, int a_edbbin) {
  CDatabase* database = Db();
  return database ? database->GetCurrentLongFromIdBin(a_edbid, (EDBBIN)a_edbbin) : 0;
}
inline bool SupportedInBin(EDBID a_edbid, int a_edbbin) {
  CDatabase* database = Db();
  return database && database->GetAccessFromId(a_edbid, (EDBBIN)a_edbbin) != DB_ACCESS_UNDEFINED;
}

inline bool Preview() { return Current(DB_ID_PREVIEWMODE) == DB_ID_PREVIEWMODE_ENUM_TRUE; }

// While a preview runs the device gets the substitute instead of the value.
long PreviewSubstitute(long a_lValue, long a_lSubstitute);

// Whether a datum exists, takes part (access not 0) and holds the value.
inline bool Holds(CDbDatum* a_pdbdatum, int a_iValue) {
  return a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED && a_pdbdatum->GetCurrentLong() == a_iValue;
}

inline bool IsReadWrite(EDBID a_edbid, int a_iBin) { return Access(a_edbid, a_iBin) == DB_ACCESS_READWRITE; }

// A setting that is on (not its first value 1) and that the host may change.
inline bool IsOnAndEditable(EDBID a_edbid, int a_iBin = DB_BIN_MACHINE) {
  return Read(a_edbid, a_iBin) != 1 && IsReadWrite(a_edbid, a_iBin);
}

// ---------------------------------------------------------------------------
// Bins and cameras.

inline bool IsCameraBin(int a_iBin) { return a_iBin >= DB_BIN_BITONAL_FRONT && a_iBin <= DB_BIN_COLOR_REAR; }
inline bool IsColorBin(int a_iBin) { return a_iBin == DB_BIN_COLOR_FRONT || a_iBin == DB_BIN_COLOR_REAR; }
inline bool IsFrontBin(int a_iBin) { return a_iBin == DB_BIN_BITONAL_FRONT || a_iBin == DB_BIN_COLOR_FRONT; }
inline bool IsRearBin(int a_iBin) { return a_iBin == DB_BIN_BITONAL_REAR || a_iBin == DB_BIN_COLOR_REAR; }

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

// ---------------------------------------------------------------------------
// Access, ranges and lists.

// The setting stays as the default profile made it when supported, and is
// made unsupported otherwise.
EOSSTS SupportedWhen(CDbDatum* a_pdbdatum, bool a_blSupported);

// The default range becomes the model's range of the key with the minimum
// as its value (the setting's own default step kept), and the current range
// and value follow it.
void RangeFromModel(CDbRange* a_pdbrange, const char* a_szKey);

// As above, but the default value is the old default kept inside the
// model's range (of the scanner, or of the copy of one unit).
void RangeFromModelClamped(CDbRange* a_pdbrange, const char* a_szKey,
                           EDBCONFIGTARGET a_etarget = DB_CONFIG_TARGET_SCANNER);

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

// A mode that cannot work with the present choices is switched off (its
// first value 1) and disabled.
inline EOSSTS SwitchOff(CDbEnum* a_pdbenum) {
  a_pdbenum->SetCurrentLong(1);
  a_pdbenum->SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

}  // namespace dbrule

#endif
