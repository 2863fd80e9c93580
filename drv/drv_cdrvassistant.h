// The driver assistant as the device layer sees it: the output image queue
// offers it every entry a scan produces, and an entry it takes (answer 51)
// never reaches the host.  No assistant program runs yet, so it takes no
// entry: every offer is answered "not taken" and the scan goes on as
// without an assistant.
#ifndef DRV_CDRVASSISTANT_H
#define DRV_CDRVASSISTANT_H

#include "dev/dev_types.h"

class CDatabase;
class CDriver;

enum EDRVASSISTANTACTION : unsigned int {
  DRV_ASSISTANTACTION_UNDEFINED = 0,
  DRV_ASSISTANTACTION_SCANBEGIN = 1,
  DRV_ASSISTANTACTION_SCANEND = 2,
  DRV_ASSISTANTACTION_HIDE = 3,
  DRV_ASSISTANTACTION_USERACTION = 4,
  DRV_ASSISTANTACTION_LAST = 5,
};

// The answer of an offer that the assistant has taken: the entry must not
// be queued for the host.
const int DRV_ASSISTANT_TAKEN = 51;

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
  // Called when the scan hands back user input: the assistant comes to the
  // front.  Nothing is expected back.
  void Bounce();

 private:
  // Kept for the assistant program, which reads settings and reaches the
  // driver.
  [[maybe_unused]] CDatabase* m_pdatabase;
  [[maybe_unused]] CDriver* m_pdriver;
};

#endif
