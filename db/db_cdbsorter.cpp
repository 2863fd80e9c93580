// The sorter's life, its features' data by datatype, and the store of
// what the scanner can sort by.
#include "db/db_cdbsorter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter_guard.h"
#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortmultifeed.h"
#include "db/db_cdbsortpatch.h"
#include "db/db_cdbsortsize.h"
#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortread.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

// Handed out by GetStringList(); being static, it needs no release by the caller.
const char s_szSorterStringList[] = "sortmgr";
// These empty elements are the requests that Get() hands to ProcessSortmgrGet(), one for each
// feature.
const char s_szSortGetBarcodeCurrent[] = "<sortbarcodeconfig>\n</sortbarcodeconfig>\n";
const char s_szSortGetMultifeedCurrent[] = "<sortmultifeedconfig>\n</sortmultifeedconfig>\n";
const char s_szSortGetPatchCurrent[] = "<sortpatchconfig>\n</sortpatchconfig>\n";
const char s_szSortGetSizeCurrent[] = "<sortsizeconfig>\n</sortsizeconfig>\n";
// Holds the four requests above in one text, in the same order, for GetAll().
const char s_szSortGetAllCurrent[] =
    "<sortbarcodeconfig>\n</sortbarcodeconfig>\n<sortmultifeedconfig>\n</sortmultifeedconfig>\n"
    "<sortpatchconfig>\n</sortpatchconfig>\n<sortsizeconfig>\n</sortsizeconfig>\n";
// Indexed by the feature's value less one, so the order has to follow the feature enum: barcode,
// multifeed, patch, size.
const char* const kGetSkeletons[] = {s_szSortGetBarcodeCurrent, s_szSortGetMultifeedCurrent, s_szSortGetPatchCurrent,
                                     s_szSortGetSizeCurrent};

// The capabilities every scanner with sorting has, whatever it reported.
const char* const kFixedCapabilities[] = {
    "<enum>\t<id>sortbarcodeside</id>\t<value>bothsides</value>\t<value>front</value>\t<value>rear</value></enum>",
    "<range>\t<id>sortbarcodecomparenumberdigits</id>\t<rangemin>1</rangemin>\t<rangemax>9</rangemax></range>",
    "<enum>\t<id>sortbarcodeenable</id>\t<value>false</value>\t<value>true</value></enum>",
    "<enum>\t<id>sortbarcodeuserotatedimage</id>\t<value>false</value>\t<value>true</value></enum>",
    "<enum>\t<id>sortmultifeedenable</id>\t<value>false</value>\t<value>true</value></enum>",
    "<enum>\t<id>sortsizeenable</id>\t<value>false</value>\t<value>true</value></enum>",
    "<enum>\t<id>sortpatchenable</id>\t<value>false</value>\t<value>true</value></enum>",
};

// Used in log messages and indexed the same way as the requests above.
const char* const kSortNames[] = {"Barcode", "Multifeed", "Patch", "Size"};

// An empty DBCONFIG: the capability store starts with nothing in it.
const char kEmptyDbConfig[] = "<dbconfig><common><reportinquiry></reportinquiry></common></dbconfig>";

}  // namespace

// No feature exists after construction; CreateFeature() makes each one when an inquiry text
// reports it.
CDbSorter::CDbSorter(CDatabase* a_pdatabase)
    : m_pdatabase(a_pdatabase), m_psorterconfig(nullptr), m_psortbarcode(nullptr), m_psortmultifeed(nullptr),
      m_psortpatch(nullptr), m_psortsize(nullptr), m_ecmdaction(SORTER_CMD_NONE), m_ireporttype(0),
      m_ereportcontext(SORTER_REPORTCONTEXT_NONE), m_eeditaction(SORTER_CMD_NONE), m_psortmgridgroup(nullptr),
      m_psortmgridrule(nullptr), m_eeditfeature((EDB_SORTER_FEATURE)0), m_edrvsts(DRV_STS_SUCCESS),
      m_bleditbackup(false), m_bleditcreated(false), m_closed{}, m_lastget{} {
  // The store is made from an empty document, so it exists before any scanner has reported and
  // ValidateEnum() has something to ask.
  m_psorterconfig = OsMemNew(CDbConfig, a_pdatabase, kEmptyDbConfig);
  Initialize();
}

