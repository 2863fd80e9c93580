// The setting dictionary: for every setting its DB_ID_ name, id, lexicon,
// TWAIN group, driver lexicon and label, and for an enumerated setting its
// values with their names, numbers, words and labels.  It is the only place
// where a setting's or a value's word becomes a number or back.
//
// Every text of a record points into the dictionary's own copy of its
// resource text; nothing in a record owns memory except a value list that a
// setting object built at run time.  Records, values and texts stay at fixed
// addresses until the dictionary is destroyed.
#ifndef DB_CDBLOOKUP_H
#define DB_CDBLOOKUP_H

#include "os/os_types.h"

// One value of an enumerated setting.
struct DbLookupEnum {
  const char* szName;               // "DB_ID_ADDBORDER_ENUM_TRUE"
  unsigned int u32Value;
  const char* szLexicon;            // the value's XML word
  const char* szLabel;
};

// The dictionary record of one setting.
struct DbLookup2 {
  const char* szName;               // "DB_ID_ADDBORDER"
  unsigned int u32Id;               // the EDBID
  const char* szLexicon;            // the setting's XML word; may be empty
  unsigned int u32TwainGroup;       // DB_GROUP_ bits
  const char* szDriverLexicon;      // the TWAIN-side word; may be empty
  const char* szLabel;
  unsigned int u32EnumCount;
  DbLookupEnum* pdblookupenum;      // the first of the setting's values
  bool blDynamicEnum;               // the values were built at run time
};

// The interface version a dictionary is opened with.
enum EDBAPI : unsigned int {
  DB_API_UNDEFINED = 0,
  DB_API_1 = 1,
};

// The file name that stands for this library's own file.
#define DB_LOOKUP_LOCAL "OsResourceGetLocal"

class CDbLookupImpl;

class CDbLookup {
 public:
  CDbLookup();
  ~CDbLookup();
  CDbLookup(const CDbLookup&) = delete;
  CDbLookup& operator=(const CDbLookup&) = delete;

  // Loads and indexes a LOOKUP text: the given buffer, or else the resource
  // of that file.  Linking points the datum table's setting objects at their
  // records.  0, 13 (api, resource or text buffer), or 1 (text refused).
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

 private:
  CDbLookupImpl* m_pdblookupimpl;
};

#endif
