// The body of the setting dictionary: the text, the records and values
// parsed from it in place, and the three sorted name indexes.
#ifndef DB_CDBLOOKUPIMPL_H
#define DB_CDBLOOKUPIMPL_H

#include "db/db_cdblookup.h"
#include "os/os_costime.h"
#include "os/os_types.h"

class COsResource;
class COsXml;
struct OsXmlCallback;

// Room of each name index: every setting id, with some to spare.
const int DB_LOOKUP_INDEX_SIZE = 512;

// A setting's value list whose numbers run up by one from its first, as
// most do: a number's value then lies at its distance from the first.  The
// list and count are those the index was built from, so that a list a
// setting replaces later is searched through instead.
struct DbLookupEnumRun {
  const DbLookupEnum* pdblookupenum;  // null when the numbers do not run
  unsigned int u32Count;
};

struct DbLookupBody {
  COsResource* posresource;
  EDBAPI edbapi;
  char szResourceName[32];
  char* szText;                     // the whole text, terminated in place
  unsigned long u64TextSize;        // its allocation
  const char* szDocument;           // where the parsed text starts: offsets count from here
  DbLookup2* pdblookup2;            // records, as many as the header allows
  int iRecordSlots;
  DbLookupEnum* pdblookupenum;      // values, as many as the header allows
  int iEnumSlots;
  unsigned int u32IdCount;
  unsigned int u32LexiconCount;
  unsigned int u32DriverLexiconCount;
  DbLookup2* apdblookup2Id[DB_LOOKUP_INDEX_SIZE];
  DbLookup2* apdblookup2Lexicon[DB_LOOKUP_INDEX_SIZE];
  DbLookup2* apdblookup2DriverLexicon[DB_LOOKUP_INDEX_SIZE];
  DbLookupEnumRun aenumrun[DB_LOOKUP_INDEX_SIZE];  // by the record's place
  int iRecord;                      // the record being read; the count once loaded
  int iEnum;                        // the value being read
};

class CDbLookupImpl {
 public:
  CDbLookupImpl();
  ~CDbLookupImpl();
  CDbLookupImpl(const CDbLookupImpl&) = delete;
  CDbLookupImpl& operator=(const CDbLookupImpl&) = delete;

  EOSSTS Open2(EDBAPI a_edbapi, const char* a_szFile, const void* a_pvBuffer, unsigned long a_u64Size,
               bool a_blLinkDatums);
  DbLookup2* FindEdbid(int a_edbid);
  DbLookup2* FindLexicon(const char* a_szLexicon);
  DbLookup2* FindDriverLexicon(const char* a_szDriverLexicon);
  DbLookupEnum* FindDbEnum(DbLookup2* a_pdblookup2, int a_iValue);
  DbLookupEnum* FindDbEnumIndex(DbLookup2* a_pdblookup2, int a_iIndex);
  DbLookupEnum* FindLexiconEnum(const DbLookup2* a_pdblookup2, const char* a_szLexicon);
  DbLookupEnum* FindLabelEnum(DbLookup2* a_pdblookup2, char* a_szLabel);
  void Dump(const char* a_szFile);
  void DumpAt(const char* a_szFile, const OsTimeRecord& a_time);
  bool IsUsable() const { return m_pbody != nullptr; }

  // The dump file's path: the folder, then the name with the time stamp
  // before its extension, or "VsqDbLookup" + stamp + ".txt" without a name.
  static bool DumpPath(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szFile,
                       const OsTimeRecord& a_time);

  // The handlers of the LOOKUP template, found by name.
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterLookup(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetSzDbId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetDbId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetLexicon(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetTwainGroup(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetTwainLexicon(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetSzDbIdEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetDbIdEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbLookupImpl_EnterSetLexiconEnum(OsXmlCallback* a_posxmlcallback);

 private:
  EOSSTS EnterLookup(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSetSzDbId(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterSetSzDbIdEnum(OsXmlCallback* a_posxmlcallback);
  // The content of the reported element, terminated in place in the text;
  // null when its position lies outside the text.
  char* Content(OsXmlCallback* a_posxmlcallback);
  // The record or value being read; null (logged) before the first.
  DbLookup2* CurrentRecord();
  DbLookupEnum* CurrentEnum();
  // The record or value being read with the reported element's content;
  // null (and no content) when either is missing.
  DbLookup2* RecordField(OsXmlCallback* a_posxmlcallback, char** a_pszContent);
  DbLookupEnum* EnumField(OsXmlCallback* a_posxmlcallback, char** a_pszContent);
  EOSSTS CopyText(const char* a_szFile, const void* a_pvBuffer, unsigned long a_u64Size);
  EOSSTS Parse();
  void LinkDatums();
  void BuildIndexes();
  // The run of the record's values as the index holds it; null for a
  // record of no list of ours, a list whose numbers do not run, or one
  // replaced since.
  const DbLookupEnumRun* EnumRun(const DbLookup2* a_pdblookup2) const;
  void ReleaseTables();
  void ShutdownDynamicTables();

  DbLookupBody* m_pbody;
};

#endif
