// The model configuration from the report-inquiry grammar: the DBCONFIG
// resource's sections, the inquiry texts the device layer keeps during the
// device open, and a prefixed merge of one more text.  Merging never
// removes an entry: lists collect, bounds and texts take the last value.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbconfigimpl.h"
#include "db/db_cdbsorter.h"
#include "db/db_dbxmltext.h"
#include "dev/dev_cdev.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_cdata.h"

namespace {

// Element tree that MakeParser hands to DispatchLoad: each enter and exit attribute names the
// handler to run for that element, on the object registered as "this". The range, enum, string and
// supported blocks recur under the root, inquiryflatbed and stamp with the same handler names, so
// one piece of code stores an entry wherever it stands. What differs by place is the state the
// handlers find in the body: the unit flag, which inquiryflatbed switches, the component flag, the
// prefix and the current id. An element that needs handling must be listed here as well as having
// a handler.
const char kTemplate[] =
    "<reportinquiry exit='this.ExitReportinquiry'>"
    "<range enter='this.EnterReportinquiryRange'><id enter='this.EnterReportinquiryRangeId'/>"
    "<rangemin enter='this.EnterReportinquiryRangeRangemin'/><rangemax enter='this.EnterReportinquiryRangeRangemax'/>"
    "</range>"
    "<enum enter='this.EnterReportinquiryEnum'><id enter='this.EnterReportinquiryEnumId'/>"
    "<value enter='this.EnterReportinquiryEnumValue'/></enum>"
    "<string enter='this.EnterReportinquiryString'><id enter='this.EnterReportinquiryStringId'/>"
    "<value enter='this.EnterReportinquiryStringValue'/></string>"
    "<supported><id enter='this.EnterReportinquirySupportedId'/></supported>"
    "<sortbarcode enter='this.EnterReportinquirySortbarcode'/>"
    "<sortmultifeed enter='this.EnterReportinquirySortmultifeed'/>"
    "<sortpatch enter='this.EnterReportinquirySortpatch'/>"
    "<sortsize enter='this.EnterReportinquirySortsize'/>"
    "<sortapp enter='this.EnterReportinquirySortapp'/>"
    "<inquiryflatbed enter='this.EnterReportinquiryInquiryflatbed' exit='this.ExitReportinquiryInquiryflatbed'>"
    "<range enter='this.EnterReportinquiryRange'><id enter='this.EnterReportinquiryRangeId'/>"
    "<rangemin enter='this.EnterReportinquiryRangeRangemin'/><rangemax enter='this.EnterReportinquiryRangeRangemax'/>"
    "</range>"
    "<enum enter='this.EnterReportinquiryEnum'><id enter='this.EnterReportinquiryEnumId'/>"
    "<value enter='this.EnterReportinquiryEnumValue'/></enum>"
    "<string enter='this.EnterReportinquiryString'><id enter='this.EnterReportinquiryStringId'/>"
    "<value enter='this.EnterReportinquiryStringValue'/></string>"
    "<supported><id enter='this.EnterReportinquirySupportedId'/></supported>"
    "</inquiryflatbed>"
    "<stamp enter='this.EnterReportinquiryStamp' exit='this.ExitReportinquiryStamp'>"
    "<range enter='this.EnterReportinquiryRange'><id enter='this.EnterReportinquiryRangeId'/>"
    "<rangemin enter='this.EnterReportinquiryRangeRangemin'/><rangemax enter='this.EnterReportinquiryRangeRangemax'/>"
    "</range>"
    "<enum enter='this.EnterReportinquiryEnum'><id enter='this.EnterReportinquiryEnumId'/>"
    "<value enter='this.EnterReportinquiryEnumValue'/></enum>"
    "<string enter='this.EnterReportinquiryString'><id enter='this.EnterReportinquiryStringId'/>"
    "<value enter='this.EnterReportinquiryStringValue'/></string>"
    "<supported><id enter='this.EnterReportinquirySupportedId'/></supported>"
    "</stamp>"
    "<devdevicelist enter='this.EnterReportinquiryDevdevicelist'><flatbedviaadf><device>"
    "<devicefriendlyname enter='this.EnterReportinquiryFlatbedDevicefriendlyname'/>"
    "</device></flatbedviaadf></devdevicelist>"
    "</reportinquiry>";

// LoadReportInquiry and ProcessReportInquiryXml search for the full tag with its closing bracket.
// IsReportInquiry compares only the first 14 characters, so there the root tag may also carry
// attributes.
const char kStart[] = "<reportinquiry>";
const char kEnd[] = "</reportinquiry>";

// Ids whose value lists, and ids whose ranges, differ between the units.
const char* const kUnitEnums[] = {"illumination",   "language",          "background",        "backgroundrear",
                                  "diagnostictype", "calibrationtype",   "metertype",         "usenotificationonly",
                                  "sheetalignment", "frontside",         "barcodesearchmode", "barcodesearcharea",
                                  "barcodetype",    nullptr};
// DeriveLargerMax looks up the maxima of sheetheight and sheetwidth under their unit keys, so
// those two ids must stay in this list.
const char* const kUnitRanges[] = {"sheetheight", "sheetwidth", "barcodecount", nullptr};
// Supported ids, which have no value of their own, that SupportedId stores for the unit being read
// instead of for the whole device.
const char* const kUnitFlags[] = {"metertypeenabled", "calibrationtypeenabled", "ecdo", "ecdoincludenondropped",
                                  nullptr};
// DeriveEntries sets these to 0 after the texts are merged, whatever a text gave for them.
const char* const kZeroedCounters[] = {"multifeedcount", "lampwarmuptime", "patchcountfront",
                                       "patchcountrear", "diagruntimeout", "diagendtime",     nullptr};

// Exact, case-sensitive match. The closing nullptr is the loop's only stop, so every list passed
// here must end with one.
bool InList(const char* a_szId, const char* const* a_aszIds) {
  for (int i = 0; a_aszIds[i]; i++)
    if (strcmp(a_szId, a_aszIds[i]) == 0) return true;
  return false;
}

// Base 0 lets the setting be decimal, octal or hexadecimal: "1" and "0x10" count as set, while
// null, "0" and a word such as "yes" do not.
bool CfgNumberSet(const char* a_szValue) { return a_szValue && strtol(a_szValue, nullptr, 0) != 0; }

// A range bound as a device reports it: leading decimal digits (after any
// blanks and a sign) within what a setting's range holds, a signed 32-bit
// number.  False for anything else.
bool ReadBound(const char* a_szText, long* a_plValue) {
  const char* at = a_szText + strspn(a_szText, " \t\r\n");
  const bool negative = *at == '-';
  // One sign at most: in "--5" the second minus is not a digit, so the next test refuses the text.
  if (*at == '-' || *at == '+') at++;
  if (*at < '0' || *at > '9') return false;
  long long value = 0;
  // Reading stops at the first character that is not a digit and ignores the rest, so "12.7" gives
  // 12.
  for (; *at >= '0' && *at <= '9'; at++) {
    value = value * 10 + (*at - '0');
    // Checked at every digit, so a long run of digits cannot overflow the 64-bit value. The limit
    // is one above INT_MAX because the sign is applied later and -2147483648 is a valid bound.
    if (value > (long long)INT_MAX + 1) return false;
  }
  if (negative) value = -value;
  // Catches the one value the loop lets through too far: "2147483648" without a minus is refused
  // here, "-2147483648" passes.
  if (value < INT_MIN || value > INT_MAX) return false;
  *a_plValue = (long)value;
  return true;
}

// Whether the text is a report-inquiry document: well-formed, with
// reportinquiry as its root (after blanks and an XML declaration).
bool IsReportInquiry(const char* a_szText) {
  const char* at = a_szText + strspn(a_szText, " \t\r\n");
  if (strncmp(at, "<?xml", 5) == 0) {
    const char* end = strstr(at, "?>");
    // A declaration that is never closed leaves no place where the root could start.
    if (!end) return false;
    at = end + 2 + strspn(end + 2, " \t\r\n");
  }
  const size_t root = strlen("<reportinquiry");
  // The character after the name must end it, so "<reportinquiryx>" is refused. The separate test
  // of at[root] is needed because strchr also finds the terminating zero, and a text that stops
  // right after the name would pass.
  return strncmp(at, kStart, root) == 0 && at[root] && strchr(">/ \t\r\n", at[root]) &&
         DbXmlDocumentIsWellFormed(a_szText);
}

// The content of the section of that name among the children of the
// resource's root, its length in a_puLength; null when there is none.  Only
// the root's own children are sections: an element of the same name deeper
// inside a section is not one.
const char* FindSection(const char* a_szDbConfig, const char* a_szName, size_t* a_puLength) {
  const char* at = strstr(a_szDbConfig, "<dbconfig>");
  if (!at) return nullptr;
  at += strlen("<dbconfig>");
  for (;;) {
    at = strchr(at, '<');
    // At this level a closing tag can only be that of the root, because whole sections are skipped
    // below. Reaching it means that no section has the name.
    if (!at || at[1] == '/') return nullptr;
    if (strncmp(at, "<!--", 4) == 0) {
      at = strstr(at, "-->");
      if (!at) return nullptr;
      // The position stays on the end of the comment, and the next search for "<" moves on from
      // there, so tags inside a comment are not seen.
      continue;
    }
    // The name ends at a blank, a slash or the bracket, so attributes of a section do not become
    // part of it.
    const size_t nameLength = strcspn(at + 1, "> \t\r\n/");
    const std::string name(at + 1, nameLength);
    const char* content = strchr(at, '>');
    if (!content) return nullptr;
    content++;
    const std::string close = "</" + name + ">";
    // A slash before the bracket marks an element that closes itself. Its content is empty and
    // there is no end tag to search for.
    const char* end = content[-2] == '/' ? content : strstr(content, close.c_str());
    if (!end) return nullptr;
    if (name == a_szName) {
      *a_puLength = (size_t)(end - content);
      // The content is not terminated: it points into the caller's text, and only the length says
      // where it ends. An empty section gives a non-null pointer with length 0.
      return content;
    }
    // Continues after the section's end tag, which keeps its inner elements from being taken for
    // sections. A self-closed element has no end tag to step over.
    at = end == content ? content : end + close.size();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction.

bool CDbConfigImpl::Init(CDatabase* a_pdatabase, const char* a_szDbConfig) {
  // The zeroed body is relied on later: a null parser pointer makes MakeParser build one, and a
  // null inquiry slot counts as free. Failing here is the only case in which Init returns false.
  m_pbody = static_cast<DbConfigBody*>(calloc(1, sizeof(DbConfigBody)));
  if (!m_pbody) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return false;
  }
  m_pbody->pdatabase = a_pdatabase;
  Touch();
  // From here on a failure still returns true but leaves szDbConfig null, and ProcessReportInquiry
  // refuses to run in that state.
  if (!MakeParser()) return true;
  if (a_szDbConfig) {
    // The text is copied, terminator included, so the caller keeps ownership of its own. The
    // resource is read only when no text is passed.
    size_t size = strlen(a_szDbConfig) + 1;
    m_pbody->szDbConfig = static_cast<char*>(OsMemAlloc(size));
    if (!m_pbody->szDbConfig) {
      OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
      return true;
    }
    memcpy(m_pbody->szDbConfig, a_szDbConfig, size);
  } else {
    COsResource* resource = OsMemNew(COsResource);
    if (!resource) {
      OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemNew failed...");
      return true;
    }
    if (resource->Open("OsResourceGetLocal", "DBCONFIG", OS_RESOURCETYPE_FILE) != OS_STS_SUCCESS || !resource->GetPointer()) {
      OSLOG(OS_LOG_PROGRAM, "cfg>>> DBCONFIG resource not found...");
    } else {
      unsigned long size = resource->GetSize();
      // The resource is taken as bytes with a size, so one more byte is allocated for the
      // terminator that the string searches need.
      m_pbody->szDbConfig = static_cast<char*>(OsMemAlloc(size + 1));
      if (m_pbody->szDbConfig) {
        memcpy(m_pbody->szDbConfig, resource->GetPointer(), size);
        m_pbody->szDbConfig[size] = 0;
      } else {
        OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
      }
      resource->Close();
    }
    OsMemDelete(resource);
  }
  if (!m_pbody->szDbConfig) return true;
  OSLOGDBG(OS_LOG_INFO, "cfg>>> DBCONFIG=%s", m_pbody->szDbConfig);
  // Merged before any model section, so a model's bounds and texts replace the common ones while
  // its list values add to them. The result is not checked: a configuration without a common
  // section is logged but does not fail Init.
  MergeSection("common");
  return true;
}

// An existing parser is kept. A new one is released again if either setup step fails, so a
// non-null posxml means that the handlers' object is registered and the template is loaded.
bool CDbConfigImpl::MakeParser() {
  if (m_pbody->posxml) return true;
  m_pbody->posxml = OsMemNew(COsXml);
  if (!m_pbody->posxml) return false;
  if (m_pbody->posxml->DispatchAddObject("this", "CDbConfigImpl", this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> DispatchAddObject failed...");
    FreeParser();
    return false;
  }
  if (m_pbody->posxml->DispatchLoad(kTemplate) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> DispatchLoad failed...<%s>", kTemplate);
    FreeParser();
    return false;
  }
  return true;
}

// MakeParser builds a parser only when posxml is null, so the pointer has to read null once this
// has run.
void CDbConfigImpl::FreeParser() { OsMemDelete(m_pbody->posxml); }

// The loop takes each slot by reference so that the slot itself becomes null. LoadReportInquiry
// accepts a text only into a null slot.
void CDbConfigImpl::FreeInquiryTexts() {
  for (char*& text : m_pbody->aszInquiry) {
    OsMemFree(text);
    text = nullptr;
  }
}

// A session begin the device refused, or did not complete, leaves the
// device's inquiry it read unmerged; the begin or completion that follows
// reads it again into the same slot.
void CDbConfigImpl::ReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware) {
  const struct {
    EDBID_FIRMWARE edbidfirmware;
    int iSlot;
  } halves[] = {{DB_FIRMWARE_ADF, DB_CONFIG_INQUIRY_ADF}, {DB_FIRMWARE_FLATBED, DB_CONFIG_INQUIRY_FLATBED}};
  for (const auto& half : halves) {
    // A bit test, so a value carrying both units' bits empties both slots. The interface-open and
    // component texts are kept, as they do not belong to the session.
    if (!(a_edbidfirmware & half.edbidfirmware)) continue;
    OsMemFree(m_pbody->aszInquiry[half.iSlot]);
    m_pbody->aszInquiry[half.iSlot] = nullptr;
  }
}

// Also drops the DBCONFIG text, after which ProcessReportInquiry fails. To make room for new
// inquiries only, call FreeInquiryTexts.
void CDbConfigImpl::FreeTexts() {
  FreeInquiryTexts();
  OsMemFree(m_pbody->szDbConfig);
  m_pbody->szDbConfig = nullptr;
}

// ---------------------------------------------------------------------------
// The texts and their merge.

bool CDbConfigImpl::LoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen,
                                      bool a_blComponent, EDBID_FIRMWARE a_edbidfirmware) {
  if (!a_szXml) return false;
  // A length of 0 means that the text is terminated and is to be measured.
  size_t length = a_u32Length ? a_u32Length : strlen(a_szXml);
  // The spare bytes hold the wrapper added below: 16 characters before the text, 16 after it and
  // the terminator, 33 in all.
  size_t size = length + 256;
  char* copy = static_cast<char*>(OsMemAlloc(size));
  if (!copy) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
    return false;
  }
  // The text need not be terminated within its length: the precision bounds
  // every read of it.
  const void* start = memmem(a_szXml, length < 32 ? length : 32, kStart, sizeof kStart - 1);
  // A text with the root tag in its first 32 bytes is taken as a whole document. Otherwise it
  // counts as the inside of one and gets the root tags around it, since the template's handlers
  // hang below that root.
  if (start) {
    memcpy(copy, a_szXml, length);
    copy[length] = 0;
  } else {
    COsString::SStrPrintf(copy, size, "<reportinquiry>\n%.*s</reportinquiry>", (int)length, a_szXml);
  }
  // The device's text reaches the device configuration again through the
  // store: characters no XML document may hold are replaced here.
  DbXmlTextClean(copy);
  // Tested after wrapping and cleaning, so what is checked is exactly what is kept for the merge.
  if (!IsReportInquiry(copy)) {
    OSLOG(OS_LOG_ERROR, "cfg>>> not a report inquiry...");
    OsMemFree(copy);
    return false;
  }
  // Only the exact flatbed value selects the flatbed. Any other value is filed as the ADF's.
  bool flatbed = a_edbidfirmware == DB_FIRMWARE_FLATBED;
  int slot = flatbed ? DB_CONFIG_INQUIRY_FLATBED : DB_CONFIG_INQUIRY_ADF;
  // Relies on the slot constants of each unit following one another: the session inquiry, then
  // interface open, then component. The component flag counts only together with the
  // interface-open flag.
  if (a_blInterfaceOpen) slot += a_blComponent ? 2 : 1;
  // The first text wins and the slot takes ownership of the copy. A second one for the same slot
  // is freed and reported as false until the slot is emptied, by a merge or by
  // ReleaseSessionInquiry for the session slots.
  if (!m_pbody->aszInquiry[slot]) {
    m_pbody->aszInquiry[slot] = copy;
    return true;
  }
  OsMemFree(copy);
  if (!a_blInterfaceOpen)
    OSLOG(OS_LOG_PROGRAM, flatbed ? "cfg>>> flatbed has already been loaded..." : "cfg>>> adf has already been loaded...");
  else if (flatbed)
    OSLOG(OS_LOG_PROGRAM, "cfg>>> flatbedinterfaceopen has already been loaded...%d %d", 1, (int)a_blComponent);
  else
    OSLOG(OS_LOG_PROGRAM, "cfg>>> adfinterfaceopen has already been loaded...%d %d", 1, (int)a_blComponent);
  return false;
}

