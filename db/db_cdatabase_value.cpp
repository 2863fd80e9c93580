// The value road: every change of a setting value goes through here (get
// callback, the skip of an unchanged value, validation on the window-0
// object, the store with its marks and set callback, then the rule pass),
// and every read of a current value runs the get callback first.
//
// The database's lock is held from the first read of the current value to
// the end of the rule pass, so that two threads never test or validate
// against a state the other is changing.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "db/db_dbcontainer.h"
#include "db/db_dbxmltext.h"
#include "os/os_coslog.h"

namespace {

// The entry test of the long setters: a missing datum fails, one that holds
// no number is a bad container; each logged as its caller words it.
EDBSTS CheckLongDatum(CDbDatum* a_pdbdatum, EOSLOGFLAG a_eflag, const char* a_szMissing) {
  if (!a_pdbdatum) {
    OSLOG(a_eflag, "%s", a_szMissing);
    return DB_STS_FAIL;
  }
  int container = a_pdbdatum->GetContainerType();
  if (container != DB_CONTAINERTYPE_RANGE && container != DB_CONTAINERTYPE_ENUM) {
    OSLOG(a_eflag, "Bad container...");
    return DB_STS_BADCONTAINER;
  }
  return DB_STS_SUCCESS;
}

// The two timeouts the device may have narrowed since the host read them.
bool IsSnappedTimeout(EDBID a_edbid) { return a_edbid == DB_ID_ENERGYSTAR || a_edbid == DB_ID_POWEROFFTIMEOUT; }

}  // namespace

EDBSTS CDatabase::ValidateLong(CDbDatum* a_pdbdatum, int a_iWindow, int a_iValue) {
  switch (a_pdbdatum->GetContainerType()) {
    case DB_CONTAINERTYPE_ENUM:
      return (EDBSTS) static_cast<CDbEnum*>(a_pdbdatum)->Validate(a_iWindow, a_iValue);
    case DB_CONTAINERTYPE_RANGE:
      return (EDBSTS) static_cast<CDbRange*>(a_pdbdatum)->Validate(a_iWindow, a_iValue);
    default:
      OSLOG(OS_LOG_ERROR, "Bad container...");
      return DB_STS_BADCONTAINER;
  }
}

void CDatabase::FixCurrentOf(CDbDatum* a_pdbdatum) {
  DbWithContainer(a_pdbdatum, [](auto* a_pdatum) { a_pdatum->FixCurrent(); });
}

// The snap of the two timeouts applies to a value out of range only: a
// timeout that is not modifiable now keeps its value like any other.  A
// forced set stores a value the setting may not take now (and says so with
// 14) and runs only that setting's own fix-up.
EDBSTS CDatabase::StoreValidated(CDbDatum* a_pdbdatum, int a_iValue, bool a_blForce, bool a_blTolerateNotModifiable) {
  DbLock lock(this);
  CDbDatum* base = Window0(a_pdbdatum);
  EDBSTS sts = ValidateLong(base, a_pdbdatum->GetWindow(), a_iValue);
  if (a_blTolerateNotModifiable) {
    if (sts != DB_STS_SUCCESS && sts != DB_STS_NOTAVAILABLE) return sts;
  } else if (sts != DB_STS_SUCCESS && !(a_blForce && sts == DB_STS_NOTAVAILABLE)) {
    if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_RANGE || sts != DB_STS_BADVALUE ||
        !IsSnappedTimeout(a_pdbdatum->GetId()))
      return sts;
    int maximum = RangeGetCurrentMax(a_pdbdatum);
    int minimum = RangeGetCurrentMin(a_pdbdatum);
    if (a_iValue > maximum) {
      a_iValue = maximum;
      OSLOG(OS_LOG_ERROR, "SetCurrentLong - '%s' - Snapped Range value down to Maximum: %ld...", GetName(a_pdbdatum),
            (long)maximum);
    }
    if (a_iValue < minimum) {
      a_iValue = minimum;
      OSLOG(OS_LOG_ERROR, "SetCurrentLong - '%s' - Snapped Range value up to Minimum: %ld...", GetName(a_pdbdatum),
            (long)minimum);
    }
  }
  a_pdbdatum->SetCurrentLong(a_iValue);
  if (a_blForce)
    FixCurrentOf(base);
  else
    FixCurrentAll(a_pdbdatum);
  return sts;
}

