/*
 * Ties one attribute of a task to a setting, passes its values through pass 1 and writes its part
 * of the reply. Process has to run first, because it finds the record or table row that GetEdbid
 * and the values depend on. A later step raises the status from processed to success, and
 * BuildTaskReply writes nothing for any other status. Replies go to the writer handed in at
 * construction.
 */
#include "drv/drv_cdrvtwaindirect_attribute.h"

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "drv/drv_cdrvtwaindirect_value.h"

CSwordAttribute::CSwordAttribute(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                                 const char* a_szJsonKey, const char* a_szAttribute, const char* a_szException,
                                 const char* a_szVendor) {
  if (m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor))
    SwordSetText(m_szAttribute, sizeof m_szAttribute, a_szAttribute);
}

CSwordAttribute::~CSwordAttribute() {
  SwordDelete(m_pfirstvalue);
  SwordListDeleteFollowers(this);
}

// Before Process has run, or after it found nothing, this gives DB_ID_UNDEFINED.
EDBID CSwordAttribute::GetEdbid() const {
  if (m_pdblookup2) return (EDBID)m_pdblookup2->u32Id;
  if (m_ptwaindirectlookup) return m_ptwaindirectlookup->edbid;
  return DB_ID_UNDEFINED;
}

CSwordValue* CSwordAttribute::AppendValue(const char* a_szJsonKey, const char* a_szValue, const char* a_szException,
                                          const char* a_szVendor) {
  CSwordValue* value = SwordKeepOwn(SwordNew<CSwordValue>("CSwordValue", m_node.pprocessswordtask,
                                                          m_node.pswordtaskresponse, a_szJsonKey, a_szValue,
                                                          a_szException, a_szVendor));
  if (value) SwordListAppend(&m_pfirstvalue, &m_plastvalue, value);
  return value;
}

ESWORDSTATUS CSwordAttribute::Process(ETDBIN a_etdbin, CSwordAttribute** a_apswordattribute) {
  m_etdbin = a_etdbin;
  m_pdblookup2 = nullptr;
  m_ptwaindirectlookup = nullptr;
  m_node.estatus = SWORD_STATUS_PROCESSED;
  // Just one of the two lookups is tried, so at most one pointer is set; the values receive both
  // and can tell from them which kind of name it was.
  if (m_node.IsOwnVendor())
    m_pdblookup2 = CProcessSwordTask::GetDatabase()->LookupLexicon(m_szAttribute);
  else
    m_ptwaindirectlookup = TwainDirectLookupFind(m_szAttribute);
  if (!m_pdblookup2 && !m_ptwaindirectlookup) {
    m_node.estatus = SWORD_STATUS_UNSUPPORTED;
    return m_node.Refuse(".attribute");
  }
  EDBID edbid = GetEdbid();
  // The first attribute for a setting keeps the slot; a duplicate is still processed below but
  // cannot be found through the table. The range test keeps the index inside the table.
  if (edbid >= DB_ID_UNDEFINED && edbid < DB_ID_LAST && !a_apswordattribute[edbid]) a_apswordattribute[edbid] = this;
  for (CSwordValue* value = m_pfirstvalue; value; value = value->GetNext()) {
    ESWORDSTATUS status = value->Process(m_pfirstvalue, m_etdbin, m_pdblookup2, m_ptwaindirectlookup);
    // A status that stops the run becomes the attribute's own, and the values after it are left
    // unprocessed.
    if (!SwordGoesOn(status)) return m_node.estatus = status;
  }
  return m_node.estatus;
}

bool CSwordAttribute::BuildTaskReply() {
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(10, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(11, "vendor", ",", m_node.szVendor);
  writer->JSON_STR_SET(11, "attribute", ",", m_szAttribute);
  writer->JSON_ARR_BGN(11, "values");
  for (CSwordValue* value = m_pfirstvalue; value; value = value->GetNext())
    if (!value->BuildTaskReply()) break;
  writer->JSON_ARR_END(11, "");
  writer->JSON_OBJ_END(10, ",");
  return true;
}
