// An attribute of a TWAIN Direct pixel format: a setting named by the
// standard's attribute name (or, for this driver's own vendor, by the
// setting's dictionary name) and its values.
#ifndef DRV_CDRVTWAINDIRECT_ATTRIBUTE_H
#define DRV_CDRVTWAINDIRECT_ATTRIBUTE_H

#include "db/db_cdblookup.h"
#include "drv/drv_cdrvtwaindirect_node.h"

class CSwordValue;

class CSwordAttribute {
 public:
  CSwordAttribute(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                  const char* a_szJsonKey, const char* a_szAttribute, const char* a_szException,
                  const char* a_szVendor);
  ~CSwordAttribute();
  CSwordAttribute(const CSwordAttribute&) = delete;
  CSwordAttribute& operator=(const CSwordAttribute&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordAttribute* GetNext() const { return m_pnext; }
  void SetNext(CSwordAttribute* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetAttribute() const { return m_szAttribute; }
  ETDBIN GetBin() const { return m_etdbin; }
  CSwordValue* GetFirstValue() const { return m_pfirstvalue; }
  const DbLookup2* GetDbLookup2() const { return m_pdblookup2; }
  const TwainDirectLookup* GetTwainDirectLookup() const { return m_ptwaindirectlookup; }
  // The setting of the dictionary record, else of the table row, else 0.
  EDBID GetEdbid() const;

  CSwordValue* AppendValue(const char* a_szJsonKey, const char* a_szValue, const char* a_szException,
                           const char* a_szVendor);
  // Pass 1 with the pixel format's bin and its attribute-by-setting table.
  ESWORDSTATUS Process(ETDBIN a_etdbin, CSwordAttribute** a_apswordattribute);
  bool BuildTaskReply();

 private:
  CSwordAttribute* m_pnext = nullptr;
  SwordNode m_node;
  ETDBIN m_etdbin = TD_BIN_NONE;
  char m_szAttribute[SWORD_TEXT_SIZE] = {};
  CSwordValue* m_pfirstvalue = nullptr;
  CSwordValue* m_plastvalue = nullptr;
  const DbLookup2* m_pdblookup2 = nullptr;
  const TwainDirectLookup* m_ptwaindirectlookup = nullptr;
};

#endif
