// Sorting by size: a list of rules, each sending a document to a paper
// destination by its length.  Its configuration is the sortsizeconfig
// document.  While a rule is read, the first other rule of the list keeps
// its lengths out of the range that rule covers.
#ifndef DB_CDBSORTSIZE_H
#define DB_CDBSORTSIZE_H

#include "db/db_cdbsortsizerule.h"
#include "db/db_sortrulefeature.h"
#include "drv/drv_csortsizedispatch.h"

class CDbSortSize : public CDbSortRuleFeature<CDbSortSize, CDbSortSizeRule, CSortSizeDispatch> {
 public:
  explicit CDbSortSize(CDbSorter* a_pdbsorter);
  ~CDbSortSize();

  int Initialize();
  // Whether a rule with another id than a_psortmgrid has the length mode.
  bool IsLengthModeInUse(const char* a_szMode, CDbSortString* a_psortmgrid);
  int GetOtherRuleConstraints(CDbSortSizeRule* a_prule);
  int ClearOtherRuleConstraints();
  int GetOtherLowerBound() const { return m_iotherlower; }
  int GetOtherUpperBound() const { return m_iotherupper; }
  int SetSortSizeEnable(const char* a_szValue) { return SetEnable(a_szValue); }
  const char* GetSortSizeEnable() const { return GetEnableText(); }
  // Whether the other feature sorts as this one does: the same switch and
  // rules that sort alike, in the same order.
  bool SortsAs(const CDbSortSize& a_other) const;
  // The reader is done with the document: the other rule bounds nothing.
  void AfterParse() { ClearOtherRuleConstraints(); }

  EOSSTS EnterSortsizeconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortsizeconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeenable(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizerule(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortsizeconfigSortsizerule(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeruleSortmgrid(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeruleSortsizepaperdestination(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeruleSortsizelengthmode(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeruleSortsizelength1(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortsizeconfigSortsizeruleSortsizelength2(OsXmlCallback* a_posxmlcallback);

  // The twins the dispatch template binds by name.
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_ExitSortsizeconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeenable(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizerule(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_ExitSortsizeconfigSortsizerule(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeruleSortmgrid(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeruleSortsizepaperdestination(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeruleSortsizelengthmode(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeruleSortsizelength1(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortSize_EnterSortsizeconfigSortsizeruleSortsizelength2(OsXmlCallback* a_posxmlcallback);

  static const char s_szSortSizeConfigDefault[];
  static const SortRuleTexts kTexts;
  // Whose edit its handlers follow.
  static const EDB_SORTER_FEATURE kFeature = DB_SORTER_FEATURE_SIZE;

 private:
  EOSSTS ToRule(int (CDbSortSizeRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback);

  CDbSortString* m_potherlengthmode;
  int m_iotherlower;
  int m_iotherupper;
};

#endif