EDBSTS CDatabase::SetCurrentLong(CDbDatum* a_pdbdatum, int a_iValue, bool a_blForce) {
  EDBSTS checked = CheckLongDatum(a_pdbdatum, OS_LOG_PROGRAM, "Bad a_hdbdatum...");
  if (checked != DB_STS_SUCCESS) return checked;
  DbLock lock(this);
  int current = a_pdbdatum->GetCurrentLong();
  if (a_iValue == current && !a_blForce && !GetSetAlwaysStores() &&
      !(a_pdbdatum->GetContainerType() == DB_CONTAINERTYPE_ENUM && EnumIsSelectionList(a_pdbdatum))) {
    OSLOGDBG(OS_LOG_INFO, ">>> CDatabase::SetCurrentLong(%s)...%d (no change, skipping)", GetName(a_pdbdatum), a_iValue);
    return DB_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::SetCurrentLong(%s)...%d %d", GetName(a_pdbdatum), a_iValue, (int)a_blForce);
  return StoreValidated(a_pdbdatum, a_iValue, a_blForce, false);
}

EDBSTS CDatabase::ForceCurrentLong(CDbDatum* a_pdbdatum, int a_iValue) {
  EDBSTS checked = CheckLongDatum(a_pdbdatum, OS_LOG_ERROR, "Invalid HDBDATUM...");
  if (checked != DB_STS_SUCCESS) return checked;
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::ForceCurrentLong(%s)", GetName(a_pdbdatum));
  return StoreValidated(a_pdbdatum, a_iValue, false, true);
}

EDBSTS CDatabase::SetCurrentLongIgnoreAccess(CDbDatum* a_pdbdatum, int a_iValue) {
  EDBSTS checked = CheckLongDatum(a_pdbdatum, OS_LOG_ERROR, "Bad a_hdbdatum...");
  if (checked != DB_STS_SUCCESS) return checked;
  DbLock lock(this);
  if (a_pdbdatum->GetCurrentLong() == a_iValue && !TestDbState(DB_STATE_HOSTCOMMAND) &&
      !TestDbState(DB_STATE_GUIDISPATCHER))
    return DB_STS_SUCCESS;
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::SetCurrentLongIgnoreAccess(%s)", GetName(a_pdbdatum));
  return StoreValidated(a_pdbdatum, a_iValue, false, true);
}

EDBSTS CDatabase::SetWindow(EDBID_WINDOW a_edbidwindow) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::SetWindow(%d)", a_edbidwindow);
  CDbDatum* window = CDbDatum::DbDatumFind(0, DB_ID_WINDOW, DB_BIN_MACHINE);
  if (!window) return DB_STS_FAIL;
  DbLock lock(this);
  EDBSTS sts = ValidateLong(window, 0, a_edbidwindow);
  if (sts != DB_STS_SUCCESS) return sts;
  return SetCurrentLong(window, a_edbidwindow, false);
}

namespace {

// A setting class may normalise the text it validates: it gets a copy of
// its own, never the caller's text.
struct TextCopy {
  explicit TextCopy(const char* a_szText) {
    size_t length = a_szText ? strnlen(a_szText, sizeof szText - 1) : 0;
    if (length) memcpy(szText, a_szText, length);
    szText[length] = 0;
    blFits = !a_szText || a_szText[length] == 0;
  }
  char szText[DB_STRING_BUFFER_SIZE];
  bool blFits;
};

}  // namespace

bool CDatabase::IsStorableText(CDbDatum* a_pdbdatum, const char* a_szText) {
  if (DbXmlTextIsClean(a_szText)) return true;
  OSLOG(OS_LOG_ERROR, "Proposed string value holds a control character or broken UTF-8 for %s...",
        GetName(a_pdbdatum));
  return false;
}

