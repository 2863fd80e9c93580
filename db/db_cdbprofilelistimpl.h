// The body of the profile list: the item slots (slot 0 the default profile
// of the DATABASE resource once loaded, the used slots packed from 0), the
// current slot, the profile folders and the report builder.
#ifndef DB_CDBPROFILELISTIMPL_H
#define DB_CDBPROFILELISTIMPL_H

#include "db/db_dbprofile.h"
#include "db/db_def.h"

class CDatabase;
class CDbProfileItem;
class COsXml;
class COsXmlTask;
struct DbProfileListBody;

const unsigned int DB_PROFILE_SLOTS = 2048;

class CDbProfileListImpl {
 public:
  CDbProfileListImpl(CDatabase* a_pdatabase, unsigned int a_u32Count);
  ~CDbProfileListImpl();
  CDbProfileListImpl(const CDbProfileListImpl&) = delete;
  CDbProfileListImpl& operator=(const CDbProfileListImpl&) = delete;

  EDBSTS Load(bool a_blHeaderOnly);
  EDBSTS Create(const char* a_szName, const char* a_szGraphic, CDbProfileItem* a_pdbprofileitemSource,
                bool a_blKeepLocale, bool a_blForce, bool a_blKeepName);
  EDBSTS Save();
  EDBSTS Save(const char* a_szGroup, char* a_szFilename, unsigned int a_u32FilenameSize, unsigned int* a_pu32Bytes);
  EDBSTS Rename(const char* a_szName, const char* a_szGraphic);
  EDBSTS Delete(const char* a_szNextName);
  EDBSTS RestoreInstalledProfiles(bool a_blDropShare);
  EDBSTS FilterProfilesByType(const char* a_szType);
  void Remember();
  EDBSTS UpdateShare(EDBID a_edbid);
  // Packages: 0; 14 while the current profile is modified; 4 for a package
  // that does not exist or another user's name; 1 for other failures.
  EDBSTS Export(const char* a_szPackage, const char* a_szDirectory, int a_iDepth);
  EDBSTS Import(const char* a_szPackage, bool a_blKeepList, const char* a_szUser);

  EDBSTS SetCurrent(const char* a_szName);
  EDBSTS SetCurrent(const char* a_szGroup, const char* a_szFile, unsigned int a_u32Size);
  void Restore();
  EDBSTS Reset(bool a_blAll);
  bool IsProfileModified();
  EDBSTS ResetAllProfileNotifications();
  void FixCurrentValueRange(EDBID a_edbid);

  void Free();
  const char* ReportProfileList();
  const char* ProfileItem(int a_iDepth);
  const char* ReportProfileItem(int a_iDepth);
  const char* ReportDataFile(const char* a_szGroup);
  const char* GetCurrentProfileDirectory();
  const char* GetUserProfileDirectory();
  const char* GetUserProfileGraphicsDirectory();
  const char* GetInstalledProfileGraphicsDirectory();
  CDbProfileItem* GetCurrentProfile();
  CDbProfileItem* GetDatabaseResourceProfile();
  void Dump();

 private:
  // Folders and slots.
  void ResolveDirectories();
  bool ResolveModelFolder(const char* a_szRoot);
  unsigned int UsedSlots();
  void RemoveSlot(unsigned int a_u32Slot);
  void DeleteItems();
  CDbProfileItem* NewItem(const char* a_szFilename, const char* a_szGraphic, bool a_blSharedUser);
  unsigned int SlotOf(CDbProfileItem* a_pdbprofileitem);
  unsigned int FirstVisible();

  // What writers that died left, put right before a load or an export.
  void RepairAfterImport();
  void SweepLeftBehind(bool a_blLogFolder);

  // The steps of a load.
  CDbProfileItem* LoadProfileFile(const char* a_szPath, bool a_blUser, EDBSTS* a_pedbsts);
  EDBSTS LoadInstalled(unsigned int* a_pu32Used);
  EDBSTS MigrateLegacy();
  EDBSTS LoadUser(unsigned int a_u32Installed, unsigned int* a_pu32Used);
  EDBSTS LoadShared(unsigned int* a_pu32Used);
  void ChooseCurrentAfterLoad();

  // The steps of a create.
  EDBSTS CheckNewName(const char* a_szName);
  bool IsUnchangedSave(const char* a_szName, const char* a_szGraphic);
  bool SaveSharedOnly(const char* a_szName, EDBSTS* a_pedbsts);
  EDBSTS FindCreateSource(const char* a_szName, CDbProfileItem** a_ppdbprofileitemSource, bool* a_pblFound);
  EDBSTS NewProfilePath(CDbProfileItem* a_pdbprofileitemSource, char* a_szId, char* a_szPath);
  void FillCreated(CDbProfileItem* a_pdbprofileitem, const char* a_szId, const char* a_szName,
                   const char* a_szGraphic, CDbProfileItem* a_pdbprofileitemSource, bool a_blKeepLocale,
                   bool a_blKeepName, const char* a_szType);

  void HideInstalled(CDbProfileItem* a_pdbprofileitem);

  // The steps of an export and an import.
  EDBSTS ExportWalk(const char* a_szDirectory, int a_iDepth);
  EDBSTS ExportWrite(const char* a_szPackage);
  EDBSTS ExportBodies(int a_iPackageFd);
  EDBSTS ExportFooter(int a_iPackageFd);
  EDBSTS ImportFooter(int a_iPackageFd, COsXml** a_pposxml, unsigned long* a_pu64Footer);
  EDBSTS ImportUnpack(int a_iPackageFd, COsXml* a_posxml, unsigned long a_u64Footer, const char* a_szStaging);
  EDBSTS ImportApply();

  // Applying the current profile and what follows it.
  EDBSTS ApplyCurrent();
  EDBSTS Finish();

  DbProfileListBody* m_pbody;
};

#endif
