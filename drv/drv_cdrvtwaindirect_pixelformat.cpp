/*
 * Turns a pixel-format word into an image format and a colour, and runs the attributes that go
 * with it. The constructor makes the built-in attributes, the reader appends the task's own, and
 * Process then gives the built-ins their values before it processes both groups. All of them are
 * handed the same bin and the same table indexed by setting, which GetAttribute later reads.
 * BuildTaskReply echoes only the attributes that came from the task.
 */
#include "drv/drv_cdrvtwaindirect_pixelformat.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_attribute.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "drv/drv_cdrvtwaindirect_value.h"
#include "os/os_cosstring.h"

namespace {

// The settings of the own attributes, by their index, named as the
// dictionary names them so that pass 1 finds them as own-vendor attributes.
const EDBID kBuiltInSetting[] = {DB_ID_PAPERSOURCE, DB_ID_INPUTDOCUMENT, DB_ID_IMAGEFORMAT, DB_ID_AUTOCOLORCONTENT};
// The order must match kBuiltInSetting and the header's enum, as one index serves all three.
const char* const kBuiltInName[] = {"papersource", "inputdocument", "imageformat", "autocolorcontent"};

// The colour test is a range, so it relies on the RGB_24 formats being neighbours in the
// enumeration; a format outside it that is not GRAY_8 counts as black and white.
ETDCOLOR ColorOfImageFormat(int a_iImageFormat) {
  if (a_iImageFormat == DB_ID_IMAGEFORMAT_ENUM_GRAY_8) return TD_COLOR_GRAY;
  if (a_iImageFormat >= DB_ID_IMAGEFORMAT_ENUM_RGB_24 && a_iImageFormat <= DB_ID_IMAGEFORMAT_ENUM_RGB_24_STAGGERED)
    return TD_COLOR_COLOR;
  return TD_COLOR_BW;
}

struct PixelWord {
  const char* szWord;
  int iImageFormat;
};

// Used for each node that is not of the own vendor; the null word ends the search in ReadWord.
const PixelWord kStandardWords[] = {{"bw1", DB_ID_IMAGEFORMAT_ENUM_BW},
                                    {"gray8", DB_ID_IMAGEFORMAT_ENUM_GRAY_8},
                                    {"rgb24", DB_ID_IMAGEFORMAT_ENUM_RGB_24},
                                    {nullptr, 0}};
const PixelWord kOwnWords[] = {{"bw", DB_ID_IMAGEFORMAT_ENUM_BW},
                               {"gray_8", DB_ID_IMAGEFORMAT_ENUM_GRAY_8},
                               {"rgb_24", DB_ID_IMAGEFORMAT_ENUM_RGB_24},
                               {"rgb_24_raster", DB_ID_IMAGEFORMAT_ENUM_RGB_24_RASTER},
                               {"rgb_24_staggered", DB_ID_IMAGEFORMAT_ENUM_RGB_24_STAGGERED},
                               {nullptr, 0}};

}  // namespace

CSwordPixelFormat::CSwordPixelFormat(CProcessSwordTask* a_pprocessswordtask,
                                     CSwordTaskResponse* a_pswordtaskresponse, const char* a_szJsonKey,
                                     const char* a_szName, const char* a_szPixelFormat, const char* a_szException,
                                     const char* a_szVendor) {
  // A foreign node returns before anything is allocated, so its destructor finds null pointers.
  if (!m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor)) return;
  SwordSetText(m_szName, sizeof m_szName, a_szName);
  SwordSetText(m_szPixelFormat, sizeof m_szPixelFormat, a_szPixelFormat);
  // The built-ins exist from here on, before pass 1, so that ResolveExceptions can settle the
  // exception word they copy from this node. They also take its key, and the scanner's vendor id.
  for (int i = 0; i < kBuiltIns; ++i) {
    m_apbuiltin[i] = SwordNew<CSwordAttribute>("CSwordAttribute", a_pprocessswordtask, a_pswordtaskresponse,
                                               m_node.szJsonKey, kBuiltInName[i], m_node.szException,
                                               CProcessSwordTask::GetGuidScanner());
    // Automatic colour may be missing, since AppendBuiltInValues skips it; the other three are
    // required.
    if (!m_apbuiltin[i] && i != kAutoColorContent) m_node.estatus = SWORD_STATUS_FAIL;
  }
}

