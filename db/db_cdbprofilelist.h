// The profile list: every profile the system knows (the default profile of
// the DATABASE resource first, then the installed and the user profiles)
// and which of them is current.  The settings database is its only user
// and reaches it through its Profile* operations, under its own lock.
#ifndef DB_CDBPROFILELIST_H
#define DB_CDBPROFILELIST_H

#include "db/db_def.h"

class CDatabase;
class CDbProfileListImpl;

class CDbProfileList {
 public:
  CDbProfileList(CDatabase* a_pdatabase, unsigned int a_u32Count);
  ~CDbProfileList();
  CDbProfileList(const CDbProfileList&) = delete;
  CDbProfileList& operator=(const CDbProfileList&) = delete;

  // Building the list and choosing the current profile.
  EDBSTS Load();
  EDBSTS SetCurrent(const char* a_szName);
  EDBSTS SetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size);
  EDBSTS Reset(bool a_blDefaults);
  void Remember();
  void Restore();
  bool IsProfileModified();
  EDBSTS ResetAllProfileNotifications();

  // Changing the list: 0, 4 for a name or graphic refused, 14 when the
  // current profile is modified or read-only, 1 for other failures.
  EDBSTS Create(const char* a_szName, const char* a_szGraphic);
  EDBSTS Save();
  EDBSTS Delete(const char* a_szName);
  EDBSTS Rename(const char* a_szText, const char* a_szGraphic);
  EDBSTS RestoreInstalledProfiles(bool a_blShared);
  EDBSTS FilterProfilesByType(const char* a_szType);
  EDBSTS Import(const char* a_szFile, bool a_blFlag, const char* a_szText);
  EDBSTS Export(const char* a_szFile);
  EDBSTS UpdateShare(EDBID a_edbid);

  // Reports: texts of the list's report builder, valid until the next
  // report or Free.
  const char* ReportProfileList();
  const char* ProfileItem(int a_iDepth);
  const char* ReportProfileItem(int a_iDepth);
  const char* ReportDataFile(const char* a_szId);
  void Free();

  const char* GetUserProfileDirectory();
  const char* GetUserProfileGraphicsDirectory();
  const char* GetInstalledProfileGraphicsDirectory();
  const char* GetCurrentProfileDirectory();
  void Dump();
  void Test();

 private:
  CDbProfileListImpl* m_pdbprofilelistimpl;
};

#endif