// Runs the handlers over one document. The handlers get their context only from the body, so unit,
// component flag and current id are set before the dispatch. The parser must exist already, so
// callers go through MakeParser first. Entries stored before a failure stay in the table.
bool CDbConfigImpl::MergeText(const char* a_szText, bool a_blUnit, bool a_blComponent) {
  m_pbody->blUnit = a_blUnit;
  m_pbody->blComponent = a_blComponent;
  m_pbody->szCurrentId[0] = 0;
  // Cleared for each text, because the handlers do not report a full table through their status.
  // KeptEverything reads the flag afterwards.
  m_pbody->blOutOfRoom = false;
  EOSSTS sts = m_pbody->posxml->DocumentLoadAndDispatch(a_szText, nullptr);
  m_pbody->blUnit = false;
  if (sts == OS_STS_SUCCESS) return KeptEverything();
  OSLOG(OS_LOG_PROGRAM, "cfg>>> DispatchLoadAndDispatch failed...");
  return false;
}

// A full table does not stop a merge: the handlers go on and return success. This check turns the
// loss into a failure once the whole text has been read.
bool CDbConfigImpl::KeptEverything() {
  if (!m_pbody->blOutOfRoom) return true;
  OSLOG(OS_LOG_ERROR, "cfg>>> the model configuration is full, entries were lost...");
  return false;
}

