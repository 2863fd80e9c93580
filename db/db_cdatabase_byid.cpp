// Settings by identifier: the lookups that pick the object that applies now
// (the machine object, else the current camera bin's, in the current
// window) and the thin operations built on them.
#include <strings.h>

#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_dbxmltext.h"
#include "os/os_coslog.h"

namespace {

// Accepts 1 up to and including DB_ID_LAST - 1, the same span the id loops below walk. It takes a
// plain int so that a number cast to EDBID is checked before it reaches the datum table.
bool IdInRange(int a_edbid) { return a_edbid >= 1 && a_edbid <= DB_ID_LAST - 1; }

// An access of 0 means the model does not support the setting there.
CDbDatum* IfAccessible(CDbDatum* a_pdbdatum) {
  // A null argument comes back as null, so callers can wrap a table lookup directly and test one
  // result for both "no object" and "not supported".
  return (a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED) ? a_pdbdatum : nullptr;
}

// A miss is an ordinary answer on a model without the setting, so it is logged only while the find
// debugging of the log is on.
void LogMiss(int a_edbid, int a_iBin) {
  if (g_poslog && g_poslog->GetDebugFind()) OSLOG(OS_LOG_LOOKUP, "edbid not found...%d camera:%d", a_edbid, a_iBin);
}

// The camera bin of the current window-bin; 0 when it names none.
int CurrentCameraBin(CDatabase* a_pdatabase) {
  // Only the bin is wanted, hence the null window pointer. By the formula in the header,
  // window-bin 5 is window 1, bin 3, since 1 * 4 + 3 - 2 = 5.
  EDBBIN bin = DB_BIN_SEARCH;
  CDatabase::DecomposeWindowBin(a_pdatabase->GetWindowBin(), nullptr, &bin);
  return bin;
}

}  // namespace

// The lock is released on return. A caller that goes on to use the object and needs the window and
// bin to stay the same holds DbLock around both steps.
CDbDatum* CDatabase::Find(EDBID a_edbid) {
  DbLock lock(this);
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  // The window is read once, so the machine lookup and the camera lookup search the same window.
  int window = GetWindow();
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, DB_BIN_MACHINE));
  if (datum) return datum;
  int bin = CurrentCameraBin(this);
  // A bin below the first camera bin means no camera is selected; the result then stays null
  // instead of coming from another kind of bin.
  if (bin >= DB_BIN_BITONAL_FRONT) datum = IfAccessible(CDbDatum::DbDatumFind(window, a_edbid, bin));
  if (!datum) LogMiss(a_edbid, bin);
  return datum;
}

// Looks in exactly the bin asked for, in the current window. There is no fallback: a setting
// supported only on the machine is not found through a camera bin, and the machine bin must be
// named to reach it.
CDbDatum* CDatabase::FindInBin(EDBBIN a_edbbin, EDBID a_edbid) {
  DbLock lock(this);
  if (a_edbbin < DB_BIN_MACHINE || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d %d", (int)a_edbbin, (int)a_edbid);
    return nullptr;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(GetWindow(), a_edbid, a_edbbin));
  if (!datum) LogMiss(a_edbid, a_edbbin);
  return datum;
}

CDbDatum* CDatabase::FindMachineOrBin(EDBBIN a_edbbin, EDBID a_edbid) {
  DbLock lock(this);
  // The lock is recursive, so the inner call may take it again while this one keeps the window
  // from changing.
  return FindMachineOrBin(GetWindow(), a_edbbin, a_edbid);
}

// Unlike Find, the camera bin comes from the caller and not from the current window-bin. The
// machine bin is refused as an argument, because the machine object is tried first in any case.
CDbDatum* CDatabase::FindMachineOrBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid) {
  DbLock lock(this);
  if (a_edbbin < DB_BIN_BITONAL_FRONT || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d %d", (int)a_edbbin, (int)a_edbid);
    return nullptr;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(a_edbidwindow, a_edbid, DB_BIN_MACHINE));
  if (!datum) datum = IfAccessible(CDbDatum::DbDatumFind(a_edbidwindow, a_edbid, a_edbbin));
  if (!datum) LogMiss(a_edbid, a_edbbin);
  return datum;
}

