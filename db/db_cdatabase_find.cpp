// Finding setting objects, their value lists and bounds (which live on the
// window-0 object of the same id and bin), and the maps between bins,
// windows, window-bins and the words that name them.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "db/db_cdbrange.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"

namespace {

// Eleven windows (0 to 10) times four camera bins give 44 window-bins, numbered 0 to 43. The
// divisions and remainders by 4 in the maps below rest on the same layout, so these numbers have
// to change together.
const int kWindowBins = 44;
const int kMaxWindow = DB_WINDOW_COUNT - 1;

// DB_ID_LAST is an end mark, not an id: the highest id accepted is one below it, and 0 is refused.
bool IdInRange(int a_edbid) { return a_edbid >= 1 && a_edbid <= DB_ID_LAST - 1; }

// Only a missing object or undefined access counts as not accessible. Disabled and hidden settings
// still pass, so callers that care about those must look at the access themselves.
bool Accessible(CDbDatum* a_pdbdatum) { return a_pdbdatum && a_pdbdatum->GetAccess() != DB_ACCESS_UNDEFINED; }

// Looks on window 0 only, with both bin ends included, and stops at the first hit. Callers check
// the id range and take the lock first.
bool AnyBinAccessible(int a_edbid, int a_iFirst, int a_iLast) {
  for (int bin = a_iFirst; bin <= a_iLast; bin++)
    if (Accessible(CDbDatum::DbDatumFindQuick(0, a_edbid, bin))) return true;
  return false;
}

// Refuses and logs the first argument out of range, in the order window, bin, id. The search bin
// lies below the machine bin and is refused here, so only the machine bin and the four camera bins
// get through.
bool WindowBinCheck(int a_iWindow, int a_iBin, int a_edbid) {
  if (a_iWindow < 0 || a_iWindow > kMaxWindow) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbidwindow...%d %d %d", a_iWindow, a_iBin, a_edbid);
    return false;
  }
  if (a_iBin < DB_BIN_MACHINE || a_iBin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d %d %d", a_iWindow, a_iBin, a_edbid);
    return false;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d %d %d", a_iWindow, a_iBin, a_edbid);
    return false;
  }
  return true;
}

}  // namespace

// Asks for window 0 and exactly the bin given, without trying the machine bin in its place. The
// datum comes back whatever its access is, so an undefined one is not filtered out.
CDbDatum* CDatabase::FindDirect(EDBBIN a_edbbin, EDBID a_edbid) {
  if (a_edbbin < DB_BIN_MACHINE || a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbbin...%d", (int)a_edbbin);
    return nullptr;
  }
  if (!IdInRange(a_edbid)) {
    OSLOG(OS_LOG_ERROR, "Bad a_edbid...%d", (int)a_edbid);
    return nullptr;
  }
  return CDbDatum::DbDatumFind(0, a_edbid, a_edbbin);
}

// The camera bin of the window-bin first, then the machine bin; both fall
// back to window 0 when the window has no object of its own.
CDbDatum* CDatabase::FindInWindowBin(EDBID_WINDOWBIN a_edbidwindowbin, EDBID a_edbid) {
  DbLock lock(this);
  // An index out of range ends quietly here. DecomposeWindowBin would leave window 0 and the
  // search bin in place, and WindowBinCheck would then log that bin as an error.
  if (a_edbidwindowbin < 0 || a_edbidwindowbin >= kWindowBins) return nullptr;
  EDBID_WINDOW window = 0;
  EDBBIN bin = DB_BIN_SEARCH;
  // Window-bin 7, for example, becomes window 7 / 4 = 1 and bin 2 + 7 % 4 = 5, the rear color bin.
  DecomposeWindowBin(a_edbidwindowbin, &window, &bin);
  if (!WindowBinCheck(window, bin, a_edbid)) return nullptr;
  CDbDatum* datum = CDbDatum::DbDatumFind(window, a_edbid, bin);
  // An object that exists but has undefined access does not end the search: the setting may be
  // held by the machine bin instead.
  if (Accessible(datum)) return datum;
  datum = CDbDatum::DbDatumFind(window, a_edbid, DB_BIN_MACHINE);
  if (Accessible(datum)) return datum;
  // A miss is an ordinary result for a setting the model lacks, so it is logged only while lookup
  // debugging is on. The log object itself may not exist yet.
  if (g_poslog && g_poslog->GetDebugFind())
    OSLOG(OS_LOG_LOOKUP, "edbid not found...%d windowbin:%d", (int)a_edbid, a_edbidwindowbin);
  return nullptr;
}

