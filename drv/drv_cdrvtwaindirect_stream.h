// A stream of a TWAIN Direct configure action: one way of scanning, made
// of sources.  The streams of an action are alternatives: the first one
// that can be honoured is the one applied.
#ifndef DRV_CDRVTWAINDIRECT_STREAM_H
#define DRV_CDRVTWAINDIRECT_STREAM_H

#include "drv/drv_cdrvtwaindirect_node.h"

class CSwordSource;

class CSwordStream {
 public:
  CSwordStream(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
               const char* a_szJsonKey, const char* a_szName, const char* a_szException, const char* a_szVendor);
  ~CSwordStream();
  CSwordStream(const CSwordStream&) = delete;
  CSwordStream& operator=(const CSwordStream&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordStream* GetNext() const { return m_pnext; }
  void SetNext(CSwordStream* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetName() const { return m_szName; }
  CSwordSource* GetFirstSource() const { return m_pfirstsource; }

  CSwordSource* AppendSource(const char* a_szJsonKey, const char* a_szName, const char* a_szSource,
                             const char* a_szException, const char* a_szVendor);
  ESWORDSTATUS Process();
  bool BuildTaskReply();

 private:
  CSwordStream* m_pnext = nullptr;
  SwordNode m_node;
  char m_szName[SWORD_TEXT_SIZE] = {};
  CSwordSource* m_pfirstsource = nullptr;
  CSwordSource* m_plastsource = nullptr;
};

#endif
