// One rule of size sorting: a paper destination for documents shorter
// than one length, longer than one length, or between two lengths.  The
// lengths are bounded by what the destination takes and, while the rule
// is read or set up, by the lengths the other rule of the list covers.
#ifndef DB_CDBSORTSIZERULE_H
#define DB_CDBSORTSIZERULE_H

#include "db/db_cdbsorter.h"
#include "db/db_sortkept.h"
#include "db/db_sortrulehead.h"

class CDbSortSize;
class CDbSortRange;
class CDbSortString;

class CDbSortSizeRule {
 public:
  CDbSortSizeRule(int a_iIndex, CDbSorter* a_pdbsorter, CDbSortSize* a_pdbsortsize);
  explicit CDbSortSizeRule(const CDbSortSizeRule* a_psource);
  CDbSortSizeRule(const CDbSortSizeRule* a_psource, SortExactCopy);
  ~CDbSortSizeRule();
  CDbSortSizeRule(const CDbSortSizeRule&) = delete;
  CDbSortSizeRule& operator=(const CDbSortSizeRule&) = delete;

  void Initialize(int a_iIndex);
  int Validate();
  int SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup, EDBACCESS a_eaccessmovedown,
                      EDBACCESS a_eaccessdelete);
  int SetSortMgrId(int a_iIndex);
  int SetSortSizePaperDestination(const char* a_szValue);
  int SetSortSizeLengthMode(const char* a_szValue);
  int SetSortSizeLength1(const char* a_szValue);
  int SetSortSizeLength2(const char* a_szValue);
  int UpdateMinMax();
  int GetCurrentPaperDestinationMinValue();
  int GetCurrentPaperDestinationMaxValue();
  // The length-mode report, a new text or null.
  char* ReportEnum(const char* a_szId, CDbSortString* a_pvalue, bool a_blLeaveOutInUse, const SorterUIOrder* a_porder);
  // Appends the element to a caller's text of a_u32Size bytes: 0, or 2
  // when the whole element does not fit there.
  int ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport);
  // The rule's element written into a text being built: 0, or 2.
  int WriteXml(SortText* a_ptext, bool a_blReport);
  void ClearModifiedFlags();
  void Dump();
  // Whether the other rule sorts as this one does: the same destination,
  // mode and lengths (the second only with "between", where it applies).
  bool SortsAs(const CDbSortSizeRule* a_pother) const;

  const SortRuleHead& Head() const { return m_head; }
  CDbSortSize* Parent() const { return m_pdbsortsize; }
  CDbSortString* GetSortSizePaperDestination() const { return m_pSortSizePaperDestination; }
  CDbSortString* GetSortSizeLengthMode() const { return m_pSortSizeLengthMode; }
  CDbSortRange* GetSortSizeLength1() const { return m_pSortSizeLength1; }
  CDbSortRange* GetSortSizeLength2() const { return m_pSortSizeLength2; }

 private:
  int DestinationBound(bool a_blMax);
  bool ModeIs(const char* a_szMode) const;
  // The rule's bounds, then each existing length stored again, clamped.
  void Reclamp(int a_iLength1, int a_iLength2);

  CDbSorter* m_pdbsorter;
  CDbSortSize* m_pdbsortsize;
  SortRuleHead m_head;
  CDbSortString* m_pSortSizePaperDestination;
  CDbSortString* m_pSortSizeLengthMode;
  CDbSortRange* m_pSortSizeLength1;
  CDbSortRange* m_pSortSizeLength2;
  bool m_bldestroyed;
};

#endif
