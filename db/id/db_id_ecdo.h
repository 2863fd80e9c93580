// Electronic colour dropout: the standard entries the scanner reports.  The
// device layer fills the standard table; this class numbers it and makes its
// entries the setting's values, words and labels.
#ifndef DB_ID_ECDO_H
#define DB_ID_ECDO_H

#include <atomic>

#include "db/db_cdatabase.h"
#include "db/db_cdbenum.h"

class CECDO : public CDbEnum {
 public:
  using CDbEnum::CDbEnum;
  ~CECDO() override {}
  bool Compare(long a_lA, long a_lB) override;
  void Copy(long a_lValue) override;
  EOSSTS FixAccess() override;
  EOSSTS FixCurrent() override;
  EOSSTS FixDefault() override;
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata) override;
  static const DbEcdoEntry* FindEntry(const DbEcdoEntry* a_ptable, int a_iCount, unsigned int a_u32Value);
  static void ListTable(CDbEnum* a_pdbenum, DbEcdoEntry* a_ptable, int a_iCount, bool a_blWords);
  // Set once the standard table is numbered, cleared for the next rebuild.
  static std::atomic<bool> s_blNumbered;
};

// Numbers the standard table once per rebuild of the list.
EOSSTS LoadEcdo(CECDO* a_pecdo);

#endif