// The features are built with a pointer to this sorter and can reach the store through it, so the
// store is deleted last.
CDbSorter::~CDbSorter() {
  OsMemDelete(m_psortbarcode);
  OsMemDelete(m_psortmultifeed);
  OsMemDelete(m_psortmgridgroup);
  OsMemDelete(m_psortmgridrule);
  OsMemDelete(m_psortpatch);
  OsMemDelete(m_psortsize);
  OsMemDelete(m_psorterconfig);
}

// Ends any open edit and clears the ids of the group and rule being worked on. The features, their
// data and the capability store stay as they are.
void CDbSorter::Initialize() {
  if (!m_psortmgridgroup) m_psortmgridgroup = OsMemNew(CDbSortString);
  if (!m_psortmgridrule) m_psortmgridrule = OsMemNew(CDbSortString);
  m_eeditaction = SORTER_CMD_NONE;
  if (m_psortmgridgroup) m_psortmgridgroup->SetCurrentString("");
  if (m_psortmgridrule) m_psortmgridrule->SetCurrentString("");
  m_eeditfeature = (EDB_SORTER_FEATURE)0;
  m_bleditbackup = false;
  m_bleditcreated = false;
  for (auto& kinds : m_closed) kinds[0] = kinds[1] = CLOSED_NONE;
  m_edrvsts = DRV_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// Names.

const char* CDbSorter::GetFeatureName(EDB_SORTER_FEATURE a_edbsorterfeature) {
  static const char* const names[] = {"barcode", "multifeed", "patch", "size"};
  // This check protects the table lookup below. Get() also relies on the null result to reject a
  // bad feature before it indexes its own table.
  if (a_edbsorterfeature < DB_SORTER_FEATURE_BARCODE || a_edbsorterfeature > DB_SORTER_FEATURE_SIZE) {
    OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Feature...%d", (int)a_edbsorterfeature);
    return nullptr;
  }
  return names[a_edbsorterfeature - DB_SORTER_FEATURE_BARCODE];
}

bool CDbSorter::FeatureExists(EDB_SORTER_FEATURE a_edbsorterfeature) {
  // Methods here call one another while their own guard is alive, as SaveProfile() does with this
  // one, so the guard has to allow nesting.
  CDbSorterGuard guard(m_pdatabase);
  switch (a_edbsorterfeature) {
    case DB_SORTER_FEATURE_BARCODE: return m_psortbarcode != nullptr;
    case DB_SORTER_FEATURE_MULTIFEED: return m_psortmultifeed != nullptr;
    case DB_SORTER_FEATURE_PATCH: return m_psortpatch != nullptr;
    case DB_SORTER_FEATURE_SIZE: return m_psortsize != nullptr;
  }
  OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Feature...%d", (int)a_edbsorterfeature);
  return false;
}

const char* CDbSorter::GetStringList() { return s_szSorterStringList; }

// ---------------------------------------------------------------------------
// Data by datatype.

EDBSTS CDbSorter::Set(int a_iMask, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  CDbSorterGuard guard(m_pdatabase);
  // Current data is run as a command against the sorter. The other datatypes are handed to each
  // feature by SetFeatures().
  if (a_edbsorterdatatype == DB_SORTER_DATATYPE_CURRENT) {
    // A text the sorter refused is a failure: a bad sorter block of a
    // profile must not pass for applied.
    char* reply = ProcessSortmgrSet(a_iMask, a_szXml);
    if (!reply) return DB_STS_FAIL;
    OsMemFree(reply);
    return DB_STS_SUCCESS;
  }
  return SetFeatures(a_iMask, a_edbsorterdatatype, a_szXml);
}

// A feature is made when the inquiry holds its block.
bool CDbSorter::CreateFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml) {
  // A null text creates nothing, but a feature that already exists still gives true. An existing
  // feature is never replaced by a later inquiry.
  const bool reported = a_szXml != nullptr;
  switch (a_edbsorterfeature) {
    case DB_SORTER_FEATURE_BARCODE:
      // The search includes the closing bracket, so "<sortbarcodeconfig>" or "<sortbarcoderule>"
      // does not count as the feature's block.
      if (!m_psortbarcode && reported && strstr(a_szXml, "<sortbarcode>"))
        m_psortbarcode = OsMemNew(CDbSortBarcode, this);
      return m_psortbarcode != nullptr;
    case DB_SORTER_FEATURE_MULTIFEED:
      if (!m_psortmultifeed && reported && strstr(a_szXml, "<sortmultifeed>"))
        m_psortmultifeed = OsMemNew(CDbSortMultifeed, this);
      return m_psortmultifeed != nullptr;
    case DB_SORTER_FEATURE_PATCH:
      if (!m_psortpatch && reported && strstr(a_szXml, "<sortpatch>")) m_psortpatch = OsMemNew(CDbSortPatch, this);
      return m_psortpatch != nullptr;
    case DB_SORTER_FEATURE_SIZE:
      if (!m_psortsize && reported && strstr(a_szXml, "<sortsize>")) m_psortsize = OsMemNew(CDbSortSize, this);
      return m_psortsize != nullptr;
    default: return false;
  }
}

