// The resource compiler: turns the setting dictionary, the default profile
// database and the localized labels from their XML sources and the C
// headers into the LOOKUP, DATABASE and LABELS resource texts.  It runs only
// inside a build tool that calls DbcEntry; one call handles one task.
#ifndef DRV_DBCENTRY_H
#define DRV_DBCENTRY_H

#include <new>

#include "os/os_coslog.h"
#include "os/os_cosxml.h"
#include "os/os_types.h"

OS_EXTERN_C const char* DbcEntry(const char* a_szTask);

// Kind of a symbol table slot; 0 marks a free slot.
enum EDBTAGTYPE : int {
  DB_TAG_FREE = 0,
  DB_TAG_ACCESS = 0x101,
  DB_TAG_DATATYPE = 0x102,
  DB_TAG_FAMILY = 0x103,
  DB_TAG_INTERFACE = 0x104,
  DB_TAG_SET = 0x105,
  DB_TAG_CURRENTVALUE = 0x106,
  DB_TAG_DEFAULTVALUE = 0x107,
  DB_TAG_CURRENTRANGE = 0x108,
  DB_TAG_DEFAULTRANGE = 0x109,
  DB_TAG_CURRENTENUM = 0x10A,
  DB_TAG_DEFAULTENUM = 0x10B,
  DB_TAG_CURRENTSTRING = 0x10C,
  DB_TAG_DEFAULTSTRING = 0x10D,
  DB_TAG_MAXSTRINGSIZE = 0x10E,
  DB_TAG_DEVICEDATA = 0x10F,
  DB_TAG_ID = 0x201,
  DB_TAG_BIN = 0x202,
  DB_TAG_CONTAINERTYPE = 0x203,
  DB_TAG_DATATYPENAME = 0x204,
  DB_TAG_ACCESSNAME = 0x205,
  DB_TAG_ENUM = 0x206,
  DB_TAG_DEVICEDATANAME = 0x207,
  DB_TAG_GROUP = 0x208,
  DB_TAG_BOOL = 0x302,
};

// Fixed sizes of the compiler's tables and texts.
enum : unsigned long {
  DBC_PATH_SIZE = 512,
  DBC_TABLE_SIZE = 65536,
  DBC_MERGE_KEYS = 8192,
  DBC_MERGE_FILES = 64,
  DBC_OUTPUT_SIZE = 2097152,
  DBC_LETTERS = 64,
  DBC_BINS = 16,
  DBC_LIST_SIZE = 128,
  DBC_INCLUDE_DEPTH = 64,
};

struct LookupTable {
  char szName[512];
  int iValue;
  EDBTAGTYPE edbtagtype;
};

// The dispatch argument of the LOOKUP compile.
struct LookupRecord {
  char* szOutput;
  int iRecords;
  int iEnums;
};

struct DatabaseBin {
  unsigned int u32Access;
  unsigned int u32EnumDefault;
  unsigned int u32DefaultCount;
  unsigned int au32Default[DBC_LIST_SIZE];
  unsigned int u32CurrentCount;
  unsigned int au32Current[DBC_LIST_SIZE];
  int iRangeDefault;
  int iRangeMin;
  int iRangeMax;
  int iRangeStep;
  unsigned int u32MaxStringSize;
  char szDefault[1024];
};

// The dispatch argument of the DATABASE compile.
struct DatabaseRecord {
  char* szOutput;
  int iRecords;
  int iEnums;
  unsigned int u32Id;
  int iBin;
  unsigned int u32DataType;
  unsigned int u32DeviceData;
  DatabaseBin adatabasebin[DBC_BINS];
};

// The dispatch argument of the LABELS compile.
struct LabelRecord {
  char* szOutput;
  int iRecords;
  int aiBytes[DBC_LETTERS];
  int aiItems[DBC_LETTERS];
  int iNextLanguage;
  char aszLanguage[DBC_LETTERS][16];
};

class CDbc {
 public:
  CDbc();
  ~CDbc();
  CDbc(const CDbc&) = delete;
  CDbc& operator=(const CDbc&) = delete;

  const char* DbcEntry(const char* a_szTask);
  EOSSTS ParseTask(const char* a_szTask);
  EOSSTS Validate();
  EOSSTS Compile();

  // Symbols from the C headers.
  EOSSTS LoadLookupTable();
  EOSSTS LookupAddToTable(LookupTable* a_plookuptable, int a_iLimit, const char* a_szName, EDBTAGTYPE a_edbtagtype,
                          int a_iValue);
  EOSSTS LoadLookupEnum(const char* a_szPath, const char* a_szPrefix, LookupTable* a_plookuptable, int* a_piCount,
                        int a_iLimit);
  EOSSTS LookupLoadCDatabase(const char* a_szPath);
  int LookupInTable(LookupTable* a_plookuptable, int a_iCount, char* a_szName);
  int LookupString(const char* a_szName);
  bool LookupFind(const char* a_szName, int* a_piValue);
  // A name the symbol table lacks: printed for the source's author and
  // counted, so that the compile fails once every such line is out.
  void Unrecognized(const char* a_szFormat, const char* a_szName);

