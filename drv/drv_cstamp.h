// The GUI's cache of the digital stamp's text settings: remembered on the
// GUI's request, compared with the database, and written back.
#ifndef DRV_CSTAMP_H
#define DRV_CSTAMP_H

#include "db/db_def.h"
#include "os/os_types.h"

class CDatabase;
class CDbDatum;

class CStamp {
 public:
  explicit CStamp(CDatabase* a_pdatabase);
  ~CStamp();
  CStamp(const CStamp&) = delete;
  CStamp& operator=(const CStamp&) = delete;

  EOSSTS RememberText();
  bool CheckIfValuesChanged();
  EOSSTS RestoreText();
  EOSSTS Cleanup();
  EOSSTS Dump();
  EOSSTS DumpEnum(CDbDatum* a_pdbdatum);

 private:
  void SetString(EDBID a_edbid, char** a_pszCopy);
  bool StringChanged(EDBID a_edbid, const char* a_szCopy);
  bool EnumChanged(EDBID a_edbid, int a_iValue);
  void RestoreString(EDBID a_edbid, const char* a_szCopy);
  void RememberEnum(EDBID a_edbid, int* a_piValue);
  void RestoreEnum(EDBID a_edbid, int a_iValue);

  CDatabase* m_pdatabase;
  char* m_szDate = nullptr;
  char* m_szTime = nullptr;
  char* m_szTemplate = nullptr;
  char* m_aszMessage[6] = {};
  // Date delimiter, date format, time format, index format, index digits.
  int m_aiEnum[5] = {};
  bool m_blCleanedUp = false;
};

#endif
