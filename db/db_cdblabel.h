// The localized labels: the display text of every label id in the user's
// language, from the LABELS resource that holds one column per language.
// Loading also writes the labels into the setting dictionary's records.
#ifndef DB_CDBLABEL_H
#define DB_CDBLABEL_H

#include "os/os_types.h"

// The size of the block the index form of Get fills.
const unsigned long DB_LABEL_BLOCK_SIZE = 8192;

// The device lists kept in the database whose display names label values
// of the colour-table and dropout settings.
enum EDBLABELLIST : int {
  DB_LABELLIST_COLORTABLE = 1,
  DB_LABELLIST_ECDO = 2,
};

// Entry a_iIndex of a list: its display name and, in a_pu32Value, its value
// number; null past the end of the list's array.
typedef const char* (*DbLabelListEntry)(int a_edblabellist, int a_iIndex, unsigned int* a_pu32Value);

class CDbLabelImpl;

class CDbLabel {
 public:
  CDbLabel();
  ~CDbLabel();
  CDbLabel(const CDbLabel&) = delete;
  CDbLabel& operator=(const CDbLabel&) = delete;

  // Loads the column of the locale's current language unless it is loaded.
  EOSSTS Open();
  // A negative index: the text of the id, or null.  Index 0 to count - 1:
  // that label in id order as one block, the id, a NUL, then the text.  The
  // block belongs to the calling thread and lasts until its next call.
  const char* Get(const char* a_szId, int a_iIndex);
  void Close();
  void Dump(const char* a_szFolder);

  // The database gives its device lists here; without them those values
  // keep the labels of the table.
  static void SetDeviceLists(DbLabelListEntry a_pfnEntry);

 private:
  CDbLabelImpl* m_pdblabelimpl;
};

#endif