  // Sources, merging and the shared compile pass.
  EOSSTS OpenSource(const char* a_szPath, bool a_blMain);
  EOSSTS MergeSource(const char* a_szDirectory, const char* a_szTemplate, const char* a_szRoot);
  EOSSTS CompilePass(const char* a_szSource, const char* a_szOutput, const char* a_szMergeTemplate,
                     const char* a_szMergeRoot, const char* a_szTemplate, void* a_pvRecord, bool a_blFromFirstTag);
  // The compile pass with a zeroed record of its own (records are large).
  template <class R>
  EOSSTS CompileWithRecord(const char* a_szSource, const char* a_szOutput, const char* a_szMergeTemplate,
                           const char* a_szMergeRoot, const char* a_szTemplate, bool a_blFromFirstTag) {
    R* record = new (std::nothrow) R();
    if (!record) {
      OSLOG(OS_LOG_ERROR, "alloc failed...");
      return OS_STS_FAIL;
    }
    EOSSTS sts = CompilePass(a_szSource, a_szOutput, a_szMergeTemplate, a_szMergeRoot, a_szTemplate, record,
                             a_blFromFirstTag);
    delete record;
    return sts;
  }
  EOSSTS CompileDatabase();
  EOSSTS CompileLanguage();
  EOSSTS CompileLookup();

  // Bounded appends to the output text of the running compile; a text
  // that does not fit fails the compile instead of being cut.
  EOSSTS Out(const char* a_szText);
  EOSSTS Outf(const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
  EOSSTS OutPatchPlaceholders(int a_iRecords, int a_iEnums);

  // Element handlers; each has its exported static entry below.
  EOSSTS MergeDbEnterDbId(OsXmlCallback* a_posxmlcallback);
  EOSSTS MergeLanguageEnterItem(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLookup(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitLookup(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLookupItem(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitLookupItem(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterDbId(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLexiconId(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTwainGroup(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTwainLexicon(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterEnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitEnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterDbIdEnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLexiconIdEnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterDb(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbExitDb(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbExitHeader(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterContainer(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterBin(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterAccess(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterDefault(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterDefaultenum(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterCurrentenum(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterDefaultnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterMin(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterMax(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterStep(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterMaxstringsize(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbEnterDefaultString(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbExitEnum(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbExitRange(OsXmlCallback* a_posxmlcallback);
  EOSSTS DbExitString(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLabelLabels(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitLabelLabels(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLabelLabel(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLabelComment(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterLabelText(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitLabelItem(OsXmlCallback* a_posxmlcallback);

  static OS_EXPORT EOSSTS CDbc_MergeDbEnterDbId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_MergeLanguageEnterItem(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLookup(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_ExitLookup(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLookupItem(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_ExitLookupItem(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterDbId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLexiconId(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterTwainGroup(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterTwainLexicon(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_ExitEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterDbIdEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLexiconIdEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterDb(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbExitDb(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbExitHeader(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterContainer(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterBin(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterAccess(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterDefault(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterDefaultenum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterCurrentenum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterDefaultnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterMin(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterMax(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterStep(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterMaxstringsize(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbEnterDefaultString(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbExitEnum(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbExitRange(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_DbExitString(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLabelLabels(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_ExitLabelLabels(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLabelLabel(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLabelComment(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_EnterLabelText(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDbc_ExitLabelItem(OsXmlCallback* a_posxmlcallback);

  char m_szInclude[DBC_PATH_SIZE];
  char m_szSource[DBC_PATH_SIZE];
  char m_szDestination[DBC_PATH_SIZE];
  char m_szTarget[32];
  bool m_blLabels;
  bool m_blLookup;
  bool m_blDatabase;
  unsigned long m_lLookupTableCount;
  LookupTable m_alookuptable[DBC_TABLE_SIZE];
  int m_iLanguageCount;
  LookupTable m_alookuptableLanguage[DBC_TABLE_SIZE];
  char* m_szSourceText;
  char* m_szMergeCopy;
  char* m_szMergeKeep;
  char* m_szIncludeList;
  char* m_aszMergeKey[DBC_MERGE_KEYS];
  bool m_blMergeCopy;
  unsigned long m_lMergeKeyCount;
  char m_szLabel[64];
  int m_iBinSearch;
  int m_iBinLast;
  int m_aiBin[5];
  unsigned int m_ulItemFields;
  int m_iEnumDb;
  int m_iEnumLx;
  int m_iUnrecognized;
  char m_aszMergeFile[DBC_MERGE_FILES][DBC_PATH_SIZE];
  char m_szMergeId[256];
  char m_szMergePiece[8192];
  char m_szMergeElement[8192];
  char m_szMergeItem[65536];
  // The output text of the running compile and its length, and the chain
  // of sources being opened (a source met again in its own chain is an
  // include cycle).
  char* m_szOutput;
  unsigned long m_u64OutputLength;
  int m_iIncludeDepth;
  char m_aszIncludeChain[DBC_INCLUDE_DEPTH][DBC_PATH_SIZE];
};

// Appends at most a_u64Count characters of the addition to a growing heap
// text (null while empty); 2 when no memory could be had.
EOSSTS AddString(char** a_pszText, const char* a_szAddition, unsigned long a_u64Count);

#endif