EDBSTS CDbSorter::SetFeatures(int a_iMask, EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml) {
  static const char* const kNoData[] = {"No Sorter Barcode data is defined...", "No Sorter Multifeed data is defined...",
                                        "No Sorter Patch data is defined...", "No Sorter Size data is defined..."};
  // The barcode mask limits the loop to the first feature; any other mask covers all four.
  const int last = a_iMask == DB_GROUP_SORTBARCODE ? DB_SORTER_FEATURE_BARCODE : DB_SORTER_FEATURE_SIZE;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= last; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    // Only an inquiry can create a feature. For other datatypes a feature the scanner did not
    // report is skipped without an error.
    if (a_edbsorterdatatype == DB_SORTER_DATATYPE_INQUIRY) CreateFeature(which, a_szXml);
    if (!FeatureExists(which)) {
      OSLOGDBG(OS_LOG_INFO, "%s", kNoData[feature - 1]);
      continue;
    }
    int sts = Set(which, a_edbsorterdatatype, a_szXml);
    // Status 14 does not stop the loop; SetCommon() uses it for an opening tag that is not in the
    // text, so a text need not hold a block for every feature. Another failure ends the loop, with
    // the earlier features already set.
    if (sts != 0 && sts != 14) return (EDBSTS)sts;
  }
  return DB_STS_SUCCESS;
}

// Returns the reply of a get command built from the feature's empty request. Other datatypes are
// refused here; the overload without the report flag reads those.
char* CDbSorter::Get(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                     bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_CURRENT) {
    OSLOG(OS_LOG_ERROR, "Get() is only supported for 'current'. You asked for <%d>...", (int)a_edbsorterdatatype);
    return nullptr;
  }
  // Called for its range check alone, so that the index into the request table below stays valid.
  if (!GetFeatureName(a_edbsorterfeature)) return nullptr;
  return ProcessSortmgrGet(kGetSkeletons[a_edbsorterfeature - 1], a_blReport);
}

// Asks for all features in a single command, so the caller gets one reply instead of four to join.
char* CDbSorter::GetAll(EDB_SORTER_DATATYPE a_edbsorterdatatype, bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  if (a_edbsorterdatatype != DB_SORTER_DATATYPE_CURRENT) {
    OSLOG(OS_LOG_ERROR, "GetAll() is only supported for 'current'. You asked for <%d>...",
          (int)a_edbsorterdatatype);
    return nullptr;
  }
  return ProcessSortmgrGet(s_szSortGetAllCurrent, a_blReport);
}

// Joins the saved forms of the existing features. If one of them cannot be produced the result is
// null, not a text that lacks a feature.
char* CDbSorter::GetSaved(int a_iMask) {
  CDbSorterGuard guard(m_pdatabase);
  const int last = a_iMask == DB_GROUP_SORTBARCODE ? DB_SORTER_FEATURE_BARCODE : DB_SORTER_FEATURE_SIZE;
  SortText text;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= last; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!FeatureExists(which)) continue;
    char* device = SavedForm(which);
    if (!device) return nullptr;
    text.Append(device);
    // The saved form belongs to this method, so it is released on each pass once its text has been
    // appended.
    OsMemFree(device);
  }
  return TakeReply(&text);
}

