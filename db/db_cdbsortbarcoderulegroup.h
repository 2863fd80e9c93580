// A barcode rule group: an ordered list of barcode rules and where a sheet
// that meets them goes (paper destination), with what happens to the
// sheets after it (following mode, count and destination).  The group's
// rules are numbered by their position; the group's own id is its position
// in the barcode feature's list, set by the feature.
#ifndef DB_CDBSORTBARCODERULEGROUP_H
#define DB_CDBSORTBARCODERULEGROUP_H

#include "db/db_cdbsorter.h"
#include "db/db_sortkept.h"
#include "db/db_sortrulehead.h"

class CDbSortBarcode;
class CDbSortBarcodeRule;
class CDbSortRange;
class CDbSortString;
class SortText;

class CDbSortBarcodeRuleGroup {
 public:
  CDbSortBarcodeRuleGroup(int a_iId, int a_iCapacity, CDbSorter* a_pdbsorter, CDbSortBarcode* a_pdbsortbarcode);
  explicit CDbSortBarcodeRuleGroup(const CDbSortBarcodeRuleGroup* a_psource);
  CDbSortBarcodeRuleGroup(const CDbSortBarcodeRuleGroup* a_psource, SortExactCopy);
  ~CDbSortBarcodeRuleGroup();
  CDbSortBarcodeRuleGroup(const CDbSortBarcodeRuleGroup&) = delete;
  CDbSortBarcodeRuleGroup& operator=(const CDbSortBarcodeRuleGroup&) = delete;

  void Initialize(int a_iId);
  int SetSortMgrId(int a_iPosition);
  int SetSortBarcodePaperDestination(const char* a_szValue);
  int SetSortBarcodeFollowingMode(const char* a_szValue);
  int SetSortBarcodeFollowingCount(const char* a_szValue);
  int SetSortBarcodeFollowingPaperDestination(const char* a_szValue);
  int SetSelectedRule(const char* a_szId);
  int SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup, EDBACCESS a_eaccessmovedown,
                      EDBACCESS a_eaccessdelete);

  // The group takes the rule over on success; a refused rule stays the
  // caller's.
  int AddRule(CDbSortBarcodeRule* a_prule);
  int DeleteRule(int a_iIndex);
  // A new copy the caller owns, or null.
  CDbSortBarcodeRule* CopyRule(int a_iIndex);
  CDbSortBarcodeRule* GetRule(const char* a_szId);
  CDbSortBarcodeRule* GetRuleAt(int a_iIndex) const {
    return m_pprules && a_iIndex >= 0 && a_iIndex < m_irulecount ? m_pprules[a_iIndex] : nullptr;
  }
  CDbSortBarcodeRule* GetLatestRule();
  // Puts a backup in place of the rule its id names; the group owns it on
  // success, the caller keeps it otherwise.
  int RestoreBackupRule(const char* a_szIdText, CDbSortBarcodeRule* a_pbackup);

  int Validate(const char* a_szCommand);
  // Appends the element to a caller's text of a_u32Size bytes: 0, or 2
  // when the whole element does not fit there.
  int ReconstructXML(unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport);
  int WriteXml(SortText* a_ptext, bool a_blReport);
  void ClearModifiedFlags();
  void Dump();

  const SortRuleHead& Head() const { return m_head; }
  const char* GetSortMgrIdText() const { return m_head.GetSortMgrIdText(); }
  int GetRuleCount() const { return m_irulecount; }

 private:
  bool WritesRule(int a_iIndex) const;
  void WriteDevice(SortText* a_ptext);
  void WriteReport(SortText* a_ptext);
  void Clear();

  CDbSorter* m_pdbsorter;
  CDbSortBarcode* m_pdbsortbarcode;
  int m_ifollowingcountmin;
  int m_ifollowingcountmax;
  int m_irulecapacity;
  int m_irulecount;
  // The sortmgrid and the access of the commands on the group.
  SortRuleHead m_head;
  CDbSortString* m_pSortBarcodePaperDestination;
  CDbSortString* m_pSortBarcodeFollowingMode;
  CDbSortRange* m_pSortBarcodeFollowingCount;
  CDbSortString* m_pSortBarcodeFollowingPaperDestination;
  CDbSortString* m_pselectedrule;
  EDBACCESS m_eaccessadd;
  EDBACCESS m_eaccessmove;
  EDBACCESS m_eaccesslist;
  CDbSortBarcodeRule** m_pprules;
  bool m_bldestroyed;
};

#endif
