// One rule of patch sorting: the patch type that sends a sheet to a paper
// destination, whether its image is deleted, and what happens to the
// sheets that follow it (none, some, between or all, with a count and a
// destination of their own).
#ifndef DB_CDBSORTPATCHRULE_H
#define DB_CDBSORTPATCHRULE_H

#include "db/db_cdbsorter.h"
#include "db/db_sortkept.h"
#include "db/db_sortrulehead.h"

class CDbSortPatch;
class CDbSortRange;
class CDbSortString;

class CDbSortPatchRule {
 public:
  CDbSortPatchRule(int a_iIndex, CDbSorter* a_pdbsorter, CDbSortPatch* a_pdbsortpatch);
  explicit CDbSortPatchRule(const CDbSortPatchRule* a_psource);
  CDbSortPatchRule(const CDbSortPatchRule* a_psource, SortExactCopy);
  ~CDbSortPatchRule();
  CDbSortPatchRule(const CDbSortPatchRule&) = delete;
  CDbSortPatchRule& operator=(const CDbSortPatchRule&) = delete;

  void Initialize(int a_iIndex);
  int Validate();
  int SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup, EDBACCESS a_eaccessmovedown,
                      EDBACCESS a_eaccessdelete);
  int SetSortMgrId(int a_iIndex);
  int SetSortPatchType(const char* a_szValue);
  int SetSortPatchDeleteImage(const char* a_szValue);
  int SetSortPatchPaperDestination(const char* a_szValue);
  int SetSortPatchFollowingMode(const char* a_szValue);
  int SetSortPatchFollowingCount(const char* a_szValue);
  int SetSortPatchFollowingPaperDestination(const char* a_szValue);
  int GetSortPatchFollowingCountMin();
  int GetSortPatchFollowingCountMax();
  // The patch-type report, a new text or null.
  char* ReportEnum(const char* a_szId, CDbSortString* a_pvalue, bool a_blLeaveOutInUse, const SorterUIOrder* a_porder);
  // Appends the element to a caller's text of a_u32Size bytes: 0, or 2
  // when the whole element does not fit there.
  int ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport);
  // The rule's element written into a text being built.
  int WriteXml(SortText* a_ptext, bool a_blReport);
  void ClearModifiedFlags();
  void Dump();

  const SortRuleHead& Head() const { return m_head; }
  CDbSortPatch* Parent() const { return m_pdbsortpatch; }
  CDbSortString* GetSortPatchType() const { return m_pSortPatchType; }
  CDbSortString* GetSortPatchFollowingMode() const { return m_pSortPatchFollowingMode; }
  CDbSortRange* GetSortPatchFollowingCount() const { return m_pSortPatchFollowingCount; }

 private:
  void Clear();
  bool ReportTypeInto(SortText* a_ptext, bool a_blLeaveOutInUse);

  CDbSorter* m_pdbsorter;
  CDbSortPatch* m_pdbsortpatch;
  SortRuleHead m_head;
  CDbSortString* m_pSortPatchType;
  CDbSortString* m_pSortPatchDeleteImage;
  CDbSortString* m_pSortPatchPaperDestination;
  CDbSortString* m_pSortPatchFollowingMode;
  CDbSortString* m_pSortPatchFollowingPaperDestination;
  CDbSortRange* m_pSortPatchFollowingCount;
  bool m_bldestroyed;
};

#endif
