// The reply task every host answer is built in, with its envelope numbers,
// and the two-slot mailbox that relays messages between the device-manager
// library (slot false) and the image-processing component (slot true).
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdatabasebody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {

// Room given beyond a message, so that slightly longer ones reuse the buffer.
const unsigned int kMailboxSlack = 4096;

}  // namespace

void CDatabase::CreateTaskReportStatus(const char* a_szStatus, COsXmlTask* a_posxmltask, bool a_blFinalize) {
  COsXmlTask* task = a_posxmltask ? a_posxmltask : m_pdatabasebody->posxmltask;
  task->Clear();
  task->StartTask(m_pdatabasebody->iTaskId, m_pdatabasebody->iReplyId,
                  a_szStatus && a_szStatus[0] ? a_szStatus : nullptr);
  if (a_blFinalize) task->FinalizeTask();
}

void CDatabase::SetTaskId(int a_iTaskId) { m_pdatabasebody->iTaskId = a_iTaskId; }
int CDatabase::GetTaskId() { return m_pdatabasebody->iTaskId; }
void CDatabase::SetReplyId(int a_iReplyId) { m_pdatabasebody->iReplyId = a_iReplyId; }
int CDatabase::GetReplyId() { return m_pdatabasebody->iReplyId; }

EDBSTS CDatabase::SetData(const char* a_szText, bool a_blSlot) {
  DbLock lock(this);
  DbMailbox& slot = m_pdatabasebody->amailbox[a_blSlot ? 1 : 0];
  if (!a_szText) {
    if (slot.szText) memset(slot.szText, 0, slot.u32Capacity);
    return DB_STS_SUCCESS;
  }
  size_t length = strlen(a_szText);
  if (!a_szText[0] && !slot.szText) return DB_STS_SUCCESS;
  if (length + 1 > slot.u32Capacity) {
    OsMemFree(slot.szText);
    slot.szText = nullptr;
    slot.u32Capacity = (unsigned int)length + kMailboxSlack;
    slot.szText = static_cast<char*>(OsMemAlloc(slot.u32Capacity));
    if (!slot.szText) {
      slot.u32Capacity = 0;
      OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
      return DB_STS_FAIL;
    }
  }
  memset(slot.szText, 0, slot.u32Capacity);
  memcpy(slot.szText, a_szText, length);
  return DB_STS_SUCCESS;
}

const char* CDatabase::GetData(bool a_blSlot) { return m_pdatabasebody->amailbox[a_blSlot ? 1 : 0].szText; }
