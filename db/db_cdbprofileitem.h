// One profile: a named, saved set of setting values.  The item carries the
// profile's header data (name, id, version, family, group, type, graphic,
// localized names), where it comes from (the DATABASE resource, an
// installed file, a user file) and whether it is shown; it writes the
// current settings as a profile text, reads a profile file's header back,
// and applies a profile to the settings.
//
// Items are made and deleted by the profile list only, which hands each
// the list's folders and report builder; they stay the list's.
#ifndef DB_CDBPROFILEITEM_H
#define DB_CDBPROFILEITEM_H

#include <string>

#include "db/db_def.h"

class CDatabase;
class CDbDatum;
class COsXml;
class COsXmlTask;
struct DbLookup2;
struct DbProfileItemBody;

// The seven values every profile shares while their switches say so.
struct DbProfileShare {
  int iEnergyStar;
  int iPowerOffTimeout;
  int iPowerOffTimeoutEnabled;
  int iAdfTimeoutEnabled;
  int iTransportTimeout;
  int iTransportTimeoutResponse;
  int iTransportAutoStart;
};

class CDbProfileItem {
 public:
  CDbProfileItem(const char* a_szFilename, const char* a_szGraphicFilename, const char* a_szInstalledDir,
                 const char* a_szInstalledGraphicsDir, const char* a_szUserDir, const char* a_szUserGraphicsDir,
                 CDatabase* a_pdatabase, COsXmlTask* a_posxmltaskReport);
  ~CDbProfileItem();
  CDbProfileItem(const CDbProfileItem&) = delete;
  CDbProfileItem& operator=(const CDbProfileItem&) = delete;

  // Header data and flags.
  const char* GetId();
  const char* GetName();
  const char* GetDriverVersion();
  const char* GetFamily();
  const char* GetGroup();
  const char* GetFilename();
  const char* GetGraphicFilename();
  const char* GetProfileType();
  const char* GetUserProfileDirectory();
  bool IsProfileDatabaseResource();
  bool IsProfileDefault();
  bool IsProfileHidden();
  bool IsProfileInstalled();
  bool IsProfileReadonly();
  bool IsProfileUser();
  bool IsProfileFiltered();
  void SetId(const char* a_szId);
  void SetName(const char* a_szName);
  void SetGroup(const char* a_szGroup);
  void SetGraphicFilename(const char* a_szGraphicFilename);
  void SetFamily(const char* a_szFamily);
  void SetDriverVersion(const char* a_szVersion);
  void SetProfileType(const char* a_szType);
  void SetProfileHidden(bool a_blHidden);
  void SetProfileDatabaseResource();
  void SetProfileInstalled();
  void SetProfileUser();
  void SetProfileFiltered();

  // Reading: the header of the item's file, or for the item without a file
  // the DATABASE resource.  0; 4 for a text refused as a profile (it does
  // not parse or is not a profile); 1 for any other failure.
  EDBSTS Load(bool a_blHeaderOnly, bool a_blResetFlags, bool a_blAllowIni, bool a_blIniOnly);
  // The document's cursor stands on the header element.
  EDBSTS LoadHeader(COsXml* a_posxml);

  // Writing: the profile text of a group word into the task; the item's
  // file; a data file of a group in the log directory.
  EDBSTS Generate(const char* a_szGroup, COsXmlTask* a_posxmltask);
  EDBSTS Save(CDbProfileItem* a_pdbprofileitemShare);
  EDBSTS Save(const char* a_szGroup, char* a_szFilename, unsigned int a_u32FilenameSize, unsigned int* a_pu32Bytes);
  void SetProfileContainer();
  EDBSTS Rename(const char* a_szName, const char* a_szGraphicFilename, CDbProfileItem* a_pdbprofileitemInstalled);

  // Reports, in the list's report builder.
  void ProfileItem(bool a_blCurrent, int a_iDepth, bool a_blRoot);
  const char* ReportDataFile(const char* a_szGroup);

  // Applying: the share source's shared values end the application; a data
  // file replaces the item's own text; the keep flag applies without a
  // reset and without the fix-up passes.
  EDBSTS SetCurrent(CDbProfileItem* a_pdbprofileitemShare, const char* a_szGroup, const char* a_szDataFile,
                    unsigned int a_u32DataSize, bool a_blKeep);
  bool IsProfileModified();
  EDBSTS ResetAllProfileNotifications();

  // Localized names.
  const char* GetLocaleText(const char* a_szLocale);
  EDBSTS FixLocale(CDbProfileItem* a_pdbprofileitemInstalled, bool a_blRenamed);
  void CopyDbProfileLocale(CDbProfileItem* a_pdbprofileitem);

  // The default profile of the DATABASE resource and the reset to it.
  EDBSTS LoadDatabaseResource(bool a_blHeaderOnly);
  EDBSTS ResetToDatabaseResource(bool a_blAll);
  EDBSTS FixCurrentAccessAll();