// A section is a child of the resource's root named after the model.
bool CDbConfigImpl::MergeSection(const char* a_szSection) {
  const char* dbconfig = m_pbody->szDbConfig;
  // A section is part of the configuration text, so a buffer of the full size holds any of them
  // with its terminator.
  size_t size = strlen(dbconfig) + 1;
  char* section = static_cast<char*>(OsMemAlloc(size));
  if (!section) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
    return false;
  }
  section[0] = 0;
  size_t length = 0;
  const char* content = FindSection(dbconfig, a_szSection, &length);
  if (content) {
    memcpy(section, content, length);
    section[length] = 0;
  }
  // A missing section and an empty one are treated alike, as an unsupported model. A section found
  // is merged without its own enclosing tag, as ADF data outside any inquiryflatbed element.
  bool ok = section[0] != 0;
  if (!ok)
    OSLOG(OS_LOG_ERROR, "cfg>>> Model is not supported...<%s> <%s>", a_szSection, dbconfig);
  else
    ok = MergeText(section, false, false);
  OsMemFree(section);
  return ok;
}

// Having no database or no sorter is a success, and so is a sorter that answers
// DB_STS_NOTAVAILABLE. The sorter is handed the text held in the ADF slot, so this must run before
// MergeHeldTexts frees it.
bool CDbConfigImpl::GiveSorterInquiry() {
  CDbSorter* sorter = m_pbody->pdatabase ? m_pbody->pdatabase->GetDbSorter() : nullptr;
  if (!sorter) return true;
  EDBSTS sts = sorter->Set(DB_GROUP_SORTALL, DB_SORTER_DATATYPE_INQUIRY, m_pbody->aszInquiry[DB_CONFIG_INQUIRY_ADF]);
  if (sts != DB_STS_SUCCESS && sts != DB_STS_NOTAVAILABLE) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> Sorter -> SetAll(Inquiry) failed...%d", (int)sts);
    return false;
  }
  if (sorter->LoadSorterDbConfig() != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> Sorter -> LoadSorterDbConfig: error updating Sorter's DbConfig database...");
    return false;
  }
  return true;
}