// Unlike the window-bin form above, this one takes the bin as given, never tries the machine bin
// and does not look at the access. A non-null result may therefore still have undefined access.
CDbDatum* CDatabase::FindInWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid) {
  if (!WindowBinCheck(a_edbidwindow, a_edbbin, a_edbid)) return nullptr;
  return CDbDatum::DbDatumFindQuick(a_edbidwindow, a_edbid, a_edbbin);
}

// Keeps the result of FindInWindowBin only if the datum's own id is the one asked for. With
// a_blSupported set, a datum with undefined access is turned into null as well.
CDbDatum* CDatabase::OwnInWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin, EDBID a_edbid, bool a_blSupported) {
  CDbDatum* datum = FindInWindowBin(a_edbidwindow, a_edbbin, a_edbid);
  if (!datum || datum->GetId() != a_edbid || (a_blSupported && !Accessible(datum))) return nullptr;
  return datum;
}

bool CDatabase::IsIdSupported(EDBID a_edbid) {
  DbLock lock(this);
  // The range test comes first so that a bad id never reaches the lookup. One accessible bin,
  // machine or camera, is enough.
  return IdInRange(a_edbid) && AnyBinAccessible(a_edbid, DB_BIN_MACHINE, DB_BIN_COLOR_REAR);
}

// Read-only-hidden and the other combined accesses count as shown.
bool CDatabase::IsIdSupportedAndNotHidden(EDBID a_edbid) {
  DbLock lock(this);
  if (!IdInRange(a_edbid)) return false;
  for (int bin = DB_BIN_MACHINE; bin <= DB_BIN_COLOR_REAR; bin++) {
    CDbDatum* datum = CDbDatum::DbDatumFindQuick(0, a_edbid, bin);
    // A bin without an object says nothing about the others, so the loop goes on; one shown bin is
    // enough for true.
    if (!datum) continue;
    EDBACCESS access = datum->GetAccess();
    if (access != DB_ACCESS_UNDEFINED && access != DB_ACCESS_DISABLED && access != DB_ACCESS_HIDDEN) return true;
  }
  return false;
}

// Tests only the front and rear color bins, so a setting held by the machine bin alone is not a
// color one. The loop needs the two enumerators to be neighbours.
bool CDatabase::IsIdColor(EDBID a_edbid) {
  DbLock lock(this);
  return IdInRange(a_edbid) && AnyBinAccessible(a_edbid, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR);
}

// The same test over the two bitonal bins. A setting present in both kinds of camera bin is
// bitonal and color at once.
bool CDatabase::IsIdBitonal(EDBID a_edbid) {
  DbLock lock(this);
  return IdInRange(a_edbid) && AnyBinAccessible(a_edbid, DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR);
}

// Logs a null datum and returns the given result from the function that uses the macro. The
// do-while wrapper makes it a single statement, so it can be followed by a semicolon anywhere a
// statement fits.
#define DATUM_OR_RETURN(datum, result)               \
  do {                                               \
    if (!(datum)) {                                  \
      OSLOG(OS_LOG_ERROR, "Bad a_hdbdatum...");      \
      return result;                                 \
    }                                                \
  } while (0)

// Valid ids start at 1, so the 0 returned for null cannot be mistaken for a real setting.
int CDatabase::GetId(CDbDatum* a_pdbdatum) {
  DATUM_OR_RETURN(a_pdbdatum, 0);
  return a_pdbdatum->GetId();
}

int CDatabase::GetBin(CDbDatum* a_pdbdatum) {
  DATUM_OR_RETURN(a_pdbdatum, 0);
  return a_pdbdatum->GetBin();
}

int CDatabase::GetDataType(CDbDatum* a_pdbdatum) {
  DATUM_OR_RETURN(a_pdbdatum, 0);
  return a_pdbdatum->GetDataType();
}

int CDatabase::GetContainerType(CDbDatum* a_pdbdatum) {
  DATUM_OR_RETURN(a_pdbdatum, 0);
  return a_pdbdatum->GetContainerType();
}

