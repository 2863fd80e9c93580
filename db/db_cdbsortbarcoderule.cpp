/*
 * Holds one barcode sorting rule: its values, the ranges they may take, the checks on incoming
 * text, and the XML written for the scanner or for the report. Text from a reading goes through a
 * setter, which checks it against the sorter's or the model's configuration, stores it in a holder
 * owned by the rule, and marks or adjusts the values that depend on it. Validate() then derives
 * from the chosen modes which values are enabled or hidden, without changing the values. The
 * writers differ in this: the device text leaves out what the modes do not use, the report has
 * everything. The length limits and the region ranges must be in place before their setters can
 * accept a value, which is why the constructor fills them in.
 */
#include "db/db_cdbsortbarcoderule.h"

#include <algorithm>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sorttext.h"
#include "db/db_sortdestroy.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"

namespace {

// The smallest search region, and the grid the user interface offers.
const int kRegionMinimum = 1200;
const int kRegionStep = 12;
// Longest text to compare with, in bytes and without the terminating zero.
const size_t kCompareTextMax = 32;

// A holder can be null when its allocation failed; its value then reads as 0. The helpers below
// pass over a null holder in the same way, so the loops in the rule need no tests of their own.
int Current(const CDbSortRange* a_pvalue) { return a_pvalue ? a_pvalue->GetCurrent() : 0; }

// A template because text and range holders are separate types that both offer SetAccess();
// Modified() below does the same for SetModified().
template <class Holder>
void Access(Holder* a_pvalue, EDBACCESS a_eaccess) {
  if (a_pvalue) a_pvalue->SetAccess(a_eaccess);
}

template <class Holder>
void Modified(Holder* a_pvalue) {
  if (a_pvalue) a_pvalue->SetModified();
}

// Turns null into an empty text, so that a refused null can be logged with %s and measured with
// strlen().
const char* Value(const char* a_szValue) { return a_szValue ? a_szValue : ""; }

}  // namespace

// Every holder pointer must be null before Initialize() runs: it creates only the holders that are
// missing, and the setters it calls already touch the holders of other values, which may not exist
// yet.
CDbSortBarcodeRule::CDbSortBarcodeRule(CDbSorter* a_pdbsorter, CDbSortBarcode* a_pdbsortbarcode)
    : m_pdbsorter(a_pdbsorter), m_pdbsortbarcode(a_pdbsortbarcode), m_ilengthmin(0), m_ilengthmax(0),
      m_pSortBarcodeType(nullptr), m_pSortBarcodeSide(nullptr), m_pSortBarcodeIndex(nullptr),
      m_pSortBarcodeCompareMode(nullptr), m_pSortBarcodeCompareModeNumber(nullptr),
      m_pSortBarcodeCompareModeString(nullptr), m_pSortBarcodeCompareNumber(nullptr),
      m_pSortBarcodeCompareString(nullptr), m_pSortBarcodeLengthMode(nullptr), m_pSortBarcodeLength1(nullptr),
      m_pSortBarcodeLength2(nullptr), m_pSortBarcodeSearchMode(nullptr), m_pSortBarcodeSearchArea(nullptr),
      m_pSortBarcodeImageOffsetX(nullptr), m_pSortBarcodeImageOffsetY(nullptr), m_pSortBarcodeImageWidth(nullptr),
      m_pSortBarcodeImageHeight(nullptr), m_bldestroyed(false) {
  Initialize();
}

// A copy goes through the setters, so their consequences apply to it as to
// an edited rule; then it takes the source's access and bounds as they are.
CDbSortBarcodeRule::CDbSortBarcodeRule(const CDbSortBarcodeRule* a_psource)
    : CDbSortBarcodeRule(a_psource->m_pdbsorter, a_psource->m_pdbsortbarcode) {
  // Each entry pairs a setter with the holder it fills, so one loop can copy both the text and the
  // access. The order counts: setting the type to nonedetected resets the comparison and length
  // modes, so the type stands first and the source's own modes are written after it.
  struct TextField {
    int (CDbSortBarcodeRule::*pfnSetter)(const char*);
    CDbSortString* CDbSortBarcodeRule::*pmember;
  };
  static const TextField kTexts[] = {
      {&CDbSortBarcodeRule::SetSortBarcodeType, &CDbSortBarcodeRule::m_pSortBarcodeType},
      {&CDbSortBarcodeRule::SetSortBarcodeSide, &CDbSortBarcodeRule::m_pSortBarcodeSide},
      {&CDbSortBarcodeRule::SetSortBarcodeCompareMode, &CDbSortBarcodeRule::m_pSortBarcodeCompareMode},
      {&CDbSortBarcodeRule::SetSortBarcodeCompareModeNumber, &CDbSortBarcodeRule::m_pSortBarcodeCompareModeNumber},
      {&CDbSortBarcodeRule::SetSortBarcodeCompareModeString, &CDbSortBarcodeRule::m_pSortBarcodeCompareModeString},
      {&CDbSortBarcodeRule::SetSortBarcodeCompareNumber, &CDbSortBarcodeRule::m_pSortBarcodeCompareNumber},
      {&CDbSortBarcodeRule::SetSortBarcodeCompareString, &CDbSortBarcodeRule::m_pSortBarcodeCompareString},
      {&CDbSortBarcodeRule::SetSortBarcodeLengthMode, &CDbSortBarcodeRule::m_pSortBarcodeLengthMode},
      {&CDbSortBarcodeRule::SetSortBarcodeSearchMode, &CDbSortBarcodeRule::m_pSortBarcodeSearchMode},
      {&CDbSortBarcodeRule::SetSortBarcodeSearchArea, &CDbSortBarcodeRule::m_pSortBarcodeSearchArea}};
  for (const TextField& field : kTexts) {
    const CDbSortString* source = a_psource->*field.pmember;
    if (!source) continue;
    // A source holder without a text leaves the target with its initial value, but the access is
    // copied in either case.
    if (source->GetCurrentString()) (this->*field.pfnSetter)(source->GetCurrentString());
    Access(this->*field.pmember, source->GetAccess());
  }
  // The ranges do not go through their setters. The source's minimum, maximum and step are taken
  // along with the value, and the two lengths are copied one by one without the adjustment
  // SetLength() would make between them.
  CDbSortRange* CDbSortBarcodeRule::*const kRanges[] = {
      &CDbSortBarcodeRule::m_pSortBarcodeIndex,        &CDbSortBarcodeRule::m_pSortBarcodeLength1,
      &CDbSortBarcodeRule::m_pSortBarcodeLength2,      &CDbSortBarcodeRule::m_pSortBarcodeImageOffsetX,
      &CDbSortBarcodeRule::m_pSortBarcodeImageOffsetY, &CDbSortBarcodeRule::m_pSortBarcodeImageWidth,
      &CDbSortBarcodeRule::m_pSortBarcodeImageHeight};
  for (CDbSortRange* CDbSortBarcodeRule::*member : kRanges) {
    const CDbSortRange* source = a_psource->*member;
    CDbSortRange* target = this->*member;
    if (!source || !target) continue;
    target->SetCurrentConstraints(source->GetCurrent(), source->GetMin(), source->GetMax(), source->GetStep(), false);
    target->SetAccess(source->GetAccess());
  }
  // The id and the four access values.
  m_head.CopyFrom(a_psource->m_head);
}

