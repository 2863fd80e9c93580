// An action of a TWAIN Direct task: configure (streams of sources), select
// an encryption profile, or report the encryption profiles.  Each action
// has its own reply writer, shared by every node below it, that holds its
// result object or the first error met below it.
#ifndef DRV_CDRVTWAINDIRECT_ACTION_H
#define DRV_CDRVTWAINDIRECT_ACTION_H

#include <cstdint>

#include "drv/drv_cdrvtwaindirect_node.h"

class CSwordEncryptionProfile;
class CSwordStream;

class CSwordAction {
 public:
  CSwordAction(CProcessSwordTask* a_pprocessswordtask, const char* a_szJsonKey, const char* a_szAction,
               const char* a_szException, const char* a_szVendor);
  ~CSwordAction();
  CSwordAction(const CSwordAction&) = delete;
  CSwordAction& operator=(const CSwordAction&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordAction* GetNext() const { return m_pnext; }
  void SetNext(CSwordAction* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetJsonKey() const { return m_node.szJsonKey; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetVendor() const { return m_node.szVendor; }
  const char* GetAction() const { return m_szAction; }
  CSwordTaskResponse* GetSwordTaskResponse() const { return m_pswordtaskresponse; }
  CSwordStream* GetFirstStream() const { return m_pfirststream; }
  CSwordEncryptionProfile* GetFirstEncryptionProfile() const { return m_pfirstencryptionprofile; }

  CSwordStream* AppendStream(const char* a_szJsonKey, const char* a_szName, const char* a_szException,
                             const char* a_szVendor);
  CSwordEncryptionProfile* AppendEncryptionProfile(const char* a_szJsonKey, const char* a_szName,
                                                   const char* a_szException, const char* a_szVendor,
                                                   const char* a_szProfile);
  ESWORDSTATUS Process();
  // Writes the action's success object when it was applied, then appends
  // whatever its writer holds to the task writer, behind a comma unless it
  // is the first action to write anything.
  bool BuildTaskReply(bool a_blFirst);
  void SetError(const char* a_szException, const char* a_szJsonKey, const char* a_szCode,
                int64_t a_i64CharacterOffset, bool a_blWrap);

 private:
  ESWORDSTATUS ProcessStreams();
  ESWORDSTATUS ProcessEncryptionProfiles();
  ESWORDSTATUS RefuseActionWord();

  CSwordAction* m_pnext = nullptr;
  CSwordTaskResponse* m_pswordtaskresponse = nullptr;
  SwordNode m_node;
  char m_szAction[SWORD_TEXT_SIZE] = {};
  CSwordStream* m_pfirststream = nullptr;
  CSwordStream* m_plaststream = nullptr;
  CSwordEncryptionProfile* m_pfirstencryptionprofile = nullptr;
  CSwordEncryptionProfile* m_plastencryptionprofile = nullptr;
};

#endif
