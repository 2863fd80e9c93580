// The body of the label table: one block holding the label records and
// their texts, and the index of the records sorted by id.
#ifndef DB_CDBLABELIMPL_H
#define DB_CDBLABELIMPL_H

#include "db/db_cdblabel.h"

class COsXml;
struct DbLookup2;

// Room of the index.
const int DB_LABEL_INDEX_SIZE = 8192;

struct DbLabelRecord {
  const char* szId;
  unsigned long long u64Reserved;   // left 0; the dump shows it
  const char* szText;
};

struct DbLabelBody {
  char* pu8Buffer;                  // the records, then the texts
  unsigned long long u64BufferSize;
  int iCount;
  DbLabelRecord* apdblabelrecord[DB_LABEL_INDEX_SIZE];
  char szLanguage[32];
};

class CDbLabelImpl {
 public:
  CDbLabelImpl();
  ~CDbLabelImpl();
  CDbLabelImpl(const CDbLabelImpl&) = delete;
  CDbLabelImpl& operator=(const CDbLabelImpl&) = delete;

  EOSSTS Open();
  EOSSTS Load(const char* a_szLanguage);
  // Loading from a LABELS text held in memory: what Load does once it has
  // the resource.
  EOSSTS LoadText(const char* a_szLanguage, const char* a_szText, unsigned long a_u64Size);
  const char* Get(const char* a_szId, int a_iIndex);
  void Close();
  void Dump(const char* a_szFolder);
  int GetCount() const { return m_pbody ? m_pbody->iCount : 0; }

  static DbLabelListEntry ms_pfnListEntry;
  // The longest start of a text that fits the room and ends on a character
  // boundary: a cut never leaves half a UTF-8 sequence behind.
  static unsigned long Utf8Fit(const char* a_szText, unsigned long a_u64Length, unsigned long a_u64Room);

 private:
  // The column of the first candidate language the directory lists; -1
  // when none is there.
  int FindColumn(const char* a_szText, unsigned long a_u64Size);
  EOSSTS AllocBuffer(unsigned long a_u64Records, unsigned long a_u64Size);
  EOSSTS ReadLabels(COsXml* a_posxml, const char* a_szDocument, unsigned long a_u64Records, int a_iColumn);
  // Copies the element's text (its CDATA wrapper taken off) into the buffer
  // and terminates it; null when the buffer has no room left at all.
  const char* Store(COsXml* a_posxml, const char* a_szDocument);
  void LabelDictionary();
  void LabelValues(DbLookup2* a_pdblookup2, int a_edblabellist, int a_iFirst);
  const char* Find(const char* a_szId);

  DbLabelBody* m_pbody;
  unsigned long long m_u64Used;     // bytes of the buffer taken while loading
  const char* m_szTextEnd;          // the end of the text being loaded
};

#endif