// ---------------------------------------------------------------------------
// Operations by identifier.

namespace {

// For operations that treat a missing setting as an error: the miss is logged whether or not find
// debugging is on.
CDbDatum* Supported(CDatabase* a_pdatabase, EDBID a_edbid) {
  CDbDatum* datum = a_pdatabase->Find(a_edbid);
  if (!datum) OSLOG(OS_LOG_ERROR, "Unsupported id...%d", (int)a_edbid);
  return datum;
}

}  // namespace

// The lookup and the read take the lock separately here and in the similar one-line operations
// below; hold DbLock around the call if the two must see one state.
int CDatabase::GetCurrentLongFromId(EDBID a_edbid) { return GetCurrentLong(Find(a_edbid)); }
int CDatabase::GetDefaultLongFromId(EDBID a_edbid) { return GetDefaultLong(Find(a_edbid)); }
int CDatabase::GetRestoreLongFromId(EDBID a_edbid) { return GetRestoreLong(Find(a_edbid)); }

EDBSTS CDatabase::SetCurrentLongFromId(EDBID a_edbid, int a_iValue, bool a_blForce) {
  return SetCurrentLong(Find(a_edbid), a_iValue, a_blForce);
}

EDBSTS CDatabase::ForceCurrentLongFromId(EDBID a_edbid, int a_iValue) {
  return ForceCurrentLong(Find(a_edbid), a_iValue);
}

int CDatabase::GetCurrentLongFromIdBin(EDBID a_edbid, EDBBIN a_edbbin) {
  return GetCurrentLong(FindInBin(a_edbbin, a_edbid));
}

// Never forces the store, and a machine-only setting needs DB_BIN_MACHINE, as FindInBin does not
// fall back.
EDBSTS CDatabase::SetCurrentLongFromIdBin(EDBID a_edbid, EDBBIN a_edbbin, int a_iValue) {
  return SetCurrentLong(FindInBin(a_edbbin, a_edbid), a_iValue, false);
}

const char* CDatabase::GetCurrentStringFromId(EDBID a_edbid) {
  DbLock lock(this);
  CDbDatum* datum = Supported(this, a_edbid);
  return datum ? datum->GetCurrentString() : nullptr;
}

const char* CDatabase::GetCurrentStringNoCallback(EDBID a_edbid) {
  DbLock lock(this);
  CDbDatum* datum = Find(a_edbid);
  return datum ? datum->GetCurrentStringNoCallback() : nullptr;
}

// The store of the setting object itself, without the class's validation.
EDBSTS CDatabase::SetCurrentStringFromId(EDBID a_edbid, const char* a_szValue) {
  CDbDatum* datum = Supported(this, a_edbid);
  if (!datum) return DB_STS_FAIL;
  if (!IsStorableText(datum, a_szValue)) return DB_STS_BADVALUE;
  // Held over both the store and the rule pass, so no other thread sees the new text before the
  // rules have been applied to it.
  DbLock lock(this);
  EDBSTS sts = (EDBSTS)datum->SetCurrentString(a_szValue);
  if (sts == DB_STS_SUCCESS) FixCurrentAll(datum);
  return sts;
}

// The device's road: characters no XML document may hold are replaced.
EDBSTS CDatabase::ForceCurrentStringFromId(EDBID a_edbid, const char* a_szValue) {
  CDbDatum* datum = Supported(this, a_edbid);
  if (!datum) return DB_STS_FAIL;
  std::string cleaned = a_szValue ? a_szValue : "";
  // The cleaning works in place, so it gets a private copy and the caller's text stays untouched.
  // An empty string is fine too, as its first position is the terminator.
  DbXmlTextClean(&cleaned[0]);
  DbLock lock(this);
  // A null value is passed on as null, not as the empty copy made above.
  EDBSTS sts = (EDBSTS)datum->ForceCurrentString(a_szValue ? cleaned.c_str() : nullptr);
  if (sts == DB_STS_SUCCESS) FixCurrentAll(datum);
  return sts;
}

