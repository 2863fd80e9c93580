// A value of a TWAIN Direct attribute: its text as the task gave it and,
// after pass 1, the settings value it stands for (a number, or for a text
// setting the value's own text).  The values of an attribute are
// alternatives in order of preference; pass 2 applies the first the
// database accepts.
#ifndef DRV_CDRVTWAINDIRECT_VALUE_H
#define DRV_CDRVTWAINDIRECT_VALUE_H

#include "db/db_cdblookup.h"
#include "drv/drv_cdrvtwaindirect_node.h"

// What pass 1 made of a value's text.
enum ESWORDDBVALUE : int {
  SWORD_DBVALUE_NONE = 0,    // nothing the settings could take
  SWORD_DBVALUE_LONG = 1,
  SWORD_DBVALUE_STRING = 2,
};

class CSwordValue {
 public:
  CSwordValue(CProcessSwordTask* a_pprocessswordtask, CSwordTaskResponse* a_pswordtaskresponse,
              const char* a_szJsonKey, const char* a_szValue, const char* a_szException, const char* a_szVendor);
  ~CSwordValue();
  CSwordValue(const CSwordValue&) = delete;
  CSwordValue& operator=(const CSwordValue&) = delete;

  SwordNode& Node() { return m_node; }
  CSwordValue* GetNext() const { return m_pnext; }
  void SetNext(CSwordValue* a_pnext) { m_pnext = a_pnext; }
  ESWORDSTATUS GetStatus() const { return m_node.estatus; }
  void SetStatus(ESWORDSTATUS a_estatus) { m_node.estatus = a_estatus; }
  const char* GetJsonKey() const { return m_node.szJsonKey; }
  const char* GetException() const { return m_node.szException; }
  void SetException(const char* a_szException) { SwordSetText(m_node.szException, SWORD_TEXT_SIZE, a_szException); }
  const char* GetValue() const { return m_szValue; }
  void SetValue(const char* a_szValue) { SwordSetText(m_szValue, sizeof m_szValue, a_szValue); }
  ESWORDDBVALUE GetDbValueKind() const { return m_edbvalue; }
  int GetDbValueLong() const { return m_iDbValue; }
  const char* GetDbValueString() const { return m_edbvalue == SWORD_DBVALUE_STRING ? m_szValue : nullptr; }

  // Pass 1: converts the text for the attribute's setting (the dictionary
  // record of an own-vendor attribute, the table row of a standard one);
  // a_pfirst is the attribute's first value, a_etdbin its bin.
  ESWORDSTATUS Process(CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                       const TwainDirectLookup* a_ptwaindirectlookup);
  bool BuildTaskReply();

  // The mappers of the settings whose values are not plain words.
  int ProcessCompression(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                         const TwainDirectLookup* a_ptwaindirectlookup);
  int ProcessContrast(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                      const TwainDirectLookup* a_ptwaindirectlookup);
  int ProcessThreshold(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                       const TwainDirectLookup* a_ptwaindirectlookup);
  int ProcessPagecount(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                       const TwainDirectLookup* a_ptwaindirectlookup);
  int ProcessResolution(bool a_blOwn, CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2,
                        const TwainDirectLookup* a_ptwaindirectlookup);

 private:
  void ProcessOwn(CSwordValue* a_pfirst, ETDBIN a_etdbin, const DbLookup2* a_pdblookup2);
  void ProcessStandard(CSwordValue* a_pfirst, ETDBIN a_etdbin, const TwainDirectLookup* a_ptwaindirectlookup);
  // A setting whose standard values are a fixed list of words.
  void ProcessWords(EDBID a_edbid);
  int Accept(int a_iValue);
  int Refuse(ESWORDSTATUS a_estatus = SWORD_STATUS_IGNORED);
  // A number of the text within the bounds, read strictly (optional blanks
  // and sign, then digits only); false otherwise.
  bool ReadNumber(long a_lMin, long a_lMax, int* a_piValue) const;
  int ResolutionStandard(CSwordValue* a_pfirst);
  int ResolutionOwn(const DbLookup2* a_pdblookup2);
  // The resolution the closest keywords choose from the value before this one.
  int ResolutionClosest(CSwordValue* a_pfirst, const DbLookup2* a_pdblookup2);
  void WriteValueMember();

  CSwordValue* m_pnext = nullptr;
  SwordNode m_node;
  char m_szValue[SWORD_TEXT_SIZE] = {};
  ESWORDDBVALUE m_edbvalue = SWORD_DBVALUE_NONE;
  int m_iDbValue = 0;
};

#endif
