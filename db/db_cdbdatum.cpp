// The setting object: construction, access, callbacks, long values and the
// change marks its stores set.
#include "db/db_cdbdatum.h"

#include <cstring>

#include "db/db_cdbnotify.h"
#include "os/os_coslog.h"

namespace {
// The TWAIN groups whose settings profiles carry.
const unsigned int kProfileGroups = DB_GROUP_PROFILES;
// Callback ids start at 1 and are stored at id - 1, so this is both the highest id RunCallback
// accepts and the number of array places it uses.
const int kCallbackCount = 5;
}  // namespace

// The other constructors delegate to this one, so each object starts with undefined access, no
// callbacks and InitStatic already run.
CDbDatum::CDbDatum()
    : m_iWindow(0), m_edbid(DB_ID_UNDEFINED), m_edbbin(DB_BIN_SEARCH), m_szName(nullptr), m_iDataType(0),
      m_iContainerType(0), m_edbdevicedata(0), m_edbaccess(DB_ACCESS_UNDEFINED), m_pdblookup2(nullptr),
      m_long(), m_string(), m_apfnCallback(), m_apvUserData() {
  InitStatic(false);
}

CDbDatum::CDbDatum(EDBID a_edbid, EDBBIN a_edbbin) : CDbDatum(a_edbid, a_edbbin, nullptr) {}

CDbDatum::CDbDatum(EDBID a_edbid, EDBBIN a_edbbin, CDbDatum* a_pdbdatum) : CDbDatum() {
  InitCDbDatum(a_edbid, a_edbbin, a_pdbdatum);
}

CDbDatum::CDbDatum(int a_iWindow, EDBID a_edbid, EDBBIN a_edbbin) : CDbDatum() {
  m_iWindow = a_iWindow;
  m_edbid = a_edbid;
  m_edbbin = a_edbbin;
  CDbDatum** slot = Slot(a_iWindow, a_edbid, a_edbbin);
  if (slot) *slot = this;
  CDbDatum** base = Slot(0, a_edbid, a_edbbin);
  if (!base || !*base) {
    OSLOG(OS_LOG_PROGRAM, "window proxy without its window-0 datum...%d %d %d", a_iWindow, a_edbid, a_edbbin);
    return;
  }
  m_szName = (*base)->m_szName;
  m_iDataType = (*base)->m_iDataType;
  m_iContainerType = (*base)->m_iContainerType;
  m_edbdevicedata = (*base)->m_edbdevicedata;
}

CDbDatum::~CDbDatum() {}

// Fallback for a class without its own comparison; it logs and answers false, which
// DiffersFromOtherWindows reads as no difference.
bool CDbDatum::Compare(long, long) {
  OSLOG(OS_LOG_ERROR, "Should never called this virtual function in dbdatum...");
  return false;
}

void CDbDatum::InitDatumLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                             int a_iCurrent, int a_iDefault) {
  SetIdentity(a_edbid, a_edbbin, DB_DATATYPE_LONG, a_edbaccess, a_edbdevicedata);
  // Current, previous and profile value start out equal, so a new setting does not appear changed
  // against its profile.
  m_long.iCurrent = a_iCurrent;
  m_long.iDefault = a_iDefault;
  m_long.iPrevious = a_iCurrent;
  m_long.iProfile = a_iCurrent;
}

// ---------------------------------------------------------------------------
// Access.

void CDbDatum::SetIdentity(EDBID a_edbid, EDBBIN a_edbbin, int a_iDataType, EDBACCESS a_edbaccess,
                           unsigned int a_edbdevicedata) {
  m_edbid = a_edbid;
  m_edbbin = a_edbbin;
  m_iDataType = a_iDataType;
  m_edbaccess = a_edbaccess;
  m_edbdevicedata = a_edbdevicedata;
}