// Applies each feature's default text through ProcessSortmgrSet(), the same path that Set() uses
// for current data. It stops at the first failure, and features handled before that keep their
// defaults.
EDBSTS CDbSorter::Reset(int a_iMask) {
  CDbSorterGuard guard(m_pdatabase);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!FeatureExists(which)) continue;
    // The default text is only read and is not freed here; the reply is owned by this method and
    // freed below.
    char* reply = ProcessSortmgrSet(a_iMask, Get(which, DB_SORTER_DATATYPE_DEFAULT));
    if (!reply) {
      OSLOG(OS_LOG_ERROR, "Sort%s -> Reset() failed...%d", kSortNames[feature - 1], 1);
      return DB_STS_FAIL;
    }
    OsMemFree(reply);
  }
  return DB_STS_SUCCESS;
}

// Resets the current data first and touches the profile data only if that worked.
EDBSTS CDbSorter::Clear(int a_iMask) {
  CDbSorterGuard guard(m_pdatabase);
  EDBSTS sts = Reset(a_iMask);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Error Resetting Current Sorter data to Defaults...%d", (int)sts);
    return sts;
  }
  // The null text is the request to drop the profile data; SetCommon() treats null in the same
  // way.
  return SetFeatures(a_iMask, DB_SORTER_DATATYPE_PROFILE, nullptr);
}

// Stores the current state of each existing feature as its profile data. A failure stops the loop,
// and features before it have already been saved.
EDBSTS CDbSorter::SaveProfile() {
  CDbSorterGuard guard(m_pdatabase);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!FeatureExists(which)) continue;
    char* device = SavedForm(which);
    if (!device) return DB_STS_FAIL;
    int sts = Set(which, DB_SORTER_DATATYPE_PROFILE, device);
    OsMemFree(device);
    // As in SetFeatures(), status 14 is not treated as a failure.
    if (sts != 0 && sts != 14) {
      OSLOG(OS_LOG_ERROR, "Sort%s -> Set(%s) failed...%d", kSortNames[feature - 1], GetFeatureName(which), sts);
      return (EDBSTS)sts;
    }
  }
  return DB_STS_SUCCESS;
}

EOSSTS CDbSorter::UpdateReportInquiry(COsXmlTask* a_posxmltask) {
  CDbSorterGuard guard(m_pdatabase);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    // A feature with no inquiry text gives null and adds nothing; the method still returns
    // success.
    const char* inquiry = Get((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_INQUIRY);
    if (inquiry && a_posxmltask) a_posxmltask->AddPassThrough(inquiry, 0, 0);
  }
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The capability store.

EDBSTS CDbSorter::LoadSorterDbConfig() {
  // Builds one inquiry document from the features' own blocks and the fixed capabilities, then
  // loads it into a new store. The tags are indexed by feature value less one, like the tables at
  // the top.
  static const char* const kTags[] = {"sortbarcode", "sortmultifeed", "sortpatch", "sortsize"};
  CDbSorterGuard guard(m_pdatabase);
  SortText text;
  text.Append("<reportinquiry>\n");
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const char* inquiry = Get((EDB_SORTER_FEATURE)feature, DB_SORTER_DATATYPE_INQUIRY);
    if (!inquiry) continue;
    // The longest tag, "</sortmultifeed>", has 16 characters, so both buffers have room to spare.
    // Check this again when adding a longer tag name.
    char open[32], close[32];
    snprintf(open, sizeof open, "<%s>", kTags[feature - 1]);
    snprintf(close, sizeof close, "</%s>", kTags[feature - 1]);
    const char* begin = strstr(inquiry, open);
    const char* end = begin ? strstr(begin + strlen(open), close) : nullptr;
    // A block that is missing, has no closing tag or is empty adds nothing to the document.
    if (!end || end == begin + strlen(open)) continue;
    size_t mark = text.Mark();
    // Copies only what stands between the tags, since the store expects the capabilities directly
    // under the inquiry element. For "<sortsize>ABC</sortsize>" the closing tag is at offset 13
    // and the opening tag has 10 characters, which leaves 3 to copy.
    text.Catf("%.*s\n", (int)(end - begin - strlen(open)), begin + strlen(open));
    text.End(mark);
  }
  for (const char* item : kFixedCapabilities) {
    size_t mark = text.Mark();
    text.Catf("%s\n", item);
    text.End(mark);
  }
  text.Append("</reportinquiry>");
  // Tested once for all the appends above, and before the old store is deleted, so running out of
  // memory here leaves the previous capabilities in use.
  if (!text.Complete()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return (EDBSTS)2;
  }
  // Points into the text object, which therefore has to live until both load steps are done.
  const char* document = text.Text();
  // Each inquiry reloads the store whole: a fresh one forgets what an
  // earlier scanner reported.
  OsMemDelete(m_psorterconfig);
  m_psorterconfig = OsMemNew(CDbConfig, m_pdatabase, kEmptyDbConfig);
  EDBSTS sts = DB_STS_SUCCESS;
  // Processing runs only after a successful load. If either step fails, the old store is already
  // gone and the new one stays in place.
  if (!m_psorterconfig || !m_psorterconfig->LoadReportInquiry(document, 0, false, false, DB_FIRMWARE_ADF)) {
    OSLOG(OS_LOG_ERROR, "Sorter - LoadReportInquiry failed...");
    sts = DB_STS_FAIL;
  } else if (!m_psorterconfig->ProcessReportInquiryXml(nullptr, document, DB_FIRMWARE_ADF)) {
    OSLOG(OS_LOG_PROGRAM, "Sorter - ConfigProcessReportInquiry failed...");
    sts = DB_STS_FAIL;
  }
  return sts;
}

