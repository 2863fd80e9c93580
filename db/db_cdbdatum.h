// The setting objects ("datums") and the process-wide table that holds them.
//
// One datum per setting and value bin, and for the eight window settings one
// window proxy per scan window and camera bin.  The table is one block: the
// datum pointers by window, setting and bin, then a trailer of objects all
// datums share (the database, the change marks, the fallback datum, the
// database state word, the device-XML task holder, the modified datum and
// the window count).  The database allocates the block before it makes any
// datum; the first datum made afterwards sets up the trailer.
#ifndef DB_CDBDATUM_H
#define DB_CDBDATUM_H

#include <atomic>
#include <cstdint>
#include <string>

#include "db/db_cdblookup.h"
#include "db/db_def.h"
#include "os/os_types.h"

class CDatabase;
class CDbDatum;
class CDbMakeXml;
class CDbNotify;

// Every text buffer of a string datum, terminator included.
const unsigned long DB_STRING_BUFFER_SIZE = 1024;

// The record every callback receives.
struct DbCallbackInfo {
  CDbDatum* pdbdatum;
  CDatabase* pdatabase;
  void* pvUserData;
};

typedef EOSSTS (*DbCallback)(void*);

// What the setting objects ask of the scanner model: the database answers
// from its configuration store once it has one.  Until these are given no
// model is known, and the fix-ups that depend on the model leave the datum
// as it is.
struct DbModelQueries {
  bool (*pfnConfigExists)(CDatabase* a_pdatabase, const char* a_szKey, int a_iTarget);
  bool (*pfnConfigEnumExists)(CDatabase* a_pdatabase, const char* a_szKey, const char* a_szValue, int a_iTarget);
  const char* (*pfnConfigEnumGetFirst)(CDatabase* a_pdatabase, const char* a_szKey, int a_iTarget);
  const char* (*pfnConfigEnumGetNext)(CDatabase* a_pdatabase, const char* a_szKey, const char* a_szPrevious,
                                      int a_iTarget);
};

// The block behind CDbDatum::ms_pdatumcommon.
struct DbDatumCommon {
  CDbDatum* apdbdatum[DB_WINDOW_COUNT * DB_DATUM_ID_COUNT * DB_BIN_LAST];
  CDatabase* pdatabase;
  CDbNotify* pdbnotify;
  CDbDatum* pdbdatumFallback;
  // Changed by the host thread, the GUI dispatcher, the scan thread and the
  // device callbacks at once: bits are set and cleared with single atomic
  // operations so that none is lost or left stuck.
  std::atomic<uint32_t> u32State;
  CDbMakeXml* pdbmakexml;
  std::atomic<CDbDatum*> pdbdatumModified;
  int iWindowCount;
};

class CDbDatum {
 public:
  CDbDatum();
  CDbDatum(EDBID a_edbid, EDBBIN a_edbbin);
  CDbDatum(EDBID a_edbid, EDBBIN a_edbbin, CDbDatum* a_pdbdatum);
  // A window proxy; the window-0 datum of the id and bin must exist.
  CDbDatum(int a_iWindow, EDBID a_edbid, EDBBIN a_edbbin);
  virtual ~CDbDatum();
  CDbDatum(const CDbDatum&) = delete;
  CDbDatum& operator=(const CDbDatum&) = delete;

  // Whether two values of this setting differ; the value classes answer.
  virtual bool Compare(long a_lA, long a_lB);

  // The table.
  static DbDatumCommon* ms_pdatumcommon;
  static bool AllocTable();
  static void InitStatic(bool a_blArm);
  static void Shutdown();
  void InitCDbDatum(EDBID a_edbid, EDBBIN a_edbbin, CDbDatum* a_pdbdatum);
  static void SetDatabase(CDatabase* a_pdatabase);
  static CDatabase* GetDatabase();
  static CDbNotify* GetDbNotify();
  static CDbMakeXml* GetDbMakeXml();
  static void SetDbState(int a_edbstate);
  static void ClearDbState(int a_edbstate);
  static bool TestDbState(int a_edbstate);
  void SetModified();
  static void ClearModified();
  static CDbDatum* GetModified();
  // The changed setting's value as the rules read it: 0 when none changed
  // or the change is a text, which no rule reads as a number.
  static int GetModifiedLong();
  bool WasModified();
  bool WasModifiedWindow();
  static int GetBinSameSide(int a_edbbin);
  static int GetBinOtherSide(int a_edbbin);
  static int GetWindowCount();
  static void SetWindowCount(int a_iCount);
  static void SetModelQueries(const DbModelQueries* a_pqueries);
  static const DbModelQueries* GetModelQueries();