// A flatbed that went away during the open is not merged.
bool CDbConfigImpl::MergeFlatbedText(int a_iSlot, bool a_blComponent, CDev* a_pdev) {
  // A reference, so that setting it to null empties the slot in the body.
  char*& text = m_pbody->aszInquiry[a_iSlot];
  if (!text) return true;
  // The device is asked only when the configuration names a flatbed model directory. The text is
  // then dropped and success returned, so the ADF can still be used alone.
  if (Find("modeldirectoryflatbed") && a_pdev && a_pdev->GetDeviceStatus() == 3) {
    OSLOG(OS_LOG_ERROR, "cfg>>> flatbed was removed during initialization...");
    OsMemFree(text);
    text = nullptr;
    return true;
  }
  // On failure the text stays in its slot, which remains taken for LoadReportInquiry.
  if (!MergeText(text, true, a_blComponent)) return false;
  OsMemFree(text);
  text = nullptr;
  return true;
}

// Merges each unit's texts in the order interface open, component, session inquiry. The order
// matters because bounds and texts take the last value: what the session inquiry reports wins over
// what the interface-open text said. Empty slots are skipped, and the first failure ends the run
// with the remaining texts still held.
bool CDbConfigImpl::MergeHeldTexts(CDev* a_pdev) {
  struct Step {
    int iSlot;
    bool blComponent;
  };
  const Step adf[] = {{DB_CONFIG_INQUIRY_ADFINTERFACEOPEN, false},
                      {DB_CONFIG_INQUIRY_ADFCOMPONENT, true},
                      {DB_CONFIG_INQUIRY_ADF, false}};
  for (const Step& step : adf) {
    char*& text = m_pbody->aszInquiry[step.iSlot];
    if (!text) continue;
    if (!MergeText(text, false, step.blComponent)) return false;
    // Only the ADF's session inquiry goes to the sorter, after its entries are in the table and
    // while its text still exists.
    if (step.iSlot == DB_CONFIG_INQUIRY_ADF && !GiveSorterInquiry()) return false;
    OsMemFree(text);
    text = nullptr;
  }
  const Step flatbed[] = {{DB_CONFIG_INQUIRY_FLATBEDINTERFACEOPEN, false},
                          {DB_CONFIG_INQUIRY_FLATBEDCOMPONENT, true},
                          {DB_CONFIG_INQUIRY_FLATBED, false}};
  for (const Step& step : flatbed)
    if (!MergeFlatbedText(step.iSlot, step.blComponent, a_pdev)) return false;
  return true;
}