// A further window follows window 0's access until it is given its own.
EDBACCESS CDbDatum::GetAccess() {
  if (m_iWindow >= 1 && m_edbaccess == DB_ACCESS_UNDEFINED) {
    CDbDatum** base = Slot(0, m_edbid, m_edbbin);
    return (base && *base) ? (*base)->m_edbaccess : DB_ACCESS_UNDEFINED;
  }
  return m_edbaccess;
}

// Returns the object's own former access, not the one GetAccess would take from window 0. When
// access becomes undefined, the marks are reset first, while the old access is still stored.
EDBACCESS CDbDatum::SetAccess(EDBACCESS a_edbaccess) {
  EDBACCESS old = m_edbaccess;
  if (a_edbaccess != old) {
    CDbNotify* notify = GetDbNotify();
    if (a_edbaccess != DB_ACCESS_UNDEFINED) {
      // The mark is recorded only for an accessible datum: store first.
      m_edbaccess = a_edbaccess;
      if (notify) notify->Set(DB_NOTIFY_ACCESS, this);
    } else if (notify) {
      notify->Reset(DB_NOTIFY_ALL, this);
    }
  }
  m_edbaccess = a_edbaccess;
  return old;
}

bool CDbDatum::IsModifiable() {
  switch (m_edbaccess) {
    case DB_ACCESS_READWRITE:
    case DB_ACCESS_ENABLED:
    case DB_ACCESS_READWRITEDISABLED:
    case DB_ACCESS_READWRITEHIDDEN:
      return true;
    case DB_ACCESS_READONLY:
    case DB_ACCESS_READONLYHIDDEN:
    // Settings closed to the user still take values while a profile is being loaded.
    case DB_ACCESS_DISABLED:
      return TestDbState(DB_STATE_PROFILELOAD);
    default:
      return false;
  }
}

unsigned int CDbDatum::GetDeviceData() {
  // Read from window 0 for every window, and 0 if that slot is empty.
  CDbDatum** base = Slot(0, m_edbid, m_edbbin);
  return (base && *base) ? (*base)->m_edbdevicedata : 0;
}

// ---------------------------------------------------------------------------
// Callbacks.

EOSSTS CDbDatum::RegisterCallback(int a_edbcallback, DbCallback a_pfn, void* a_pvUserData) {
  if (a_edbcallback < DB_CALLBACK_GETLONG || a_edbcallback > DB_CALLBACK_LOAD) {
    OSLOG(OS_LOG_ERROR, "bad a_edbcallback...%d", a_edbcallback);
    return (EOSSTS)DB_STS_BADARGUMENT;
  }
  // One function per id: registering again replaces the former one, and a null function switches
  // the callback off.
  m_apfnCallback[a_edbcallback - 1] = a_pfn;
  m_apvUserData[a_edbcallback - 1] = a_pvUserData;
  return OS_STS_SUCCESS;
}

void CDbDatum::RunCallback(int a_edbcallback) {
  if (a_edbcallback < 1 || a_edbcallback > kCallbackCount) return;
  DbCallback callback = m_apfnCallback[a_edbcallback - 1];
  if (!callback) return;
  // The info lives on the stack, so a callback must not keep its address after returning.
  DbCallbackInfo info = {this, GetDatabase(), m_apvUserData[a_edbcallback - 1]};
  callback(&info);
}

void CDbDatum::DeviceUpdate() {
  if (m_edbaccess == DB_ACCESS_UNDEFINED) return;
  // The value is not changed; its set callback runs once more, with this state raised just around
  // the call.
  SetDbState(DB_STATE_DEVICEUPDATE);
  if (m_iDataType == DB_DATATYPE_LONG)
    RunCallback(DB_CALLBACK_SETLONG);
  else if (m_iDataType == DB_DATATYPE_STRING)
    RunCallback(DB_CALLBACK_SETSTRING);
  else
    OSLOG(OS_LOG_ERROR, "Unrecognized datatype");
  ClearDbState(DB_STATE_DEVICEUPDATE);
}

void CDbDatum::Load() { RunCallback(DB_CALLBACK_LOAD); }

// ---------------------------------------------------------------------------
// Marks.

