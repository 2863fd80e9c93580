// The driver assistant as the driver sees it: the output image queue
// offers it every entry a scan produces, and an entry it takes (answer 51)
// never reaches the host.  The facade serialises the scan thread's offers
// with the host thread's bounce and replaces its manager after every scan.
#ifndef DRV_CDRVASSISTANT_H
#define DRV_CDRVASSISTANT_H

#include <atomic>

#include "dev/dev_types.h"

class CDatabase;
class CDriver;
class CDrvAssistantMgr;

enum EDRVASSISTANTACTION : unsigned int {
  DRV_ASSISTANTACTION_UNDEFINED = 0,
  DRV_ASSISTANTACTION_SCANBEGIN = 1,
  DRV_ASSISTANTACTION_SCANEND = 2,
  DRV_ASSISTANTACTION_HIDE = 3,
  DRV_ASSISTANTACTION_USERACTION = 4,
  DRV_ASSISTANTACTION_LAST = 5,
};

// The results of an action: 0 not taken (or done), 1 failure, 21 the
// assistant did not report ready in time, 49 no assistant runs, 51 the
// entry was taken and must not be queued for the host.
const int DRV_ASSISTANT_NOTTAKEN = 0;
const int DRV_ASSISTANT_FAILED = 1;
const int DRV_ASSISTANT_TIMEOUT = 21;
const int DRV_ASSISTANT_NOTRUNNING = 49;
const int DRV_ASSISTANT_TAKEN = 51;

// The names of the actions, for the log.
const char* DrvAssistantActionName(EDRVASSISTANTACTION a_edrvassistantaction);

// The argument record of an action.
struct CDrvAssistantAction {
  unsigned int u32Action;  // EDRVASSISTANTACTION, equal to the call's
  unsigned int u32Status;  // EDEVSTS of the offered entry
  char* szReport;          // may be null
  char* szSecond;          // may be null
};

// The record of one offered output entry: owned copies of its two texts,
// each in a tracked block of its length plus two bytes, null for a null
// text.
class CDrvAssistantActionUserAction : public CDrvAssistantAction {
 public:
  CDrvAssistantActionUserAction(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2);
  ~CDrvAssistantActionUserAction();
  CDrvAssistantActionUserAction(const CDrvAssistantActionUserAction&) = delete;
  CDrvAssistantActionUserAction& operator=(const CDrvAssistantActionUserAction&) = delete;
};

class CDrvAssistant {
 public:
  CDrvAssistant(CDatabase* a_pdatabase, CDriver* a_pdriver);
  ~CDrvAssistant();
  CDrvAssistant(const CDrvAssistant&) = delete;
  CDrvAssistant& operator=(const CDrvAssistant&) = delete;

  // 51 when the entry was taken; anything else leaves the caller's road as
  // it is.
  int Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction);
  // Called on the host thread once the user input has left the output
  // queue: the episode is over (or, with the bounce forced, the assistant
  // closes and the next request starts it again).
  void Bounce();

 private:
  // The calling thread's id is passed where the caller knows it: an offer,
  // paid by every output image, asks for it once.
  void Lock(unsigned long long a_u64Self);
  void Unlock();
  // Puts a fresh manager in place and gives back the one it replaces.
  CDrvAssistantMgr* ReplaceManager();
  // Ends the scan on a manager that no offer can reach any more.
  static void EndScan(CDrvAssistantMgr* a_pdrvassistantmgr);

  CDrvAssistantMgr* m_pdrvassistantmgr;
  CDatabase* m_pdatabase;
  CDriver* m_pdriver;
  void volatile* m_vpvLock;
  // The thread that holds the lock, 0 when it is free.  Only a thread's
  // own id can make it think it holds the lock, and only that thread
  // writes it: no ordering is needed beyond the lock word's.
  std::atomic<unsigned long long> m_u64Owner;
};

#endif