// A text the setting may not take now: an ordinary set stores the current
// text again, still runs the pass and answers 14; a forced one stores the
// proposed text.  A character no XML document may hold (a control
// character, broken UTF-8) would spoil the device configuration: the host's
// and the GUI's ordinary sets are refused for it, while the forced set, the
// device's road, stores the text with each such character replaced.
EDBSTS CDatabase::StoreValidatedString(CDbDatum* a_pdbdatum, const char* a_szValue, bool a_blForce) {
  if (!a_pdbdatum || a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_STRING) {
    OSLOG(OS_LOG_PROGRAM, "Bad container...");
    return a_pdbdatum ? DB_STS_BADCONTAINER : DB_STS_FAIL;
  }
  TextCopy proposed(a_szValue);
  if (!proposed.blFits) {
    OSLOG(OS_LOG_ERROR, "Proposed string value is too long for %s...", GetName(a_pdbdatum));
    return DB_STS_BADVALUE;
  }
  if (a_blForce)
    DbXmlTextClean(proposed.szText);
  else if (!IsStorableText(a_pdbdatum, proposed.szText))
    return DB_STS_BADVALUE;
  DbLock lock(this);
  CDbString* datum = static_cast<CDbString*>(a_pdbdatum);
  EDBSTS sts = (EDBSTS)datum->Validate(datum->GetWindow(), proposed.szText);
  if (sts != DB_STS_SUCCESS && sts != DB_STS_NOTAVAILABLE) return sts;
  const char* store = proposed.szText;
  const char* current = datum->GetCurrentStringNoCallback();
  const bool denied = sts == DB_STS_NOTAVAILABLE && !a_blForce;
  if (denied && current && strcmp(current, proposed.szText) != 0) {
    OSLOGDBG(OS_LOG_INFO, "Proposed string value ('%s') denied. Using original value ('%s')...", proposed.szText,
             current);
    store = current;
  }
  TextCopy stored(store);
  EDBSTS stored_sts = (EDBSTS)datum->SetCurrentString(stored.szText);
  if (stored_sts != DB_STS_SUCCESS) return stored_sts;
  FixCurrentAll(datum);
  return denied ? DB_STS_NOTAVAILABLE : DB_STS_SUCCESS;
}

EDBSTS CDatabase::SetCurrentString(CDbDatum* a_pdbdatum, const char* a_szValue) {
  return StoreValidatedString(a_pdbdatum, a_szValue, false);
}

EDBSTS CDatabase::ForceCurrentString(CDbDatum* a_pdbdatum, const char* a_szValue) {
  return StoreValidatedString(a_pdbdatum, a_szValue, true);
}

EDBSTS CDatabase::RangeSetCurrent(CDbDatum* a_pdbdatum, int a_iValue, int a_iMin, int a_iMax, int a_iStep) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL...");
    return DB_STS_BADARGUMENT;
  }
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_RANGE) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum not a range...%d", (int)a_pdbdatum->GetId());
    return DB_STS_BADARGUMENT;
  }
  DbLock lock(this);
  EDBSTS sts = (EDBSTS) static_cast<CDbRange*>(a_pdbdatum)->SetCurrent(a_iValue, a_iMin, a_iMax, a_iStep);
  if (sts != DB_STS_SUCCESS) return sts;
  FixCurrentAll(a_pdbdatum);
  return DB_STS_SUCCESS;
}

EDBSTS CDatabase::RangeSetDefault(CDbDatum* a_pdbdatum, int a_iValue, int a_iMin, int a_iMax, int a_iStep) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL...");
    return DB_STS_BADARGUMENT;
  }
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_RANGE) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum not a range...%d", (int)a_pdbdatum->GetId());
    return DB_STS_BADARGUMENT;
  }
  DbLock lock(this);
  return (EDBSTS) static_cast<CDbRange*>(a_pdbdatum)->SetDefault(a_iValue, a_iMin, a_iMax, a_iStep);
}

