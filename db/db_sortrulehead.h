// What every sorting rule of a list carries besides its values: its
// sortmgrid (the rule's position in lower-case hexadecimal, renumbered as
// the list is compacted) and the access of the four commands on it.
#ifndef DB_SORTRULEHEAD_H
#define DB_SORTRULEHEAD_H

#include <cstring>

#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

class CDbSortString;

class SortRuleHead {
 public:
  SortRuleHead();
  ~SortRuleHead();
  SortRuleHead(const SortRuleHead&) = delete;
  SortRuleHead& operator=(const SortRuleHead&) = delete;

  // Creates the id holder when missing; false when it cannot be had.
  bool Create();
  void Destroy();
  CDbSortString* GetSortMgrId() const { return m_psortmgrid; }
  const char* GetSortMgrIdText() const;
  // The id := the index in hexadecimal; a_szFailure names the caller in
  // the failure message.  0 or 1.
  int SetSortMgrId(int a_iIndex, const char* a_szFailure);
  int SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup, EDBACCESS a_eaccessmovedown,
                      EDBACCESS a_eaccessdelete);
  // The id text and the command access of another rule.
  void CopyFrom(const SortRuleHead& a_source);
  // The same, the id holder an exact copy of the other's; false when it
  // cannot be had.
  bool CloneFrom(const SortRuleHead& a_source);
  // "\t<element>\n" (a_iTabs tabs before it), and in the report form the
  // id and the access item.
  void WriteOpen(SortText* a_ptext, const char* a_szElement, bool a_blReport, int a_iTabs = 1) const;

 private:
  CDbSortString* m_psortmgrid;
  EDBACCESS m_eaccesschange;
  EDBACCESS m_eaccessmovedown;
  EDBACCESS m_eaccessmoveup;
  EDBACCESS m_eaccessdelete;
};

// The access block of a list in a report: the selected item's id and the
// access of the list, of its add and of its move, each line after
// a_szIndent (the block's own) or one tab more (its items).
void SortWriteAccessList(SortText* a_ptext, const char* a_szIndent, const char* a_szSelected, EDBACCESS a_eaccesslist,
                         EDBACCESS a_eaccessadd, EDBACCESS a_eaccessmove);

// A whole id of a command as a list position: hexadecimal digits only,
// below a_iCount; -1 otherwise.
int SortRuleIndexOf(const char* a_szId, int a_iCount);

// A decimal number of a command: digits only, the empty text reading 0;
// false for any other character.  A number longer than any bound reads as
// one beyond every bound.
bool SortDecimalOf(const char* a_szText, long* a_plValue);

// The content of the first sortmgrid element of a command, bounded: false
// when the element is missing, empty or longer than the bound.
enum : unsigned int { SORT_RULE_ID_SIZE = 64 };
bool SortRuleIdOf(const char* a_szText, char (&a_szId)[SORT_RULE_ID_SIZE]);

// The same, telling a missing or empty id from one longer than the bound,
// which must fail a command rather than name another item.
enum SortIdRead { SORT_ID_NONE, SORT_ID_FOUND, SORT_ID_TOO_LONG };
SortIdRead SortFirstIdOf(const char* a_szText, char (&a_szId)[SORT_RULE_ID_SIZE]);

// A rule's element appended to a text of a_u32Size bytes: 0, or 2 when
// there is no text or the whole element does not fit in it; the text then
// holds none of the element, never part of it.
template <class Rule>
int SortRuleAppendXml(Rule* a_prule, unsigned long a_u32Size, char** a_pszBuffer, bool a_blReport) {
  if (!a_pszBuffer || !*a_pszBuffer || strnlen(*a_pszBuffer, a_u32Size) >= a_u32Size) return 2;
  SortText writer(*a_pszBuffer, a_u32Size);
  const size_t mark = writer.Mark();
  int sts = a_prule->WriteXml(&writer, a_blReport);
  if (sts != 0 || writer.Complete()) return sts;
  writer.Cut(mark);
  return 2;
}

// A rule's report of a value other rules may hold, in a new text, or null.
inline char* SortRuleNewReport(CDbSorter* a_pdbsorter, const char* a_szId, CDbSortString* a_pvalue,
                               const SorterUIOrder* a_porder, SortValueInUse a_pfnInUse, const void* a_pvRule,
                               const char* a_szMissing) {
  return SortNewText([&](SortText* a_ptext) {
    return a_pdbsorter->ReportRuleEnumInto(a_ptext, a_szId, a_pvalue, a_porder, a_pfnInUse, a_pvRule, a_szMissing,
                                           nullptr);
  });
}

#endif
