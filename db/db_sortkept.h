// The configuration a sorting feature had in force when it took its backup,
// kept as objects beside the backup text: a set that fails puts exactly
// that back, whatever the configuration held (also values its checks
// refuse, which a command left in force before the set), with every access
// and selection as it was.  The items (rule groups or rules) are copies
// made by their copy constructors and owned here until they are handed
// back or dropped.
#ifndef DB_SORTKEPT_H
#define DB_SORTKEPT_H

#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdbsortrange.h"
#include "db/db_cdbsortstring.h"
#include "os/os_cosmem.h"

// The copies kept are exact: every holder as its source has it (text,
// access, changed mark, bounds), through no setter, so that nothing a
// setter works out is done again or differs.  The items' constructors of
// this kind make them.
enum SortExactCopy { kSortExactCopy };

// An exact copy of a holder, null for null (and when memory is short).
inline CDbSortString* SortCloneString(const CDbSortString* a_pvalue) {
  if (!a_pvalue) return nullptr;
  CDbSortString* copy = OsMemNew(CDbSortString, a_pvalue->GetAccess(), a_pvalue->GetCurrentString());
  if (copy && !a_pvalue->IsModified()) copy->ClearModified();
  return copy;
}

inline CDbSortRange* SortCloneRange(const CDbSortRange* a_pvalue) {
  return a_pvalue ? OsMemNew(CDbSortRange, *a_pvalue) : nullptr;
}

// A value holder's text and access.
class SortKeptString {
 public:
  void Keep(const CDbSortString* a_pvalue) {
    m_blheld = a_pvalue != nullptr;
    const char* text = a_pvalue ? a_pvalue->GetCurrentString() : nullptr;
    m_bltext = text != nullptr;
    m_text = text ? text : "";
    m_eaccess = a_pvalue ? a_pvalue->GetAccess() : DB_ACCESS_UNDEFINED;
  }
  // 0, or the holder's status when it cannot take the text back.
  int Put(CDbSortString* a_pvalue) const {
    if (!a_pvalue || !m_blheld) return 0;
    int sts = a_pvalue->SetCurrentString(m_bltext ? m_text.c_str() : nullptr);
    a_pvalue->SetAccess(m_eaccess);
    return sts;
  }

 private:
  bool m_blheld = false;
  bool m_bltext = false;
  std::string m_text;
  EDBACCESS m_eaccess = DB_ACCESS_UNDEFINED;
};

// The items of a list, copied; the switches and the selection of the
// feature and the access of its list.
template <class Item>
class SortKept {
 public:
  SortKept() = default;
  ~SortKept() { Drop(); }
  SortKept(const SortKept&) = delete;
  SortKept& operator=(const SortKept&) = delete;

  bool Held() const { return m_blheld; }
  // Exact copies of the a_iCount items; false (nothing kept) when a copy
  // cannot be made.
  bool KeepItems(Item* const* a_ppitems, int a_iCount) {
    Drop();
    for (int index = 0; index < a_iCount; index++) {
      Item* copy = OsMemNew(Item, a_ppitems[index], kSortExactCopy);
      if (!copy) {
        Drop();
        return false;
      }
      m_items.push_back(copy);
    }
    m_blheld = true;
    return true;
  }
  // The copies, handed to the caller, who owns them from then on; nothing
  // is kept afterwards.
  std::vector<Item*> TakeItems() {
    std::vector<Item*> items;
    items.swap(m_items);
    m_blheld = false;
    return items;
  }
  void Drop() {
    for (Item* item : m_items) OsMemDelete(item);
    m_items.clear();
    m_blheld = false;
  }

  // The feature's switches (a null one keeps nothing), its selection and
  // its list's access.
  void KeepSettings(const CDbSortString* a_pswitch, const CDbSortString* a_pswitch2, const CDbSortString* a_pselected,
                    EDBACCESS a_eaccessadd, EDBACCESS a_eaccessmove, EDBACCESS a_eaccesslist) {
    m_switches[0].Keep(a_pswitch);
    m_switches[1].Keep(a_pswitch2);
    m_selected.Keep(a_pselected);
    m_eaccessadd = a_eaccessadd;
    m_eaccessmove = a_eaccessmove;
    m_eaccesslist = a_eaccesslist;
  }
  // The kept settings back in their holders: 0, or the status of the first
  // holder that cannot take its text back.  The access goes back anyway.
  int PutSettingsBack(CDbSortString* a_pswitch, CDbSortString* a_pswitch2, CDbSortString* a_pselected,
                      EDBACCESS* a_peaccessadd, EDBACCESS* a_peaccessmove, EDBACCESS* a_peaccesslist) const {
    int sts = m_switches[0].Put(a_pswitch);
    if (sts == 0) sts = m_switches[1].Put(a_pswitch2);
    if (sts == 0) sts = m_selected.Put(a_pselected);
    *a_peaccessadd = m_eaccessadd;
    *a_peaccessmove = m_eaccessmove;
    *a_peaccesslist = m_eaccesslist;
    return sts;
  }

 private:
  bool m_blheld = false;
  std::vector<Item*> m_items;
  SortKeptString m_switches[2];
  SortKeptString m_selected;
  EDBACCESS m_eaccessadd = DB_ACCESS_UNDEFINED;
  EDBACCESS m_eaccessmove = DB_ACCESS_UNDEFINED;
  EDBACCESS m_eaccesslist = DB_ACCESS_UNDEFINED;
};

// An array of items of at least a_iSlots slots, and one more than there
// are items, holding the items given, the rest empty; null when the memory
// cannot be had.  Its slots go to *a_piSlots when asked for.
template <class Item>
Item** SortItemArray(const std::vector<Item*>& a_items, int a_iSlots, int* a_piSlots = nullptr) {
  const size_t slots = a_items.size() + 1 > (size_t)a_iSlots ? a_items.size() + 1 : (size_t)a_iSlots;
  Item** array = static_cast<Item**>(OsMemAlloc(slots * sizeof(Item*)));
  if (!array) return nullptr;
  memset(array, 0, slots * sizeof(Item*));
  for (size_t index = 0; index < a_items.size(); index++) array[index] = a_items[index];
  if (a_piSlots) *a_piSlots = (int)slots;
  return array;
}

#endif
