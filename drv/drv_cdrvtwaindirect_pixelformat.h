// A pixel format of a TWAIN Direct source: the colour the images come in
// and the attributes that apply to them.  Four attributes are its own
// (paper source, input document, image format and automatic colour): pass 1
// gives them the values the source and the pixel format stand for, and
// pass 2 chooses the cameras from them.
#ifndef DRV_CDRVTWAINDIRECT_PIXELFORMAT_H
#define DRV_CDRVTWAINDIRECT_PIXELFORMAT_H

#include "drv/drv_cdrvtwaindirect_node.h"

class CSwordAttribute;

class CSwordPixelFormat {
 public:
  CSwordPixelFormat(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
                    const char* a_szJsonKey, const char* a_szName, const char* a_szPixelFormat,
                    const char* a_szException, const char* a_szVendor);
  ~CSwordPixelFormat();
  CSwordPixelFormat(const CSwordPixelFormat&) = delete;
  CSwordPixelFormat& operator=(const CSwordPixelFormat&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordPixelFormat* GetNext() const { return m_pnext; }
  void SetNext(CSwordPixelFormat* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetName() const { return m_szName; }
  const char* GetPixelFormat() const { return m_szPixelFormat; }
  void GetPixelFormat(char* a_szBuffer, int a_iSize) const;
  ETDBIN GetBin() const { return m_etdbin; }
  CSwordAttribute* GetFirstAttribute() const { return m_pfirstattribute; }
  // The four own attributes, in the order papersource, inputdocument,
  // imageformat, autocolorcontent (each may be missing).
  static const int kBuiltInCount = 4;
  CSwordAttribute* GetBuiltIn(int a_iIndex) const;

  CSwordAttribute* AddAttribute(const char* a_szJsonKey, const char* a_szAttribute, const char* a_szException,
                                const char* a_szVendor);
  // Pass 1 with the source's bin, exception word, paper source and input
  // document.
  ESWORDSTATUS Process(ETDBIN a_etdbin, const char* a_szException, int a_edbidpapersource, int a_edbidinputdocument);
  // The own attribute of a paper source, input document, image format or
  // automatic colour setting; else, and always with a_blFromTable, the
  // first attribute pass 1 found for the setting.
  CSwordAttribute* GetAttribute(EDBID a_edbid, bool a_blFromTable) const;
  bool BuildTaskReply();

 private:
  enum { kPaperSource, kInputDocument, kImageFormat, kAutoColorContent, kBuiltIns = kBuiltInCount };
  // The image format and automatic colour the pixel-format word stands
  // for; false for a word this driver does not know.
  bool ReadWord(ETDCOLOR* a_petdcolor, int* a_piImageFormat, int* a_piAutoColor) const;
  bool AppendBuiltInValues(const char* a_szException, const int* a_aiValue);
  ESWORDSTATUS ProcessAttributes();

  CSwordPixelFormat* m_pnext = nullptr;
  SwordNode m_node;
  char m_szName[SWORD_TEXT_SIZE] = {};
  char m_szPixelFormat[SWORD_TEXT_SIZE] = {};
  ETDBIN m_etdbin = TD_BIN_NONE;
  CSwordAttribute* m_apbuiltin[kBuiltIns] = {};
  CSwordAttribute* m_pfirstattribute = nullptr;
  CSwordAttribute* m_plastattribute = nullptr;
  CSwordAttribute* m_apswordattribute[DB_ID_LAST] = {};
};

#endif
