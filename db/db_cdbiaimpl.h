// The body of the image-address rules: the template table, the database
// and the helpers the passes share.
#ifndef DB_CDBIAIMPL_H
#define DB_CDBIAIMPL_H

#include <cstdint>

#include "db/db_def.h"
#include "os/os_types.h"

class CDatabase;
class CDbDatum;

// One entry of the template table: the levels that follow each level, the
// four field definitions and the address layout they give.
struct DbImageAddressTemplate {
  uint32_t u32Entry;
  uint32_t u32LevelToFollow1;
  uint32_t u32LevelToFollow2;
  uint32_t u32LevelToFollow3;
  char szA[32];
  char szB[32];
  char szC[32];
  char szD[32];
  char szLayout[64];
};

class CDbIaImpl {
 public:
  explicit CDbIaImpl(CDatabase* a_pdatabase) : m_pdatabase(a_pdatabase) {}

  EOSSTS FixDefault(CDbDatum* a_pdbdatum);
  EOSSTS FixAccess(CDbDatum* a_pdbdatum);
  EOSSTS FixCurrent(CDbDatum* a_pdbdatum);
  EOSSTS ValidateText(CDbDatum* a_pdbdatum, int a_edbidwindow, const char* a_szValue);
  EOSSTS ValidateEnum(CDbDatum* a_pdbdatum, int a_edbidwindow, int a_iValue);
  void MakeXml(CDbDatum* a_pdbdatum, long a_lValue, unsigned int a_edbdevicedata);
  // a_blFields: the field definitions are final, so the address is checked
  // against them; otherwise only what holds whatever they become.
  EOSSTS CheckStartingAddress(const char* a_szValue, bool a_blFields);

  static const DbImageAddressTemplate s_adbimageaddresstemplates[19];
  // The address the scanner reports as a starting address: counters lose
  // their padding, fixed texts stay, trailing dots go.
  static void ScannerToStartingAddress(const char* a_szScanner, char* a_szAddress, unsigned long a_u64Size);

 private:
  // Reading the other settings.
  static CDbDatum* Machine(EDBID a_edbid);
  static bool Present(EDBID a_edbid);
  static int Long(EDBID a_edbid);
  static const char* Text(EDBID a_edbid);
  static int Format() { return Long(DB_ID_INDEXINGFORMAT); }
  static EDBID ModifiedId();
  static bool IsField(EDBID a_edbid) { return a_edbid >= DB_ID_IMAGEADDRESS_A && a_edbid <= DB_ID_IMAGEADDRESS_D; }
  static bool IsPatch(EDBID a_edbid) { return a_edbid >= DB_ID_PATCHCODEDETECTIONENABLED && a_edbid <= DB_ID_PATCHTRANSFER; }
  static bool IsLevelToFollow(EDBID a_edbid) { return a_edbid >= DB_ID_LEVELTOFOLLOW1 && a_edbid <= DB_ID_LEVELTOFOLLOW3; }
  static bool IsBatch(EDBID a_edbid) { return a_edbid >= DB_ID_BATCHCOUNT && a_edbid <= DB_ID_BATCHSTARTFUNCTION; }
  // Whether some field definition begins with the level's digit.
  static bool FieldHasLevel(int a_iLevel);
  static bool NeedsRules(CDbDatum* a_pdbdatum);
  static bool HostCommand();
  bool Skip();
  bool SkipOutsideHost();
  // Logs the message, records the error code and gives 4.
  EOSSTS Refuse(const char* a_szCode, const char* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
  static void SetAccess(CDbDatum* a_pdbdatum, int a_edbaccess);
  static const DbImageAddressTemplate* Template(int a_iValue);

  // The passes of single settings.
  EOSSTS FixDefaultIndexingFormat(CDbDatum* a_pdbdatum);
  bool IndexingFormatListed(CDbDatum* a_pdbformat, int a_iValue);
  int ImageAddressAccess();
  void FixCurrentBatch(CDbDatum* a_pdbdatum, EDBID a_edbidModified);
  void FixCurrentStartingAddress(CDbDatum* a_pdbdatum, EDBID a_edbidModified);
  void FixCurrentTemplates(CDbDatum* a_pdbdatum, EDBID a_edbidModified);
  void FixCurrentFromTemplate(CDbDatum* a_pdbdatum);
  void FixCurrentLevelToFollow(CDbDatum* a_pdbdatum, EDBID a_edbidModified);
  void FixCurrentSequenceString(CDbDatum* a_pdbdatum);
  EOSSTS ValidateField(CDbDatum* a_pdbdatum, const char* a_szValue);
  EOSSTS CheckFieldLevels(CDbDatum* a_pdbdatum, const char* a_szValue);
  EOSSTS CheckPrinterLength(CDbDatum* a_pdbdatum, const char* a_szValue);

  CDatabase* m_pdatabase;
};

#endif