// Clones holder by holder, with neither Initialize() nor any setter, so no default is filled in,
// no value is checked again and no dependent value is changed. The tag parameter only selects this
// constructor over the copying one above. The destroyed flag is not taken over: the new rule has
// its own life.
CDbSortBarcodeRule::CDbSortBarcodeRule(const CDbSortBarcodeRule* a_psource, SortExactCopy)
    : m_pdbsorter(a_psource->m_pdbsorter), m_pdbsortbarcode(a_psource->m_pdbsortbarcode),
      m_ilengthmin(a_psource->m_ilengthmin), m_ilengthmax(a_psource->m_ilengthmax),
      m_pSortBarcodeType(SortCloneString(a_psource->m_pSortBarcodeType)),
      m_pSortBarcodeSide(SortCloneString(a_psource->m_pSortBarcodeSide)),
      m_pSortBarcodeIndex(SortCloneRange(a_psource->m_pSortBarcodeIndex)),
      m_pSortBarcodeCompareMode(SortCloneString(a_psource->m_pSortBarcodeCompareMode)),
      m_pSortBarcodeCompareModeNumber(SortCloneString(a_psource->m_pSortBarcodeCompareModeNumber)),
      m_pSortBarcodeCompareModeString(SortCloneString(a_psource->m_pSortBarcodeCompareModeString)),
      m_pSortBarcodeCompareNumber(SortCloneString(a_psource->m_pSortBarcodeCompareNumber)),
      m_pSortBarcodeCompareString(SortCloneString(a_psource->m_pSortBarcodeCompareString)),
      m_pSortBarcodeLengthMode(SortCloneString(a_psource->m_pSortBarcodeLengthMode)),
      m_pSortBarcodeLength1(SortCloneRange(a_psource->m_pSortBarcodeLength1)),
      m_pSortBarcodeLength2(SortCloneRange(a_psource->m_pSortBarcodeLength2)),
      m_pSortBarcodeSearchMode(SortCloneString(a_psource->m_pSortBarcodeSearchMode)),
      m_pSortBarcodeSearchArea(SortCloneString(a_psource->m_pSortBarcodeSearchArea)),
      m_pSortBarcodeImageOffsetX(SortCloneRange(a_psource->m_pSortBarcodeImageOffsetX)),
      m_pSortBarcodeImageOffsetY(SortCloneRange(a_psource->m_pSortBarcodeImageOffsetY)),
      m_pSortBarcodeImageWidth(SortCloneRange(a_psource->m_pSortBarcodeImageWidth)),
      m_pSortBarcodeImageHeight(SortCloneRange(a_psource->m_pSortBarcodeImageHeight)), m_bldestroyed(false) {
  m_head.CloneFrom(a_psource->m_head);
}

CDbSortBarcodeRule::~CDbSortBarcodeRule() {
  // The lock pointer is static and so shared by all rules, while the flag belongs to this one.
  // Both go to the helper together with the clean-up it is to run.
  static void volatile* s_pvpLock = nullptr;
  SortDestroyOnce(&s_pvpLock, &m_bldestroyed, [this] {
    Clear();
  });
}

// Loops over the addresses of the members, not their values, so that each pointer can be set to
// null after its object is deleted. The sorter and the feature the rule points to are not owned
// and are left alone.
void CDbSortBarcodeRule::Clear() {
  for (CDbSortString** text : {&m_pSortBarcodeType, &m_pSortBarcodeSide, &m_pSortBarcodeCompareMode,
                               &m_pSortBarcodeCompareModeNumber, &m_pSortBarcodeCompareModeString,
                               &m_pSortBarcodeCompareNumber, &m_pSortBarcodeCompareString, &m_pSortBarcodeLengthMode,
                               &m_pSortBarcodeSearchMode, &m_pSortBarcodeSearchArea}) {
    OsMemDelete(*text);
    *text = nullptr;
  }
  for (CDbSortRange** range : {&m_pSortBarcodeIndex, &m_pSortBarcodeLength1, &m_pSortBarcodeLength2,
                               &m_pSortBarcodeImageOffsetX, &m_pSortBarcodeImageOffsetY, &m_pSortBarcodeImageWidth,
                               &m_pSortBarcodeImageHeight}) {
    OsMemDelete(*range);
    *range = nullptr;
  }
  m_head.Destroy();
}

// ---------------------------------------------------------------------------
// What the scanner and the model offer.

CDatabase* CDbSortBarcodeRule::Db() const { return m_pdbsorter ? m_pdbsorter->GetDatabase() : nullptr; }

// Without a sorter there is neither a configuration nor a database. The callers test for null; the
// length limits then become 0 and the checks on enumerated values refuse everything.
CDbConfig* CDbSortBarcodeRule::Store() const { return m_pdbsorter ? m_pdbsorter->GetSorterConfig() : nullptr; }

// The usable sheet height: the height adjustment where the model offers
// one, else the model's sheet.  The setting exists on every model; one
// not offered, or not given a value yet (0), is no height.
int CDbSortBarcodeRule::HeightBasis() const {
  // With an adjustment of 14000 and a model sheet of 17000 the result is 14000; if the adjustment
  // is undefined or 0 it is 17000. Without a database the height is 0.
  CDatabase* db = Db();
  if (!db) return 0;
  CDbDatum* adjust = db->Find(DB_ID_PHYSICALHEIGHTADJUST);
  if (adjust && adjust->GetAccess() != DB_ACCESS_UNDEFINED && adjust->GetCurrentLong() > 0)
    return (int)adjust->GetCurrentLong();
  return (int)db->ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
}

// Across the sheet the region may reach the larger sheet dimension.
int CDbSortBarcodeRule::WidthBasis() const {
  // With a sheet 10200 wide and a height basis of 16800 the result is 16800, so the height
  // adjustment can influence the width as well.
  CDatabase* db = Db();
  const int width = db ? (int)db->ConfigRangeGetMax("sheetwidth", DB_CONFIG_TARGET_SCANNER) : 0;
  return std::max(width, HeightBasis());
}

// Returns false and leaves the output untouched when the configuration has no maximum, so callers
// set their variable to 0 beforehand. Initialize() ignores the result and goes on with 0; the
// index check treats it as a failure.
bool CDbSortBarcodeRule::BarcodeCountMax(int* a_piMax) const {
  CDatabase* db = Db();
  if (!db || !db->ConfigExists("barcodecount_adf_rangemax", DB_CONFIG_TARGET_NONE)) return false;
  *a_piMax = (int)db->ConfigRangeGetMax("barcodecount", DB_CONFIG_TARGET_ADF);
  return true;
}

// Null and empty texts are refused before the sorter is asked. The setters rely on this: after a
// successful check they use the text in strcmp() without testing it for null.
bool CDbSortBarcodeRule::IsEnum(const char* a_szId, const char* a_szValue) const {
  return a_szValue && a_szValue[0] && m_pdbsorter && m_pdbsorter->ValidateEnum(a_szId, a_szValue);
}

