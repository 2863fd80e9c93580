// The root of a TWAIN Direct task tree: its actions in task order.
#ifndef DRV_CDRVTWAINDIRECT_TASK_H
#define DRV_CDRVTWAINDIRECT_TASK_H

class CProcessSwordTask;
class CSwordAction;

class CSwordTask {
 public:
  explicit CSwordTask(CProcessSwordTask* a_pprocessswordtask);
  ~CSwordTask();
  CSwordTask(const CSwordTask&) = delete;
  CSwordTask& operator=(const CSwordTask&) = delete;

  CSwordAction* GetFirstAction() const { return m_pfirstaction; }
  CSwordAction* AppendAction(const char* a_szJsonKey, const char* a_szAction, const char* a_szException,
                             const char* a_szVendor);
  // Assembles the reply in the processor's writer: nothing when it holds
  // text already (an error, or the encryption report).
  bool BuildTaskReply();

 private:
  CProcessSwordTask* m_pprocessswordtask;
  CSwordAction* m_pfirstaction = nullptr;
  CSwordAction* m_plastaction = nullptr;
};

#endif
