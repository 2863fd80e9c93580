// The change marks: which settings changed since someone last looked, one
// table per kind of change.  A mark is the address of the datum that carries
// it; a cleared mark is an empty entry.  The marks are written and read by
// every thread that changes or reports settings, so each entry and each count
// is read and written atomically; a mark set by one thread is never lost to
// another thread's mark on a neighbouring entry.
#ifndef DB_CDBNOTIFY_H
#define DB_CDBNOTIFY_H

#include <vector>

#include "db/db_def.h"

class CDbDatum;
class CDbNotifyImpl;

// The kinds of change, as bits that may be combined.
enum EDBNOTIFY : unsigned int {
  DB_NOTIFY_VALUE = 1,
  DB_NOTIFY_ACCESS = 2,
  DB_NOTIFY_CONSTRAINT = 4,
  DB_NOTIFY_PROFILES = 8,
  DB_NOTIFY_SIDES = 16,
  DB_NOTIFY_IMAGES = 32,
  DB_NOTIFY_ALL = 255
};

class CDbNotify {
 public:
  CDbNotify();
  ~CDbNotify();
  CDbNotify(const CDbNotify&) = delete;
  CDbNotify& operator=(const CDbNotify&) = delete;

  void Set(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void Reset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void ResetAll(unsigned int a_edbnotify);
  void SetAll(unsigned int a_edbnotify);
  CDbDatum* Get(unsigned int a_edbnotify, int a_iWindow, int a_edbbin, int a_edbid);
  CDbDatum* GetFirst(unsigned int a_edbnotify);
  CDbDatum* GetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  unsigned int GetSidesCount();
  unsigned int GetImagesCount();
  // Every entry of every table, in one fixed order: two equal lists are
  // the same marks, and putting a list back gives its marks again.
  void GetMarks(std::vector<CDbDatum*>* a_pmarks);
  void PutMarks(const std::vector<CDbDatum*>& a_marks);

 private:
  CDbNotifyImpl* m_pdbnotifyimpl;
};

#endif