void CDbDatum::Notify(unsigned int a_edbnotify, bool a_blSet) {
  // A mark follows its condition: false takes it back instead of leaving it set. Without a notify
  // object nothing is recorded.
  CDbNotify* notify = GetDbNotify();
  if (!notify) return;
  if (a_blSet)
    notify->Set(a_edbnotify, this);
  else
    notify->Reset(a_edbnotify, this);
}

bool CDbDatum::IsProfileRelevant() const {
  return m_pdblookup2 && (m_pdblookup2->u32TwainGroup & kProfileGroups) != 0;
}

// Whether the value differs from the same setting and bin in another window,
// or from the paired bin in any window.
bool CDbDatum::DiffersFromOtherWindows(long a_lValue, int a_iOtherBin) {
  int count = GetWindowCount();
  if (m_iWindow >= count) return false;
  for (int window = 0; window < count; window++) {
    if (window != m_iWindow) {
      CDbDatum** slot = Slot(window, m_edbid, m_edbbin);
      CDbDatum** base = Slot(0, m_edbid, m_edbbin);
      if (slot && *slot && (*slot)->GetAccess() != DB_ACCESS_UNDEFINED && base && *base &&
          (*base)->Compare((*slot)->ValueForCompare(), a_lValue))
        return true;
    }
    // Unlike the same bin above, the paired bin is also compared in this object's own window.
    CDbDatum** other = Slot(window, m_edbid, a_iOtherBin);
    CDbDatum** base = Slot(0, m_edbid, a_iOtherBin);
    if (other && *other && (*other)->GetAccess() != DB_ACCESS_UNDEFINED && base && *base &&
        (*base)->Compare((*other)->ValueForCompare(), a_lValue))
      return true;
  }
  return false;
}

void CDbDatum::UpdateSidesAndImages(long a_lValue) {
  // Depends on the bins from bitonal front to color rear being consecutive values. For a front
  // bin, the sides mark compares with its rear partner and the images mark with the other image of
  // the same side.
  if (m_edbbin < DB_BIN_BITONAL_FRONT || m_edbbin > DB_BIN_COLOR_REAR) return;
  Notify(DB_NOTIFY_SIDES, DiffersFromOtherWindows(a_lValue, GetBinOtherSide(m_edbbin)));
  Notify(DB_NOTIFY_IMAGES, DiffersFromOtherWindows(a_lValue, GetBinSameSide(m_edbbin)));
}

// ---------------------------------------------------------------------------
// Long values.

bool CDbDatum::IsDataType(int a_iDataType, const char* a_szSource, int a_iLine) {
  // Logs with the caller's file and line. The getters ignore the result and still return the long
  // field.
  if (m_iDataType == a_iDataType) return true;
  if (g_poslog)
    g_poslog->Message(a_szSource, a_iLine, OS_LOG_ERROR,
                      a_iDataType == DB_DATATYPE_LONG ? "%d is not a DB_DATATYPE_LONG..."
                                                      : "%d is not a DB_DATATYPE_STRING...",
                      m_edbid);
  return false;
}

int CDbDatum::GetCurrentLong() {
  IsLong(__FILE__, __LINE__);
  // The callback runs before the value is read, so it can refresh it. It is skipped while
  // DB_STATE_FIXCURRENTALL is set.
  if (!TestDbState(DB_STATE_FIXCURRENTALL)) RunCallback(DB_CALLBACK_GETLONG);
  return m_long.iCurrent;
}

int CDbDatum::GetCurrentLongNoCallback() {
  IsLong(__FILE__, __LINE__);
  return m_long.iCurrent;
}

int CDbDatum::GetDefaultLong() {
  // The default comes from window 0 when that object exists, and from this object otherwise.
  CDbDatum** base = Slot(0, m_edbid, m_edbbin);
  CDbDatum* datum = (base && *base) ? *base : this;
  datum->IsLong(__FILE__, __LINE__);
  return datum->m_long.iDefault;
}

