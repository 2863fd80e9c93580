// The records of the setting dictionary: one per setting, with the values of
// an enumerated setting one after another.  Every text points into the
// dictionary's own copy of its resource text; nothing here owns memory
// except a value list that a setting object built at run time.
#ifndef DB_CDBLOOKUP_H
#define DB_CDBLOOKUP_H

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

#endif