// The record's name without its "DB_ID_" prefix.
const char* CDatabase::GetName(CDbDatum* a_pdbdatum) {
  DATUM_OR_RETURN(a_pdbdatum, nullptr);
  const DbLookup2* record = a_pdbdatum->GetLookup2();
  // A datum without a usable record still gets a printable text, so null comes back only for a
  // null datum. The log lines below that print GetName with %s rely on this.
  if (!record || !record->szName) {
    OSLOG(OS_LOG_PROGRAM, "Add edbid %d to lookup.dbc...", (int)a_pdbdatum->GetId());
    return "???";
  }
  const char* name = record->szName;
  // Steps over six characters without comparing them to the prefix, and stops at the terminator,
  // so a shorter name gives an empty string. The result points into the record's own text and is
  // not the caller's to free.
  for (int i = 0; i < 6 && name[0]; i++) name++;
  return name;
}

// ---------------------------------------------------------------------------
// Value lists and bounds.

CDbDatum* CDatabase::Window0(CDbDatum* a_pdbdatum) {
  return CDbDatum::DbDatumFindQuick(0, a_pdbdatum->GetId(), a_pdbdatum->GetBin());
}

// The window-0 enumeration of a datum; when tested, one that is not an
// enumeration or not in this database is refused with its name.
CDbEnum* CDatabase::Window0Enum(CDbDatum* a_pdbdatum, bool a_blTested) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL...");
    return nullptr;
  }
  CDbDatum* datum = Window0(a_pdbdatum);
  if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_ENUM) {
    if (a_blTested) OSLOG(OS_LOG_ERROR, "%s isn't a CENUM...", GetName(a_pdbdatum));
    return nullptr;
  }
  if (a_blTested && datum->GetAccess() == DB_ACCESS_UNDEFINED) {
    OSLOG(OS_LOG_ERROR, "%s isn't in this database...", GetName(a_pdbdatum));
    return nullptr;
  }
  // The cast is sound because the container type was compared above.
  return static_cast<CDbEnum*>(datum);
}

// The message is only the text logged for a null datum. A wrong container is logged every time
// here, and the access is not looked at, so bounds can be read from a setting with undefined
// access.
CDbRange* CDatabase::Window0Range(CDbDatum* a_pdbdatum, const char* a_szNullMessage) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "%s", a_szNullMessage);
    return nullptr;
  }
  CDbDatum* datum = Window0(a_pdbdatum);
  if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_RANGE) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum not a range...%d", (int)a_pdbdatum->GetId());
    return nullptr;
  }
  return static_cast<CDbRange*>(datum);
}

// Works on the very datum given, not on its window-0 object, and checks neither null nor container
// type. The caller must already know that it holds an enumeration.
int CDatabase::EnumGetCurrentItemCount(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  return static_cast<CDbEnum*>(a_pdbdatum)->GetCurrentItemCount();
}

// Goes with EnumGetCurrentItemCount: same datum, same preconditions, with an index below that
// count.
int CDatabase::EnumGetCurrentItem(CDbDatum* a_pdbdatum, int a_iIndex) {
  DbLock lock(this);
  return static_cast<CDbEnum*>(a_pdbdatum)->GetCurrentItem(a_iIndex);
}

// Counts the list on window 0, where EnumGetCurrentItemCount counts the list of the datum passed.
// Null, a wrong container and undefined access all give 0.
int CDatabase::EnumGetItemCount(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, true);
  return datum ? datum->GetCurrentItemCount() : 0;
}

// The 0 for a refused datum looks the same as an item whose value is 0, so take the count first
// and ask only for indexes below it.
int CDatabase::EnumGetItem(CDbDatum* a_pdbdatum, int a_iIndex) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return datum ? datum->GetCurrentItem(a_iIndex) : 0;
}

// A datum refused by the tested lookup has no items, hence false.
bool CDatabase::EnumHasCurrentItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, true);
  return datum && datum->HasCurrentItem(a_iValue);
}

// The edit lands on the window-0 list, so it shows through the window-0 readers above for every
// window's datum of that id and bin.
EOSSTS CDatabase::EnumAddItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  // Null is tested apart from the lookup so that it gives OS_STS_FAIL, while a datum without a
  // window-0 enumeration gives DB_STS_BADCONTAINER. That is a database status carried in the
  // EOSSTS type, so callers must expect codes of both kinds.
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL...");
    return OS_STS_FAIL;
  }
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return datum ? datum->AddCurrentItem(a_iValue) : (EOSSTS)DB_STS_BADCONTAINER;
}