// ---------------------------------------------------------------------------
// Services for the features.

int CDbSorter::SetCommon(const char* a_szXml, const char* a_szOpenTag, const char* a_szCloseTag,
                         char** a_pszTarget) {
  // Null means clear: the stored copy is freed and the call succeeds.
  if (!a_szXml) {
    OsMemFree(*a_pszTarget);
    *a_pszTarget = nullptr;
    return 0;
  }
  // A value may hold the text of the tags (inside CDATA): the copy ends
  // where the element does.
  const char* begin = SortFindTag(a_szXml, a_szOpenTag);
  if (!begin) {
    OSLOG(OS_LOG_ERROR, "Sub-string not found (%s)...%s", a_szOpenTag, a_szXml);
    // A code of its own, so that callers can tell an absent element from a damaged one, which
    // gives 1.
    return 14;
  }
  // Searching from the opening tag skips a closing tag that stands earlier in the text.
  const char* end = SortFindTag(begin, a_szCloseTag);
  if (!end) {
    OSLOG(OS_LOG_ERROR, "Sub-string not found (%s)...%s", a_szCloseTag, a_szXml);
    return 1;
  }
  // The copy includes both tags. In "x<a>1</a>y" the tags start at offsets 1 and 5, so the length
  // is 4 + 4 = 8 and the copy is "<a>1</a>".
  size_t length = (size_t)(end - begin) + strlen(a_szCloseTag);
  char* copy = static_cast<char*>(OsMemAlloc(length + 2));
  if (!copy) {
    OSLOG(OS_LOG_PROGRAM, "DbSorter>>> SetCommon() - OsMemAlloc failed...");
    return 1;
  }
  memcpy(copy, begin, length);
  copy[length] = 0;
  // The old copy is freed only once the new one is complete. A failure above leaves the target
  // unchanged, and the source text may even lie inside the old copy.
  OsMemFree(*a_pszTarget);
  *a_pszTarget = copy;
  return 0;
}

// Returns 0 for a good value, unlike the two checks below, which return true. The comparison is
// exact, so "True" is refused.
int CDbSorter::ValidateTrueFalse(const char* a_szId, const char* a_szValue) {
  if (a_szValue && (!strcmp(a_szValue, "true") || !strcmp(a_szValue, "false"))) return 0;
  OSLOG(OS_LOG_ERROR, "Validation failed: '%s' is neither 'true' nor 'false'...", a_szId ? a_szId : "");
  return 1;
}

