// A value: making it, pass 1's choice of converter, and its reply.
#include "drv/drv_cdrvtwaindirect_value.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_response.h"

CSwordValue::CSwordValue(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                         const char* a_szJsonKey, const char* a_szValue, const char* a_szException,
                         const char* a_szVendor) {
  // The text is stored only when the node could be set up; otherwise it stays empty.
  if (m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor))
    SetValue(a_szValue);
}

CSwordValue::~CSwordValue() { SwordListDeleteFollowers(this); }

// Leaves the status alone, so the value keeps the processed status that Process set before
// converting.
int CSwordValue::Accept(int a_iValue) {
  m_edbvalue = SWORD_DBVALUE_LONG;
  m_iDbValue = a_iValue;
  return a_iValue;
}

// Records the reason in the status and leaves the kind at none. The 0 returned is no sign of
// refusal by itself, since Accept also returns 0 for an accepted 0, such as a contrast of 0.
int CSwordValue::Refuse(ESWORDSTATUS a_estatus) {
  m_node.estatus = a_estatus;
  return 0;
}

ESWORDSTATUS CSwordValue::Process(CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                                  const TwainDirectLookup* a_ptwaindirectlookup) {
  // Clears an earlier result first, because a refusing converter only changes the status and would
  // otherwise leave the old number in place.
  m_edbvalue = SWORD_DBVALUE_NONE;
  m_iDbValue = 0;
  m_node.estatus = SWORD_STATUS_PROCESSED;
  if (m_node.IsOwnVendor())
    ProcessOwn(a_pfirst, a_etdbin, a_pdblookup2);
  else
    ProcessStandard(a_pfirst, a_etdbin, a_ptwaindirectlookup);
  // Converters report failure through the status alone, so any status other than processed counts
  // as a refusal. The status returned is read after the node has handled it.
  if (!m_node.Is(SWORD_STATUS_PROCESSED)) m_node.Refuse(".value");
  return m_node.estatus;
}

// An own-vendor value is a word of the setting's dictionary record, a text,
// or a number of a range.
void CSwordValue::ProcessOwn(CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2) {
  if (!a_pdblookup2) {
    Refuse();
    return;
  }
  const EDBID edbid = (EDBID)a_pdblookup2->u32Id;
  // Compression and resolution are taken out before the container type is asked for, because their
  // texts need more than a dictionary lookup: autoVersion1 depends on the bin, and a bare 300 has
  // to become 300_dpi.
  if (edbid == DB_ID_COMPRESSION) {
    ProcessCompression(true, a_pfirst, a_etdbin, a_pdblookup2, nullptr);
    return;
  }
  if (edbid == DB_ID_XRESOLUTION) {
    ProcessResolution(true, a_pfirst, a_etdbin, a_pdblookup2, nullptr);
    return;
  }
  CDatabase* database = CProcessSwordTask::GetDatabase();
  switch (database->GetContainerTypeFromId(edbid)) {
    case DB_CONTAINERTYPE_ENUM: {
      const DbLookupEnum* entry = database->LookupLexiconEnum(a_pdblookup2, m_szValue);
      if (entry)
        Accept((int)entry->u32Value);
      else
        Refuse();
      return;
    }
    case DB_CONTAINERTYPE_STRING:
      // The text itself is the setting's value, so no number is stored; GetDbValueString hands out
      // the text only for this kind.
      m_edbvalue = SWORD_DBVALUE_STRING;
      return;
    case DB_CONTAINERTYPE_RANGE: {
      // The C library's reading (a text without digits is 0), kept to the
      // 32 bits a setting holds.
      long long value = strtoll(m_szValue, nullptr, 10);
      // A number too long for strtoll comes back as the limit of long long, which also fails this
      // test. So 12abc is accepted as 12, while 99999999999 is refused.
      if (value >= INT_MIN && value <= INT_MAX)
        Accept((int)value);
      else
        Refuse();
      return;
    }
    default:
      Refuse();
  }
}

void CSwordValue::ProcessStandard(CSwordValue* a_pfirst, ETDBIN a_etdbin,
                                  const TwainDirectLookup* a_ptwaindirectlookup) {
  if (!a_ptwaindirectlookup) {
    Refuse();
    return;
  }
  // Settings that take numbers or depend on the bin have their own converter; the rest go to the
  // word tables.
  switch (a_ptwaindirectlookup->edbid) {
    case DB_ID_COMPRESSION: ProcessCompression(false, a_pfirst, a_etdbin, nullptr, a_ptwaindirectlookup); return;
    case DB_ID_CONTRAST: ProcessContrast(false, a_pfirst, a_etdbin, nullptr, a_ptwaindirectlookup); return;
    case DB_ID_THRESHOLD: ProcessThreshold(false, a_pfirst, a_etdbin, nullptr, a_ptwaindirectlookup); return;
    case DB_ID_PAGECOUNT: ProcessPagecount(false, a_pfirst, a_etdbin, nullptr, a_ptwaindirectlookup); return;
    case DB_ID_XRESOLUTION: ProcessResolution(false, a_pfirst, a_etdbin, nullptr, a_ptwaindirectlookup); return;
    default: ProcessWords(a_ptwaindirectlookup->edbid);
  }
}

namespace {

// Empty text does not count as digits, and neither does a sign, so -5 is written to the reply as a
// string.
bool IsDigits(const char* a_szText) {
  if (!a_szText[0]) return false;
  for (const char* p = a_szText; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

}  // namespace

// A text of digits is a number when JSON would read it as the same number
// and it fits the 32 bits the reply writes; any other text is a string.
void CSwordValue::WriteValueMember() {
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  const char* text = m_szValue;
  if (!strcmp(text, "false") || !strcmp(text, "null") || !strcmp(text, "true")) {
    writer->JSON_TOK_SET(13, "value", "", text);
    return;
  }
  // JSON allows no leading zeros, so 0 alone passes as a number while 007 stays a string.
  if (IsDigits(text) && (text[0] != '0' || !text[1])) {
    char* end = nullptr;
    long long number = strtoll(text, &end, 10);
    // Only the upper bound needs testing, as digits without a sign cannot be negative. 2147483647
    // is written as a number and 2147483648 as a string, as is a text so long that strtoll stops
    // at its limit.
    if (number <= INT_MAX) {
      writer->JSON_NUM_SET(13, "value", "", (int32_t)number);
      return;
    }
  }
  writer->JSON_STR_SET(13, "value", "", text);
}

bool CSwordValue::BuildTaskReply() {
  // A value that was not applied is skipped without stopping the caller's walk.
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(12, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(13, "vendor", ",", m_node.szVendor);
  WriteValueMember();
  writer->JSON_OBJ_END(12, "");
  return true;
}