CSwordPixelFormat::~CSwordPixelFormat() {
  SwordDelete(m_pfirstattribute);
  for (CSwordAttribute*& builtin : m_apbuiltin) SwordDelete(builtin);
  // Acts on the first node of the list only; a follower returns at once because its blFirst is
  // false.
  SwordListDeleteFollowers(this);
}

void CSwordPixelFormat::GetPixelFormat(char* a_szBuffer, int a_iSize) const {
  COsString::SStrCpy(a_szBuffer, (unsigned long)a_iSize, m_szPixelFormat);
}

CSwordAttribute* CSwordPixelFormat::GetBuiltIn(int a_iIndex) const {
  return a_iIndex >= 0 && a_iIndex < kBuiltIns ? m_apbuiltin[a_iIndex] : nullptr;
}

CSwordAttribute* CSwordPixelFormat::AddAttribute(const char* a_szJsonKey, const char* a_szAttribute,
                                                 const char* a_szException, const char* a_szVendor) {
  // Null stands for a foreign vendor's attribute as well as for a failed allocation; nothing is
  // appended in either case.
  CSwordAttribute* attribute = SwordKeepOwn(SwordNew<CSwordAttribute>(
      "CSwordAttribute", m_node.pprocessswordtask, m_node.pswordtaskresponse, a_szJsonKey, a_szAttribute,
      a_szException, a_szVendor));
  if (attribute) SwordListAppend(&m_pfirstattribute, &m_plastattribute, attribute);
  return attribute;
}

CSwordAttribute* CSwordPixelFormat::GetAttribute(EDBID a_edbid, bool a_blFromTable) const {
  // Guards the index into m_apswordattribute, which has DB_ID_LAST entries.
  if (a_edbid < DB_ID_UNDEFINED || a_edbid >= DB_ID_LAST) return nullptr;
  if (!a_blFromTable) {
    // A missing built-in falls through to the table instead of ending the search.
    for (int i = 0; i < kBuiltIns; ++i)
      if (kBuiltInSetting[i] == a_edbid && m_apbuiltin[i]) return m_apbuiltin[i];
  }
  return m_apswordattribute[a_edbid];
}

// The three results are written only when true is returned. For example, "gray8" on a standard
// node gives GRAY_8, gray and 0, while the same word on an own-vendor node finds no match, because
// that table spells it "gray_8".
bool CSwordPixelFormat::ReadWord(ETDCOLOR* a_petdcolor, int* a_piImageFormat, int* a_piAutoColor) const {
  if (!m_szPixelFormat[0] || !strcmp(m_szPixelFormat, "any")) {
    *a_piImageFormat = CProcessSwordTask::GetDatabase()->GetDefaultLongFromId(DB_ID_IMAGEFORMAT);
    *a_petdcolor = ColorOfImageFormat(*a_piImageFormat);
    *a_piAutoColor = DB_ID_AUTOCOLORCONTENT_ENUM_LOW;
    return true;
  }
  for (const PixelWord* word = m_node.IsOwnVendor() ? kOwnWords : kStandardWords; word->szWord; ++word)
    if (!strcmp(word->szWord, m_szPixelFormat)) {
      *a_piImageFormat = word->iImageFormat;
      *a_petdcolor = ColorOfImageFormat(word->iImageFormat);
      *a_piAutoColor = 0;
      return true;
    }
  return false;
}