// The larger of the two units' maxima, or the one there is, without suffix.
bool CDbConfigImpl::DeriveLargerMax(const char* a_szId) {
  char adf[DB_CONFIG_KEY];
  char flatbed[DB_CONFIG_KEY];
  MakeKey(adf, nullptr, a_szId, DB_CONFIG_TARGET_ADF, "_rangemax");
  MakeKey(flatbed, nullptr, a_szId, DB_CONFIG_TARGET_FLATBED, "_rangemax");
  DbConfigEntry* a = Find(adf);
  DbConfigEntry* f = Find(flatbed);
  // A device without a maximum for either unit is refused. This makes DeriveEntries, and with it
  // ProcessReportInquiry, fail.
  if (!a && !f) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> %s not found...", a_szId);
    return false;
  }
  // With 8500 for the ADF and 11700 for the flatbed, the entry without suffix gets 11700. With
  // only one unit present its own value is taken, even when negative.
  long value = !a ? f->lNumber : !f ? a->lNumber : (a->lNumber > f->lNumber ? a->lNumber : f->lNumber);
  RangeSetMax(a_szId, (unsigned long)value, DB_CONFIG_TARGET_NONE);
  return true;
}

// Adds the entries that follow from the merged ones, so it must run after the last text. It clears
// the component flag, which MergeText leaves set as it was, and the full-table flag, because these
// entries do not pass through MergeText.
bool CDbConfigImpl::DeriveEntries() {
  m_pbody->blComponent = false;
  m_pbody->blOutOfRoom = false;
  if (!DeriveLargerMax("sheetheight") || !DeriveLargerMax("sheetwidth")) return false;
  // The first listed printer other than "none" becomes the text entry "printer": a list of none,
  // front, rear gives front. Without such a value no text is set.
  if (m_pbody->u32Count)
    for (const char* printer = EnumGetFirst("printer", DB_CONFIG_TARGET_NONE); printer;
         printer = EnumGetNext("printer", printer, DB_CONFIG_TARGET_NONE))
      if (strcmp(printer, "none") != 0) {
        // The value points into the table that SetString may move.
        std::string chosen = printer;
        SetString("printer", chosen.c_str(), DB_CONFIG_TARGET_NONE);
        break;
      }
  // Front and rear may come from different texts, so the pair can be judged only after all of them
  // are merged.
  if (EnumExists("cameratype", "front", DB_CONFIG_TARGET_NONE) &&
      EnumExists("cameratype", "rear", DB_CONFIG_TARGET_NONE))
    Add("duplex", DB_CONFIG_TARGET_NONE);
  // The one place here that takes a value away. Done before the merge, it would be undone by the
  // next text that lists bw.
  if (g_poscfg && CfgNumberSet(g_poscfg->Get("dsIdentity", "ForceRemoveBw"))) {
    OSLOGDBG(OS_LOG_INFO, "cfg>>> ForceRemoveBw is set");
    EnumDelete("imageformat", "bw", DB_CONFIG_TARGET_NONE);
  }
  for (int i = 0; kZeroedCounters[i]; i++) SetNumber(kZeroedCounters[i], 0, DB_CONFIG_TARGET_NONE);
  // Reached only when both sheet maxima were found, so a device refused above does not get this
  // mark from the current run.
  Add("processreportinquirydone", DB_CONFIG_TARGET_NONE);
  return KeptEverything();
}

