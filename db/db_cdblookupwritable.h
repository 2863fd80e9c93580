// The bracket around every change of the dictionary's records: they are
// write-protected once loaded, so a writer lifts the protection for the
// length of its change and puts it back, and a stray write elsewhere still
// faults at the writer.
#ifndef DB_CDBLOOKUPWRITABLE_H
#define DB_CDBLOOKUPWRITABLE_H

#include "db/db_cdblookup.h"

class CDbLookupWritable {
 public:
  // The records block the datum table knows (the first record begins it);
  // without one the bracket does nothing.
  CDbLookupWritable();
  explicit CDbLookupWritable(DbLookup2* a_pdblookup2Records);
  ~CDbLookupWritable();
  CDbLookupWritable(const CDbLookupWritable&) = delete;
  CDbLookupWritable& operator=(const CDbLookupWritable&) = delete;

  // The first record of the dictionary linked to the datum table, or null.
  static DbLookup2* LinkedRecords();

 private:
  DbLookup2* m_pdblookup2Records;
};

#endif
