// The body of the model configuration store and the merge of report-inquiry
// texts into it.
#ifndef DB_CDBCONFIGIMPL_H
#define DB_CDBCONFIGIMPL_H

#include "db/db_cdbconfig.h"
#include "os/os_cosxml.h"

// The fixed sizes of the table.
enum EDBCONFIGLIMIT : int {
  DB_CONFIG_ENTRIES = 512,
  DB_CONFIG_NAME = 64,
  DB_CONFIG_KEY = 256,
};

struct DbConfigEntry {
  char szName[DB_CONFIG_NAME];
  char* szString;
  long lNumber;
};

// The six kept inquiry texts: feeder slots first, then the flatbed's.
enum EDBCONFIGINQUIRY : int {
  DB_CONFIG_INQUIRY_ADF = 0,
  DB_CONFIG_INQUIRY_ADFINTERFACEOPEN = 1,
  DB_CONFIG_INQUIRY_ADFCOMPONENT = 2,
  DB_CONFIG_INQUIRY_FLATBED = 3,
  DB_CONFIG_INQUIRY_FLATBEDINTERFACEOPEN = 4,
  DB_CONFIG_INQUIRY_FLATBEDCOMPONENT = 5,
  DB_CONFIG_INQUIRY_COUNT = 6,
};

struct DbConfigBody {
  unsigned int u32Count;
  // Changes whenever the set of keys may have changed; unique in the
  // process, so a reader that keeps an answer keyed by it can never mistake
  // another store, or a later state of this one, for the one it asked.
  unsigned long long u64Stamp;
  DbConfigEntry aentry[DB_CONFIG_ENTRIES];
  bool blSavedUnit;
  bool blUnit;
  bool blComponent;
  char szCurrentId[DB_CONFIG_NAME];
  char* aszInquiry[DB_CONFIG_INQUIRY_COUNT];
  char* szPrefix;
  COsXml* posxml;
  char* szDbConfig;
  CDatabase* pdatabase;
  // Set when an entry could not be added because the table is full: a
  // merge that lost entries so is a failed merge.
  bool blOutOfRoom;
};

class CDbConfigImpl {
 public:
  CDbConfigImpl();
  ~CDbConfigImpl();
  CDbConfigImpl(const CDbConfigImpl&) = delete;
  CDbConfigImpl& operator=(const CDbConfigImpl&) = delete;

  // Construction: false when the body cannot be had (the store is then
  // unusable); every later failure leaves a working, empty store.
  bool Init(CDatabase* a_pdatabase, const char* a_szDbConfig);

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
  unsigned long long GetStamp() const;

  bool LoadReportInquiry(const char* a_szXml, unsigned int a_u32Length, bool a_blInterfaceOpen, bool a_blComponent,
                         EDBID_FIRMWARE a_edbidfirmware);
  bool ProcessReportInquiry(const char* a_szModel, CDev* a_pdev);
  bool ProcessReportInquiryXml(const char* a_szPrefix, const char* a_szXml, EDBID_FIRMWARE a_edbidfirmware);
  void ReleaseSessionInquiry(EDBID_FIRMWARE a_edbidfirmware);

  // The report-inquiry handlers, found by name through the parser.
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryRange(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryString(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryRangeId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryEnumId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryStringId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryRangeRangemin(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryRangeRangemax(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryEnumValue(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryStringValue(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySupportedId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySortbarcode(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySortmultifeed(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySortpatch(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySortsize(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquirySortapp(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryInquiryflatbed(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_ExitReportinquiryInquiryflatbed(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryStamp(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_ExitReportinquiryStamp(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryDevdevicelist(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_EnterReportinquiryFlatbedDevicefriendlyname(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbConfigImpl_ExitReportinquiry(OsXmlCallback* a_posxmlcallback);

 private:
  // Keys.
  static const char* Suffix(EDBCONFIGTARGET a_etarget);
  bool MakeKey(char* a_szKey, const char* a_szPrefix, const char* a_szId, EDBCONFIGTARGET a_etarget,
               const char* a_szTail);
  bool MakeEnumKey(char* a_szKey, const char* a_szId, const char* a_szEnum, EDBCONFIGTARGET a_etarget);
  bool CheckId(const char* a_szId);
  bool CheckEnum(const char* a_szEnum, const char* a_szMessage);
  bool CheckNotEmpty(const char* a_szId, const char* a_szEnum);
  // A serial number too long for a value key, kept as a text (see
  // DB_CONFIG_WHOLESERIALNUMBER).
  void KeepWholeSerialNumber(const char* a_szSerialNumber, EDBCONFIGTARGET a_etarget);

  // The table.
  DbConfigEntry* Find(const char* a_szKey);
  long FindIndex(const char* a_szKey, unsigned int* a_pu32Insert);
  DbConfigEntry* AddKey(const char* a_szKey);
  void DeleteKey(const char* a_szKey);
  void Sort();
  void Touch();
  DbConfigEntry* FindOrAdd(const char* a_szKey);
  long GetBound(const char* a_szId, EDBCONFIGTARGET a_etarget, const char* a_szTail, const char* a_szWord);
  void SetBound(const char* a_szId, unsigned long a_u64Value, EDBCONFIGTARGET a_etarget, const char* a_szTail);

  // The merge.
  bool MakeParser();
  void FreeParser();
  void FreeTexts();
  void FreeInquiryTexts();
  bool MergeText(const char* a_szText, bool a_blUnit, bool a_blComponent);
  bool MergeSection(const char* a_szSection);
  // False (logged) when entries were lost to a full table since the flag
  // was last cleared.
  bool KeptEverything();
  bool MergeHeldTexts(CDev* a_pdev);
  bool MergeFlatbedText(int a_iSlot, bool a_blComponent, CDev* a_pdev);
  bool GiveSorterInquiry();
  bool DeriveEntries();
  bool DeriveLargerMax(const char* a_szId);
  const char* UnitSuffixFor(const char* a_szId, const char* const* a_aszIds);
  EDBCONFIGTARGET UnitTarget(const char* a_szId, const char* const* a_aszIds);
  void PrefixedId(char* a_szOut, const char* a_szId, bool a_blComponent);
  EOSSTS SetId(const char* a_szContent);
  EOSSTS SetSortBlock(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnumValue(const char* a_szContent);
  EOSSTS StringValue(const char* a_szContent);
  EOSSTS RangeBound(const char* a_szContent, bool a_blMax);
  // The id of the value element being read, or null (logged with the
  // caller's message) when no id element came first.
  const char* CurrentIdOrLog(const char* a_szMissing, const char* a_szContent);
  EOSSTS SupportedId(const char* a_szContent);
  static CDbConfigImpl* From(OsXmlCallback* a_posxmlcallback);

  DbConfigBody* m_pbody;
};

#endif