EDBSTS CDatabase::ResetCurrentFromId(EDBID a_edbid) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDatabase::ResetCurrentFromId()");
  CDbDatum* datum = Supported(this, a_edbid);
  return datum ? ResetCurrent(datum) : DB_STS_FAIL;
}

EDBSTS CDatabase::ValidateLongFromId(EDBID a_edbid, int a_iValue) {
  DbLock lock(this);
  CDbDatum* datum = Supported(this, a_edbid);
  if (!datum) return DB_STS_FAIL;
  if (datum->GetContainerType() == DB_CONTAINERTYPE_STRING) {
    OSLOG(OS_LOG_ERROR, "Bad container...");
    return DB_STS_BADCONTAINER;
  }
  // The present value is accepted without asking the setting class, so validation applies only to
  // a change.
  if (a_iValue == datum->GetCurrentLong()) return DB_STS_SUCCESS;
  // The value list and bounds live on the window-0 object of the same bin, while the window of the
  // object found goes along as an argument. For an object in window 3, the window-0 object is
  // checked with window 3.
  return ValidateLong(CDbDatum::DbDatumFindQuick(0, a_edbid, datum->GetBin()), datum->GetWindow(), a_iValue);
}

int CDatabase::EnumGetCurrentItemCount(EDBID a_edbid) {
  DbLock lock(this);
  CDbDatum* datum = Supported(this, a_edbid);
  if (!datum) return 0;
  // A missing setting and one that is no enumeration both give 0, each with an error logged.
  if (datum->GetContainerType() != DB_CONTAINERTYPE_ENUM) {
    OSLOG(OS_LOG_ERROR, "%s isn't a CENUM...", GetName(datum));
    return 0;
  }
  return EnumGetItemCount(datum);
}

int CDatabase::GetContainerTypeFromId(EDBID a_edbid) {
  DbLock lock(this);
  if (a_edbid == DB_ID_UNDEFINED) return 0;
  CDbDatum* datum = Find(a_edbid);
  return datum ? datum->GetContainerType() : 0;
}

EDBACCESS CDatabase::GetAccessFromId(EDBID a_edbid, EDBBIN a_edbbin) {
  DbLock lock(this);
  if (a_edbid == DB_ID_UNDEFINED) return DB_ACCESS_UNDEFINED;
  // DB_BIN_LAST stands for no particular bin and selects the object that applies now; another
  // value searches that bin alone.
  CDbDatum* datum = a_edbbin == DB_BIN_LAST ? Find(a_edbid) : FindInBin(a_edbbin, a_edbid);
  return datum ? datum->GetAccess() : DB_ACCESS_UNDEFINED;
}

// Whatever their present access: this is how a rule makes a setting
// supported again.
EDBSTS CDatabase::SetAccessFromId(EDBID a_edbid, EDBACCESS a_edbaccess) {
  DbLock lock(this);
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return DB_STS_FAIL;
  }
  int window = GetWindow();
  // The access filter is left out on purpose of the rule above, so a machine object is taken even
  // at access 0 and the camera bin is tried only when there is none. Find would pass over such an
  // object.
  CDbDatum* datum = CDbDatum::DbDatumFind(window, a_edbid, DB_BIN_MACHINE);
  int bin = CurrentCameraBin(this);
  if (!datum && bin >= DB_BIN_BITONAL_FRONT) datum = CDbDatum::DbDatumFind(window, a_edbid, bin);
  if (!datum) {
    LogMiss(a_edbid, bin);
    return DB_STS_FAIL;
  }
  return SetAccess(datum, a_edbaccess);
}

