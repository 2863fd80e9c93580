// The body of the change marks: one zero-filled block with the six tables
// and the two counts.
#ifndef DB_CDBNOTIFYIMPL_H
#define DB_CDBNOTIFYIMPL_H

#include <vector>

#include "db/db_cdbnotify.h"

class CDbNotifyImpl {
 public:
  CDbNotifyImpl();
  ~CDbNotifyImpl();
  CDbNotifyImpl(const CDbNotifyImpl&) = delete;
  CDbNotifyImpl& operator=(const CDbNotifyImpl&) = delete;

  void Set(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void Reset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  void ResetAll(unsigned int a_edbnotify);
  void SetAll(unsigned int a_edbnotify);
  CDbDatum* Get(unsigned int a_edbnotify, int a_iWindow, int a_edbbin, int a_edbid);
  CDbDatum* GetFirst(unsigned int a_edbnotify);
  CDbDatum* GetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum);
  unsigned int GetSidesCount();
  unsigned int GetImagesCount();
  void GetMarks(std::vector<CDbDatum*>* a_pmarks);
  void PutMarks(const std::vector<CDbDatum*>& a_marks);

 private:
  struct Block;
  struct Position {
    int iWindow;
    int iBin;
    int iId;
  };

  // The entry of one kind at a position; null when the kind has no table or
  // the position lies outside it.  Each kind's own coordinates are taken
  // from the position (the window is ignored by the per-bin tables, window
  // and bin by the per-setting ones).
  CDbDatum** Entry(unsigned int a_u32Kind, int a_iWindow, int a_iBin, int a_iId);
  unsigned int* Count(unsigned int a_u32Kind);
  unsigned char* RowUsed(unsigned int a_u32Kind, int a_iWindow, int a_iBin);
  void SetOne(unsigned int a_u32Kind, CDbDatum* a_pdbdatum);
  void ResetOne(unsigned int a_u32Kind, CDbDatum* a_pdbdatum);
  // The scan shared by GetFirst and GetNext: the first marked entry after
  // the position, in the kind's scan order.
  CDbDatum* Scan(unsigned int a_u32Kind, Position a_position);
  static bool Advance(unsigned int a_u32Kind, Position* a_pposition);
  static unsigned int LowestKind(unsigned int a_edbnotify);
  // Calls a_visit with each kind's table and its number of entries.
  template <class Visit>
  void ForEachTable(Visit a_visit);

  Block* m_pblock;
};

#endif