// The two search settings are checked against the model's configuration for the feeder instead of
// the sorter's lists. If the model lists no first value for the setting, every text is refused.
bool CDbSortBarcodeRule::IsModelEnum(const char* a_szId, const char* a_szValue) const {
  CDatabase* db = Db();
  return db && a_szValue && a_szValue[0] && db->ConfigEnumGetFirst(a_szId, DB_CONFIG_TARGET_ADF) &&
         db->ConfigEnumExists(a_szId, a_szValue, DB_CONFIG_TARGET_ADF);
}

// Both ends of the range are allowed. Text that is not a number gets its own log line, while a
// number out of range is reported by the caller.
bool CDbSortBarcodeRule::IsLength(const char* a_szValue) const {
  long value = 0;
  if (!SortDecimalOf(a_szValue, &value)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", Value(a_szValue));
    return false;
  }
  return value >= m_ilengthmin && value <= m_ilengthmax;
}

// The limits are read from the holder, so the holder must have been given its range first. A null
// holder refuses every value, and SetRegion() depends on that before it uses the pointer.
bool CDbSortBarcodeRule::IsRegion(const CDbSortRange* a_pvalue, const char* a_szValue) {
  long value = 0;
  if (!SortDecimalOf(a_szValue, &value)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", Value(a_szValue));
    return false;
  }
  return a_pvalue && value >= a_pvalue->GetMin() && value <= a_pvalue->GetMax();
}

// ---------------------------------------------------------------------------
// Initialisation.

void CDbSortBarcodeRule::Initialize() {
  // Fills in whatever the rule does not have yet; a holder that exists is left as it is. The
  // length limits are read first, because the length holders created further down take them as
  // their range. Without a configuration both limits are 0.
  CDbConfig* store = Store();
  m_ilengthmin = store ? (int)store->RangeGetMin("sortbarcodelength", DB_CONFIG_TARGET_SCANNER) : 0;
  m_ilengthmax = store ? (int)store->RangeGetMax("sortbarcodelength", DB_CONFIG_TARGET_SCANNER) : 0;
  // Stays 0 when the model states no barcode count, which gives the index the range 0 to 0.
  int count = 0;
  BarcodeCountMax(&count);
  // A value the scanner does not admit leaves its holder empty.
  struct Start {
    // The holder and its setter are named by member pointers, so the table can be static and serve
    // every rule.
    CDbSortString* CDbSortBarcodeRule::*pmember;
    int (CDbSortBarcodeRule::*pfnSetter)(const char*);
    const char* szValue;
  };
  static const Start kTexts[] = {
      {&CDbSortBarcodeRule::m_pSortBarcodeType, &CDbSortBarcodeRule::SetSortBarcodeType, "any1d"},
      {&CDbSortBarcodeRule::m_pSortBarcodeSide, &CDbSortBarcodeRule::SetSortBarcodeSide, "front"},
      {nullptr, nullptr, nullptr},
      {&CDbSortBarcodeRule::m_pSortBarcodeCompareMode, &CDbSortBarcodeRule::SetSortBarcodeCompareMode, "none"},
      {&CDbSortBarcodeRule::m_pSortBarcodeCompareModeNumber, &CDbSortBarcodeRule::SetSortBarcodeCompareModeNumber,
       "equal"},
      {&CDbSortBarcodeRule::m_pSortBarcodeCompareModeString, &CDbSortBarcodeRule::SetSortBarcodeCompareModeString,
       "equal"},
      {&CDbSortBarcodeRule::m_pSortBarcodeCompareNumber, &CDbSortBarcodeRule::SetSortBarcodeCompareNumber, "1"},
      {&CDbSortBarcodeRule::m_pSortBarcodeCompareString, &CDbSortBarcodeRule::SetSortBarcodeCompareString, "?"},
      {&CDbSortBarcodeRule::m_pSortBarcodeLengthMode, &CDbSortBarcodeRule::SetSortBarcodeLengthMode, "any"}};
  for (const Start& start : kTexts) {
    // The row of null pointers marks the place of the index, which is a range and does not fit the
    // table's text type.
    if (!start.pmember) {
      // The index comes between the side and the comparison.
      if (!m_pSortBarcodeIndex) {
        // The holder starts at 0 by itself. Where the model states no barcode count the setter
        // refuses the "0", and the holder simply keeps its start value.
        m_pSortBarcodeIndex = OsMemNew(CDbSortRange, DB_ACCESS_UNDEFINED, 0, 0, count, 1);
        SetSortBarcodeIndex("0");
      }
      continue;
    }
    // The holder is created before the setter is called, although the setter could create it. A
    // refused value never gets as far as StoreText(), and the rule would then have no holder at
    // all for this setting.
    if (this->*start.pmember) continue;
    this->*start.pmember = OsMemNew(CDbSortString);
    (this->*start.pfnSetter)(start.szValue);
  }
  // Both lengths start at the lower limit. They are built directly from the limits, so no check is
  // needed, and being equal they are in order for the mode "between".
  for (CDbSortRange** length : {&m_pSortBarcodeLength1, &m_pSortBarcodeLength2})
    if (!*length) *length = OsMemNew(CDbSortRange, DB_ACCESS_UNDEFINED, m_ilengthmin, m_ilengthmin, m_ilengthmax, 1);
  if (!m_pSortBarcodeSearchMode) {
    // The search mode and area come after the table because their values depend on the model. As
    // above, the holder is there first, so a model without the value leaves it empty rather than
    // missing.
    m_pSortBarcodeSearchMode = OsMemNew(CDbSortString);
    SetSortBarcodeSearchMode("horizontalandvertical");
  }
  if (!m_pSortBarcodeSearchArea) {
    m_pSortBarcodeSearchArea = OsMemNew(CDbSortString);
    SetSortBarcodeSearchArea("entiredocument");
  }
  if (!m_pSortBarcodeImageOffsetX) {
    // Created without a range; the Init call that follows supplies it. The pair belongs together,
    // because the region setters check against the range stored in the holder.
    m_pSortBarcodeImageOffsetX = OsMemNew(CDbSortRange);
    InitSortBarcodeImageOffsetX();
  }
  if (!m_pSortBarcodeImageOffsetY) {
    m_pSortBarcodeImageOffsetY = OsMemNew(CDbSortRange);
    InitSortBarcodeImageOffsetY();
  }
  if (!m_pSortBarcodeImageWidth) {
    m_pSortBarcodeImageWidth = OsMemNew(CDbSortRange);
    InitSortBarcodeImageWidth();
  }
  if (!m_pSortBarcodeImageHeight) {
    m_pSortBarcodeImageHeight = OsMemNew(CDbSortRange);
    InitSortBarcodeImageHeight();
  }
  // The id is set only if the head could create its parts. A new rule starts with number 0.
  if (m_head.Create()) SetSortMgrId(0);
}

void CDbSortBarcodeRule::InitRegion(CDbSortRange* a_pvalue, int a_iCurrent, int a_iMin, int a_iMax) {
  // The access stays undefined until Validate() decides whether the region applies.
  if (a_pvalue) a_pvalue->InitRangeLong(DB_ACCESS_UNDEFINED, a_iCurrent, a_iMin, a_iMax, kRegionStep);
}

