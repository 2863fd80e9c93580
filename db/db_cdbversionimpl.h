// The body of the version store: 21 text slots, and the reading of a
// helper program's version from its own file.
#ifndef DB_CDBVERSIONIMPL_H
#define DB_CDBVERSIONIMPL_H

#include "db/db_cdbversion.h"

class CDbVersionImpl {
 public:
  CDbVersionImpl();
  ~CDbVersionImpl();
  CDbVersionImpl(const CDbVersionImpl&) = delete;
  CDbVersionImpl& operator=(const CDbVersionImpl&) = delete;

  bool IsUsable() const { return m_pszSlots != nullptr; }
  void Set(int a_iSlot, const char* a_szVersion);
  const char* Get(int a_iSlot);
  // The slot's text; while it is empty, first the VERSION resource of the
  // program's file in the home directory, when that file exists.
  const char* GetFromFile(int a_iSlot, const char* a_szProgram, bool a_blExecutable);

 private:
  char (*m_pszSlots)[DB_VERSION_SIZE];
};

#endif
