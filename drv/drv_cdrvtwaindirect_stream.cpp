/*
 * Holds one stream of the task, runs conversion over its sources and writes the stream into the
 * reply. AppendSource builds a linked list whose head and tail the stream keeps, and Process and
 * BuildTaskReply later walk it in that order. The status in m_node joins the steps: Process sets
 * it, and the reply is written only while it reads success.
 */
#include "drv/drv_cdrvtwaindirect_stream.h"

#include <cstring>

#include "drv/drv_cdrvtwaindirect_response.h"
#include "drv/drv_cdrvtwaindirect_source.h"

CSwordStream::CSwordStream(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                           const char* a_szJsonKey, const char* a_szName, const char* a_szException,
                           const char* a_szVendor) {
  if (!m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor)) return;
  SwordSetText(m_szName, sizeof m_szName, a_szName);
  // A stream's exception, when it has none of its own, is settled once the
  // whole task is read: on to the next stream, or ignore for the last one.
  SwordDefaultException(&m_node, "@nextStreamOrIgnore");
}

// Deletes just the first source, because deleting the head of a list takes its followers along, as
// the second call does here for the streams after this one.
CSwordStream::~CSwordStream() {
  SwordDelete(m_pfirstsource);
  SwordListDeleteFollowers(this);
}

CSwordSource* CSwordStream::AppendSource(const char* a_szJsonKey, const char* a_szName, const char* a_szSource,
                                         const char* a_szException, const char* a_szVendor) {
  CSwordSource* source = SwordKeepOwn(SwordNew<CSwordSource>("CSwordSource", m_node.pprocessswordtask,
                                                              m_node.pswordtaskresponse, a_szJsonKey, a_szName,
                                                              a_szSource, a_szException, a_szVendor));
  // A null from SwordKeepOwn is not linked but is handed back, so the caller has to test the
  // result.
  if (source) SwordListAppend(&m_pfirstsource, &m_plastsource, source);
  return source;
}

ESWORDSTATUS CSwordStream::Process() {
  m_node.estatus = SWORD_STATUS_PROCESSED;
  SwordDefaultName(m_szName, sizeof m_szName, "stream", m_node.szJsonKey);
  for (CSwordSource* source = m_pfirstsource; source; source = source->GetNext()) {
    ESWORDSTATUS status = source->Process();
    // The first status that SwordGoesOn turns down becomes the stream's own, and the sources after
    // it stay unconverted.
    if (!SwordGoesOn(status)) return m_node.estatus = status;
  }
  return m_node.estatus;
}

bool CSwordStream::BuildTaskReply() {
  // Being left out of the reply is no failure: true lets the caller go on to the next stream.
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(4, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(5, "vendor", ",", m_node.szVendor);
  writer->JSON_STR_SET(5, "name", ",", m_szName);
  writer->JSON_ARR_BGN(5, "sources");
  for (CSwordSource* source = m_pfirstsource; source; source = source->GetNext())
    if (!source->BuildTaskReply()) break;
  writer->JSON_ARR_END(5, "");
  writer->JSON_OBJ_END(4, ",");
  return true;
}