CDbDatum* CDatabase::FindFromName(EDBBIN a_edbbin, const char* a_szName) {
  DbLock lock(this);
  if (!a_szName) {
    OSLOG(OS_LOG_ERROR, "a_szName is NULL...");
    return nullptr;
  }
  // A linear walk over the ids, comparing names without regard to case; the first match decides
  // the result.
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* search = CDbDatum::DbDatumFind(0, id, DB_BIN_SEARCH);
    if (!search || strcasecmp(GetName(search), a_szName) != 0) continue;
    // The search bin asks for the setting itself, so the window-0 object is returned without an
    // access check.
    if (a_edbbin == DB_BIN_SEARCH) return search;
    int window = GetWindow();
    CDbDatum* datum = IfAccessible(CDbDatum::DbDatumFind(window, id, DB_BIN_MACHINE));
    // With DB_BIN_MACHINE only the machine object counts; a camera bin serves as the fallback.
    if (!datum && a_edbbin > DB_BIN_MACHINE && a_edbbin < DB_BIN_LAST)
      datum = IfAccessible(CDbDatum::DbDatumFind(window, id, a_edbbin));
    if (!datum && g_poslog && g_poslog->GetDebugFind())
      OSLOG(OS_LOG_LOOKUP, "edbid not found...%d bin:%d", id, CurrentCameraBin(this));
    // Ends the walk even when the object is null: the name was known, but the setting is not
    // supported there.
    return datum;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Device and fix-up support.

EDBSTS CDatabase::RegisterCallback(EDBCALLBACK a_edbcallback, EDBID a_edbid, EDBBIN a_edbbin, EOSSTS (*a_pfn)(void*),
                                   void* a_pvUserData) {
  DbLock lock(this);
  // This skip and the next report success, so a caller can register one fixed set of callbacks on
  // differing models. They come before the check of the callback kind, which is therefore not made
  // for a skipped setting.
  if (!IsIdSupported(a_edbid)) {
    OSLOGDBG(OS_LOG_INFO, "Skipping RegisterCallback, %d not supported...", (int)a_edbid);
    return DB_STS_SUCCESS;
  }
  if ((a_edbbin == DB_BIN_BITONAL_REAR || a_edbbin == DB_BIN_COLOR_REAR) &&
      !ConfigExists("duplex", DB_CONFIG_TARGET_SCANNER)) {
    OSLOGDBG(OS_LOG_INFO, "Skipping RegisterCallback, %d asked for a rear on a simplex device", (int)a_edbid);
    return DB_STS_SUCCESS;
  }
  if (a_edbcallback < DB_CALLBACK_GETLONG || a_edbcallback > DB_CALLBACK_LOAD) {
    OSLOG(OS_LOG_ERROR, "bad a_edbcallback...%d", (int)a_edbcallback);
    return DB_STS_BADARGUMENT;
  }
  // The callback goes to the object of the window current at this moment.
  CDbDatum* datum = FindInBin(a_edbbin, a_edbid);
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "bad a_edbbin or a_edbid...%d %d", (int)a_edbbin, (int)a_edbid);
    return DB_STS_BADARGUMENT;
  }
  return (EDBSTS)datum->RegisterCallback(a_edbcallback, a_pfn, a_pvUserData);
}

void CDatabase::DeviceUpdateAll() {
  DbLock lock(this);
  for (int id = 1; id < DB_ID_LAST; id++) {
    CDbDatum* datum = FindInBin(DB_BIN_MACHINE, (EDBID)id);
    // Only machine settings that are supported and carry device data are updated; camera bins are
    // not visited.
    if (datum && datum->GetDeviceData()) datum->DeviceUpdate();
  }
}

// Searches the camera bins of the current window in enum order and returns the first modified
// object, or null when there is none. The machine object is not considered.
CDbDatum* CDatabase::IsAnyWasModified(EDBID a_edbid) {
  DbLock lock(this);
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* datum = FindInBin((EDBBIN)bin, a_edbid);
    if (datum && datum->WasModified()) return datum;
  }
  return nullptr;
}
