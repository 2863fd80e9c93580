// The driver assistant's facade: the records of an offer, the lock that
// keeps the host thread's bounce and scan end away from the scan thread's
// offers, and the manager it replaces after every scan.
#include "drv/drv_cdrvassistant.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvassistantmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"

namespace {

const char* const s_aszDrvAssistantAction[] = {
    "DRV_ASSISTANTACTION_UNDEFINED", "DRV_ASSISTANTACTION_SCANBEGIN", "DRV_ASSISTANTACTION_SCANEND",
    "DRV_ASSISTANTACTION_HIDE",      "DRV_ASSISTANTACTION_USERACTION", "DRV_ASSISTANTACTION_LAST",
};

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

const char* DrvAssistantActionName(EDRVASSISTANTACTION a_edrvassistantaction) {
  return a_edrvassistantaction <= DRV_ASSISTANTACTION_LAST ? s_aszDrvAssistantAction[a_edrvassistantaction]
                                                           : "(unknown)";
}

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
    : m_pdrvassistantmgr(nullptr), m_pdatabase(a_pdatabase), m_pdriver(a_pdriver), m_vpvLock(nullptr), m_u64Owner(0) {
  m_pdrvassistantmgr = OsMemNew(CDrvAssistantMgr, a_pdatabase, a_pdriver);
}

CDrvAssistant::~CDrvAssistant() { OsMemDelete(m_pdrvassistantmgr); }

void CDrvAssistant::Lock(unsigned long long a_u64Self) {
  COsSync::SpinLock(&m_vpvLock);
  m_u64Owner.store(a_u64Self, std::memory_order_relaxed);
}

void CDrvAssistant::Unlock() {
  m_u64Owner.store(0, std::memory_order_relaxed);
  COsSync::SpinUnlock(&m_vpvLock);
}

CDrvAssistantMgr* CDrvAssistant::ReplaceManager() {
  CDrvAssistantMgr* old = m_pdrvassistantmgr;
  m_pdrvassistantmgr = OsMemNew(CDrvAssistantMgr, m_pdatabase, m_pdriver);
  return old;
}

void CDrvAssistant::EndScan(CDrvAssistantMgr* a_pdrvassistantmgr) {
  if (!a_pdrvassistantmgr) return;
  a_pdrvassistantmgr->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  OsMemDelete(a_pdrvassistantmgr);
}

// Weak, so that a test program can link a double of its own in its place
// to steer the answers the image queue sees.
__attribute__((weak)) int CDrvAssistant::Action(EDRVASSISTANTACTION a_edrvassistantaction,
                                                CDrvAssistantAction* a_pdrvassistantaction) {
  OSLOGDBG(OS_LOG_INFO, "DrvAssistant>>> action=%s", DrvAssistantActionName(a_edrvassistantaction));
  // An offer and a scan end exclude a bounce and each other; a bounce
  // reaches here with the lock held already.
  const unsigned long long self = COsThread::GetThreadId();
  const bool locks = (a_edrvassistantaction == DRV_ASSISTANTACTION_USERACTION ||
                      a_edrvassistantaction == DRV_ASSISTANTACTION_SCANEND) &&
                     m_u64Owner.load(std::memory_order_relaxed) != self;
  if (locks) Lock(self);
  if (!m_pdrvassistantmgr) {
    if (locks) Unlock();
    OSLOG(OS_LOG_PROGRAM, "m_pdrvassistantmgr is null...");
    return DRV_ASSISTANT_FAILED;
  }
  if (a_edrvassistantaction == DRV_ASSISTANTACTION_SCANEND) {
    // The manager leaves the facade under the lock, so that no offer can
    // reach it any more; its assistant closes after the lock is released,
    // since the close waits for threads that may need the scan thread.
    CDrvAssistantMgr* old = ReplaceManager();
    if (locks) Unlock();
    EndScan(old);
    return DRV_ASSISTANT_NOTTAKEN;
  }
  const int result = m_pdrvassistantmgr->Action(a_edrvassistantaction, a_pdrvassistantaction);
  if (locks) Unlock();
  return result;
}

void CDrvAssistant::Bounce() {
  Lock(COsThread::GetThreadId());
  CDrvAssistantMgr* old = nullptr;
  if (!m_pdrvassistantmgr) {
    OSLOG(OS_LOG_PROGRAM, "DrvAssistant>>> driver assistant m_pdrvassistantmgr is NULL");
  } else if (m_pdrvassistantmgr->StartUiAtScanBegin()) {
    Action(DRV_ASSISTANTACTION_HIDE, nullptr);
  } else {
    // The assistant closes; a fresh manager starts it again at the next
    // user-action request.
    old = ReplaceManager();
  }
  if (m_pdatabase) m_pdatabase->ClearDbState(DB_STATE_ASSISTANT);
  Unlock();
  EndScan(old);
}