EDBSTS CDatabase::ResetCurrent(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "Invalid hdbdatum...");
    return DB_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::ResetCurrent(%s)", GetName(a_pdbdatum));
  DbLock lock(this);
  if (!DbWithContainer(a_pdbdatum, [](auto* a_pdatum) { a_pdatum->Reset(); })) {
    OSLOG(OS_LOG_ERROR, "Bad container...");
    return DB_STS_BADCONTAINER;
  }
  FixCurrentAll(a_pdbdatum);
  return DB_STS_SUCCESS;
}

// A missing datum is logged and answers the neutral result.
#define DATUM_OR(datum, kind, ...) OS_BODY_OR_RETURN(datum, kind, "Bad a_hdbdatum...", __VA_ARGS__)

int CDatabase::GetCurrentLong(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_PROGRAM, 0);
  DbLock lock(this);
  return a_pdbdatum->GetCurrentLong();
}
int CDatabase::GetCurrentLongNoCallback(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetCurrentLongNoCallback();
}
int CDatabase::GetDefaultLong(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetDefaultLong();
}
int CDatabase::GetProfileLong(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetProfileLong();
}
int CDatabase::GetPreviousLong(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetPreviousLong();
}
int CDatabase::GetRestoreLong(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetRestoreLong();
}

EDBSTS CDatabase::SetProfilesLong(CDbDatum* a_pdbdatum, int a_iValue) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, DB_STS_FAIL);
  DbLock lock(this);
  a_pdbdatum->SetProfileLong(a_iValue);
  return DB_STS_SUCCESS;
}

const char* CDatabase::GetCurrentString(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, nullptr);
  DbLock lock(this);
  return a_pdbdatum->GetCurrentString();
}
const char* CDatabase::GetDefaultString(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, nullptr);
  DbLock lock(this);
  return a_pdbdatum->GetDefaultString();
}
const char* CDatabase::GetProfilesString(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, nullptr);
  DbLock lock(this);
  return a_pdbdatum->GetProfilesString();
}

EDBSTS CDatabase::UpdateProfilesString(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, DB_STS_FAIL);
  DbLock lock(this);
  return (EDBSTS)a_pdbdatum->UpdateProfilesString();
}

EDBACCESS CDatabase::GetAccess(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, DB_ACCESS_UNDEFINED);
  DbLock lock(this);
  return a_pdbdatum->GetAccess();
}

EDBSTS CDatabase::SetAccess(CDbDatum* a_pdbdatum, EDBACCESS a_edbaccess) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, DB_STS_BADARGUMENT);
  DbLock lock(this);
  a_pdbdatum->SetAccess(a_edbaccess);
  return DB_STS_SUCCESS;
}

unsigned int CDatabase::GetDeviceData(CDbDatum* a_pdbdatum) {
  DATUM_OR(a_pdbdatum, OS_LOG_ERROR, 0);
  DbLock lock(this);
  return a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED ? a_pdbdatum->GetDeviceData() : 0;
}

bool CDatabase::IsValueMatch(CDbDatum* a_pdbdatumA, CDbDatum* a_pdbdatumB) {
  DATUM_OR(a_pdbdatumA && a_pdbdatumB, OS_LOG_ERROR, false);
  DbLock lock(this);
  if (a_pdbdatumA->GetDataType() != a_pdbdatumB->GetDataType()) return false;
  switch (a_pdbdatumA->GetDataType()) {
    case DB_DATATYPE_LONG:
      return a_pdbdatumA->GetCurrentLong() == a_pdbdatumB->GetCurrentLong();
    case DB_DATATYPE_STRING: {
      const char* a = a_pdbdatumA->GetCurrentString();
      const char* b = a_pdbdatumB->GetCurrentString();
      return a && b && strcmp(a, b) == 0;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized datatype...%d", a_pdbdatumA->GetDataType());
      return true;
  }
}