void CDbDatum::SetDefaultLong(int a_iValue) {
  if (IsLong(__FILE__, __LINE__)) m_long.iDefault = a_iValue;
}

int CDbDatum::GetPreviousLong() {
  IsLong(__FILE__, __LINE__);
  return m_long.iPrevious;
}

int CDbDatum::GetRestoreLong() {
  IsLong(__FILE__, __LINE__);
  return m_long.iRestore;
}

int CDbDatum::GetProfileLong() {
  IsLong(__FILE__, __LINE__);
  return m_long.iProfile;
}

EOSSTS CDbDatum::SetCurrentLong(int a_iValue) {
  // Storing an unchanged value does nothing, except in the two states tested here, where marks and
  // callback must run anyway.
  if (a_iValue != m_long.iCurrent || TestDbState(DB_STATE_HOSTCOMMAND) || TestDbState(DB_STATE_GUIDISPATCHER))
    return ForceCurrentLong(a_iValue);
  return OS_STS_SUCCESS;
}

EOSSTS CDbDatum::ForceCurrentLong(int a_iValue) {
  if (!IsLong(__FILE__, __LINE__)) return (EOSSTS)DB_STS_BADARGUMENT;
  Notify(DB_NOTIFY_VALUE, true);
  // With a profile value of 200, storing 300 sets the mark and storing 200 again clears it.
  if (IsProfileRelevant() && m_edbid != DB_ID_WINDOWBIN) Notify(DB_NOTIFY_PROFILES, a_iValue != m_long.iProfile);
  m_long.iPrevious = m_long.iCurrent;
  m_long.iCurrent = a_iValue;
  RunCallback(DB_CALLBACK_SETLONG);
  // Uses the stored value, not the argument, because the callback may have adjusted it.
  UpdateSidesAndImages(m_long.iCurrent);
  OSLOGDBG(OS_LOG_INFO, "=== %s(%d,%d):%d was:%d", m_szName ? m_szName : "", m_iWindow, m_edbbin, m_long.iCurrent,
           m_long.iPrevious);
  return OS_STS_SUCCESS;
}

// Stores without type check, marks or callback and hands back the former value.
int CDbDatum::CopyCurrentLong(int a_iValue) {
  int former = m_long.iCurrent;
  m_long.iPrevious = m_long.iCurrent;
  m_long.iCurrent = a_iValue;
  return former;
}

// Runs the set callback but leaves the marks alone, unlike ForceCurrentLong.
void CDbDatum::FixDefaultResetLong(int a_iValue) {
  m_long.iPrevious = m_long.iCurrent;
  m_long.iCurrent = a_iValue;
  RunCallback(DB_CALLBACK_SETLONG);
}

void CDbDatum::Remember() {
  if (m_iDataType == DB_DATATYPE_LONG)
    m_long.iRestore = m_long.iCurrent;
  else if (m_iDataType == DB_DATATYPE_STRING)
    CopyText(m_string.szRestore, m_string.szCurrent);
  else
    OSLOG(OS_LOG_ERROR, "Unrecognized datatype");
}

void CDbDatum::Restore() {
  if (m_iDataType == DB_DATATYPE_LONG)
    SetCurrentLong(m_long.iRestore);
  else if (m_iDataType == DB_DATATYPE_STRING)
    SetCurrentString(m_string.szRestore);
  else
    OSLOG(OS_LOG_ERROR, "Unrecognized datatype");
  // Must come last, since putting the value back goes through the normal store, which sets marks
  // of its own.
  ClearModified();
}

// True means that the values differ. A string setting with either text missing counts as
// unchanged.
bool CDbDatum::CompareCurrentWithRestoreValue() {
  if (m_iDataType == DB_DATATYPE_LONG) return m_long.iCurrent != m_long.iRestore;
  if (m_iDataType == DB_DATATYPE_STRING)
    return m_string.szCurrent && m_string.szRestore && strcmp(m_string.szCurrent, m_string.szRestore) != 0;
  OSLOG(OS_LOG_ERROR, "Unrecognized datatype");
  return false;
}