// Deletes from the same window-0 list and splits its failures in the same way as EnumAddItem.
EOSSTS CDatabase::EnumDeleteItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL...");
    return OS_STS_FAIL;
  }
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return datum ? datum->DeleteCurrentItem(a_iValue) : (EOSSTS)DB_STS_BADCONTAINER;
}

EOSSTS CDatabase::EnumDeleteAllItems(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_PROGRAM, "a_hdbdatum is NULL...");
    return OS_STS_FAIL;
  }
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  // The untested lookup is silent about a wrong container, so the log line is written here.
  if (!datum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is not an enumeration...");
    return (EOSSTS)DB_STS_BADCONTAINER;
  }
  // The call gives no status to pass on; once a list has been found, success is reported even if
  // it was already empty.
  datum->DeleteAllCurrentItems();
  return OS_STS_SUCCESS;
}

// Counts the default list, which is kept apart from the current one: the two counts can differ,
// and an index valid for one may not be valid for the other.
int CDatabase::EnumGetDefaultItemCount(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, true);
  return datum ? datum->GetDefaultItemCount() : 0;
}

int CDatabase::EnumGetDefaultItem(CDbDatum* a_pdbdatum, int a_iIndex) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return datum ? datum->GetDefaultItem(a_iIndex) : 0;
}

// Calls a_pfnItem for each item in list order until it returns false. The result is false only
// when the callback stopped the walk; an empty list or a refused datum gives true. The lock is
// held throughout, so the callback must not wait for a thread that needs the database.
bool CDatabase::EnumVisitItems(CDbDatum* a_pdbdatum, bool a_blDefault, EnumItemProc a_pfnItem, void* a_pvContext) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, true);
  if (!datum) return true;
  // The count is read once, before the first call, so the callback must not remove items from the
  // list being walked.
  const int count = a_blDefault ? datum->GetDefaultItemCount() : datum->GetCurrentItemCount();
  for (int i = 0; i < count; ++i)
    if (!a_pfnItem(a_pvContext, a_blDefault ? datum->GetDefaultItem(i) : datum->GetCurrentItem(i))) return false;
  return true;
}

bool CDatabase::EnumHasDefaultItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, true);
  return datum && datum->HasDefaultItem(a_iValue);
}

// The default-list editors act on the datum given: callers hand them
// window-0 objects.
EOSSTS CDatabase::EnumAddDefaultItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return (EOSSTS)DB_STS_BADCONTAINER;
  return static_cast<CDbEnum*>(a_pdbdatum)->AddDefaultItem(a_iValue);
}

EOSSTS CDatabase::EnumDeleteDefaultItem(CDbDatum* a_pdbdatum, int a_iValue) {
  DbLock lock(this);
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) return (EOSSTS)DB_STS_BADCONTAINER;
  return static_cast<CDbEnum*>(a_pdbdatum)->DeleteDefaultItem(a_iValue);
}

// Takes null, unlike the add and the single delete, and answers it with DB_STS_BADARGUMENT so that
// it can be told from a wrong container.
EOSSTS CDatabase::EnumDeleteAllDefaultItems(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) return (EOSSTS)DB_STS_BADARGUMENT;
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_ENUM) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is not an enumeration...");
    return (EOSSTS)DB_STS_BADCONTAINER;
  }
  static_cast<CDbEnum*>(a_pdbdatum)->DeleteAllDefaultItems();
  return OS_STS_SUCCESS;
}

bool CDatabase::EnumIsSelectionList(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return datum && datum->IsSelectionList();
}

// With no window-0 enumeration the answer is true, where EnumIsSelectionList answers false.
bool CDatabase::EnumMatchAcrossBins(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbEnum* datum = Window0Enum(a_pdbdatum, false);
  return !datum || datum->MatchAcrossBins();
}

// A refused datum gives 0, which is also a possible bound. Callers that must tell the two apart
// need to check the container type first. The other five bound getters work the same way.
int CDatabase::RangeGetCurrentMin(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "Bad a_hdbdatum...");
  return datum ? datum->GetMin() : 0;
}

int CDatabase::RangeGetCurrentMax(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "a_hdbdatum is NULL...");
  return datum ? datum->GetMax() : 0;
}

int CDatabase::RangeGetCurrentStep(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "a_hdbdatum is NULL...");
  return datum ? datum->GetStep() : 0;
}

