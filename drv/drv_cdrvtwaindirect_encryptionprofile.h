// An encryption profile an encryptionProfiles action asks for by name: the
// first that the driver's configuration holds is the one selected.
#ifndef DRV_CDRVTWAINDIRECT_ENCRYPTIONPROFILE_H
#define DRV_CDRVTWAINDIRECT_ENCRYPTIONPROFILE_H

#include "drv/drv_cdrvtwaindirect_node.h"

// One profile is one link of a sibling list. The list templates reach its owner mark and status
// through Node(), and its neighbour through GetNext() and SetNext(). Copying is deleted because a
// copy would repeat both the owner mark and the link, leaving two nodes that claim the same
// followers.
class CSwordEncryptionProfile {
 public:
  CSwordEncryptionProfile(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                          const char* a_szJsonKey, const char* a_szName, const char* a_szException,
                          const char* a_szVendor, const char* a_szProfile);
  ~CSwordEncryptionProfile();
  CSwordEncryptionProfile(const CSwordEncryptionProfile&) = delete;
  CSwordEncryptionProfile& operator=(const CSwordEncryptionProfile&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordEncryptionProfile* GetNext() const { return m_pnext; }
  void SetNext(CSwordEncryptionProfile* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  // The reader sets SWORD_STATUS_PARSED through this once the profile is in the action's list.
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetJsonKey() const { return m_node.szJsonKey; }
  const char* GetException() const { return m_node.szException; }
  const char* GetName() const { return m_szName; }
  const char* GetProfile() const { return m_szProfile; }

  // Pass 1 only names an unnamed profile.
  ESWORDSTATUS Process();
  bool BuildTaskReply();

 private:
  // Null on the last profile; SwordListAppend fills it when a later sibling arrives.
  CSwordEncryptionProfile* m_pnext = nullptr;
  SwordNode m_node;
  char m_szName[SWORD_TEXT_SIZE] = {};
  char m_szProfile[SWORD_TEXT_SIZE] = {};
};

#endif
