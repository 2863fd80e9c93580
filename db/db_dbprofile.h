// What the profile sources share: the group masks, the setting table read
// cell by cell, the direct store a profile makes into a setting, the texts
// of profile files and the safe names they may join to folders.
#ifndef DB_DBPROFILE_H
#define DB_DBPROFILE_H

#include "db/db_def.h"

class CDatabase;
class CDbDatum;
class COsXml;

// Group masks of the LOOKUP records.
const unsigned int DB_PROFILE_MASK_PROFILES = 0x7021ffff;  // what a whole profile holds
const unsigned int DB_PROFILE_MASK_RESET = 0x7121ffff;     // what a reset to the defaults covers
const unsigned int DB_PROFILE_MASK_IAPRINTER = 0x36;
const unsigned int DB_PROFILE_MASK_NOIAPRINTER = 0x7021ffc9;
const unsigned int DB_PROFILE_MASK_SHARE = 0x800000;
const unsigned int DB_PROFILE_MASK_DEVICE = 0x2000000;
const int DB_PROFILE_SORTER_BARCODE = 0x10000000;
const int DB_PROFILE_SORTER_ALL = 0x30000000;

// Sizes of the texts profiles keep.
const unsigned int DB_PROFILE_PATH_SIZE = 512;
const unsigned int DB_PROFILE_NAME_SIZE = 181;
// A header's group: wide enough for every group word the profiles write
// ("profilenoiaprinter" and "profilesortbarcode" are 18 letters).
const unsigned int DB_PROFILE_GROUP_SIZE = 32;
const unsigned int DB_PROFILE_VALUE_SIZE = 1024;
const unsigned int DB_PROFILE_TASK_SIZE = 65536;
const int DB_PROFILE_LAST_ID = 314;

// The object of a cell of the setting table, or null where the cell is
// empty (never the fallback object the quick finder answers) or outside it.
CDbDatum* DbProfileCell(int a_iWindow, int a_edbid, int a_edbbin);

// A value of the platform's configuration section (such as the log or the
// model directory); the empty text without a configuration store.
const char* DbProfileConfig(unsigned int a_u32Tag);

// The element the document's cursor stands on has the name.
bool DbProfileNodeIs(COsXml* a_posxml, const char* a_szName);

// Access neither 0 (undefined), 3 (read-only) nor 7 (read-only hidden).
bool DbProfileIsSettable(CDbDatum* a_pdbdatum);

// A unique switch (DB_ID_ADFUNIQUE, DB_ID_LOWPOWERMODEUNIQUE) that leaves
// its values shared by every profile: supported and false (1).
bool DbProfileIsShared(CDatabase* a_pdatabase, EDBID a_edbidSwitch);

// Where a value element of a d element puts its value: "m" the machine bin
// of the base window; "fb", "rb", "fc", "rc" and a window number a camera
// bin.  False for any other name.
bool DbProfileValuePlace(const char* a_szName, int* a_piWindow, int* a_piBin);

// The number of windows: the default items of DB_ID_WINDOW (at least 1).
int DbProfileWindowCount(CDatabase* a_pdatabase);

// The setting takes a value: its previous value becomes the old current
// one, its current and profile values the new one.  No validation, no pass,
// no mark.
void DbProfileTakeLong(CDbDatum* a_pdbdatum, int a_iValue);
void DbProfileTakeString(CDbDatum* a_pdbdatum, const char* a_szText);

// The file-name part of a path (the whole text without a '/').
const char* DbProfileFileName(const char* a_szPath);

// A profile text read whole from a file, at most a_u64Limit bytes (0: no
// limit), in tracked memory with a terminating NUL after the bytes read.
class DbProfileText {
 public:
  DbProfileText() = default;
  ~DbProfileText();
  DbProfileText(const DbProfileText&) = delete;
  DbProfileText& operator=(const DbProfileText&) = delete;
  // 0, or 1 when the file cannot be opened or read (nothing is logged).
  EDBSTS Read(const char* a_szPath, unsigned long a_u64Limit);
  void Release();
  const char* Text() const { return m_pszText; }
  unsigned long Size() const { return m_u64Size; }

 private:
  char* m_pszText = nullptr;
  unsigned long m_u64Size = 0;
};

// Where an XML profile text begins: after a UTF-8 byte-order mark; null
// when none of its first four bytes is '<' (a legacy INI text).
const char* DbProfileXmlStart(const char* a_szText, unsigned long a_u64Size);

// Writes the bytes to a new file of the folder made with the prefix and six
// unique characters (created exclusively, written through its descriptor);
// its path goes to a_szName.  The file is held (OsFileHold) from its
// making: *a_piHeld is the descriptor that holds it, which the caller
// closes once the file is removed, or hands to DbProfileKeepHeld when the
// file stays for the host.  A start's sweep of the folder then never takes
// it while it is held, and takes it once its writer has died.  0, or 1
// (logged; *a_piHeld -1) when it cannot be made or written whole; a file
// that could not be written whole is removed.
EDBSTS DbProfileWriteTemp(const char* a_szFolder, const char* a_szPrefix, const char* a_pData, unsigned long a_u64Size,
                          char* a_szName, unsigned long a_u32NameSize, int* a_piHeld);

// A data file handed to the host stays held while this process lives: the
// descriptor is kept with those of the newest data files (a bounded number;
// the oldest is let go when a newer one comes, so that a host that asks
// for data files for ever holds no more descriptors).
void DbProfileKeepHeld(int a_iFd);

// The prefixes of the data files of the log folder: "rdf" (a report's data
// file), "gdf" (a group's data file), "ini" (a host's legacy INI text while
// it is converted).
extern const char* const g_aszDbProfileDataFiles[3];

// Replaces a profile file whole: written to a temporary file of the same
// folder and renamed over it, so a failed write leaves the old file.  The
// folder is synced after the rename: a profile written is acknowledged to
// a host.
EDBSTS DbProfileWriteFile(const char* a_szPath, const char* a_pData, unsigned long a_u64Size);

// Removes a profile file and syncs its folder, for the same reason.  0, or
// 1 when it exists and cannot be removed.
EDBSTS DbProfileRemoveFile(const char* a_szPath);

#endif