// Builds the final table in three steps: the model's DBCONFIG section, the texts held by
// LoadReportInquiry, then the derived entries. What the device reports comes after the section and
// so overrides its bounds and texts. Init must have loaded DBCONFIG and a session inquiry must be
// held. A failure returns with the parser and any unmerged texts still in place.
bool CDbConfigImpl::ProcessReportInquiry(const char* a_szModel, CDev* a_pdev) {
  OSLOGDBG(OS_LOG_INFO, "cfg>>> process report inquiry begin");
  // A later session of the same open merges its inquiry again: the parser
  // released after the first merge is made anew.
  if (!MakeParser()) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> ppod->m_posxml is NULL ...");
    return false;
  }
  if (!m_pbody->szDbConfig) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> ppod->m_szDbConfig is NULL ...");
    return false;
  }
  // Only a session inquiry counts. Interface-open and component texts alone are not enough to
  // start the merge.
  bool adf = m_pbody->aszInquiry[DB_CONFIG_INQUIRY_ADF] != nullptr;
  if (!adf && !m_pbody->aszInquiry[DB_CONFIG_INQUIRY_FLATBED]) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> must call LoadReportInquiry first...");
    return false;
  }
  std::string model;
  if (a_szModel) {
    model = a_szModel;
  } else {
    // The held texts are not merged yet, so the model entry must already be in the table from an
    // earlier step. The ADF's name is used whenever an ADF inquiry is held, even if there is a
    // flatbed one too.
    DbConfigEntry* entry = Find(adf ? "model_adf" : "model_flatbed");
    if (!entry || !entry->szString) {
      OSLOG(OS_LOG_PROGRAM, "cfg>>> must specify a model name...");
      return false;
    }
    model = entry->szString;
  }
  // Sections are looked up by the file-safe form of the model name. The string is padded with
  // zeros, so c_str() ends where the written name ends.
  std::string safe(model.size() + 10, '\0');
  COsFile::GetSafeFileName(&safe[0], safe.size(), model.c_str());
  if (!MergeSection(safe.c_str())) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> DispatchDbConfig failed...");
    return false;
  }
  if (!MergeHeldTexts(a_pdev) || !DeriveEntries()) return false;
  Dump();
  OSLOGDBG(OS_LOG_INFO, "cfg>>> process report inquiry done");
  // The DBCONFIG text stays for the merge of a later session.
  FreeInquiryTexts();
  // Releases the parser between sessions; MakeParser at the top builds it again for the next one.
  FreeParser();
  return true;
}

// Merges one more text into the table as it stands, without a model section, held texts or derived
// values. Only the part from the first start tag to the next end tag is used, so the inquiry may
// sit inside a larger document.
bool CDbConfigImpl::ProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml,
                                            EDBID_FIRMWARE a_edbidfirmware) {
  OSLOGDBG(OS_LOG_INFO, "cfg>>> process report inquiry Xml begin...");
  if (!a_szXml) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> process report inquiry Xml - no XML string provided...");
    return false;
  }
  const char* start = strstr(a_szXml, kStart);
  if (!start) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> No <reportinquiry> sub-string found...");
    return false;
  }
  const char* end = strstr(start, kEnd);
  if (!end) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> No </reportinquiry> sub-string found...");
    return false;
  }
  // sizeof counts the terminator, hence the minus one: the length runs up to and including the end
  // tag's bracket.
  size_t length = end + sizeof kEnd - 1 - start;
  char* part = static_cast<char*>(OsMemAlloc(length + 2));
  if (!part) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
    return false;
  }
  memcpy(part, start, length);
  part[length] = 0;
  DbXmlTextClean(part);
  bool ok = IsReportInquiry(part);
  if (!ok) OSLOG(OS_LOG_ERROR, "cfg>>> not a report inquiry...");
  // ProcessReportInquiry releases its parser when done, so a call after it needs a new one.
  if (ok) ok = MakeParser();
  if (ok) {
    OsMemFree(m_pbody->szPrefix);
    m_pbody->szPrefix = nullptr;
    // A null prefix is valid and leaves the ids plain. A prefix that cannot be copied fails the
    // call, because the entries would otherwise overwrite those stored under the plain ids.
    if (a_szPrefix) {
      size_t size = strlen(a_szPrefix) + 1;
      m_pbody->szPrefix = static_cast<char*>(OsMemAlloc(size));
      if (m_pbody->szPrefix)
        memcpy(m_pbody->szPrefix, a_szPrefix, size);
      else
        OSLOG(OS_LOG_PROGRAM, "cfg>>> OsMemAlloc failed...");
      ok = m_pbody->szPrefix != nullptr;
    }
  }
  // The unit comes from the firmware argument, so entries that differ between the units are filed
  // under the right one.
  if (ok) ok = MergeText(part, a_edbidfirmware == DB_FIRMWARE_FLATBED, false);
  OsMemFree(part);
  if (!ok) {
    OSLOG(OS_LOG_ERROR, "process report inquiry Xml failed...");
    return false;
  }
  // Cleared before anything else is merged, since PrefixedId applies the prefix to every text
  // while it is set.
  OsMemFree(m_pbody->szPrefix);
  m_pbody->szPrefix = nullptr;
  Add("processreportinquirydone", DB_CONFIG_TARGET_NONE);
  // MergeText has checked its own entries; this covers the mark added after it.
  if (!KeptEverything()) return false;
  Dump();
  OSLOGDBG(OS_LOG_INFO, "cfg>>> process report inquiry Xml done");
  FreeParser();
  return true;
}

// ---------------------------------------------------------------------------
// The handlers.

CDbConfigImpl* CDbConfigImpl::From(OsXmlCallback* a_posxmlcallback) {
  // The cast holds because MakeParser registers the CDbConfigImpl pointer itself as the object for
  // "this".
  return static_cast<CDbConfigImpl*>(a_posxmlcallback->pvObject);
}

// An id outside the list is shared by both units and gets no suffix. While a flatbed text is read,
// the enum "language" goes to the flatbed target, but "cameratype" to none.
EDBCONFIGTARGET CDbConfigImpl::UnitTarget(const char* a_szId, const char* const* a_aszIds) {
  if (!InList(a_szId, a_aszIds)) return DB_CONFIG_TARGET_NONE;
  return m_pbody->blUnit ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
}

// [prefix "_"] ["zibro"] id, in a name-sized buffer.
void CDbConfigImpl::PrefixedId(char* a_szOut, const char* a_szId, bool a_blComponent) {
  // With prefix "x" and the component flag set, "language" becomes "x_zibrolanguage". Enum, string
  // and sort entries are named here; range bounds and supported flags are stored under the plain
  // id. The output buffer must hold DB_CONFIG_KEY bytes.
  COsString::SStrPrintf(a_szOut, DB_CONFIG_KEY, "%s%s%s%s", m_pbody->szPrefix ? m_pbody->szPrefix : "",
                        m_pbody->szPrefix ? "_" : "", a_blComponent ? "zibro" : "", a_szId);
}

