/*
 * Gives the tree's nodes their common behaviour: taking their texts, falling back to default ones,
 * and turning an exception word into a status. Init runs first and settles the vendor before it
 * copies a text, so a refused node can be dropped at once. Refuse comes later, when a node cannot
 * be honoured, and its status tells the levels above whether to go on.
 */
#include "drv/drv_cdrvtwaindirect_node.h"

#include <cstdlib>
#include <cstring>

#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "os/os_cosstring.h"

bool SwordNode::Init(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                     const char* a_szJsonKey, const char* a_szException, const char* a_szVendor) {
  pprocessswordtask = a_pprocessswordtask;
  pswordtaskresponse = a_pswordtaskresponse;
  iVendorOwner = CProcessSwordTask::GetGuidOwner(a_szVendor);
  if (iVendorOwner == SWORD_VENDOR_FOREIGN) {
    // SwordKeepOwn looks for this status to delete the node.
    estatus = SWORD_STATUS_FOREIGNVENDOR;
    return false;
  }
  estatus = SWORD_STATUS_SUCCESS;
  SwordSetText(szJsonKey, sizeof szJsonKey, a_szJsonKey);
  SwordSetText(szException, sizeof szException, a_szException);
  SwordSetText(szVendor, sizeof szVendor, a_szVendor);
  return true;
}

ESWORDSTATUS SwordNode::Refuse(const char* a_szField) {
  const bool nextAction = strcmp(szException, "nextAction") == 0;
  if (nextAction || strcmp(szException, "fail") == 0) {
    char key[SWORD_KEY_SIZE];
    COsString::SStrPrintf(key, sizeof key, "%s%s", szJsonKey, a_szField);
    if (pswordtaskresponse) pswordtaskresponse->SetError(szException, key, "invalidValue", -1, false);
    estatus = nextAction ? SWORD_STATUS_NEXTACTION : SWORD_STATUS_FAIL;
  } else if (strcmp(szException, "nextStream") == 0) {
    // No error is recorded for this word, only the status.
    estatus = SWORD_STATUS_NEXTSTREAM;
  } else {
    // Other words end here, an empty or unresolved one included.
    estatus = SWORD_STATUS_IGNORED;
  }
  return estatus;
}

void SwordSetText(char* a_szField, unsigned long a_u32Size, const char* a_szText) {
  if (a_szText) COsString::SStrCpy(a_szField, a_u32Size, a_szText);
}

void SwordDefaultException(SwordNode* a_pnode, const char* a_szPlaceholder) {
  if (!a_pnode->szException[0] || !strcmp(a_pnode->szException, "@nextActionOrIgnore"))
    SwordSetText(a_pnode->szException, sizeof a_pnode->szException, a_szPlaceholder);
}

void SwordDefaultName(char* a_szName, unsigned long a_u32Size, const char* a_szPrefix, const char* a_szJsonKey) {
  if (a_szName[0]) return;
  // The last bracket counts, and atoi stops at the "]" that follows the number.
  const char* bracket = strrchr(a_szJsonKey, '[');
  if (!bracket) return;
  COsString::SStrPrintf(a_szName, a_u32Size, "%s%d", a_szPrefix, atoi(bracket + 1));
}
