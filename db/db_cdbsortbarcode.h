// Sorting by barcode: two switches (the feature itself, and searching after
// automatic rotation), the selected rule group and an ordered list of rule
// groups, each holding barcode rules.  Its configuration is the
// sortbarcodeconfig document, read through the element handlers below (the
// sorter's command state decides what a reading makes of a document),
// checked against the scanner's capabilities, and written in the device
// form (sent to the scanner, kept as the current text and in profiles) and
// the report form (sort-manager replies).
#ifndef DB_CDBSORTBARCODE_H
#define DB_CDBSORTBARCODE_H

#include "db/db_cdbsorter.h"
#include "db/db_sortfeaturestore.h"
#include "db/db_sortkept.h"
#include "db/db_sortrulehead.h"
#include "drv/drv_csortbarcodedispatch.h"
#include "os/os_types.h"

// Holds one barcode configuration twice: as parsed members and, in m_store, as texts. A reading
// reaches the object element by element through handlers that share one signature, and builds on
// the current group and rule, which the feature owns until they join a list. An edit of one group
// or rule goes in order: back it up, change it, then restore or clear the copy. The handler
// declarations and the list in the macro have to stay equal, since the static twins are declared
// from the macro.
struct OsXmlCallback;
class CDbSortBarcodeRule;
class CDbSortBarcodeRuleGroup;
class CDbSortString;
class SortText;

// Owns its settings, groups, backups and dispatch object and deletes them in the destructor. The
// sorter is only pointed to: it must not be null and must outlive this object, as checking and
// writing call it without a test.
class CDbSortBarcode {
 public:
  explicit CDbSortBarcode(CDbSorter* a_pdbsorter);
  ~CDbSortBarcode();
  // Copying is ruled out because two objects would delete the same groups and settings.
  CDbSortBarcode(const CDbSortBarcode&) = delete;
  CDbSortBarcode& operator=(const CDbSortBarcode&) = delete;