  // The shared values.
  EDBSTS LoadShare(bool a_blRead);
  EDBSTS SaveShare();
  EDBSTS UpdateShare(EDBID a_edbid);
  const DbProfileShare* GetShare();
  // A legacy INI profile into an XML profile file; its name goes to the
  // buffer when one is given.
  // The skip flag asks for the up-to-date test: a converted copy with the
  // INI file's time is not converted again.  0, or 1 when nothing was
  // written; 14 when the file is left as it is because its name is not one
  // file name that the path joiner appends as written (logged here).
  EDBSTS ConvertIni2Xml(const char* a_szFilename, bool a_blReplace, char* a_szXmlFilename,
                        unsigned int a_u32XmlFilenameSize);
  // The value paired with the name in a conversion table, "???" without one.
  static const char* LookupIni(const char* a_szName, const char* const* a_pszTable);

  void Dump();
  void DumpProfile(const char* a_szCaption, const char* a_szText, unsigned int a_u32Length);

 private:
  // Reading.
  EDBSTS LoadFile(bool a_blResetFlags, bool a_blAllowIni, bool a_blIniOnly);
  EDBSTS LoadWithoutFile(bool a_blHeaderOnly, bool a_blResetFlags);
  void ClearOriginFlags();
  void ReadHeaderChild(COsXml* a_posxml, const char* a_szName);
  EDBSTS AddLocalizedName(const char* a_szKey, const char* a_szText);
  void SetHeaderGraphic(const char* a_szName);

  // Writing.
  EDBSTS GenerateDatabase(unsigned int a_u32Mask, COsXmlTask* a_posxmltask);
  EDBSTS GenerateSetting(EDBID a_edbid, DbLookup2* a_pdblookup2, COsXmlTask* a_posxmltask, int a_iWindows);
  void GenerateShare(COsXmlTask* a_posxmltask);
  void GenerateSorter(int a_iSorterMask, COsXmlTask* a_posxmltask);
  void SaveGraphic();
  EDBSTS WriteGenerated(const char* a_szGroup, const char* a_szPath);

  // Applying.
  EDBSTS ApplyText(const char* a_szText, unsigned long a_u64Size, COsXml* a_posxml, bool* a_pblParsed);
  EDBSTS ApplyDatabase(COsXml* a_posxml);
  EDBSTS ForEachSetting(COsXml* a_posxml, EDBSTS (CDbProfileItem::*a_pfnVisit)(COsXml*, DbLookup2*));
  EDBSTS ApplySetting(COsXml* a_posxml, DbLookup2* a_pdblookup2);
  EDBSTS ApplyValue(COsXml* a_posxml, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szValue);
  void ApplyListValue(CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szValue);
  void ApplyString(CDbDatum* a_pdbdatum, const char* a_szValue);
  // False when the sorter refused the profile's sorter block.
  bool ApplySorter(COsXml* a_posxml, const char* a_szGroup);
  void ApplyShare(CDbProfileItem* a_pdbprofileitemShare);
  int SetCurrentWithinRange(CDbDatum* a_pdbdatum, int a_iValue);
  EDBSTS SetCurrentEnumList(DbLookup2* a_pdblookup2, CDbDatum* a_pdbdatum, COsXml* a_posxml);
  void SetCurrentWindowTag(COsXml* a_posxml);
  bool ValidateEcdo(CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szText);
  bool ValidateStampGraphicFile(CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2, const char* a_szText);
  void HandleUnsupportedAdfTimeoutResponse();

  // Legacy INI profiles.
  EDBSTS ConvertedPath(const char* a_szPath, char* a_szTarget);
  bool IsIniConverted(const char* a_szPath, const char* a_szTarget);
  void IniHeader(const char* a_szPath, std::string* a_ptext);
  EDBSTS ConvertIniText(const char* a_szPath, std::string* a_ptext);
  EDBSTS WriteConverted(const char* a_szPath, const char* a_szTarget, const std::string& a_text,
                        char* a_szXmlFilename, unsigned int a_u32XmlFilenameSize);

  // The shared values' file.
  EDBSTS ReadShareSetting(COsXml* a_posxml, DbLookup2* a_pdblookup2);

  // The DATABASE resource.
  EDBSTS ReadResourceHeader(COsXml* a_posxml);
  EDBSTS ReadResourceRecords(COsXml* a_posxml);
  EDBSTS ReadResourceRecord(COsXml* a_posxml, char a_cKind);
  EDBSTS ReadResourceBin(COsXml* a_posxml, char a_cKind, int a_edbid, unsigned int a_u32DeviceData);
  EDBSTS ResetSettings(bool a_blAll);
  void ReadProfileValues();
  EDBSTS RecordProfileValues();

  DbProfileItemBody* m_pbody;
};

#endif