  // Finders.
  static CDbDatum* DbDatumFind(int a_iWindow, int a_edbid, int a_edbbin);
  static CDbDatum* DbDatumFindQuick(int a_iWindow, int a_edbid, int a_edbbin);
  static CDbDatum* DbDatumFindFirst();
  static CDbDatum* DbDatumFindNext(CDbDatum* a_pdbdatum);
  static CDbDatum* DbDatumFindFirstIgnoreAccess();
  static CDbDatum* DbDatumFindNextIgnoreAccess(CDbDatum* a_pdbdatum);
  static CDbDatum* DbDatumFindFirstInBin(int a_edbbin);
  static CDbDatum* DbDatumFindNextInBin(CDbDatum* a_pdbdatum);
  // Calls a_visit with each datum that DbDatumFindFirst and DbDatumFindNext
  // give, in their order and with their stop, each next slot read after
  // the visit as they read it.  The passes over every setting run for each
  // value stored, so their walk stays in line instead of making a call and
  // a fresh start of the scan per datum.
  template <class Visit>
  static void ForEachFound(Visit a_visit) {
    for (CDbDatum* datum = FoundFrom(1, DB_BIN_MACHINE); datum;
         datum = FoundFrom(datum->m_edbid, datum->m_edbbin + 1)) {
      a_visit(datum);
      if (datum->m_iWindow >= 1) return;
    }
  }

  // Identity.
  int GetWindow() const { return m_iWindow; }
  EDBID GetId() const { return m_edbid; }
  EDBBIN GetBin() const { return m_edbbin; }
  const char* GetName() const { return m_szName; }
  void SetName(const char* a_szName) { m_szName = a_szName; }
  // The catalogue gives each object its cell's id and bin once built.
  void SetIdBin(EDBID a_edbid, EDBBIN a_edbbin) {
    m_edbid = a_edbid;
    m_edbbin = a_edbbin;
  }
  int GetDataType() const { return m_iDataType; }
  int GetContainerType() const { return m_iContainerType; }
  DbLookup2* GetLookup2() const { return m_pdblookup2; }
  void SetLookup2(DbLookup2* a_pdblookup2) { m_pdblookup2 = a_pdblookup2; }
  void SetDeviceData(unsigned int a_edbdevicedata) { m_edbdevicedata = a_edbdevicedata; }

  // Value block.
  void InitDatumLong(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                     int a_iCurrent, int a_iDefault);
  EOSSTS InitDatumString(EDBID a_edbid, EDBBIN a_edbbin, EDBACCESS a_edbaccess, unsigned int a_edbdevicedata,
                         unsigned long a_u64Max, char* a_szCurrent, char* a_szDefault, char* a_szRestore,
                         char* a_szPrevious, char* a_szProfile);

  // Access.
  EDBACCESS GetAccess();
  EDBACCESS SetAccess(EDBACCESS a_edbaccess);
  bool IsModifiable();
  unsigned int GetDeviceData();

  // Callbacks.
  EOSSTS RegisterCallback(int a_edbcallback, DbCallback a_pfn, void* a_pvUserData);
  void DeviceUpdate();
  void Load();

  // Long values.
  int GetCurrentLong();
  int GetCurrentLongNoCallback();
  int GetDefaultLong();
  void SetDefaultLong(int a_iValue);
  int GetPreviousLong();
  int GetRestoreLong();
  int GetProfileLong();
  EOSSTS SetCurrentLong(int a_iValue);
  EOSSTS ForceCurrentLong(int a_iValue);
  int CopyCurrentLong(int a_iValue);
  void FixDefaultResetLong(int a_iValue);
  void UpdateProfilesLong() { m_long.iProfile = m_long.iCurrent; }
  void SetProfileLong(int a_iValue) { m_long.iProfile = a_iValue; }
  void Remember();
  void Restore();
  bool CompareCurrentWithRestoreValue();

  // String values.
  const char* GetCurrentString();
  const char* GetCurrentStringNoCallback();
  const char* GetDefaultString();
  const char* GetPreviousString();
  const char* GetProfilesString();
  EOSSTS SetDefaultString(const char* a_szDefault);
  EOSSTS SetCurrentString(const char* a_szCurrent);
  EOSSTS ForceCurrentString(const char* a_szCurrent);
  void CopyCurrentString(const char* a_szCurrent);
  void FixDefaultResetString(const char* a_szCurrent);
  EOSSTS UpdateProfilesString();
  unsigned long GetSizetMaxString() const { return m_string.u64Max; }
  EOSSTS SetSizetMaxString(unsigned long a_u64Max) {
    m_string.u64Max = a_u64Max;
    return OS_STS_SUCCESS;
  }

  // The device configuration and the model.
  void MakeXml(long a_lValue, unsigned int a_edbdevicedata, const char* a_szName);
  EOSSTS FixDefault();
  void FreeDynamicLookup2EnumTable();

