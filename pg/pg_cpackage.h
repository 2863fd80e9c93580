// Device packages: one file that bundles colour tables, firmware, gamma
// tables, language data and the like for a scanner, each piece marked with
// where it goes.  A text script describes a package; Pack gathers the
// pieces it names, and OpenPackage, Get, GetPacket and Unpack read one back.
// Every operation answers 1 for success and 2 for failure, with the reason
// in the error text (Get field 9).
#ifndef PG_CPACKAGE_H
#define PG_CPACKAGE_H

#include <cstdint>

#include "os/os_types.h"

class COsFile;

enum : int {
  PG_STS_SUCCESS = 1,
  PG_STS_FAIL = 2,
};

// What Get returns: fields of the current file (1 to 8) or of the package.
enum EPGFIELD : int {
  PG_FIELD_DATA = 1,
  PG_FIELD_EXTRA = 2,
  PG_FIELD_DESCRIPTION = 3,
  PG_FIELD_DESTINATION = 4,
  PG_FIELD_NAME = 5,
  PG_FIELD_SIZE = 6,
  PG_FIELD_TYPE = 7,
  PG_FIELD_VERSION = 8,
  PG_FIELD_ERROR = 9,
  PG_FIELD_PACKAGEMODEL = 10,
  PG_FIELD_PACKAGEDESCRIPTION = 11,
  PG_FIELD_PACKAGETYPE = 12,
  PG_FIELD_PACKAGEVERSION = 13,
};

enum EPGDESTINATION : int {
  PG_DESTINATION_UNDEFINED = 0,
  PG_DESTINATION_ZIBRO = 1,
  PG_DESTINATION_NONE = 2,
  PG_DESTINATION_SCANNER = 3,
};

// The type codes of packages and pieces (the script's TYPE values).
enum EPGTYPE : int {
  PG_TYPE_UNDEFINED = 0,
  PG_TYPE_COLORTABLE = 1,
  PG_TYPE_FIRMWARE = 2,
  PG_TYPE_GAMMATABLE = 3,
  PG_TYPE_INFO = 4,
  PG_TYPE_LANGUAGE = 5,
  PG_TYPE_MISCELLANEOUS = 6,
  PG_TYPE_REBOOT = 7,
  PG_TYPE_GAMMA = 8,
  PG_TYPE_COLOR_YCC = 9,
  PG_TYPE_COLOR_CC = 10,
  PG_TYPE_ECDO = 11,
  PG_TYPE_MCDO = 12,
};

// The file layout: a format byte, the header table of 128 records of 256
// bytes (record 0 the package, 1 to 127 the pieces), then the pieces' data.
enum : unsigned long {
  PG_RECORD_SIZE = 256,
  PG_RECORDS = 128,
  PG_MAX_FILES = PG_RECORDS - 1,
  PG_TABLE_SIZE = PG_RECORD_SIZE * PG_RECORDS,
  PG_DATA_OFFSET = 1 + PG_TABLE_SIZE,
};

// Exported: programs that load the library build and read packages with it.
class OS_EXPORT CPackage {
 public:
  CPackage();
  ~CPackage();
  CPackage(const CPackage&) = delete;
  CPackage& operator=(const CPackage&) = delete;

  int OpenFile(const char* a_szPath);
  int OpenScript(const char* a_szPath);
  int ParseScriptData(char* a_szData);
  int OpenPackage(const char* a_szPath);
  int Pack();
  int Unpack();
  int FileFirst();
  int FileNext();
  int Get(EPGFIELD a_eField, void* a_pvBuffer, unsigned long a_u32Size);
  int Set(EPGFIELD a_eField, const char* a_szText);
  int GetPacket(void* a_pvBuffer, unsigned long a_u32Size, unsigned long* a_pu32Read, int* a_piPercent,
                bool* a_pblFileDone, EPGDESTINATION a_eDestination);
  int Close();
  void Cleanup();
  static int BaseNameFromDir(const char* a_szDirectory, char* a_szOut);

 private:
  int Fail(const char* a_szWhere, const char* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
  int ParseLine(char* a_szLine, long a_lLine, bool* a_pblPackage);
  int ParseValue(const char* a_szKey, const char* a_szValue, const char* a_szLine, long a_lLine, bool a_blPackage);
  int CheckComplete(long a_lLine, const char* a_szLine);
  void DefaultsFromPath(const char* a_szPath);
  bool PiecePath(const char* a_szName, char* a_szPath, unsigned long a_u32Size);
  int PackPieces();
  int CheckTable(unsigned long a_u64FileSize);
  int GetText(const char* a_szText, unsigned long a_u32Width, void* a_pvBuffer, unsigned long a_u32Size);
  int GetNumber(unsigned long long a_u64Value, void* a_pvBuffer, unsigned long a_u32Size);
  int GetData(void* a_pvBuffer, unsigned long a_u32Size);
  int StartPacketStream(EPGDESTINATION a_eDestination);
  void EndPacketStream();
  void EndOwnPacketStream();
  uint8_t* FileRecord() const;

  uint32_t m_u32CurrentFile;
  uint32_t m_u32FileCount;
  char m_szPackageFile[512];
  char m_szError[256];
  uint8_t* m_pu8Header;
  COsFile* m_posfileOpen;
  COsFile* m_posfileScript;
  COsFile* m_posfileGet;
  COsFile* m_posfilePacket;
};

#endif
