// The shape the sorting features made of a rule list share (patch and
// size): the texts per datatype, the enable switch and the selected rule,
// the list of rules and its access, the reader hooks that the sorter's
// command state drives, the rule selection of the report form, deletion,
// and the backups of one rule and of the whole configuration.
//
// Feature derives from CDbSortRuleFeature<Feature, Rule, Dispatch> and
// gives its names in a SortRuleTexts record (Feature::kTexts), its own
// Initialize, which calls InitializeList, and AfterParse, run when the
// reader is done with a document.  Rule offers the constructors
// Rule(int, CDbSorter*, Feature*) and Rule(const Rule*), Head(), Validate,
// WriteXml, ClearModifiedFlags and Dump.
#ifndef DB_SORTRULEFEATURE_H
#define DB_SORTRULEFEATURE_H

#include "db/db_cdbsorter.h"
#include "db/db_sortfeaturestore.h"
#include "db/db_sortkept.h"
#include "os/os_types.h"

struct OsXmlCallback;
class CDbSortString;

struct SortRuleTexts {
  const char* szKey;            // the inquiry block, "sortpatch"
  const char* szElement;        // the configuration element, "sortpatchconfig"
  const char* szRuleElement;    // "sortpatchrule"
  const char* szEnableId;       // "sortpatchenable"
  const char* szDefault;        // the built-in default document
  const char* szName;           // "Patch", as in "Sort by Patch"
  const char* szLowerName;      // "patch", as in "sort by patch data"
  const char* szDumpName;       // "SortPatch"
  const char* szEnableSetter;   // "SetSortPatchEnable"
  const char* szConfigDump;     // the heading of DumpCurrent
  const char* szEnableDump;     // its switch line, before the value
  const char* szBackupNoId;     // "specified" or "embedded", in BackupRule's message for a command without id
};

template <class Feature, class Rule, class Dispatch>
class CDbSortRuleFeature {
 public:
  CDbSortRuleFeature(const CDbSortRuleFeature&) = delete;
  CDbSortRuleFeature& operator=(const CDbSortRuleFeature&) = delete;

  int Cleanup();
  const char* Get(EDB_SORTER_DATATYPE a_edbsorterdatatype) { return m_store.Get(a_edbsorterdatatype); }
  int Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  int GetMaxRules();
  int Validate(const char* a_szXml, bool a_blNoParse);
  int ParseCurrent(const char* a_szXml);
  char* ReconstructXML(bool a_blReport);
  // The same document written into a text being built.
  void WriteXml(SortText* a_ptext, bool a_blReport);
  bool IsProfileModified();
  int SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  int RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // The device form the last SaveBackupCopy kept, or null.
  const char* GetBackupCopy() const { return m_store.Backup(); }
  int BackupRule(const char* a_szXml);
  int RestoreBackupRule(const char* a_szXml);
  int ClearBackupRule(const char* a_szXml);
  int DeleteRule(const char* a_szXml);
  int SetSelectedRule(const char* a_szValue);
  void ClearModifiedFlags();
  int Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype) { return m_store.Dump(a_edbsorterdatatype, Texts().szDumpName); }
  void DumpCurrent();

  CDbSorter* GetSorter() { return m_pdbsorter; }
  int GetRuleCount() const { return m_irulecount; }
  Rule* GetRule(int a_iIndex) const;
  Rule* GetCurrentRule() const { return m_pcurrentrule; }
  const char* GetSelectedRule() const;
  const char* GetEnableText() const;

 protected:
  explicit CDbSortRuleFeature(CDbSorter* a_pdbsorter);
  ~CDbSortRuleFeature();
  static const SortRuleTexts& Texts() { return Feature::kTexts; }
  Feature* Self() { return static_cast<Feature*>(this); }

  // The defaults every rule-list feature starts from; the rule list and
  // the largest number of rules are kept.
  int InitializeList();
  int SetEnable(const char* a_szValue);
  CDbSortString* GetEnable() { return m_penable; }

  // The reader hooks.  EnterRule chooses, from the rule element's content,
  // or makes the current rule (none when the command state asks for
  // neither); ExitRule tells through a_pblSettled whether a rule was
  // edited in place or appended.
  EOSSTS EnterEnable(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterRule(const char* a_szContent);
  EOSSTS ExitRule(bool* a_pblSettled);
  EOSSTS EnterRuleSortmgrid(OsXmlCallback* a_posxmlcallback);
  // The list order changed: every rule takes its index as id.
  void Renumber();
  Rule** m_pprules;

 private:
  bool AllocateList();
  EOSSTS RoomForRule();
  int ValidateList();
  bool Writes(int a_iIndex);
  Rule* RuleUnderEdit(const char* a_szContent, bool* a_pblRefused);
  void DeletePending();
  void DeleteRuleAt(int a_iIndex);
  int RuleIndexFor(const char* a_szXml, const char* a_szNoId);
  bool KeepInForce();
  int PutKeptBack();

  CDbSorter* m_pdbsorter;
  SortFeatureStore m_store;
  Dispatch* m_pdispatch;
  int m_imaxrules;
  int m_irulecount;
  CDbSortString* m_penable;
  CDbSortString* m_pselectedrule;
  EDBACCESS m_eaccessadd;
  EDBACCESS m_eaccessmove;
  EDBACCESS m_eaccesslist;
  Rule* m_pcurrentrule;
  // The current rule was made by the reader and is not in the list yet.
  bool m_blpending;
  Rule* m_pbackuprule;
  // The configuration in force at the backup, beside the backup text.
  SortKept<Rule> m_kept;
};

#endif