// Without a capability store no value is valid.
bool CDbSorter::ValidateEnum(const char* a_szId, const char* a_szValue) {
  CDbSorterGuard guard(m_pdatabase);
  return m_psorterconfig && m_psorterconfig->EnumExists(a_szId, a_szValue, DB_CONFIG_TARGET_SCANNER);
}

// Both limits belong to the range. With clamping on, the value is moved to the nearer limit and
// the result is true: for 1 to 9, 12 becomes 9 and 0 becomes 1. With it off, the range is left
// unchanged.
bool CDbSorter::ValidateRange(CDbSortRange* a_pdbsortrange, bool a_blClamp) {
  if (!a_pdbsortrange) return false;
  const int current = a_pdbsortrange->GetCurrent();
  if (current >= a_pdbsortrange->GetMin() && current <= a_pdbsortrange->GetMax()) return true;
  if (!a_blClamp) return false;
  a_pdbsortrange->SetCurrent(current < a_pdbsortrange->GetMin() ? a_pdbsortrange->GetMin()
                                                                 : a_pdbsortrange->GetMax(), false);
  return true;
}

// Shared by the features' setters, which pass a member that may be null after a failed allocation.
// That gives 2, and a refused text gives 1 with the original code kept in the log.
int CDbSorter::SetSortString(CDbSortString* a_pdbsortstring, const char* a_szValue, const char* a_szId) {
  if (!a_pdbsortstring) {
    OSLOG(OS_LOG_PROGRAM, "SetSortString() - OsMemAlloc failed...");
    return 2;
  }
  int sts = a_pdbsortstring->SetCurrentString(a_szValue);
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "SetSortString() - SetCurrentString() failed...ID=%s; Value=%s; Error Code=%d",
        a_szId ? a_szId : "", a_szValue ? a_szValue : "", sts);
  return 1;
}

void CDbSorter::SetReportContext(E_SORTER_REPORTCONTEXT a_ereportcontext) { m_ereportcontext = a_ereportcontext; }

// The barcode feature tells a rule from a rule group by the command text;
// the other features set the context while they read.
E_SORTER_REPORTCONTEXT CDbSorter::SetReportContext(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szCommand) {
  // An unknown feature is only logged; the context then ends up as none.
  if (a_edbsorterfeature < DB_SORTER_FEATURE_BARCODE || a_edbsorterfeature > DB_SORTER_FEATURE_SIZE)
    OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Feature...%d", (int)a_edbsorterfeature);
  // Cleared first, so that a context from an earlier command cannot survive when the barcode
  // feature is absent or another feature is named.
  m_ereportcontext = SORTER_REPORTCONTEXT_NONE;
  if (a_edbsorterfeature == DB_SORTER_FEATURE_BARCODE && m_psortbarcode)
    m_ereportcontext = m_psortbarcode->SetReportContext(a_szCommand);
  return m_ereportcontext;
}

bool CDbSorter::CheckForCommandOption(const char* a_szText, const char* a_szOpen1, const char* a_szClose1,
                                      const char* a_szOpen2, const char* a_szClose2, const char* a_szValue) {
  // Tells whether the first outer element in the text holds an inner element whose content equals
  // the value. A missing argument or an incomplete element counts as no.
  if (!a_szText || !a_szOpen1 || !a_szClose1 || !a_szOpen2 || !a_szClose2 || !a_szValue) return false;
  const char* begin = strstr(a_szText, a_szOpen1);
  const char* end = begin ? strstr(begin, a_szClose1) : nullptr;
  if (!end) return false;
  // The content is copied out so that the inner search cannot run past the end of the outer
  // element into what follows it.
  std::string outer(begin + strlen(a_szOpen1), end);
  const char* inner = strstr(outer.c_str(), a_szOpen2);
  const char* innerEnd = inner ? strstr(inner, a_szClose2) : nullptr;
  // The match is exact, blanks included: in "<a><b>x</b></a>" the value "x" matches, while "x "
  // would not. Only the first inner element is looked at.
  return innerEnd && std::string(inner + strlen(a_szOpen2), innerEnd) == a_szValue;
}