int CDbSortBarcodeRule::InitSortBarcodeImageOffsetX() {
  // The largest offset leaves room for the smallest region: on a basis of 10200 the offset runs
  // from 0 to 10200 - 1200 = 9000.
  InitRegion(m_pSortBarcodeImageOffsetX, 0, 0, WidthBasis() - kRegionMinimum);
  return 0;
}

int CDbSortBarcodeRule::InitSortBarcodeImageOffsetY() {
  // Same reckoning down the sheet, with the height basis in place of the width.
  InitRegion(m_pSortBarcodeImageOffsetY, 0, 0, HeightBasis() - kRegionMinimum);
  return 0;
}

int CDbSortBarcodeRule::InitSortBarcodeImageWidth() {
  // The width starts at its maximum, so together with an offset of 0 the initial region covers the
  // whole basis. With a basis of 10200 the range is 1200 to 10200.
  const int width = WidthBasis();
  InitRegion(m_pSortBarcodeImageWidth, width, kRegionMinimum, width);
  return 0;
}

int CDbSortBarcodeRule::InitSortBarcodeImageHeight() {
  // Starts at the full height for the same reason. The basis is fetched once and used both as the
  // current value and as the maximum.
  const int height = HeightBasis();
  InitRegion(m_pSortBarcodeImageHeight, height, kRegionMinimum, height);
  return 0;
}

// ---------------------------------------------------------------------------
// The checks.

bool CDbSortBarcodeRule::ValidateSortBarcodeType(const char* a_szValue) { return IsEnum("sortbarcodetype", a_szValue); }

bool CDbSortBarcodeRule::ValidateSortBarcodeSide(const char* a_szValue) { return IsEnum("sortbarcodeside", a_szValue); }

// With a count of 8, "0" and "8" pass and "9" is refused. If the model states no count, nothing
// passes, not even 0, and the log tells this apart from a bad value.
bool CDbSortBarcodeRule::ValidateSortBarcodeIndex(const char* a_szValue) {
  long value = 0;
  if (!SortDecimalOf(a_szValue, &value)) return false;
  int count = 0;
  if (!BarcodeCountMax(&count)) {
    OSLOG(OS_LOG_ERROR, "ValidateSortBarcodeIndex() - couldn't find <barcodecount> inquiry value...");
    return false;
  }
  return value <= count;
}

