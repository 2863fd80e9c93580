// The profile list: named saved sets of setting values.  Until the profile
// code is built the list holds no profile: what needs one fails.
#ifndef DB_CDBPROFILELIST_H
#define DB_CDBPROFILELIST_H

#include "db/db_def.h"

class CDatabase;

class CDbProfileList {
 public:
  CDbProfileList(CDatabase* a_pdatabase, unsigned int a_u32Count);
  ~CDbProfileList();
  CDbProfileList(const CDbProfileList&) = delete;
  CDbProfileList& operator=(const CDbProfileList&) = delete;

  EDBSTS Load();
  EDBSTS SetCurrent(const char* a_szName);
  EDBSTS SetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size);
  EDBSTS Create(const char* a_szName, const char* a_szGraphic);
  EDBSTS Save();
  EDBSTS Delete(const char* a_szName);
  EDBSTS Rename(const char* a_szText, const char* a_szGraphic);
  EDBSTS Reset(bool a_blDefaults);
  EDBSTS RestoreInstalledProfiles(bool a_blShared);
  EDBSTS Import(const char* a_szFile, bool a_blFlag, const char* a_szText);
  EDBSTS Export(const char* a_szFile);
  EDBSTS UpdateShare(EDBID a_edbid);
  void Remember();
  void Restore();
  EDBSTS FilterProfilesByType(const char* a_szType);
  const char* ReportProfileList();
  const char* ProfileItem(int a_iDepth);
  const char* ReportProfileItem(int a_iDepth);
  const char* ReportDataFile(const char* a_szId);
  void Free();
  const char* GetUserProfileDirectory();
  const char* GetUserProfileGraphicsDirectory();
  const char* GetInstalledProfileGraphicsDirectory();
  const char* GetCurrentProfileDirectory();

 private:
  CDatabase* m_pdatabase;
  unsigned int m_u32Count;
};

#endif
