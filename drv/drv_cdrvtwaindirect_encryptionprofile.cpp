/*
 * Keeps one encryption profile named by a task, from its construction through pass 1 to its entry
 * in the reply. Process accepts it without looking at the configuration; the encryption action
 * matches the name later and sets success, which BuildTaskReply requires.
 */
#include "drv/drv_cdrvtwaindirect_encryptionprofile.h"

#include <cstring>

#include "drv/drv_cdrvtwaindirect_response.h"

CSwordEncryptionProfile::CSwordEncryptionProfile(CProcessSwordTask* a_pprocessswordtask,
                                                 CSwordTaskResponse* a_pswordtaskresponse, const char* a_szJsonKey,
                                                 const char* a_szName, const char* a_szException,
                                                 const char* a_szVendor, const char* a_szProfile) {
  // When Init fails, the name and profile texts stay unset.
  if (!m_node.Init(a_pprocessswordtask, a_pswordtaskresponse, a_szJsonKey, a_szException, a_szVendor)) return;
  SwordSetText(m_szName, sizeof m_szName, a_szName);
  SwordSetText(m_szProfile, sizeof m_szProfile, a_szProfile);
  SwordDefaultException(&m_node, "@nextEncryptionProfileOrIgnore");
}

CSwordEncryptionProfile::~CSwordEncryptionProfile() { SwordListDeleteFollowers(this); }

ESWORDSTATUS CSwordEncryptionProfile::Process() {
  m_node.estatus = SWORD_STATUS_PROCESSED;
  SwordDefaultName(m_szName, sizeof m_szName, "encryptionProfile", m_node.szJsonKey);
  return m_node.estatus;
}

// Writes the name and, for the own vendor, the vendor, but not the profile text. A profile that
// was not selected writes nothing and still returns true.
bool CSwordEncryptionProfile::BuildTaskReply() {
  if (!m_node.Is(SWORD_STATUS_SUCCESS)) return true;
  CSwordTaskResponse* writer = m_node.pswordtaskresponse;
  writer->JSON_OBJ_BGN(4, "");
  if (m_node.IsOwnVendor()) writer->JSON_STR_SET(5, "vendor", ",", m_node.szVendor);
  writer->JSON_STR_SET(5, "name", ",", m_szName);
  writer->JSON_OBJ_END(4, ",");
  return true;
}
