// The driver assistant's manager, one per scan: whether the assistant is
// wanted and may run, which program it is, the creation of its body at
// most once, and the manager's own answer to a user-action request when
// no assistant can take it.
#ifndef DRV_CDRVASSISTANTMGR_H
#define DRV_CDRVASSISTANTMGR_H

#include <atomic>

#include "drv/drv_cdrvassistant.h"

class CDrvAssistantImpl;

class CDrvAssistantMgr {
 public:
  CDrvAssistantMgr(CDatabase* a_pdatabase, CDriver* a_pdriver);
  ~CDrvAssistantMgr();
  CDrvAssistantMgr(const CDrvAssistantMgr&) = delete;
  CDrvAssistantMgr& operator=(const CDrvAssistantMgr&) = delete;

  int Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction);
  // Whether the model asks for the assistant at scan begin: interactive
  // multifeed with the response that holds the paper at the exit.
  bool NeedUi();
  // Whether the assistant may run at all.
  bool OkToRunUi();
  // True: the assistant starts at scan begin and stays for the scan; false:
  // it starts at the first request and closes after each user input.
  bool StartUiAtScanBegin();
  void CreateDrvAssistantImpl();

  // For the tests: the body, null while there is none.
  CDrvAssistantImpl* Body() const { return m_pdrvassistantimpl; }

 private:
  void ChooseProgram(char* a_szPath, unsigned long a_u32Size);

  CDrvAssistantImpl* m_pdrvassistantimpl;
  CDatabase* m_pdatabase;
  CDriver* m_pdriver;
  std::atomic<bool> m_blCreateAllowed;
  std::atomic<bool> m_blWanted;
};

// The answer to an offered entry when no assistant takes it: an image is
// ended without reaching the host, a request is answered with the action
// the scanner proposed, anything else is dropped.  Always 51.
int DrvAssistantAnswerAlone(CDriver* a_pdriver, const CDrvAssistantAction* a_pdrvassistantaction);

// The user action an entry asks about: the first useraction element of the
// second text when there is one, else of the report text; empty when
// absent or longer than the buffer.
void DrvAssistantUserAction(const CDrvAssistantAction* a_pdrvassistantaction, char* a_szAction,
                            unsigned long a_u32Size);

#endif
