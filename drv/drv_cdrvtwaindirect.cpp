// The processor: its life, the vendor identities, and the two passes.
#include "drv/drv_cdrvtwaindirect.h"

#include <strings.h>

#include <cstring>

#include "drv/drv_cdrvtwaindirectvendor.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// One processor at a time: the database and the vendor identities are
// where every node of its tree finds them.
CDatabase* s_pdatabase = nullptr;
char s_szGuidStandard[SWORD_TEXT_SIZE] = "";
// Outlives the processor: the constructor fills only the standard identity, and this one stays
// until SetGuidScanner replaces it.
char s_szGuidScanner[SWORD_TEXT_SIZE] = "";

// The reply of a task without actions, always packed.
const char kCannedReply[] = "{\"actions\":[{\"action\":\"\",\"results\":{\"success\":true}}]}";

// An empty second text matches nothing, so a scanner identity that was not set cannot claim a
// vendor.
bool Equals(const char* a_szA, const char* a_szB) { return a_szB[0] && strcasecmp(a_szA, a_szB) == 0; }

}  // namespace

CProcessSwordTask::CProcessSwordTask(CDatabase* a_pdatabase) {
  COsString::SStrCpy(s_szGuidStandard, sizeof s_szGuidStandard, kTwainDirectVendorStandard);
  s_pdatabase = a_pdatabase;
  m_pswordtaskresponse = SwordNew<CSwordTaskResponse>("CSwordTaskResponse", this);
}

CProcessSwordTask::~CProcessSwordTask() {
  SwordDelete(m_pswordtask);
  SwordDelete(m_pswordtaskresponse);
}

int CProcessSwordTask::GetGuidOwner(const char* a_szVendor) {
  // A node that names no vendor belongs to the standard one. Case is ignored in all these
  // comparisons.
  if (!a_szVendor || !a_szVendor[0] || Equals(a_szVendor, s_szGuidStandard) ||
      Equals(a_szVendor, kTwainDirectDomainStandard))
    return SWORD_VENDOR_STANDARD;
  if (Equals(a_szVendor, s_szGuidScanner) || Equals(a_szVendor, kTwainDirectDomainOwn) ||
      Equals(a_szVendor, kTwainDirectDomainOwnScan))
    return SWORD_VENDOR_OWN;
  // A foreign vendor is no error: CSwordAction then goes without a reply writer, and both passes
  // accept SWORD_STATUS_FOREIGNVENDOR.
  return SWORD_VENDOR_FOREIGN;
}

CDatabase* CProcessSwordTask::GetDatabase() { return s_pdatabase; }

void CProcessSwordTask::SetGuidScanner(const char* a_szGuid) {
  // Emptied first, so that a null leaves no identity rather than the former one.
  s_szGuidScanner[0] = 0;
  if (a_szGuid) COsString::SStrCpy(s_szGuidScanner, sizeof s_szGuidScanner, a_szGuid);
}

const char* CProcessSwordTask::GetGuidScanner() { return s_szGuidScanner; }

void CProcessSwordTask::SetEncryptionProfileName(const char* a_szName) {
  SwordSetText(m_szEncryptionProfileName, sizeof m_szEncryptionProfileName, a_szName);
}

CSwordTask* CProcessSwordTask::NewTask() {
  // The former tree goes with all its nodes, so pointers taken from GetTask before this call must
  // not be used after it.
  SwordDelete(m_pswordtask);
  m_pswordtask = SwordNew<CSwordTask>("CSwordTask", this);
  return m_pswordtask;
}

const char* CProcessSwordTask::GetTaskReply() const {
  return m_pswordtaskresponse ? m_pswordtaskresponse->GetTaskResponse() : nullptr;
}

void CProcessSwordTask::Publish() {
  if (!m_pswordtaskresponse) return;
  // The tree comes first, because an action adds its text to this same writer, and the lexicon
  // step must find it there.
  if (m_pswordtask) m_pswordtask->BuildTaskReply();
  m_pswordtaskresponse->BuildLexiconTaskReply();
}

bool CProcessSwordTask::ProcessAndRun(char* a_szBuffer, unsigned long a_u32Size) {
  // Done before any check, so that the caller finds an empty text on the roads that select no
  // profile.
  if (a_szBuffer && a_u32Size) memset(a_szBuffer, 0, a_u32Size);
  if (!s_pdatabase || !m_pswordtaskresponse) {
    OSLOG(OS_LOG_PROGRAM, "td> no database or reply writer...");
    return false;
  }
  // A missing task and a task without actions are treated alike: both succeed with the canned
  // reply.
  if (!m_pswordtask || !m_pswordtask->GetFirstAction()) {
    m_pswordtaskresponse->SetTaskResponse(kCannedReply);
    m_pswordtaskresponse->BuildLexiconTaskReply();
    return true;
  }
  // Every action passes Process before the first one is run. If the second of two actions is
  // refused, the first is not run either.
  for (CSwordAction* action = m_pswordtask->GetFirstAction(); action; action = action->GetNext()) {
    ESWORDSTATUS status = action->Process();
    // SWORD_STATUS_PROCESSED marks an action as ready to run. It is accepted here but not after
    // Run, which must end in an outcome of its own.
    if (!SwordStatusIn(status, {SWORD_STATUS_SUCCESS, SWORD_STATUS_IGNORED, SWORD_STATUS_NEXTACTION,
                                SWORD_STATUS_PROCESSED, SWORD_STATUS_FOREIGNVENDOR})) {
      Publish();
      return false;
    }
  }
  for (CSwordAction* action = m_pswordtask->GetFirstAction(); action; action = action->GetNext()) {
    // The buffer is shared by all actions and not cleared between them.
    ESWORDSTATUS status = Run(action, a_szBuffer, a_u32Size);
    if (!SwordStatusIn(status, {SWORD_STATUS_SUCCESS, SWORD_STATUS_IGNORED, SWORD_STATUS_NEXTACTION,
                                SWORD_STATUS_FOREIGNVENDOR})) {
      Publish();
      return false;
    }
  }
  Publish();
  return true;
}

ESWORDSTATUS CProcessSwordTask::Run(CSwordAction* a_pswordaction, char* a_szBuffer, unsigned long a_u32Size) {
  // Only what pass 1 left as processed is run. An action it passed over for another reason comes
  // back as ignored, which does not stop the loop in ProcessAndRun.
  if (!a_pswordaction || a_pswordaction->GetStatus() != SWORD_STATUS_PROCESSED) return SWORD_STATUS_IGNORED;
  const char* word = a_pswordaction->GetAction();
  OSLOGDBG(OS_LOG_INFO, "td> action: %s", word);
  if (!strcmp(word, "configure")) return RunConfigure(a_pswordaction);
  if (!strcmp(word, "encryptionProfiles")) return RunEncryptionProfiles(a_pswordaction, a_szBuffer, a_u32Size);
  if (!strcmp(word, "encryptionReport")) return RunEncryptionReport(a_pswordaction);
  return SWORD_STATUS_IGNORED;
}