int CDatabase::RangeGetDefaultMin(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "a_hdbdatum is NULL...");
  return datum ? datum->GetDefaultMin() : 0;
}

int CDatabase::RangeGetDefaultMax(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "a_hdbdatum is NULL...");
  return datum ? datum->GetDefaultMax() : 0;
}

int CDatabase::RangeGetDefaultStep(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  CDbRange* datum = Window0Range(a_pdbdatum, "a_hdbdatum is NULL...");
  return datum ? datum->GetDefaultStep() : 0;
}

// The record itself can be null for a valid datum, as GetName and RestoreAll both allow for.
DbLookup2* CDatabase::LookupGet(CDbDatum* a_pdbdatum) {
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is NULL...");
    return nullptr;
  }
  return a_pdbdatum->GetLookup2();
}

// Reads the datum passed rather than its window-0 object. The container type is tested before the
// access, so a setting that is not a string is reported as such even when it is also undefined.
unsigned long CDatabase::StringGetMaxLength(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) {
    OSLOG(OS_LOG_ERROR, "a_hdbdatum is null...");
    return 0;
  }
  if (a_pdbdatum->GetContainerType() != DB_CONTAINERTYPE_STRING) {
    OSLOG(OS_LOG_ERROR, "%s isn't a CSTRING...", GetName(a_pdbdatum));
    return 0;
  }
  if (a_pdbdatum->GetAccess() == DB_ACCESS_UNDEFINED) {
    OSLOG(OS_LOG_ERROR, "%s isn't in this database...", GetName(a_pdbdatum));
    return 0;
  }
  return a_pdbdatum->GetSizetMaxString();
}

// Does its own lookup because Window0Range would log an error for null or another container. Here
// both are ordinary cases answered with true.
bool CDatabase::RangeMatchAcrossBins(CDbDatum* a_pdbdatum) {
  DbLock lock(this);
  if (!a_pdbdatum) return true;
  CDbDatum* datum = Window0(a_pdbdatum);
  if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_RANGE) return true;
  return static_cast<CDbRange*>(datum)->MatchAcrossBins();
}

// ---------------------------------------------------------------------------
// Maps.

namespace {

// Exchanges A with B and C with D, so applying the same swap twice gives the first bin back. The
// search and machine bins belong to no pair and return unchanged; a bin past the rear color one
// does too, but is logged.
EDBBIN SwapBins(EDBBIN a_edbbin, int a_iA, int a_iB, int a_iC, int a_iD) {
  if (a_edbbin > DB_BIN_COLOR_REAR) {
    OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", (int)a_edbbin);
    return a_edbbin;
  }
  if (a_edbbin == a_iA) return (EDBBIN)a_iB;
  if (a_edbbin == a_iB) return (EDBBIN)a_iA;
  if (a_edbbin == a_iC) return (EDBBIN)a_iD;
  if (a_edbbin == a_iD) return (EDBBIN)a_iC;
  return a_edbbin;
}

}  // namespace

// Changes bitonal to color and keeps the side: 2 and 4 are the front bins, 3 and 5 the rear ones.
EDBBIN CDatabase::GetBinSameSide(EDBBIN a_edbbin) { return SwapBins(a_edbbin, 2, 4, 3, 5); }
// Changes the side and keeps bitonal or color: 2 with 3, 4 with 5.
EDBBIN CDatabase::GetBinOtherSide(EDBBIN a_edbbin) { return SwapBins(a_edbbin, 2, 3, 4, 5); }
// Changes both at once: 2 goes to 5 and 3 to 4, the same as the two maps above applied one after
// the other.
EDBBIN CDatabase::GetBinOppositeImageSide(EDBBIN a_edbbin) { return SwapBins(a_edbbin, 2, 5, 3, 4); }

EDBBIN CDatabase::GetBinFromWindowBin(EDBID_WINDOWBIN a_edbidwindowbin) {
  if (a_edbidwindowbin < 0 || a_edbidwindowbin >= kWindowBins) {
    OSLOG(OS_LOG_PROGRAM, "bad a_edbidwindowbin...");
    return DB_BIN_SEARCH;
  }
  // The remainder picks the camera bin within the window: window-bin 6 gives 2 + 6 % 4 = 4, the
  // front color bin.
  return (EDBBIN)(DB_BIN_BITONAL_FRONT + a_edbidwindowbin % 4);
}

