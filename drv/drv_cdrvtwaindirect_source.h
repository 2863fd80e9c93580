// A source of a TWAIN Direct stream: where the paper comes from (any, the
// feeder with both sides or one, the flatbed, or for this driver's own
// vendor a paper source of the dictionary with an optional side) and the
// pixel formats its images come in.
#ifndef DRV_CDRVTWAINDIRECT_SOURCE_H
#define DRV_CDRVTWAINDIRECT_SOURCE_H

#include "drv/drv_cdrvtwaindirect_node.h"

class CSwordPixelFormat;

class CSwordSource {
 public:
  CSwordSource(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
               const char* a_szJsonKey, const char* a_szName, const char* a_szSource, const char* a_szException,
               const char* a_szVendor);
  ~CSwordSource();
  CSwordSource(const CSwordSource&) = delete;
  CSwordSource& operator=(const CSwordSource&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordSource* GetNext() const { return m_pnext; }
  void SetNext(CSwordSource* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetName() const { return m_szName; }
  const char* GetSource() const { return m_szSource; }
  void GetSource(char* a_szBuffer, int a_iSize) const;
  ETDBIN GetBin() const { return m_etdbin; }
  int GetPaperSource() const { return m_edbidpapersource; }
  int GetInputDocument() const { return m_edbidinputdocument; }
  int GetImageFormat() const { return m_edbidimageformat; }
  CSwordPixelFormat* GetFirstPixelFormat() const { return m_pfirstpixelformat; }

  CSwordPixelFormat* AppendPixelFormat(const char* a_szJsonKey, const char* a_szName, const char* a_szPixelFormat,
                                       const char* a_szException, const char* a_szVendor);
  ESWORDSTATUS Process();
  bool BuildTaskReply();

 private:
  // The paper source, input document and kind of source the text names.
  bool ReadStandard(int* a_piPaperSource, int* a_piInputDocument, ETDKIND* a_petdkind);
  void ReadOwn(int* a_piPaperSource, int* a_piInputDocument, ETDKIND* a_petdkind) const;

  CSwordSource* m_pnext = nullptr;
  SwordNode m_node;
  ETDBIN m_etdbin = TD_BIN_NONE;
  char m_szName[SWORD_TEXT_SIZE] = {};
  char m_szSource[SWORD_TEXT_SIZE] = {};
  CSwordPixelFormat* m_pfirstpixelformat = nullptr;
  CSwordPixelFormat* m_plastpixelformat = nullptr;
  int m_edbidpapersource = 0;
  int m_edbidinputdocument = 0;
  int m_edbidimageformat = 0;
};

#endif
