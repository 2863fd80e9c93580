/*
 * Keeps the id and command access of one sorting rule, writes them as XML, and reads ids and
 * numbers back out of command text. An id is a list position in hexadecimal: SetSortMgrId() writes
 * it, and SortFirstIdOf() followed by SortRuleIndexOf() turns the one in a command back into an
 * index. Create() or CloneFrom() must supply the id holder before an id can be set; without one
 * the id reads as empty. The parsing functions keep no state and refuse malformed input, so that a
 * bad id does not select another rule.
 */
#include "db/db_sortrulehead.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortkept.h"
#include "db/db_sortread.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

SortRuleHead::SortRuleHead()
    : m_psortmgrid(nullptr), m_eaccesschange(DB_ACCESS_UNDEFINED), m_eaccessmovedown(DB_ACCESS_UNDEFINED),
      m_eaccessmoveup(DB_ACCESS_UNDEFINED), m_eaccessdelete(DB_ACCESS_UNDEFINED) {}

SortRuleHead::~SortRuleHead() { Destroy(); }

// Calling it again keeps the present holder and its id. A new holder starts with id "0".
bool SortRuleHead::Create() {
  if (!m_psortmgrid) m_psortmgrid = OsMemNew(CDbSortString, DB_ACCESS_UNDEFINED, "0");
  return m_psortmgrid != nullptr;
}

void SortRuleHead::Destroy() {
  OsMemDelete(m_psortmgrid);
  m_psortmgrid = nullptr;
}

const char* SortRuleHead::GetSortMgrIdText() const {
  const char* text = m_psortmgrid ? m_psortmgrid->GetCurrentString() : nullptr;
  return text ? text : "";
}

// Index 26 becomes "1a". An unsigned int of 32 bits needs at most 8 digits, so the buffer has room
// to spare. A missing holder and a refused value both return 1; the log tells them apart by the
// error code, 2 for the missing holder.
int SortRuleHead::SetSortMgrId(int a_iIndex, const char* a_szFailure) {
  char id[16];
  snprintf(id, sizeof id, "%x", (unsigned)a_iIndex);
  int sts = m_psortmgrid ? m_psortmgrid->SetCurrentString(id) : 2;
  if (sts == 0) return 0;
  OSLOG(OS_LOG_PROGRAM, "%s - SetCurrentString() failed...ID=%s; Value=%s; Error Code=%d", a_szFailure, "sortmgrid",
        id, sts);
  return 1;
}

// Move up comes before move down in the arguments, the reverse of the order of the fields. All
// four have the same type, so the compiler will not notice a swap.
int SortRuleHead::SetAccessValues(EDBACCESS a_eaccesschange, EDBACCESS a_eaccessmoveup,
                                  EDBACCESS a_eaccessmovedown, EDBACCESS a_eaccessdelete) {
  m_eaccesschange = a_eaccesschange;
  m_eaccessmoveup = a_eaccessmoveup;
  m_eaccessmovedown = a_eaccessmovedown;
  m_eaccessdelete = a_eaccessdelete;
  return 0;
}

void SortRuleHead::CopyFrom(const SortRuleHead& a_source) {
  // Writes into the holder this rule already has and makes none, so without one only the access
  // values are copied. CloneFrom() replaces the holder instead.
  if (m_psortmgrid) m_psortmgrid->SetCurrentString(a_source.GetSortMgrIdText());
  SetAccessValues(a_source.m_eaccesschange, a_source.m_eaccessmoveup, a_source.m_eaccessmovedown,
                  a_source.m_eaccessdelete);
}

bool SortRuleHead::CloneFrom(const SortRuleHead& a_source) {
  Destroy();
  m_psortmgrid = SortCloneString(a_source.m_psortmgrid);
  SetAccessValues(a_source.m_eaccesschange, a_source.m_eaccessmoveup, a_source.m_eaccessmovedown,
                  a_source.m_eaccessdelete);
  // A source without a holder is cloned correctly as no holder; only a holder that could not be
  // copied counts as failure.
  return m_psortmgrid || !a_source.m_psortmgrid;
}

void SortRuleHead::WriteOpen(SortText* a_ptext, const char* a_szElement, bool a_blReport, int a_iTabs) const {
  // The precision takes the first a_iTabs characters of a string of four tabs, so 2 gives two tabs
  // and more than 4 still gives four. The closing tag is left to the caller.
  a_ptext->Catf("%.*s<%s>\n", a_iTabs, "\t\t\t\t", a_szElement);
  if (!a_blReport) return;
  a_ptext->Element("\t\t", "sortmgrid", GetSortMgrIdText());
  a_ptext->Catf("\t\t<sortmgraccessitem>\n"
                "\t\t\t<sortmgraccesschange>%s</sortmgraccesschange>\n"
                "\t\t\t<sortmgraccessdelete>%s</sortmgraccessdelete>\n"
                "\t\t\t<sortmgraccessmoveup>%s</sortmgraccessmoveup>\n"
                "\t\t\t<sortmgraccessmovedown>%s</sortmgraccessmovedown>\n\t\t</sortmgraccessitem>\n",
                CDatabase::GetAccessTag(m_eaccesschange),
                CDatabase::GetAccessTag(m_eaccessdelete), CDatabase::GetAccessTag(m_eaccessmoveup),
                CDatabase::GetAccessTag(m_eaccessmovedown));
}

