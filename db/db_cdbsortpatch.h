// Sorting by patch code: a list of rules, each sending a sheet with its
// patch code (or every sheet, for the type "all") to a paper destination.
// Its configuration is the sortpatchconfig document.
#ifndef DB_CDBSORTPATCH_H
#define DB_CDBSORTPATCH_H

#include "db/db_cdbsortpatchrule.h"
#include "db/db_sortrulefeature.h"
#include "drv/drv_csortpatchdispatch.h"

class CDbSortPatch : public CDbSortRuleFeature<CDbSortPatch, CDbSortPatchRule, CSortPatchDispatch> {
 public:
  explicit CDbSortPatch(CDbSorter* a_pdbsorter);
  ~CDbSortPatch();

  int Initialize();
  // Whether a rule other than the one with the id a_psortmgrid holds the
  // type (any rule for a null id).
  bool IsPatchTypeInUse(const char* a_szType, CDbSortString* a_psortmgrid);
  // The rules of the type "all" go last, in their order; always 0.
  int MovePatchTypeAllRuleToLast();
  int SetSortPatchEnable(const char* a_szValue) { return SetEnable(a_szValue); }
  const char* GetSortPatchEnable() const { return GetEnableText(); }
  void AfterParse() {}

  EOSSTS EnterSortpatchconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortpatchconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchenable(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchrule(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortpatchconfigSortpatchrule(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortmgrid(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchtype(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchdeleteimage(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchpaperdestination(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchfollowingmode(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchfollowingcount(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortpatchconfigSortpatchruleSortpatchfollowingpaperdestination(OsXmlCallback* a_posxmlcallback);

  // The twins the dispatch template binds by name.
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_ExitSortpatchconfig(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchenable(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchrule(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_ExitSortpatchconfigSortpatchrule(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortmgrid(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchtype(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchdeleteimage(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchpaperdestination(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchfollowingmode(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchfollowingcount(
      OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbSortPatch_EnterSortpatchconfigSortpatchruleSortpatchfollowingpaperdestination(
      OsXmlCallback* a_posxmlcallback);

  static const char s_szSortPatchConfigDefault[];
  static const SortRuleTexts kTexts;
  // Whose edit its handlers follow.
  static const EDB_SORTER_FEATURE kFeature = DB_SORTER_FEATURE_PATCH;

 private:
  // A value handler: the content goes to a setter of the current rule; an
  // element outside a rule the command made or chose changes nothing.
  EOSSTS ToRule(int (CDbSortPatchRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback);
};

#endif