// Each own attribute takes the dictionary word of its value; one without a
// word (0 for automatic colour) gets none.
bool CSwordPixelFormat::AppendBuiltInValues(const char* a_szException, const int* a_aiValue) {
  CDatabase* database = CProcessSwordTask::GetDatabase();
  for (int i = 0; i < kBuiltIns; ++i) {
    // Has to stand before the next test, which treats a missing built-in as a failure. The 0 comes
    // from ReadWord, for a word that names its format outright.
    if (i == kAutoColorContent && (!m_apbuiltin[i] || !a_aiValue[i])) continue;
    if (!m_apbuiltin[i]) return false;
    // The number is turned back into its dictionary word so that a built-in value enters through
    // AppendValue as text.
    const DbLookupEnum* entry = database->LookupDbEnum(database->LookupEdbid(kBuiltInSetting[i]), a_aiValue[i]);
    if (!entry || !entry->szLexicon ||
        !m_apbuiltin[i]->AppendValue(m_node.szJsonKey, entry->szLexicon, a_szException,
                                     CProcessSwordTask::GetGuidScanner()))
      return false;
  }
  return true;
}

ESWORDSTATUS CSwordPixelFormat::ProcessAttributes() {
  // Built-ins go first, in enum order, ahead of the task's attributes.
  CSwordAttribute* builtins[kBuiltIns + 1] = {m_apbuiltin[kPaperSource], m_apbuiltin[kInputDocument],
                                              m_apbuiltin[kImageFormat], m_apbuiltin[kAutoColorContent], nullptr};
  for (CSwordAttribute* attribute : builtins) {
    if (!attribute) continue;
    ESWORDSTATUS status = attribute->Process(m_etdbin, m_apswordattribute);
    // The first answer that is not processed, success or ignored becomes the pixel format's
    // status, and the attributes after it are left unprocessed.
    if (!SwordGoesOn(status)) return m_node.estatus = status;
  }
  for (CSwordAttribute* attribute = m_pfirstattribute; attribute; attribute = attribute->GetNext()) {
    ESWORDSTATUS status = attribute->Process(m_etdbin, m_apswordattribute);
    if (!SwordGoesOn(status)) return m_node.estatus = status;
  }
  return m_node.estatus;
}

// Runs pass 1 in a fixed order: the word must be read before the bin and the built-in values can
// be formed, and both must be ready before the attributes are processed.
ESWORDSTATUS CSwordPixelFormat::Process(ETDBIN a_etdbin, const char* a_szException, int a_edbidpapersource,
                                        int a_edbidinputdocument) {
  m_node.estatus = SWORD_STATUS_PROCESSED;
  SwordDefaultName(m_szName, sizeof m_szName, "pixelFormat", m_node.szJsonKey);
  ETDCOLOR color = TD_COLOR_BW;
  // Positions follow the enum; ReadWord fills the last two.
  int values[kBuiltIns] = {a_edbidpapersource, a_edbidinputdocument, 0, 0};
  if (!ReadWord(&color, &values[kImageFormat], &values[kAutoColorContent])) {
    m_node.estatus = SWORD_STATUS_IGNORED;
    // Refuse replaces the status just set with the one the exception word asks for: "fail" leaves
    // SWORD_STATUS_FAIL and an error on the key ending in ".pixelFormat".
    return m_node.Refuse(".pixelFormat");
  }
  // The kind comes from the source's bin and the colour from the word.
  m_etdbin = TdBinCompose(TdBinKind(a_etdbin), color);
  if (!AppendBuiltInValues(a_szException, values)) {
    m_node.estatus = SWORD_STATUS_FAIL;
    return m_node.Refuse(".pixelFormat");
  }
  return ProcessAttributes();
}

bool CSwordPixelFormat::BuildTaskReply() {
  // PROCESSED, which pass 1 leaves, is not enough to be written. Returning true for a skipped node
  // reports no failure to the caller.
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(8, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(9, "vendor", ",", m_node.szVendor);
  writer->JSON_STR_SET(9, "pixelFormat", ",", m_szPixelFormat);
  writer->JSON_STR_SET(9, "name", ",", m_szName);
  writer->JSON_ARR_BGN(9, "attributes");
  for (CSwordAttribute* attribute = m_pfirstattribute; attribute; attribute = attribute->GetNext())
    if (!attribute->BuildTaskReply()) break;
  writer->JSON_ARR_END(9, "");
  writer->JSON_OBJ_END(8, ",");
  return true;
}