  int Initialize();
  int Cleanup();
  const char* Get(EDB_SORTER_DATATYPE a_edbsorterdatatype) { return m_store.Get(a_edbsorterdatatype); }
  int Set(EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szXml);
  int GetMaxRuleGroups();
  int GetMaxRulesPerGroup();
  int Validate(const char* a_szXml, bool a_blSkip);
  int ParseCurrent(const char* a_szXml);
  char* ReconstructXML(bool a_blReport);
  // The same document written into a text being built.
  void WriteXml(SortText* a_ptext, bool a_blReport);
  bool IsProfileModified();
  E_SORTER_REPORTCONTEXT SetReportContext(const char* a_szXml);
  void ClearModifiedFlags();
  int Dump(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  void DumpCurrent();

  // The edits of the sort-manager commands.
  int SaveBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // Changes nothing and returns 0 when no backup text or no kept configuration is held. A real
  // restore goes through Cleanup, so group pointers taken before it are gone.
  int RestoreBackupCopy(EDB_SORTER_DATATYPE a_edbsorterdatatype);
  // The device form the last SaveBackupCopy kept, or null.
  const char* GetBackupCopy() const { return m_store.Backup(); }
  // A sortbarcoderule tag in the text chooses one rule, no tag the whole group, and a text without
  // any id means the last group. There is room for one copy of each kind; a second backup returns
  // 1 until the first is restored or cleared.
  int BackupRule(const char* a_szXml);
  // Hands the copy itself over and empties the backup slot, so one backup serves one restore.
  int RestoreBackupRule(const char* a_szXml);
  int ClearBackupRule(const char* a_szXml);
  // Deleting a rule checks only its group again, while deleting a group goes on to DeleteGroup,
  // which checks the whole configuration.
  int DeleteRuleOrGroup(const char* a_szXml);
  // The groups behind move up and are numbered again. From groups 0, 1 and 2, deleting 1 turns the
  // old 2 into 1 and selects it; deleting 2 selects 1.
  int DeleteGroup(const char* a_szId);
  // Swaps the group with its neighbour, renumbers both and selects the moved one. Group 0 cannot
  // go up nor the last one down: that returns 1 and changes nothing. Unlike for BackupRule, the
  // text has to carry an id.
  int MoveRuleGroup(const char* a_szXml, E_SORTER_CMD_ACTION a_eaction);

  const char* GetSortBarcodeEnable() const;
  const char* GetSortBarcodeUseRotatedImage() const;
  int SetSortBarcodeEnable(const char* a_szValue);
  int SetSortBarcodeUseRotatedImage(const char* a_szValue);
  int SetSelectedRuleGroup(const char* a_szId);
  int GetRuleGroupCount() const { return m_igroupcount; }
  // The list keeps ownership; the pointer is good until that group is deleted or replaced, or
  // Cleanup runs.
  CDbSortBarcodeRuleGroup* GetRuleGroup(int a_iIndex) const;

  EOSSTS EnterSortbarcodeconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortbarcodeconfig(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcodeenable(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcodeuserotatedimage(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroup(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortbarcodeconfigSortbarcoderulegroup(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortmgrid(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodepaperdestination(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingmode(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingcount(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingpaperdestination(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderule(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitSortbarcodeconfigSortbarcoderulegroupSortbarcoderule(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortmgrid(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodetype(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodeside(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodeindex(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemode(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemodenumber(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemodestring(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparenumber(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparestring(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelengthmode(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelength1(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelength2(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcode(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeBarcodesearchmode(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeBarcodesearcharea(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegion(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageoffsetx(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageoffsety(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImagewidth(
      OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageheight(
      OsXmlCallback* a_posxmlcallback);

// Pastes the handler name to a prefix: EnterSortbarcodeconfig gives the static member
// CDbSortBarcode_EnterSortbarcodeconfig.
#define SORTBARCODE_TWIN_DECLARE(name) static OS_EXPORT EOSSTS CDbSortBarcode_##name(OsXmlCallback* a_posxmlcallback);
// A handler added to the declarations above needs a line here too, or it gets no twin. Each line
// but the last must end in a backslash. Unlike the declaring macro, this one stays defined, so a
// source file that includes the header can expand it again.
#define SORTBARCODE_HANDLERS(X)                                                               \
  X(EnterSortbarcodeconfig)                                                                   \
  X(ExitSortbarcodeconfig)                                                                    \
  X(EnterSortbarcodeconfigSortbarcodeenable)                                                  \
  X(EnterSortbarcodeconfigSortbarcodeuserotatedimage)                                         \
  X(EnterSortbarcodeconfigSortbarcoderulegroup)                                               \
  X(ExitSortbarcodeconfigSortbarcoderulegroup)                                                \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortmgrid)                                      \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodepaperdestination)                    \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingmode)                       \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingcount)                      \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcodefollowingpaperdestination)           \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderule)                                \
  X(ExitSortbarcodeconfigSortbarcoderulegroupSortbarcoderule)                                 \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortmgrid)                       \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodetype)                 \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodeside)                 \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodeindex)                \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemode)          \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemodenumber)    \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparemodestring)    \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparenumber)        \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodecomparestring)        \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelengthmode)           \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelength1)              \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleSortbarcodelength2)              \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcode)                         \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeBarcodesearchmode)        \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeBarcodesearcharea)        \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegion)                   \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageoffsetx)       \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageoffsety)       \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImagewidth)         \
  X(EnterSortbarcodeconfigSortbarcoderulegroupSortbarcoderuleBarcodeRegionImageheight)
  // The twins the dispatch template binds by name.
  SORTBARCODE_HANDLERS(SORTBARCODE_TWIN_DECLARE)
#undef SORTBARCODE_TWIN_DECLARE

  static const char s_szSortBarcodeConfigDefault[];

 private:
  bool AllocateGroups();
  bool IgnoresReading() const;
  bool IgnoresItems() const;
  bool LooksUp() const;
  EOSSTS NewGroup(const char* a_szHow);
  EOSSTS LookUpGroup(const char* a_szContent);
  EOSSTS LookUpRule(const char* a_szContent);
  EOSSTS AppendGroup();
  EOSSTS AppendRule();
  void RemoveLastGroup();
  void RemoveLastRule(EOSSTS* a_psts);
  void DropPendingRule();
  void DropPending();
  void ForgetGroup(CDbSortBarcodeRuleGroup* a_pgroup);
  EOSSTS ToGroup(int (CDbSortBarcodeRuleGroup::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback);
  EOSSTS ToRule(int (CDbSortBarcodeRule::*a_pfnSetter)(const char*), OsXmlCallback* a_posxmlcallback);
  EOSSTS NamedId(CDbSortString* a_pnamed, OsXmlCallback* a_posxmlcallback);
  bool WritesGroup(int a_iIndex) const;
  int ValidateGroups(const char* a_szXml);
  // The group and rule a command names: positions, or -1 after the
  // failure is logged.
  int GroupIndexOf(const char* a_szXml, bool a_blLastWithoutId);
  // a_szId is an output: it receives the id read, or 0 for an empty rule element, and
  // RestoreBackupRule passes it on. The array reference makes the compiler check its size.
  int RuleIndexOf(CDbSortBarcodeRuleGroup* a_pgroup, const char* a_szXml, char (&a_szId)[SORT_RULE_ID_SIZE]);
  // Checks the members without a reading, which also works out the move and add access again for
  // the new order or group count.
  int Revalidate();
  // The configuration in force into m_kept; false when it cannot be copied.
  bool KeepInForce();
  // Returns 2 when no array can be made; the kept groups are deleted then and the list stays
  // empty.
  int PutKeptBack();

  CDbSorter* m_pdbsorter;
  SortFeatureStore m_store;
  CSortBarcodeDispatch* m_pdispatch;
  // Set by an inquiry. Before the first one it is 0, so Validate finds no room for a further
  // group.
  int m_igroupcapacity;
  // Slots 0 to m_igroupcount - 1 must hold a group, because checking, writing and dumping use them
  // without a null test.
  int m_igroupcount;
  int m_irulecapacity;
  // The slots the groups array was made with: group capacity + 1 at least.
  int m_igroupslots;
  CDbSortString* m_penable;
  CDbSortString* m_puserotatedimage;
  CDbSortString* m_pselectedgroup;
  // The three access values are worked out by Validate and written only in the report form, so no
  // device document carries them.
  EDBACCESS m_eaccessadd;
  EDBACCESS m_eaccessmove;
  EDBACCESS m_eaccesslist;
  // Either the pending group or an alias of one in the list; it has to be cleared before that
  // group is deleted.
  CDbSortBarcodeRuleGroup* m_pcurrentgroup;
  // The current group or rule was made by the reader and is not in a list
  // yet: the feature owns it.
  bool m_blgrouppending;
  // Points into a group unless it is pending, so deleting or restoring that rule clears it first.
  CDbSortBarcodeRule* m_pcurrentrule;
  bool m_blrulepending;
  CDbSortBarcodeRuleGroup* m_pbackupgroup;
  CDbSortBarcodeRule* m_pbackuprule;
  // A group's position is its id, read from commands as hexadecimal: id 10 names slot 16.
  CDbSortBarcodeRuleGroup** m_ppgroups;
  // The configuration in force at the backup, beside the backup text, and
  // the position of the group the reading was on then (-1 for none).
  SortKept<CDbSortBarcodeRuleGroup> m_kept;
  // A position and not a pointer, because the restored groups are copies at other addresses. A
  // pending group is in no slot and gives -1.
  int m_ikeptcurrentgroup;
};

#endif