void SortWriteAccessList(SortText* a_ptext, const char* a_szIndent, const char* a_szSelected, EDBACCESS a_eaccesslist,
                         EDBACCESS a_eaccessadd, EDBACCESS a_eaccessmove) {
  // The items are indented one tab deeper than the block: an indent of one tab puts them at two.
  const std::string items = std::string(a_szIndent) + "\t";
  a_ptext->Catf("%s<sortmgraccessitemlist>\n", a_szIndent);
  a_ptext->Element(items.c_str(), "sortmgridselected", a_szSelected);
  a_ptext->Catf("%s<sortmgraccesslist>%s</sortmgraccesslist>\n%s<sortmgraccessadd>%s</sortmgraccessadd>\n"
                "%s<sortmgraccessmove>%s</sortmgraccessmove>\n%s</sortmgraccessitemlist>\n",
                items.c_str(), CDatabase::GetAccessTag(a_eaccesslist), items.c_str(),
                CDatabase::GetAccessTag(a_eaccessadd), items.c_str(), CDatabase::GetAccessTag(a_eaccessmove),
                a_szIndent);
}

// Both letter cases are accepted, and leading zeros too, so "0A" gives 10 if the list has more
// than 10 rules. A null or empty id gives -1.
int SortRuleIndexOf(const char* a_szId, int a_iCount) {
  if (!a_szId || !a_szId[0]) return -1;
  long index = 0;
  for (const char* digit = a_szId; *digit; digit++) {
    int value;
    if (*digit >= '0' && *digit <= '9')
      value = *digit - '0';
    else if (*digit >= 'a' && *digit <= 'f')
      value = *digit - 'a' + 10;
    else if (*digit >= 'A' && *digit <= 'F')
      value = *digit - 'A' + 10;
    else
      return -1;
    index = index * 16 + value;
    // Checked after each digit, so an overlong id stops early and the number cannot grow without
    // limit. With 20 rules "1f" reads 1, then 31, and is refused; "13" reads 1, then 19, and is
    // accepted.
    if (index >= a_iCount) return -1;
  }
  return (int)index;
}

SortIdRead SortFirstIdOf(const char* a_szText, char (&a_szId)[SORT_RULE_ID_SIZE]) {
  static const char kOpen[] = "<sortmgrid>";
  a_szId[0] = 0;
  const char* begin = SortFindTag(a_szText, kOpen);
  // The closing tag is searched for from the opening one onward, so a stray closing tag earlier in
  // the text is not matched. Without a closing tag the id counts as missing.
  const char* end = begin ? SortFindTag(begin, "</sortmgrid>") : nullptr;
  if (!end) return SORT_ID_NONE;
  // sizeof counts the terminating null of the tag, hence the minus one to land on the first
  // character of the content.
  begin += sizeof kOpen - 1;
  const size_t length = (size_t)(end - begin);
  // The terminating null needs one byte, so 63 characters is the longest id that fits. A longer
  // one is refused, not cut, since a shortened id could name a different rule.
  if (length >= SORT_RULE_ID_SIZE) {
    OSLOG(OS_LOG_ERROR, "The <sortmgrid> is too long...<%.64s>", begin);
    return SORT_ID_TOO_LONG;
  }
  memcpy(a_szId, begin, length);
  a_szId[length] = 0;
  return length ? SORT_ID_FOUND : SORT_ID_NONE;
}

// Gives false both for a missing id and for a too long one; a caller that must tell them apart
// uses SortFirstIdOf().
bool SortRuleIdOf(const char* a_szText, char (&a_szId)[SORT_RULE_ID_SIZE]) {
  return SortFirstIdOf(a_szText, a_szId) == SORT_ID_FOUND;
}

bool SortDecimalOf(const char* a_szText, long* a_plValue) {
  const char* text = a_szText ? a_szText : "";
  long value = 0;
  for (const char* digit = text; *digit; digit++) {
    // Signs and blanks are refused as well, and *a_plValue is then left as it was.
    if (*digit < '0' || *digit > '9') return false;
    // Nine digits hold every bound a scanner reports.
    if (value < 1000000000L) value = value * 10 + (*digit - '0');
  }
  *a_plValue = value;
  return true;
}
