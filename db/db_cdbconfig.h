// The model configuration store: what the connected scanner model can do,
// as a flat table of named entries sorted by name.  A key is an identifier
// with the target's unit suffix, and for the other kinds of entry a value
// ("_enum_"), a range bound ("_rangemin", "_rangemax") after it.  Filled
// from the library's DBCONFIG resource and the device's inquiry reports;
// read by the setting rules, the device layer and the sort manager.
#ifndef DB_CDBCONFIG_H
#define DB_CDBCONFIG_H

#include "os/os_types.h"

class CDatabase;
class CDbConfigImpl;
class CDev;

// Which unit a key speaks of: none, the document feeder or the flatbed.
enum EDBCONFIGTARGET : int {
  DB_CONFIG_TARGET_NONE = 0,
  DB_CONFIG_TARGET_SCANNER = 1,
  DB_CONFIG_TARGET_ADF = 2,
  DB_CONFIG_TARGET_FLATBED = 3,
  DB_CONFIG_TARGET_PLAIN = 4,
};

// The half of a device: its document feeder (1) or its flatbed (2).
enum EDBID_FIRMWARE : unsigned int {
  DB_FIRMWARE_NONE = 0,
  DB_FIRMWARE_ADF = 1,
  DB_FIRMWARE_FLATBED = 2,
  DB_FIRMWARE_COUNT = 5,
};

// A unit's serial number whose key in the "serialnumber" value list would
// be longer than an entry's name is kept whole as the text of this
// identifier, with the unit's suffix: the device's data still goes by its
// own serial number, and the entries keep their size.
#define DB_CONFIG_WHOLESERIALNUMBER "serialnumberwhole"

class CDbConfig {
 public:
  // Creates the store and merges the common section of DBCONFIG: the
  // library's own resource, or the text given (which the store copies).
  explicit CDbConfig(CDatabase* a_pdatabase);
  CDbConfig(CDatabase* a_pdatabase, const char* a_szDbConfig);
  ~CDbConfig();
  CDbConfig(const CDbConfig&) = delete;
  CDbConfig& operator=(const CDbConfig&) = delete;

  bool Exists(const char* a_szId, EDBCONFIGTARGET a_etarget);
  bool EnumExists(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget);
  const char* GetString(const char* a_szId, EDBCONFIGTARGET a_etarget);
  long GetNumber(const char* a_szId, EDBCONFIGTARGET a_etarget);
  long RangeGetMin(const char* a_szId, EDBCONFIGTARGET a_etarget);
  long RangeGetMax(const char* a_szId, EDBCONFIGTARGET a_etarget);
  const char* EnumGetFirst(const char* a_szId, EDBCONFIGTARGET a_etarget);
  const char* EnumGetNext(const char* a_szId, const char* a_szPrevEnum, EDBCONFIGTARGET a_etarget);
  void Add(const char* a_szId, EDBCONFIGTARGET a_etarget);
  void Delete(const char* a_szId, EDBCONFIGTARGET a_etarget);
  void EnumAdd(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget);
  void EnumDelete(const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget);
  void SetString(const char* a_szId, const char* a_szValue, EDBCONFIGTARGET a_etarget);
  void SetNumber(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  void RangeSetMin(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  void RangeSetMax(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget);
  const char* UseLanguage(bool a_blDevice, EDBID_FIRMWARE a_edbidfirmware);
  void Dump();
  // Unique in the process to one set of keys of one store (0 without a
  // body): an answer about keys kept with it stays true while it is equal.
  unsigned long long GetStamp();

  // The model from DBCONFIG and the device's inquiry reports.
  bool LoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen, bool a_blComponent,
                         EDBID_FIRMWARE a_edbidfirmware);
  bool ProcessReportInquiry(const char* a_szModel, CDev* a_pdev);
  bool ProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml, EDBID_FIRMWARE a_edbidfirmware);
  // Gives up the inquiry texts a session begin loaded and did not merge
  // (the device's later inquiry of each half named: 1 the feeder, 2 the
  // flatbed, 3 both), so that the next begin can load its own; the texts
  // of the interface open stay for its merge.
  void ReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware);

 private:
  CDbConfigImpl* m_pdbconfigimpl;
};

#endif