// A block has one id. The handler that enters the block clears it, so finding one here means a
// second id element in the same block, which fails the handler.
EOSSTS CDbConfigImpl::SetId(const char* a_szContent) {
  if (m_pbody->szCurrentId[0]) {
    OSLOG(OS_LOG_PROGRAM, "cfg>>> we already have an id...<%s> vs <%s>", m_pbody->szCurrentId, a_szContent);
    return OS_STS_FAIL;
  }
  COsString::SStrCpy(m_pbody->szCurrentId, sizeof m_pbody->szCurrentId, a_szContent);
  return OS_STS_SUCCESS;
}

// The id must come before the values it names. The first argument is used as a format and must
// contain exactly one %s for the content.
const char* CDbConfigImpl::CurrentIdOrLog(const char* a_szMissing, const char* a_szContent) {
  const char* id = m_pbody->szCurrentId;
  if (id[0]) return id;
  OSLOG(OS_LOG_PROGRAM, a_szMissing, a_szContent);
  return nullptr;
}

EOSSTS CDbConfigImpl::RangeBound(const char* a_szContent, bool a_blMax) {
  const char* id = CurrentIdOrLog(a_blMax ? "cfg>>> id not specified...<%s>" : "cfg>>> id had not been specified...<%s>",
                                  a_szContent);
  if (!id) return OS_STS_FAIL;
  long value = 0;
  if (!ReadBound(a_szContent, &value)) {
    OSLOG(OS_LOG_ERROR, "cfg>>> range bound refused...<%s> <%s>", id, a_szContent);
    // A bound that is not a usable number is logged and skipped with success, so an earlier value
    // for the id stays and the rest of the text is still read. A missing id is a failure instead.
    return OS_STS_SUCCESS;
  }
  EDBCONFIGTARGET target = UnitTarget(id, kUnitRanges);
  if (a_blMax)
    RangeSetMax(id, (unsigned long)value, target);
  else
    RangeSetMin(id, (unsigned long)value, target);
  return OS_STS_SUCCESS;
}

EOSSTS CDbConfigImpl::EnumValue(const char* a_szContent) {
  const char* id = CurrentIdOrLog("cfg>>> id not specified...<%s>", a_szContent);
  if (!id) return OS_STS_FAIL;
  char full[DB_CONFIG_KEY];
  PrefixedId(full, id, m_pbody->blComponent);
  // The target is looked up with the plain id, because the list does not know names with a prefix
  // or with the component marking.
  EnumAdd(full, a_szContent, UnitTarget(id, kUnitEnums));
  return OS_STS_SUCCESS;
}

EOSSTS CDbConfigImpl::StringValue(const char* a_szContent) {
  const char* id = CurrentIdOrLog("cfg>>> id had not been specified...<%s>", a_szContent);
  if (!id) return OS_STS_FAIL;
  char full[DB_CONFIG_KEY];
  PrefixedId(full, id, false);
  // Serial numbers are kept as a list per unit, so a later text adds its number instead of
  // replacing the one before, as happens to every other string.
  if (strcmp(id, "serialnumber") == 0)
    EnumAdd(full, a_szContent, m_pbody->blUnit ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF);
  else
    SetString(full, a_szContent, DB_CONFIG_TARGET_NONE);
  return OS_STS_SUCCESS;
}

EOSSTS CDbConfigImpl::SupportedId(const char* a_szContent) {
  // An empty element is not an error; there is simply nothing to store.
  if (!a_szContent[0]) return OS_STS_SUCCESS;
  EDBCONFIGTARGET unit = m_pbody->blUnit ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF;
  if (InList(a_szContent, kUnitFlags)) {
    Add(a_szContent, unit);
  } else if (strcmp(a_szContent, "ia") == 0) {
    // "ia" is not stored as a flag itself. It turns into two choices of indexingformat, of which
    // "none" keeps the feature optional.
    EnumAdd("indexingformat", "none", DB_CONFIG_TARGET_NONE);
    EnumAdd("indexingformat", "imageaddress", DB_CONFIG_TARGET_NONE);
  } else if (strcmp(a_szContent, "paperdetectable") == 0) {
    bool bridge = g_poscfg && CfgNumberSet(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONTWAINBRIDGE));
    // The flag goes to the flatbed target only when the flatbed reports it and the bridge setting
    // is off. With the bridge on, it is stored without a suffix for either unit.
    Add(a_szContent, bridge || !m_pbody->blUnit ? DB_CONFIG_TARGET_NONE : DB_CONFIG_TARGET_FLATBED);
  } else {
    Add(a_szContent, DB_CONFIG_TARGET_NONE);
  }
  return OS_STS_SUCCESS;
}

