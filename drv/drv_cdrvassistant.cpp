// The driver assistant without an assistant program: it keeps what the
// offers hand it for the record and takes nothing.
#include "drv/drv_cdrvassistant.h"

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// A tracked copy of the text in a block of its length plus two bytes; null
// for a null text (or when the block cannot be had, which is logged).
char* CopyText(const char* a_szText) {
  if (!a_szText) return nullptr;
  size_t length = strlen(a_szText);
  char* copy = (char*)OsMemAlloc(length + 2);
  if (!copy) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return nullptr;
  }
  memcpy(copy, a_szText, length + 1);
  return copy;
}

}  // namespace

CDrvAssistantActionUserAction::CDrvAssistantActionUserAction(EDEVSTS a_edevsts, const char* a_szText1,
                                                             const char* a_szText2) {
  u32Action = DRV_ASSISTANTACTION_USERACTION;
  u32Status = a_edevsts;
  szReport = CopyText(a_szText1);
  szSecond = CopyText(a_szText2);
}

CDrvAssistantActionUserAction::~CDrvAssistantActionUserAction() {
  OsMemFree(szReport);
  OsMemFree(szSecond);
}

CDrvAssistant::CDrvAssistant(CDatabase* a_pdatabase, CDriver* a_pdriver)
    : m_pdatabase(a_pdatabase), m_pdriver(a_pdriver) {}

CDrvAssistant::~CDrvAssistant() {}

// Weak, so that a test program can link a double of its own in its place
// to steer the answers the image queue sees.
__attribute__((weak)) int CDrvAssistant::Action(EDRVASSISTANTACTION a_edrvassistantaction,
                                                CDrvAssistantAction* a_pdrvassistantaction) {
  OSLOGDBG(OS_LOG_TRACE, "DrvAssistant>>> action=%u record=%p", (unsigned)a_edrvassistantaction,
           (void*)a_pdrvassistantaction);
  return 0;
}

void CDrvAssistant::Bounce() { OSLOGDBG(OS_LOG_TRACE, "DrvAssistant>>> bounce"); }