  // Everything the passes of the rules can read of the object, appended as
  // bytes: two objects in the same state append the same bytes.  The value
  // classes add their lists and ranges.  Nothing is run: get callbacks are
  // the caller's to run first when it wants the device's value.
  virtual void AppendState(std::string* a_pstate);

  // A value of the setting's dictionary record, by number or by word.
  static const DbLookupEnum* FindEnumByValue(const DbLookup2* a_pdblookup2, int a_iValue);
  static const DbLookupEnum* FindEnumByLexicon(const DbLookup2* a_pdblookup2, const char* a_szLexicon);

 protected:
  template <class T>
  static void AppendBytes(std::string* a_pstate, const T& a_value) {
    a_pstate->append(reinterpret_cast<const char*>(&a_value), sizeof a_value);
  }
  static void AppendText(std::string* a_pstate, const char* a_szText);
  static bool ShouldEmit(unsigned int a_u32DeviceData, unsigned int a_edbdevicedata);
  static void AddXmlArgument(const char* a_szName, const char* a_szText);
  const char* XmlLexicon() const;
  static CDbDatum** Slot(int a_iWindow, int a_edbid, int a_edbbin);
  void Notify(unsigned int a_edbnotify, bool a_blSet);
  bool IsProfileRelevant() const;
  // The value the classes' Compare takes: the number, or the text's address.
  long ValueForCompare() const;
  // Bounded copy into one of the text buffers; a text that does not fit is
  // refused (logged) and the buffer keeps what it held.
  static void CopyText(char* a_szBuffer, const char* a_szText);
  // Whether a text may be stored: its UTF-8 length within the maximum and
  // its bytes within the buffer.
  EOSSTS CheckText(const char* a_szText);
  // previous := current, current := the text (refused whole when too long).
  void ShiftText(const char* a_szCurrent);
  // Whether the datum holds that data type; otherwise logs it as the
  // caller's line.
  bool IsDataType(int a_iDataType, const char* a_szSource, int a_iLine);
  bool IsLong(const char* a_szSource, int a_iLine) { return IsDataType(DB_DATATYPE_LONG, a_szSource, a_iLine); }
  bool IsString(const char* a_szSource, int a_iLine) { return IsDataType(DB_DATATYPE_STRING, a_szSource, a_iLine); }
  void SetIdentity(EDBID a_edbid, EDBBIN a_edbbin, int a_iDataType, EDBACCESS a_edbaccess,
                   unsigned int a_edbdevicedata);
  void RunCallback(int a_edbcallback);
  void UpdateSidesAndImages(long a_lValue);
  bool DiffersFromOtherWindows(long a_lValue, int a_iOtherBin);
  static CDbDatum* ScanFrom(int a_iId, int a_iBin, int a_iBinFirst, int a_iBinLast, bool a_blIgnoreAccess);

  int m_iWindow;
  EDBID m_edbid;
  EDBBIN m_edbbin;
  const char* m_szName;
  int m_iDataType;
  int m_iContainerType;
  unsigned int m_edbdevicedata;
  EDBACCESS m_edbaccess;
  DbLookup2* m_pdblookup2;
  struct {
    int iCurrent;
    int iDefault;
    int iRestore;
    int iPrevious;
    int iProfile;
  } m_long;
  struct {
    unsigned long u64Max;
    char* szCurrent;
    char* szDefault;
    char* szRestore;
    char* szPrevious;
    char* szProfile;
  } m_string;
  DbCallback m_apfnCallback[5];
  void* m_apvUserData[5];

 private:
  static const DbModelQueries* ms_pmodelqueries;
  static bool ms_blFirstPass;

  // The first datum of window 0 from the id and bin on whose access is
  // defined, ids in order and bins in order within each: what ScanFrom
  // gives over the machine bin to the colour rear bin, with GetAccess's
  // answer for a window-0 datum read in place.
  static CDbDatum* FoundFrom(int a_iId, int a_iBin) {
    const DbDatumCommon* const common = ms_pdatumcommon;
    if (!common) return nullptr;
    for (int id = a_iId < 0 ? 0 : a_iId; id < DB_ID_LAST && id < DB_DATUM_ID_COUNT; id++) {
      CDbDatum* const* const row = common->apdbdatum + id * DB_BIN_LAST;
      for (int bin = id == a_iId ? (a_iBin < 0 ? 0 : a_iBin) : DB_BIN_MACHINE; bin <= DB_BIN_COLOR_REAR; bin++) {
        CDbDatum* const datum = row[bin];
        if (!datum) continue;
        const EDBACCESS access = datum->m_iWindow < 1 ? datum->m_edbaccess : datum->GetAccess();
        if (access != DB_ACCESS_UNDEFINED) return datum;
      }
    }
    return nullptr;
  }
};

#endif
