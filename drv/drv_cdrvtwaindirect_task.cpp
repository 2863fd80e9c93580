/*
 * Owns the list of actions and turns it into the reply text. AppendAction adds to the tail, so the
 * reply follows the order of the calls. The writer belongs to the processor and is fetched for
 * each reply, not kept.
 */
#include "drv/drv_cdrvtwaindirect_task.h"

#include "drv/drv_cdrvtwaindirect.h"
#include "drv/drv_cdrvtwaindirect_action.h"
#include "drv/drv_cdrvtwaindirect_response.h"

CSwordTask::CSwordTask(CProcessSwordTask* a_pprocessswordtask) : m_pprocessswordtask(a_pprocessswordtask) {}

CSwordTask::~CSwordTask() { SwordDelete(m_pfirstaction); }

CSwordAction* CSwordTask::AppendAction(const char* a_szJsonKey, const char* a_szAction, const char* a_szException,
                                       const char* a_szVendor) {
  CSwordAction* action = SwordKeepOwn(
      SwordNew<CSwordAction>("CSwordAction", m_pprocessswordtask, a_szJsonKey, a_szAction, a_szException, a_szVendor));
  if (action) SwordListAppend(&m_pfirstaction, &m_plastaction, action);
  return action;
}

bool CSwordTask::BuildTaskReply() {
  CSwordTaskResponse* writer = m_pprocessswordtask->GetSwordTaskResponse();
  if (!writer || writer->GetTaskLength() > 0) return true;
  writer->JSON_OBJ_BGN(0, "");
  writer->JSON_ARR_BGN(1, "actions");
  if (m_pfirstaction) {
    // Tells each action whether text of an earlier one precedes it. An action may write nothing,
    // so the writer's length is compared before and after: if the first adds nothing, the second
    // is still passed true.
    bool written = false;
    for (CSwordAction* action = m_pfirstaction; action; action = action->GetNext()) {
      int before = writer->GetTaskLength();
      if (!action->BuildTaskReply(!written)) break;
      written = written || writer->GetTaskLength() > before;
    }
  } else {
    // A task without actions still gets one entry, with an empty action name and a success result.
    writer->JSON_OBJ_BGN(2, "");
    writer->JSON_STR_SET(3, "action", ",", "");
    writer->JSON_OBJ_BGN(3, "results");
    writer->JSON_TOK_SET(4, "success", "", "true");
    writer->JSON_OBJ_END(3, "");
    writer->JSON_OBJ_END(2, "");
  }
  writer->JSON_ARR_END(1, "");
  writer->JSON_OBJ_END(0, "");
  return true;
}