// Windows 0 to 10 with a camera bin give window * 4 + bin - 2; the search
// and machine bins have none; bin 6 and window 11 stand for window-bin 0
// where there is one.
EDBID_WINDOWBIN CDatabase::ComposeWindowBin(EDBID_WINDOW a_edbidwindow, EDBBIN a_edbbin) {
  if (a_edbidwindow < 0 || a_edbidwindow > DB_WINDOW_COUNT || a_edbbin < DB_BIN_SEARCH || a_edbbin > DB_BIN_LAST)
    return -1;
  // Comes before the bin tests, so this window gives 0 with any bin in range, even the search or
  // machine bin.
  if (a_edbidwindow == DB_WINDOW_COUNT) return 0;
  // Windows 0 to 9 give 0 for this bin and window 10 gives -1. Without this line, bin 6 would run
  // into the formula and yield the next window's first number.
  if (a_edbbin == DB_BIN_LAST) return a_edbidwindow < kMaxWindow ? 0 : -1;
  if (a_edbbin < DB_BIN_BITONAL_FRONT) return -1;
  // Window 3 with bin 4 gives 12 + 4 - 2 = 14, which DecomposeWindowBin turns back into 3 and 4.
  // The highest result is 40 + 5 - 2 = 43.
  return a_edbidwindow * 4 + a_edbbin - DB_BIN_BITONAL_FRONT;
}

// An index out of range leaves both outputs untouched, so callers must set them beforehand. Either
// pointer may be null when only one half is wanted.
void CDatabase::DecomposeWindowBin(EDBID_WINDOWBIN a_edbidwindowbin, EDBID_WINDOW* a_pedbidwindow, EDBBIN* a_pedbbin) {
  if (a_edbidwindowbin < 0 || a_edbidwindowbin >= kWindowBins) return;
  if (a_pedbidwindow) *a_pedbidwindow = a_edbidwindowbin / 4;
  if (a_pedbbin) *a_pedbbin = (EDBBIN)(DB_BIN_BITONAL_FRONT + a_edbidwindowbin % 4);
}

// Only the four camera bins have a tag. The machine and search bins get the logged fallback, so
// the result is never null.
const char* CDatabase::GetContextTag(EDBBIN a_edbbin) {
  switch (a_edbbin) {
    case DB_BIN_BITONAL_FRONT:
      return "bitonalfront";
    case DB_BIN_BITONAL_REAR:
      return "bitonalrear";
    case DB_BIN_COLOR_FRONT:
      return "colorfront";
    case DB_BIN_COLOR_REAR:
      return "colorrear";
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized bin...%d", (int)a_edbbin);
      return "badcamera";
  }
}

// Several accesses share a word, so the tag cannot be turned back into the access. The combined
// hidden ones read "hidden" here although IsIdSupportedAndNotHidden counts them as shown.
const char* CDatabase::GetAccessTag(EDBACCESS a_edbaccess) {
  switch (a_edbaccess) {
    case DB_ACCESS_UNDEFINED:
      return "undefined";
    case DB_ACCESS_DISABLED:
    case DB_ACCESS_READWRITEDISABLED:
      return "disabled";
    case DB_ACCESS_HIDDEN:
    case DB_ACCESS_READWRITEHIDDEN:
    case DB_ACCESS_READONLYHIDDEN:
      return "hidden";
    case DB_ACCESS_READONLY:
      return "readonly";
    case DB_ACCESS_READWRITE:
      return "readwrite";
    case DB_ACCESS_ENABLED:
      return "enabled";
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized access...%d", (int)a_edbaccess);
      return "undefined";
  }
}

// Cropping modes 2 fixed, 3 relative, 5 long paper and 9 photo-in-region
// take a box; 1 automatic, 4 aggressive and 8 photo do not.
bool CDatabase::IsCroppingBoxAllow(int a_edbidcroppingmode) {
  switch (a_edbidcroppingmode) {
    case 2:
    case 3:
    case 5:
    case 9:
      return true;
    case 1:
    case 4:
    case 8:
      return false;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized cropping mode...%d", a_edbidcroppingmode);
      return false;
  }
}

// A4 (18) where the locale measures in metric, US letter (2) elsewhere.
int CDatabase::GetDefaultSupportedSizes() { return COsLocale::GetMeasurement() == 1 ? 18 : 2; }