// Tabs, start tag, content, end tag, line feed: the block the sort manager
// and the report inquiry read back, so it stays a text of elements: the
// reader gives a leaf's CDATA text back without its markup, and such a text
// goes back into CDATA.
EOSSTS CDbConfigImpl::SetSortBlock(OsXmlCallback* a_posxmlcallback) {
  const char* name = a_posxmlcallback->szName;
  std::string wrapped;
  const char* content = a_posxmlcallback->szContent;
  COsXml* cursor = a_posxmlcallback->posxml;
  bool leaf = true;
  // Looks for a child node to tell elements from plain text. The push and pop put the cursor back
  // where the dispatch left it. Without a cursor, or if the push fails, the content counts as a
  // leaf.
  if (cursor && cursor->NodePush() == OS_STS_SUCCESS) {
    leaf = cursor->NodeChild() != OS_STS_SUCCESS;
    cursor->NodePop();
  }
  // Only a leaf is wrapped: in an element with children the markup characters are the structure
  // itself and must stay as they are. A leaf text such as "a<b" would otherwise no longer parse
  // when read back.
  if (leaf && strpbrk(content, "<>&")) {
    OsXmlCdataPieces(content, [&wrapped](const char* a_pPiece, size_t a_length) { wrapped.append(a_pPiece, a_length); });
    content = wrapped.c_str();
  }
  // Tabs, brackets, slash, line feed and terminator take 9 bytes beside the content and the two
  // names, so 16 is enough.
  size_t size = strlen(content) + 2 * strlen(name) + 16;
  char* block = static_cast<char*>(OsMemAlloc(size));
  if (!block) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  COsString::SStrPrintf(block, size, "\t\t<%s>%s</%s>\n", name, content, name);
  char full[DB_CONFIG_KEY];
  PrefixedId(full, name, false);
  // The element's own name is the key, so each of the five sort elements has one entry, and a
  // later text replaces the whole block.
  SetString(full, block, DB_CONFIG_TARGET_NONE);
  OsMemFree(block);
  return OS_STS_SUCCESS;
}

// Forgets the id of the block before. Without this, SetId would refuse the id of every block after
// the first. Enum and string blocks use the same handler body.
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryRange(OsXmlCallback* a_p) {
  From(a_p)->m_pbody->szCurrentId[0] = 0;
  return OS_STS_SUCCESS;
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryEnum(OsXmlCallback* a_p) {
  return CDbConfigImpl_EnterReportinquiryRange(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryString(OsXmlCallback* a_p) {
  return CDbConfigImpl_EnterReportinquiryRange(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryRangeId(OsXmlCallback* a_p) {
  return From(a_p)->SetId(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryEnumId(OsXmlCallback* a_p) {
  return From(a_p)->SetId(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryStringId(OsXmlCallback* a_p) {
  return From(a_p)->SetId(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryRangeRangemin(OsXmlCallback* a_p) {
  return From(a_p)->RangeBound(a_p->szContent, false);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryRangeRangemax(OsXmlCallback* a_p) {
  return From(a_p)->RangeBound(a_p->szContent, true);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryEnumValue(OsXmlCallback* a_p) {
  return From(a_p)->EnumValue(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryStringValue(OsXmlCallback* a_p) {
  return From(a_p)->StringValue(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySupportedId(OsXmlCallback* a_p) {
  return From(a_p)->SupportedId(a_p->szContent);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySortbarcode(OsXmlCallback* a_p) {
  return From(a_p)->SetSortBlock(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySortmultifeed(OsXmlCallback* a_p) {
  return From(a_p)->SetSortBlock(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySortpatch(OsXmlCallback* a_p) {
  return From(a_p)->SetSortBlock(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySortsize(OsXmlCallback* a_p) {
  return From(a_p)->SetSortBlock(a_p);
}
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquirySortapp(OsXmlCallback* a_p) {
  return From(a_p)->SetSortBlock(a_p);
}
// Entries inside this element belong to the flatbed even when the surrounding text is the ADF's.
// The former unit is saved for the exit handler; one saved value is enough because the template
// does not nest the element. The two enabled flags are added even when the element is empty.
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryInquiryflatbed(OsXmlCallback* a_p) {
  CDbConfigImpl* impl = From(a_p);
  impl->m_pbody->blSavedUnit = impl->m_pbody->blUnit;
  impl->m_pbody->blUnit = true;
  impl->Add("inquiryflatbed", DB_CONFIG_TARGET_NONE);
  impl->Add("metertypeenabled", DB_CONFIG_TARGET_FLATBED);
  impl->Add("calibrationtypeenabled", DB_CONFIG_TARGET_FLATBED);
  return OS_STS_SUCCESS;
}
// Goes back to the saved unit instead of to the ADF, since the whole text may itself be a flatbed
// one.
EOSSTS CDbConfigImpl::CDbConfigImpl_ExitReportinquiryInquiryflatbed(OsXmlCallback* a_p) {
  CDbConfigImpl* impl = From(a_p);
  impl->m_pbody->blUnit = impl->m_pbody->blSavedUnit;
  return OS_STS_SUCCESS;
}
// Only records that the element is present. The unit stays as it is, so entries inside go to the
// same keys as those directly below the root.
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryStamp(OsXmlCallback* a_p) {
  From(a_p)->Add("stamp", DB_CONFIG_TARGET_NONE);
  return OS_STS_SUCCESS;
}
EOSSTS CDbConfigImpl::CDbConfigImpl_ExitReportinquiryStamp(OsXmlCallback*) { return OS_STS_SUCCESS; }
// Keeps the element's content as one text, while the template also descends into it for the
// flatbed's friendly name.
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryDevdevicelist(OsXmlCallback* a_p) {
  From(a_p)->SetString("devdevicelist", a_p->szContent, DB_CONFIG_TARGET_NONE);
  return OS_STS_SUCCESS;
}
// Always filed for the flatbed, whichever unit's text is being read, because the template reaches
// this name only below flatbedviaadf.
EOSSTS CDbConfigImpl::CDbConfigImpl_EnterReportinquiryFlatbedDevicefriendlyname(OsXmlCallback* a_p) {
  From(a_p)->SetString("devicefriendlyname", a_p->szContent, DB_CONFIG_TARGET_FLATBED);
  return OS_STS_SUCCESS;
}
// Runs when the root closes, so the table is sorted once for each merged text, after its last
// entry.
EOSSTS CDbConfigImpl::CDbConfigImpl_ExitReportinquiry(OsXmlCallback* a_p) {
  From(a_p)->Sort();
  return OS_STS_SUCCESS;
}