bool CDbSortBarcodeRule::ValidateSortBarcodeCompareMode(const char* a_szValue) {
  return IsEnum("sortbarcodecomparemode", a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeCompareModeNumber(const char* a_szValue) {
  return IsEnum("sortbarcodecomparemodenumber", a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeCompareModeString(const char* a_szValue) {
  return IsEnum("sortbarcodecomparemodestring", a_szValue);
}

// Leading zeros count as digits: the scanner compares the digits read.
bool CDbSortBarcodeRule::ValidateSortBarcodeCompareNumber(const char* a_szValue) {
  // The presence of the digit limits is tested first, so that a missing setting is logged as such
  // and not as a wrong number of digits.
  CDbConfig* store = Store();
  if (!store || !store->Exists("sortbarcodecomparenumberdigits_rangemax", DB_CONFIG_TARGET_SCANNER)) {
    OSLOG(OS_LOG_ERROR, "ValidateSortBarcodeCompareNumber() - couldn't find <sortbarcodecomparenumberdigits> inquiry "
                        "value...");
    return false;
  }
  long value = 0;
  // The number test comes before the counting, so the length taken below is that of a numeric
  // text.
  if (!SortDecimalOf(a_szValue, &value)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", Value(a_szValue));
    return false;
  }
  // The limits apply to how many digits there are and not to the size of the number. With limits
  // of 1 to 9, "007" counts as three digits and passes, while a ten-digit number is refused.
  const long minimum = store->RangeGetMin("sortbarcodecomparenumberdigits", DB_CONFIG_TARGET_SCANNER);
  const long maximum = store->RangeGetMax("sortbarcodecomparenumberdigits", DB_CONFIG_TARGET_SCANNER);
  const long digits = (long)strlen(Value(a_szValue));
  if (digits >= minimum && digits <= maximum) return true;
  OSLOG(OS_LOG_ERROR, "ValidateSortBarcodeCompareNumber() - number of digits in input value <%s> is out of range: "
                      "<%ld>-<%ld>...",
        Value(a_szValue), minimum, maximum);
  return false;
}

bool CDbSortBarcodeRule::ValidateSortBarcodeCompareString(const char* a_szValue) {
  // A null text has length 0 and is refused like an empty one. A text of 32 bytes passes, one of
  // 33 does not.
  const size_t length = strlen(Value(a_szValue));
  return length > 0 && length <= kCompareTextMax;
}

bool CDbSortBarcodeRule::ValidateSortBarcodeLengthMode(const char* a_szValue) {
  return IsEnum("sortbarcodelengthmode", a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeLength1(const char* a_szValue) { return IsLength(a_szValue); }

// Both lengths share the same limits. Their order relative to each other is not a matter for this
// check; SetLength() and SetSortBarcodeLengthMode() take care of it.
bool CDbSortBarcodeRule::ValidateSortBarcodeLength2(const char* a_szValue) { return IsLength(a_szValue); }

bool CDbSortBarcodeRule::ValidateSortBarcodeSearchMode(const char* a_szValue) {
  return IsModelEnum("barcodesearchmode", a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeSearchArea(const char* a_szValue) {
  return IsModelEnum("barcodesearcharea", a_szValue);
}

// The four region checks differ only in the holder whose range they apply, so the offsets and the
// sizes each have their own limits.
bool CDbSortBarcodeRule::ValidateSortBarcodeImageOffsetX(const char* a_szValue) {
  return IsRegion(m_pSortBarcodeImageOffsetX, a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeImageOffsetY(const char* a_szValue) {
  return IsRegion(m_pSortBarcodeImageOffsetY, a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeImageWidth(const char* a_szValue) {
  return IsRegion(m_pSortBarcodeImageWidth, a_szValue);
}

bool CDbSortBarcodeRule::ValidateSortBarcodeImageHeight(const char* a_szValue) {
  return IsRegion(m_pSortBarcodeImageHeight, a_szValue);
}

// ---------------------------------------------------------------------------
// Storing.

int CDbSortBarcodeRule::StoreText(CDbSortString** a_ppvalue, const char* a_szValue, const char* a_szSetter) {
  // Takes the address of the member, so that a holder created here ends up in the rule. The result
  // is 0 when stored, 2 when there is no memory, and 1 when the holder refuses the text.
  if (!*a_ppvalue) *a_ppvalue = OsMemNew(CDbSortString);
  if (!*a_ppvalue) {
    OSLOG(OS_LOG_PROGRAM, "%s() - OsMemAlloc failed...", a_szSetter);
    return 2;
  }
  int sts = (*a_ppvalue)->SetCurrentString(a_szValue);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "%s() - SetCurrentString() failed...<%d>", a_szSetter, sts);
  return 1;
}

// The caller passes the outcome of its own check, which lets one function serve all enumerated
// settings. A refused value returns 1 and leaves the old text standing.
int CDbSortBarcodeRule::SetEnumText(bool a_blValid, CDbSortString** a_ppvalue, const char* a_szValue,
                                    const char* a_szId, const char* a_szSetter) {
  if (!a_blValid) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for '%s'...<%s>", a_szId, Value(a_szValue));
    return 1;
  }
  return StoreText(a_ppvalue, a_szValue, a_szSetter);
}

// The index and the lengths take their value with their range and step;
// the holder's modified mark stays as it was.
int CDbSortBarcodeRule::StoreBounded(CDbSortRange** a_ppvalue, const char* a_szValue, int a_iMin, int a_iMax,
                                     const char* a_szSetter) {
  if (!*a_ppvalue) *a_ppvalue = OsMemNew(CDbSortRange, DB_ACCESS_UNDEFINED, a_iMin, a_iMin, a_iMax, 1);
  if (!*a_ppvalue) {
    OSLOG(OS_LOG_PROGRAM, "%s() - OsMemAlloc failed...", a_szSetter);
    return 2;
  }
  long value = 0;
  // The result is not tested because the callers have already checked the text with the same
  // conversion.
  SortDecimalOf(a_szValue, &value);
  // The range is written again along with the value, so a holder whose bounds came from another
  // rule returns to the limits that hold here.
  int sts = (*a_ppvalue)->SetCurrentConstraints((int)value, a_iMin, a_iMax, 1, false);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_ERROR, "SetCurrentConstraints() failed...<%d>", sts);
  return 1;
}

int CDbSortBarcodeRule::SetSortBarcodeType(const char* a_szValue) {
  int sts = SetEnumText(ValidateSortBarcodeType(a_szValue), &m_pSortBarcodeType, a_szValue, "sortbarcodetype",
                        "SetSortBarcodeType");
  if (sts != 0) return sts;
  // A sheet without a barcode has nothing to compare or measure.
  if (strcmp(a_szValue, "nonedetected") == 0) {
    SetSortBarcodeCompareMode("none");
    SetSortBarcodeLengthMode("any");
  }
  // The holders marked here are exactly those Validate() hides for nonedetected. Their access can
  // change with the type even if their value does not, so they count as modified. Keep the two
  // places in step when a setting is added.
  Modified(m_pSortBarcodeIndex);
  for (CDbSortString* text : {m_pSortBarcodeCompareMode, m_pSortBarcodeCompareModeNumber,
                              m_pSortBarcodeCompareModeString, m_pSortBarcodeCompareNumber, m_pSortBarcodeCompareString,
                              m_pSortBarcodeLengthMode})
    Modified(text);
  Modified(m_pSortBarcodeLength1);
  Modified(m_pSortBarcodeLength2);
  return 0;
}

// No other value depends on the side, so nothing else is marked.
int CDbSortBarcodeRule::SetSortBarcodeSide(const char* a_szValue) {
  return SetEnumText(ValidateSortBarcodeSide(a_szValue), &m_pSortBarcodeSide, a_szValue, "sortbarcodeside",
                     "SetSortBarcodeSide");
}

int CDbSortBarcodeRule::SetSortBarcodeIndex(const char* a_szValue) {
  if (!ValidateSortBarcodeIndex(a_szValue)) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for 'sortbarcodeindex'...<%s>", Value(a_szValue));
    return 1;
  }
  int count = 0;
  // The count is fetched again for the range. It cannot be missing at this point, since the check
  // above has just required it.
  BarcodeCountMax(&count);
  return StoreBounded(&m_pSortBarcodeIndex, a_szValue, 0, count, "SetSortBarcodeIndex");
}

int CDbSortBarcodeRule::SetSortBarcodeCompareMode(const char* a_szValue) {
  int sts = SetEnumText(ValidateSortBarcodeCompareMode(a_szValue), &m_pSortBarcodeCompareMode, a_szValue,
                        "sortbarcodecomparemode", "SetSortBarcodeCompareMode");
  if (sts != 0) return sts;
  // These four are shown or hidden by the comparison mode, so they are marked even though their
  // texts stay the same.
  for (CDbSortString* text : {m_pSortBarcodeCompareModeNumber, m_pSortBarcodeCompareModeString,
                              m_pSortBarcodeCompareNumber, m_pSortBarcodeCompareString})
    Modified(text);
  return 0;
}

int CDbSortBarcodeRule::SetSortBarcodeCompareModeNumber(const char* a_szValue) {
  return SetEnumText(ValidateSortBarcodeCompareModeNumber(a_szValue), &m_pSortBarcodeCompareModeNumber, a_szValue,
                     "sortbarcodecomparemodenumber", "SetSortBarcodeCompareModeNumber");
}

int CDbSortBarcodeRule::SetSortBarcodeCompareModeString(const char* a_szValue) {
  return SetEnumText(ValidateSortBarcodeCompareModeString(a_szValue), &m_pSortBarcodeCompareModeString, a_szValue,
                     "sortbarcodecomparemodestring", "SetSortBarcodeCompareModeString");
}

int CDbSortBarcodeRule::SetSortBarcodeCompareNumber(const char* a_szValue) {
  // Three outcomes are kept apart. An empty text returns 1 and leaves everything alone, an invalid
  // one returns 3, and a good one is stored. For an invalid number the old value stays but is
  // marked as modified.
  if (!Value(a_szValue)[0]) {
    OSLOGDBG(OS_LOG_INFO, "SetSortBarcodeCompareNumber() - number of digits in input value is zero...");
    return 1;
  }
  if (!ValidateSortBarcodeCompareNumber(a_szValue)) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for 'sortbarcodecomparenumber'...<%s>. Reverting to previous value...",
          a_szValue);
    Modified(m_pSortBarcodeCompareNumber);
    return 3;
  }
  return StoreText(&m_pSortBarcodeCompareNumber, a_szValue, "SetSortBarcodeCompareNumber");
}

int CDbSortBarcodeRule::SetSortBarcodeCompareString(const char* a_szValue) {
  // Follows the number setter: 1 for empty, 3 with the old text kept and marked for one that is
  // too long. Past this test the pointer cannot be null, so it can go to the log directly.
  if (!Value(a_szValue)[0]) {
    OSLOGDBG(OS_LOG_INFO, "SetSortBarcodeCompareString() - number of characters in input value is zero...");
    return 1;
  }
  if (!ValidateSortBarcodeCompareString(a_szValue)) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for 'sortbarcodecomparestring'...<%s>", a_szValue);
    Modified(m_pSortBarcodeCompareString);
    return 3;
  }
  return StoreText(&m_pSortBarcodeCompareString, a_szValue, "SetSortBarcodeCompareString");
}

int CDbSortBarcodeRule::SetSortBarcodeLengthMode(const char* a_szValue) {
  int sts = SetEnumText(ValidateSortBarcodeLengthMode(a_szValue), &m_pSortBarcodeLengthMode, a_szValue,
                        "sortbarcodelengthmode", "SetSortBarcodeLengthMode");
  if (sts != 0) return sts;
  // Entering "between" puts the lengths in order by raising the second: 20 and 8 become 20 and 20.
  // In the other modes the two are independent, so they may well be out of order until now.
  if (strcmp(a_szValue, "between") == 0 && m_pSortBarcodeLength1 && m_pSortBarcodeLength2 &&
      m_pSortBarcodeLength1->GetCurrent() > m_pSortBarcodeLength2->GetCurrent())
    m_pSortBarcodeLength2->SetCurrent(m_pSortBarcodeLength1->GetCurrent(), true);
  // Both are marked because the mode decides which of them are shown.
  Modified(m_pSortBarcodeLength1);
  Modified(m_pSortBarcodeLength2);
  return 0;
}

// Between two lengths the first never exceeds the second: the other one
// follows the value just set.
int CDbSortBarcodeRule::SetLength(CDbSortRange** a_ppvalue, CDbSortRange* a_pother, bool a_blFirst,
                                  const char* a_szValue, const char* a_szId, const char* a_szSetter) {
  // A refused length returns 3 and marks the unchanged holder, as the comparison setters do.
  if (!IsLength(a_szValue)) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for '%s'...<%s>", a_szId, Value(a_szValue));
    Modified(*a_ppvalue);
    return 3;
  }
  int sts = StoreBounded(a_ppvalue, a_szValue, m_ilengthmin, m_ilengthmax, a_szSetter);
  // Outside "between" the other length is left alone; it does not apply, or applies only by
  // itself.
  if (sts != 0 || !a_pother || !SortStringIs(m_pSortBarcodeLengthMode, "between")) return sts;
  const int value = (*a_ppvalue)->GetCurrent();
  // Suppose the lengths are 5 and 10. Setting the first to 12 moves the second to 12, and setting
  // the second to 3 moves the first to 3. A value that keeps the order changes nothing else.
  if (a_blFirst ? value > a_pother->GetCurrent() : value < a_pother->GetCurrent()) a_pother->SetCurrent(value, true);
  return 0;
}

int CDbSortBarcodeRule::SetSortBarcodeLength1(const char* a_szValue) {
  return SetLength(&m_pSortBarcodeLength1, m_pSortBarcodeLength2, true, a_szValue, "sortbarcodelength1",
                   "SetSortBarcodeLength1");
}

int CDbSortBarcodeRule::SetSortBarcodeLength2(const char* a_szValue) {
  return SetLength(&m_pSortBarcodeLength2, m_pSortBarcodeLength1, false, a_szValue, "sortbarcodelength2",
                   "SetSortBarcodeLength2");
}

// The check looks up the name barcodesearchmode, while the log uses the rule's own name with the
// sort prefix. The same holds for the search area.
int CDbSortBarcodeRule::SetSortBarcodeSearchMode(const char* a_szValue) {
  return SetEnumText(ValidateSortBarcodeSearchMode(a_szValue), &m_pSortBarcodeSearchMode, a_szValue,
                     "sortbarcodesearchmode", "SetSortBarcodeSearchMode");
}

int CDbSortBarcodeRule::SetSortBarcodeSearchArea(const char* a_szValue) {
  int sts = SetEnumText(ValidateSortBarcodeSearchArea(a_szValue), &m_pSortBarcodeSearchArea, a_szValue,
                        "sortbarcodesearcharea", "SetSortBarcodeSearchArea");
  if (sts != 0) return sts;
  // The index applies when the region does not, and the other way round, so a new search area
  // changes the access of all five.
  for (CDbSortRange* range : {m_pSortBarcodeIndex, m_pSortBarcodeImageOffsetX, m_pSortBarcodeImageOffsetY,
                              m_pSortBarcodeImageWidth, m_pSortBarcodeImageHeight})
    Modified(range);
  return 0;
}

// The step of a region is offered, not enforced.
int CDbSortBarcodeRule::SetRegion(CDbSortRange* a_pvalue, const char* a_szValue, const char* a_szId,
                                  const char* a_szSetter) {
  // The text is converted here because the value is needed below; IsRegion() converts it again for
  // its range test and also refuses a null holder. No holder is created on demand as for the
  // lengths, since a new one would have no range. A multiple of 12 is not required, so 1205 is
  // taken if it lies in the range.
  long value = 0;
  if (!SortDecimalOf(a_szValue, &value)) {
    OSLOG(OS_LOG_ERROR, "Values for this field must be numeric...<%s>", Value(a_szValue));
    return 1;
  }
  if (!IsRegion(a_pvalue, a_szValue)) {
    OSLOG(OS_LOG_ERROR, "Invalid Value for '%s'...<%s>", a_szId, Value(a_szValue));
    return 1;
  }
  int sts = a_pvalue->SetCurrent((int)value, false);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "%s() - SetCurrent() failed...<%d>", a_szSetter, sts);
  return 1;
}

int CDbSortBarcodeRule::SetSortBarcodeImageOffsetX(const char* a_szValue) {
  return SetRegion(m_pSortBarcodeImageOffsetX, a_szValue, "sortbarcodeimageoffsetx", "SetSortBarcodeImageOffsetX");
}

int CDbSortBarcodeRule::SetSortBarcodeImageOffsetY(const char* a_szValue) {
  return SetRegion(m_pSortBarcodeImageOffsetY, a_szValue, "sortbarcodeimageoffsety", "SetSortBarcodeImageOffsetY");
}

// Checked against the range of the width alone; the current offset plays no part in it. The height
// is handled alike.
int CDbSortBarcodeRule::SetSortBarcodeImageWidth(const char* a_szValue) {
  return SetRegion(m_pSortBarcodeImageWidth, a_szValue, "sortbarcodeimagewidth", "SetSortBarcodeImageWidth");
}

int CDbSortBarcodeRule::SetSortBarcodeImageHeight(const char* a_szValue) {
  return SetRegion(m_pSortBarcodeImageHeight, a_szValue, "sortbarcodeimageheight", "SetSortBarcodeImageHeight");
}

// The id and the four access values for change, move and delete are kept in the head, and the rule
// only passes them on.
int CDbSortBarcodeRule::SetSortMgrId(int a_iNumber) { return m_head.SetSortMgrId(a_iNumber, "SetSortMgrId()"); }

int CDbSortBarcodeRule::SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup,
                                        EDBACCESS a_eaccessmovedown, EDBACCESS a_eaccessdelete) {
  return m_head.SetAccessValues(a_eaccesschange, a_eaccessmoveup, a_eaccessmovedown, a_eaccessdelete);
}

// ---------------------------------------------------------------------------
// Access.

int CDbSortBarcodeRule::Validate() {
  // Works by layers: everything is enabled first, then each mode hides what it does not use, and
  // the type has the last word. Starting from a full reset means that nothing hidden by an earlier
  // choice stays hidden. Only access changes, so a hidden value is still there when its mode
  // returns. The result is 0 in every case.
  CDbSortString* const texts[] = {m_pSortBarcodeType,           m_pSortBarcodeSide,
                                  m_pSortBarcodeCompareMode,    m_pSortBarcodeCompareModeNumber,
                                  m_pSortBarcodeCompareModeString, m_pSortBarcodeCompareNumber,
                                  m_pSortBarcodeCompareString,  m_pSortBarcodeLengthMode,
                                  m_pSortBarcodeSearchMode,     m_pSortBarcodeSearchArea};
  CDbSortRange* const ranges[] = {m_pSortBarcodeIndex,        m_pSortBarcodeLength1,      m_pSortBarcodeLength2,
                                  m_pSortBarcodeImageOffsetX, m_pSortBarcodeImageOffsetY, m_pSortBarcodeImageWidth,
                                  m_pSortBarcodeImageHeight};
  for (CDbSortString* text : texts) Access(text, DB_ACCESS_ENABLED);
  for (CDbSortRange* range : ranges) Access(range, DB_ACCESS_ENABLED);

  // With "any" neither length applies, with "between" both do, and with the remaining modes only
  // the first.
  if (SortStringIs(m_pSortBarcodeLengthMode, "any")) {
    Access(m_pSortBarcodeLength1, DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeLength2, DB_ACCESS_HIDDEN);
  } else if (!SortStringIs(m_pSortBarcodeLengthMode, "between")) {
    Access(m_pSortBarcodeLength2, DB_ACCESS_HIDDEN);
  }

  // At most one of the two is true, so at most one pair of mode and value is shown. With "none"
  // both pairs are hidden.
  const bool number = SortStringIs(m_pSortBarcodeCompareMode, "number");
  const bool string = SortStringIs(m_pSortBarcodeCompareMode, "string");
  Access(m_pSortBarcodeCompareModeNumber, number ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  Access(m_pSortBarcodeCompareNumber, number ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  Access(m_pSortBarcodeCompareModeString, string ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);
  Access(m_pSortBarcodeCompareString, string ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);

  // A partial search works with the region and hides the index; any other area shows the index and
  // hides the four region values.
  const bool partial = SortStringIs(m_pSortBarcodeSearchArea, "partialdocument");
  Access(m_pSortBarcodeIndex, partial ? DB_ACCESS_HIDDEN : DB_ACCESS_ENABLED);
  for (CDbSortRange* region : {m_pSortBarcodeImageOffsetX, m_pSortBarcodeImageOffsetY, m_pSortBarcodeImageWidth,
                               m_pSortBarcodeImageHeight})
    Access(region, partial ? DB_ACCESS_ENABLED : DB_ACCESS_HIDDEN);

  // Must come last, because the blocks above may have enabled these again: a comparison mode of
  // "number" would otherwise show its fields for a sheet without a barcode. The side, the search
  // settings and the region keep the access they were given above.
  if (SortStringIs(m_pSortBarcodeType, "nonedetected")) {
    Access(m_pSortBarcodeIndex, DB_ACCESS_HIDDEN);
    for (CDbSortString* text : {m_pSortBarcodeCompareMode, m_pSortBarcodeCompareModeNumber,
                                m_pSortBarcodeCompareModeString, m_pSortBarcodeCompareNumber,
                                m_pSortBarcodeCompareString, m_pSortBarcodeLengthMode})
      Access(text, DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeLength1, DB_ACCESS_HIDDEN);
    Access(m_pSortBarcodeLength2, DB_ACCESS_HIDDEN);
  }
  return 0;
}

// Clears the marks on the values only; the access and the values themselves are not touched. A
// holder added to the rule must be listed here as well as in Validate(), Clear() and both copying
// constructors.
void CDbSortBarcodeRule::ClearModifiedFlags() {
  for (CDbSortString* text : {m_pSortBarcodeType, m_pSortBarcodeSide, m_pSortBarcodeCompareMode,
                              m_pSortBarcodeCompareModeNumber, m_pSortBarcodeCompareModeString,
                              m_pSortBarcodeCompareNumber, m_pSortBarcodeCompareString, m_pSortBarcodeLengthMode,
                              m_pSortBarcodeSearchMode, m_pSortBarcodeSearchArea})
    if (text) text->ClearModified();
  for (CDbSortRange* range : {m_pSortBarcodeIndex, m_pSortBarcodeLength1, m_pSortBarcodeLength2,
                              m_pSortBarcodeImageOffsetX, m_pSortBarcodeImageOffsetY, m_pSortBarcodeImageWidth,
                              m_pSortBarcodeImageHeight})
    if (range) range->ClearModified();
}

// ---------------------------------------------------------------------------
// Writing.

int CDbSortBarcodeRule::ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport) {
  return SortRuleAppendXml(this, a_u32Size, a_pszBuffer, a_blReport);
}

int CDbSortBarcodeRule::WriteXml(SortText* a_ptext, bool a_blReport) {
  // The mark is taken before anything is written and handed to End() once the rule is complete, so
  // the two calls enclose the whole element. The head writes the opening tag, and the closing tag
  // below has to match it in name and depth.
  const size_t mark = a_ptext->Mark();
  m_head.WriteOpen(a_ptext, "sortbarcoderule", a_blReport, 2);
  if (a_blReport)
    WriteReport(a_ptext);
  else
    WriteDevice(a_ptext);
  a_ptext->Cat("\t\t</sortbarcoderule>\n");
  a_ptext->End(mark);
  return 0;
}

namespace {

// Two overloads let the writer name text and range values in the same way. This one leaves the
// writing of the element to SortText.
void Element(SortText* a_ptext, const char* a_szTabs, const char* a_szName, const CDbSortString* a_pvalue) {
  a_ptext->Element(a_szTabs, a_szName, SortStringText(a_pvalue));
}

// A range is written as a plain decimal number, and a missing holder gives 0 instead of dropping
// the element.
void Element(SortText* a_ptext, const char* a_szTabs, const char* a_szName, const CDbSortRange* a_pvalue) {
  a_ptext->Catf("%s<%s>%d</%s>\n", a_szTabs, a_szName, Current(a_pvalue), a_szName);
}

}  // namespace

// Only what applies to the chosen modes goes to the scanner.
bool CDbSortBarcodeRule::WriteDevice(SortText* a_ptext) {
  // The first four elements are written whatever the modes are. The type itself is not tested
  // here: choosing nonedetected sets the comparison to "none" and the length mode to "any", and
  // that keeps the optional elements out.
  Element(a_ptext, "\t\t\t", "sortbarcodetype", m_pSortBarcodeType);
  Element(a_ptext, "\t\t\t", "sortbarcodeside", m_pSortBarcodeSide);
  Element(a_ptext, "\t\t\t", "sortbarcodeindex", m_pSortBarcodeIndex);
  Element(a_ptext, "\t\t\t", "sortbarcodecomparemode", m_pSortBarcodeCompareMode);
  // The mode within the comparison comes before its value. With "none" neither branch is taken and
  // the comparison mode stands alone.
  if (SortStringIs(m_pSortBarcodeCompareMode, "number")) {
    Element(a_ptext, "\t\t\t", "sortbarcodecomparemodenumber", m_pSortBarcodeCompareModeNumber);
    Element(a_ptext, "\t\t\t", "sortbarcodecomparenumber", m_pSortBarcodeCompareNumber);
  } else if (SortStringIs(m_pSortBarcodeCompareMode, "string")) {
    Element(a_ptext, "\t\t\t", "sortbarcodecomparemodestring", m_pSortBarcodeCompareModeString);
    Element(a_ptext, "\t\t\t", "sortbarcodecomparestring", m_pSortBarcodeCompareString);
  }
  Element(a_ptext, "\t\t\t", "sortbarcodelengthmode", m_pSortBarcodeLengthMode);
  // The lengths follow the same rule as in Validate(): none for "any", both for "between", the
  // first alone otherwise.
  if (!SortStringIs(m_pSortBarcodeLengthMode, "any"))
    Element(a_ptext, "\t\t\t", "sortbarcodelength1", m_pSortBarcodeLength1);
  if (SortStringIs(m_pSortBarcodeLengthMode, "between"))
    Element(a_ptext, "\t\t\t", "sortbarcodelength2", m_pSortBarcodeLength2);
  a_ptext->Cat("\t\t\t<barcode>\n");
  Element(a_ptext, "\t\t\t\t", "barcodesearchmode", m_pSortBarcodeSearchMode);
  Element(a_ptext, "\t\t\t\t", "barcodesearcharea", m_pSortBarcodeSearchArea);
  // The region is written only for a partial search. Without it the barcode element holds just the
  // search mode and area.
  if (SortStringIs(m_pSortBarcodeSearchArea, "partialdocument")) {
    a_ptext->Cat("\t\t\t\t<region>\n");
    Element(a_ptext, "\t\t\t\t\t", "imageoffsetx", m_pSortBarcodeImageOffsetX);
    Element(a_ptext, "\t\t\t\t\t", "imageoffsety", m_pSortBarcodeImageOffsetY);
    Element(a_ptext, "\t\t\t\t\t", "imagewidth", m_pSortBarcodeImageWidth);
    Element(a_ptext, "\t\t\t\t\t", "imageheight", m_pSortBarcodeImageHeight);
    a_ptext->Cat("\t\t\t\t</region>\n");
  }
  a_ptext->Cat("\t\t\t</barcode>\n");
  return true;
}

// Every value is offered whatever the modes: the access tells which apply.
void CDbSortBarcodeRule::WriteReport(SortText* a_ptext) {
  CDbSorter* sorter = m_pdbsorter;
  // Two ways to report an enumerated value: this one takes the choices for the scanner, the next
  // one those for the feeder, matching the separate checks in IsEnum() and IsModelEnum(). The
  // lambdas capture by reference and must not outlive this call.
  auto list = [&](const char* a_szId, CDbSortString* a_pvalue, const SorterUIOrder* a_porder) {
    sorter->ReportEnumInto(a_ptext, a_szId, a_pvalue, nullptr, false, DB_CONFIG_TARGET_SCANNER, a_porder);
  };
  auto model = [&](const char* a_szId, CDbSortString* a_pvalue, const SorterUIOrder* a_porder) {
    sorter->ReportEnumInto(a_ptext, a_szId, a_pvalue, nullptr, true, DB_CONFIG_TARGET_ADF, a_porder);
  };
  list("sortbarcodetype", m_pSortBarcodeType, s_sortBarcodeTypeUI);
  list("sortbarcodeside", m_pSortBarcodeSide, s_sortBarcodeSideUI);
  sorter->ReportRangeInto(a_ptext, "sortbarcodeindex", m_pSortBarcodeIndex);
  list("sortbarcodecomparemode", m_pSortBarcodeCompareMode, s_sortBarcodeCompareModeUI);
  // Both kinds of comparison are reported, each mode followed by its value, although at most one
  // of them applies at a time.
  list("sortbarcodecomparemodenumber", m_pSortBarcodeCompareModeNumber, s_sortBarcodeCompareModeNumberUI);
  sorter->ReportStringInto(a_ptext, "sortbarcodecomparenumber", m_pSortBarcodeCompareNumber);
  list("sortbarcodecomparemodestring", m_pSortBarcodeCompareModeString, s_sortBarcodeCompareModeStringUI);
  sorter->ReportStringInto(a_ptext, "sortbarcodecomparestring", m_pSortBarcodeCompareString);
  list("sortbarcodelengthmode", m_pSortBarcodeLengthMode, s_sortBarcodeLengthModeUI);
  sorter->ReportRangeInto(a_ptext, "sortbarcodelength1", m_pSortBarcodeLength1);
  sorter->ReportRangeInto(a_ptext, "sortbarcodelength2", m_pSortBarcodeLength2);
  a_ptext->Cat("\t\t\t<barcode>\n");
  model("barcodesearchmode", m_pSortBarcodeSearchMode, s_sortBarcodeSearchModeUI);
  model("barcodesearcharea", m_pSortBarcodeSearchArea, s_sortBarcodeSearchAreaUI);
  // Unlike in the device text, the region is there for every search area; its hidden access says
  // that it does not apply.
  a_ptext->Cat("\t\t\t\t<region>\n");
  sorter->ReportRangeInto(a_ptext, "imageoffsetx", m_pSortBarcodeImageOffsetX);
  sorter->ReportRangeInto(a_ptext, "imageoffsety", m_pSortBarcodeImageOffsetY);
  sorter->ReportRangeInto(a_ptext, "imagewidth", m_pSortBarcodeImageWidth);
  sorter->ReportRangeInto(a_ptext, "imageheight", m_pSortBarcodeImageHeight);
  a_ptext->Cat("\t\t\t\t</region>\n\t\t\t</barcode>\n");
}

// Writes the current values to the debug log and changes nothing. The access, the ranges and the
// modified marks are not shown, and a missing range holder appears as 0.
void CDbSortBarcodeRule::Dump() {
  OSLOGDBG(OS_LOG_INFO, "      Rule......................................<%s>", m_head.GetSortMgrIdText());
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeType........................<%s>", SortStringText(m_pSortBarcodeType));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeSide........................<%s>", SortStringText(m_pSortBarcodeSide));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeIndex.......................<%d>", Current(m_pSortBarcodeIndex));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeCompareMode.................<%s>", SortStringText(m_pSortBarcodeCompareMode));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeCompareModeNumber...........<%s>", SortStringText(m_pSortBarcodeCompareModeNumber));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeCompareModeString...........<%s>", SortStringText(m_pSortBarcodeCompareModeString));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeCompareNumber...............<%s>", SortStringText(m_pSortBarcodeCompareNumber));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeCompareString...............<%s>", SortStringText(m_pSortBarcodeCompareString));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeLengthMode..................<%s>", SortStringText(m_pSortBarcodeLengthMode));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeLength1.....................<%d>", Current(m_pSortBarcodeLength1));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeLength2.....................<%d>", Current(m_pSortBarcodeLength2));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeSearchMode..................<%s>", SortStringText(m_pSortBarcodeSearchMode));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeSearchArea..................<%s>", SortStringText(m_pSortBarcodeSearchArea));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeImageOffsetX................<%d>", Current(m_pSortBarcodeImageOffsetX));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeImageOffsetY................<%d>", Current(m_pSortBarcodeImageOffsetY));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeImageWidth..................<%d>", Current(m_pSortBarcodeImageWidth));
  OSLOGDBG(OS_LOG_INFO, "         SortBarcodeImageHeight.................<%d>", Current(m_pSortBarcodeImageHeight));
}
